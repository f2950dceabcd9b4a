#include "evalapp/ui/handler_boundary.h"

#include <string>

#include "common/errors.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {
// Failures that are not the program's own errors (a fault in the program itself) carry the
// number of an internal error.
constexpr int32_t kInternalError = 51;
}  // namespace

void showHandlerError(std::exception_ptr error, const char* caption)
{
    std::string text;
    try {
        std::rethrow_exception(error);
    } catch (const AutomationError& e) {
        text = errorBoxText(e);
    } catch (const std::exception& e) {
        text = errorBoxText(kInternalError, e.what());
    } catch (...) {
        text = errorBoxText(kInternalError, "Internal error");
    }
    host::messageBox(text, host::MsgIcon::None, caption ? caption : host::kProgramTitle);
}

bool runHandler(const std::function<void()>& handler)
{
    try {
        handler();
        return true;
    } catch (...) {
        showHandlerError(std::current_exception());
        return false;
    }
}

void runTick(FormTimer& timer, const std::function<void()>& tick)
{
    try {
        tick();
    } catch (...) {
        // Stopped before the box: the box runs a message loop in which the timer would tick again.
        timer.Enabled(false);
        showHandlerError(std::current_exception());
    }
}

void runLinkTick(FormTimer& timer, const bool& linkBusy, const std::function<void()>& tick)
{
    if (linkBusy) return;
    runTick(timer, tick);
}

}  // namespace qx::app

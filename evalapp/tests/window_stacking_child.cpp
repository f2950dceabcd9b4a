// The child program of the window-stacking test (window_stacking_tests.cpp): the program on the
// simulated board, on an X display that a window manager runs, with the program's own owner of
// boxes and file dialogs. It clicks a window's title bar as the user does (XTEST: the click goes
// through the X server, so the window manager sees it) while another program's window is in front,
// waits until the window manager has raised the window clicked in answer, and prints the stacking
// order of the windows from the bottom up as the window manager gives it
// (_NET_CLIENT_LIST_STACKING), before the program has seen anything of the click:
//
//   stacking <what was clicked when>: <window> <window> ...
//
// and, for each of the program's windows in that order, the window it names as its owner
// (WM_TRANSIENT_FOR), "none" when it names none:
//
//   owner <what was clicked when> <window>: <owner>
//
// The windows are named wizard, main, switches (the "Switch Control" dialog), box (the box that is
// up) and other (the other program's window, which also takes the focus away from the program's
// windows); "?" is any other. Each step is announced ("step ..."); the child ends with "done" and
// status 0, or "failed: <why>" and status 1.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPoint>
#include <QPushButton>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include "common/errors.h"
#include "evalapp/link/program.h"
#include "evalapp/link/skip_on_error.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/switch_access.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/ui/program_end.h"
#include "evalapp/ui/window_owner.h"
#include "evalapp/wizard/init_form.h"
#include "platform/host/host.h"
#include "platform/host/qt/qt_host.h"
#include "sim/backends.h"

namespace {

using qx::app::InitForm;
using qx::app::MainForm;
using qx::app::Program;
using qx::app::frmSwitchAccess;

struct Failed : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The X display as the window manager and the user see it, on a connection of its own.
class XSession {
public:
    XSession() : c_(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(c_)) throw Failed("no X display");
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &events);
        xcb_flush(c_);
        // X events wake Qt's loop, which the waits below turn.
        notifier_ = new QSocketNotifier(xcb_get_file_descriptor(c_), QSocketNotifier::Read);
        frameExtents_ = atom("_NET_FRAME_EXTENTS");
    }
    ~XSession()
    {
        delete notifier_;
        xcb_disconnect(c_);
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    xcb_atom_t atom(const char* name)
    {
        xcb_intern_atom_reply_t* r =
            xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t a = r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
        std::free(r);
        return a;
    }
    std::vector<uint32_t> property(xcb_window_t window, const char* name)
    {
        xcb_get_property_reply_t* r =
            xcb_get_property_reply(c_, xcb_get_property(c_, 0, window, atom(name), XCB_ATOM_ANY, 0, 4096), nullptr);
        std::vector<uint32_t> values;
        if (r && r->format == 32) {
            const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(r));
            values.assign(v, v + xcb_get_property_value_length(r) / 4);
        }
        std::free(r);
        return values;
    }
    // The managed windows from the bottom up.
    std::vector<uint32_t> stacking() { return property(root_, "_NET_CLIENT_LIST_STACKING"); }
    bool managed(xcb_window_t window)
    {
        for (uint32_t w : property(root_, "_NET_CLIENT_LIST"))
            if (w == window) return true;
        return false;
    }
    xcb_window_t root() const { return root_; }
    xcb_window_t active()
    {
        const std::vector<uint32_t> a = property(root_, "_NET_ACTIVE_WINDOW");
        return a.empty() ? static_cast<xcb_window_t>(XCB_WINDOW_NONE) : a[0];
    }

    // Turns Qt's loop until done holds; false after `seconds`. Without Qt's loop (Qt's events wait,
    // so the program sees nothing meanwhile), it waits for the X events of its own connection.
    bool waitUntil(const std::function<bool()>& done, bool turnQt = true, int seconds = 30)
    {
        const QDeadlineTimer deadline(seconds * 1000);
        QTimer wake;
        wake.setSingleShot(true);
        wake.start(seconds * 1000);
        for (;;) {
            pump();
            if (done()) return true;
            if (pump() > 0) continue;  // events came in while it looked
            if (deadline.hasExpired()) return false;
            if (turnQt) {
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            } else {
                pollfd fd = {xcb_get_file_descriptor(c_), POLLIN, 0};
                ::poll(&fd, 1, static_cast<int>(std::max<qint64>(deadline.remainingTime(), 0)));
            }
        }
    }

    // Waits until the window manager has handled everything sent to it so far: it answers a
    // request for the frame extents of a new window in turn.
    void settle(bool turnQt = true)
    {
        const xcb_window_t probe = xcb_generate_id(c_);
        const uint32_t events = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, probe, root_, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &events);
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = probe;
        request.type = atom("_NET_REQUEST_FRAME_EXTENTS");
        sendToWindowManager(request);
        const bool answered = waitUntil([&] { return answered_ == probe; }, turnQt);
        xcb_destroy_window(c_, probe);
        xcb_flush(c_);
        if (!answered) throw Failed("the window manager does not answer");
    }

    // Asks the window manager to activate a window, as a pager does for the user.
    void activate(xcb_window_t window)
    {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = window;
        request.type = atom("_NET_ACTIVE_WINDOW");
        request.data.data32[0] = 2;  // from the user
        request.data.data32[1] = XCB_CURRENT_TIME;
        sendToWindowManager(request);
        if (!waitUntil([&] { return active() == window; })) throw Failed("the window manager did not activate it");
    }

    // A left click of the user on a window's title bar, while the other program's window is in
    // front, where nothing covers the title bar; returns once the window manager has raised the
    // window over the other program's in answer and has handled everything else sent before, and
    // before the program has seen anything of the click.
    void clickTitleBar(xcb_window_t window)
    {
        activate(otherWindow());
        settle();
        const TitleBar bar = titleBarOf(window);
        const xcb_window_t frame = frameOf(window);
        for (double along : {0.5, 0.3, 0.7, 0.15, 0.85}) {
            const int x = bar.left + static_cast<int>(bar.width * along);
            if (topmostAt(x, bar.y) != frame) continue;
            fakeInput(XCB_MOTION_NOTIFY, 0, static_cast<int16_t>(x), static_cast<int16_t>(bar.y));
            fakeInput(XCB_BUTTON_PRESS, 1, 0, 0);
            fakeInput(XCB_BUTTON_RELEASE, 1, 0, 0);
            const auto raised = [&] {
                const std::vector<uint32_t> order = stacking();
                const auto clicked = std::find(order.begin(), order.end(), window);
                return clicked != order.end() && std::find(clicked, order.end(), other_) == order.end();
            };
            if (!waitUntil(raised, false)) throw Failed("the click did not raise the window");
            settle(false);
            return;
        }
        throw Failed("other windows cover the title bar");
    }

    // A window of another program, at the screen's bottom right; shown at the first call.
    xcb_window_t otherWindow()
    {
        if (other_ != XCB_WINDOW_NONE) return other_;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        other_ = xcb_generate_id(c_);
        const int16_t x = static_cast<int16_t>(screen->width_in_pixels - 130);
        const int16_t y = static_cast<int16_t>(screen->height_in_pixels - 90);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, other_, root_, x, y, 100, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        // WM_NORMAL_HINTS: the position and size the user chose (USPosition | USSize).
        uint32_t hints[18] = {1 | 2, static_cast<uint32_t>(x), static_cast<uint32_t>(y), 100, 60};
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, other_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS, 32, 18,
                            hints);
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, other_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 5, "other");
        xcb_map_window(c_, other_);
        xcb_flush(c_);
        if (!waitUntil([&] { return managed(other_); })) throw Failed("the other program's window is not managed");
        return other_;
    }

private:
    // The line through the middle of a managed window's title bar, on the screen: from left over
    // width, at y.
    struct TitleBar {
        int left, width, y;
    };
    TitleBar titleBarOf(xcb_window_t window)
    {
        xcb_translate_coordinates_reply_t* at =
            xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, window, root_, 0, 0), nullptr);
        xcb_get_geometry_reply_t* size = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, window), nullptr);
        const std::vector<uint32_t> frame = property(window, "_NET_FRAME_EXTENTS");  // left, right, top, bottom
        const bool found = at && size && frame.size() == 4 && frame[2] > 0;
        const TitleBar bar =
            found ? TitleBar{at->dst_x, size->width, at->dst_y - static_cast<int>(frame[2]) / 2} : TitleBar{};
        std::free(at);
        std::free(size);
        if (!found) throw Failed("no title bar");
        return bar;
    }
    // The window manager's frame around a window: its ancestor just below the root.
    xcb_window_t frameOf(xcb_window_t window)
    {
        for (;;) {
            xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c_, xcb_query_tree(c_, window), nullptr);
            const xcb_window_t parent = tree ? tree->parent : root_;
            std::free(tree);
            if (parent == root_) return window;
            window = parent;
        }
    }
    // The topmost window below the root at a point of the screen.
    xcb_window_t topmostAt(int x, int y)
    {
        xcb_translate_coordinates_reply_t* at = xcb_translate_coordinates_reply(
            c_, xcb_translate_coordinates(c_, root_, root_, static_cast<int16_t>(x), static_cast<int16_t>(y)), nullptr);
        const xcb_window_t child = at ? at->child : static_cast<xcb_window_t>(XCB_WINDOW_NONE);
        std::free(at);
        return child;
    }

    void sendToWindowManager(const xcb_client_message_event_t& message)
    {
        xcb_send_event(c_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_flush(c_);
    }

    // XTEST's FakeInput request (the extension's minor request 2), made through the X server as
    // the user's own input.
    void fakeInput(uint8_t type, uint8_t detail, int16_t x, int16_t y)
    {
        static xcb_extension_t xtest = {"XTEST", 0};
        static const xcb_protocol_request_t fakeInputRequest = {1, &xtest, 2, 1};
        struct {
            uint8_t major, minor;
            uint16_t length;
            uint8_t type, detail, pad0[2];
            uint32_t time, root;
            uint8_t pad1[8];
            int16_t x, y;
            uint8_t pad2[7];
            uint8_t device;
        } request{};
        static_assert(sizeof(request) == 36);
        request.type = type;
        request.detail = detail;
        request.root = root_;
        request.x = x;
        request.y = y;
        iovec parts[3];  // xcb uses the two before the request's own
        parts[2].iov_base = &request;
        parts[2].iov_len = sizeof(request);
        const xcb_void_cookie_t cookie = {xcb_send_request(c_, XCB_REQUEST_CHECKED, parts + 2, &fakeInputRequest)};
        if (xcb_generic_error_t* error = xcb_request_check(c_, cookie)) {
            std::free(error);
            throw Failed("the X server refuses XTEST input");
        }
    }

    // Reads the events that came in; the number read.
    int pump()
    {
        int n = 0;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            ++n;
            if ((e->response_type & 0x7F) == XCB_PROPERTY_NOTIFY) {
                const auto* p = reinterpret_cast<const xcb_property_notify_event_t*>(e);
                if (p->window != root_ && p->atom == frameExtents_) answered_ = p->window;
            }
            std::free(e);
        }
        return n;
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    QSocketNotifier* notifier_ = nullptr;
    xcb_atom_t frameExtents_ = XCB_ATOM_NONE;
    xcb_window_t answered_ = XCB_WINDOW_NONE;
    xcb_window_t other_ = XCB_WINDOW_NONE;
};

// What the child does next, as it begins.
void step(const char* what)
{
    std::printf("step %s\n", what);
    std::fflush(stdout);
}

class Run {
public:
    Run(XSession& x, Program& program) : x_(x), program_(program) {}

    void all()
    {
        step("waiting for the window manager");
        if (!x_.waitUntil([&] { return !x_.property(x_.root(), "_NET_SUPPORTING_WM_CHECK").empty(); }))
            throw Failed("no window manager runs");

        // The wizard, the only window of the program, not active: a box from a timer.
        step("the wizard");
        qx::app::runHandler(program_.calls, [&] { program_.windows.open<InitForm>(qx::app::mainFormAtStartUp); });
        wizard_ = program_.windows.find<InitForm>();
        waitShown(wizard_, "the wizard");
        x_.activate(x_.otherWindow());
        waitInactive();
        boxFromTimer([&] { clickTitleBar(wizard_, "wizard-box"); });

        // Through the wizard to the main window.
        step("the main window");
        wizard_->NextCMD->click();
        wizard_->NextCMD->click();
        wizard_->FinishCMD->click();
        wizard_ = nullptr;
        main_ = program_.windows.find<MainForm>();
        waitShown(main_, "the main window");

        // "Switch Control" open over the main window, and a click on the main window.
        step("Switch Control");
        main_->findChild<QPushButton*>("cmdManual")->click();
        switches_ = program_.windows.find<frmSwitchAccess>();
        waitShown(switches_, "Switch Control");
        clickTitleBar(main_, "dialog");

        // No window of the program active: a box from a timer.
        step("a box from a timer");
        x_.activate(x_.otherWindow());
        waitInactive();
        boxFromTimer([&] { clickTitleBar(main_, "box"); });

        // "Switch Control" active: a tick of the main window's timer fails.
        step("a failing tick");
        x_.activate(static_cast<xcb_window_t>(switches_->winId()));
        if (!x_.waitUntil([&] { return QApplication::activeWindow() == switches_; }))
            throw Failed("Switch Control did not become active");
        inBox([&] { clickTitleBar(main_, "tick-box"); });
        main_->runTick(*main_->visual_timer, [] { throw qx::AutomationError(qx::ErrorCode::Overflow); });
        throwFailure();
    }

private:
    void waitShown(QWidget* window, const char* what)
    {
        if (!window || !x_.waitUntil([&] {
                return window->isVisible() && x_.managed(static_cast<xcb_window_t>(window->winId()));
            }))
            throw Failed(std::string(what) + " is not on the screen");
        x_.settle();
    }
    void waitInactive()
    {
        if (!x_.waitUntil([] { return QApplication::activeWindow() == nullptr; }))
            throw Failed("a window of the program stays active");
    }

    // What to do once the box that opens next is on the screen; the box is closed after it. A
    // failure on the way is kept (nothing is thrown through Qt's loop) and thrown once the box is
    // closed.
    void inBox(std::function<void()> whileUp)
    {
        QTimer::singleShot(0, [this, whileUp = std::move(whileUp)] {
            try {
                if (!x_.waitUntil([&] {
                        QWidget* box = QApplication::activeModalWidget();
                        return box && box->isVisible() && x_.managed(static_cast<xcb_window_t>(box->winId()));
                    }))
                    throw Failed("the box is not on the screen");
                x_.settle();
                whileUp();
            } catch (const std::exception& e) {
                failure_ = e.what();
            }
            if (QWidget* box = QApplication::activeModalWidget()) box->close();
        });
    }
    void throwFailure()
    {
        if (!failure_.empty()) throw Failed(failure_);
    }
    // A box shown from a timer outside every handler, as the program's long operations do.
    void boxFromTimer(std::function<void()> whileUp)
    {
        bool closed = false;
        qx::host::timers().callAfter(0.0, [&] {
            inBox(std::move(whileUp));
            qx::host::messageBox("A box from a timer");
            closed = true;
        });
        if (!x_.waitUntil([&] { return closed; })) throw Failed("the box did not close");
        throwFailure();
    }

    // A click on the window's title bar, and the stacking order the window manager gives the
    // windows in answer.
    void clickTitleBar(QWidget* window, const char* what)
    {
        x_.clickTitleBar(static_cast<xcb_window_t>(window->winId()));
        std::string line = std::string("stacking ") + what + ":";
        const std::vector<uint32_t> order = x_.stacking();
        for (uint32_t w : order) line += " " + nameOf(w);
        std::printf("%s\n", line.c_str());
        // The owner each window names for the window manager (WM_TRANSIENT_FOR), which the window
        // manager stacks it above.
        for (uint32_t w : order) {
            const std::string name = nameOf(w);
            if (name == "other" || name == "?") continue;
            const std::vector<uint32_t> owner = x_.property(w, "WM_TRANSIENT_FOR");
            std::printf("owner %s %s: %s\n", what, name.c_str(), owner.empty() ? "none" : nameOf(owner[0]).c_str());
        }
        std::fflush(stdout);
    }

    std::string nameOf(uint32_t window)
    {
        auto is = [window](QWidget* w) { return w && w->isVisible() && static_cast<uint32_t>(w->winId()) == window; };
        if (is(wizard_)) return "wizard";
        if (is(main_)) return "main";
        if (is(switches_)) return "switches";
        if (is(QApplication::activeModalWidget())) return "box";
        if (window == x_.otherWindow()) return "other";
        return "?";
    }

    XSession& x_;
    Program& program_;
    InitForm* wizard_ = nullptr;
    MainForm* main_ = nullptr;
    frmSwitchAccess* switches_ = nullptr;
    std::string failure_;
};

}  // namespace

int main(int argc, char** argv)
{
    qx::sim::installSimulatedBackends();
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    int status = 0;
    {
        Program program;
        qx::host::installQtServices([&program] { return qx::app::boxOwner(program.windows); });
        qx::app::skipOnError([&] { program.link.Com_Link(); });
        try {
            XSession x;
            Run(x, program).all();
            std::printf("done\n");
        } catch (const std::exception& e) {
            std::printf("failed: %s\n", e.what());
            status = 1;
        }
        qx::app::heatersOff(program);
        program.calls.dropWaiting();
        program.windows.endProgram();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        program.windows.releaseAll();
        qx::host::installQtServices();
    }
    return status;
}

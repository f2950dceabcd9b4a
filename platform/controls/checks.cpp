/*
 * Index check used by the controls; its error text is the caller's label followed by the index.
 */
#include "platform/controls/checks.h"

#include <string>

#include "common/errors.h"

namespace qx::controls {

void checkIndex(int index, int count, const char* what)
{
    // Example: checkIndex(4, 4, "gauge element") fails with the text "gauge element 4".
    if (index < 0 || index >= count)
        throw AutomationError(ErrorCode::SubscriptOutOfRange, std::string(what) + " " + std::to_string(index));
}

}  // namespace qx::controls

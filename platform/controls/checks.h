// Argument checks shared by the controls: a bad index fails the way a bad subscript does.
#pragma once

namespace qx::controls {

// AutomationError SubscriptOutOfRange ("Subscript out of range: <what> <index>") unless
// 0 <= index < count.
void checkIndex(int index, int count, const char* what);

}  // namespace qx::controls

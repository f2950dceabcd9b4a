// One transfer at a time: the bit-banged bus and the motherboard's host controller share one
// busy flag. Their waits run the host's message loop, so host code can call in while a transfer
// runs; a transfer or public primitive that would start then is refused.
#pragma once

#include "common/errors.h"

namespace qx::comport {

class BusyFlag {
public:
    // True while a transfer or a public primitive runs.
    bool busy() const { return busy_; }

private:
    friend class BusyScope;
    bool busy_ = false;
};

// Marks the flag busy for one transfer or public primitive, on every way out; refuses (the
// TransferInProgress error) while the flag is busy already.
class BusyScope {
public:
    explicit BusyScope(BusyFlag& flag) : flag_(flag)
    {
        if (flag.busy_) throw AutomationError(ErrorCode::TransferInProgress);
        flag.busy_ = true;
    }
    ~BusyScope() { flag_.busy_ = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    BusyFlag& flag_;
};

}  // namespace qx::comport

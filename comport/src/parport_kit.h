// The parallel-port kit as the library reaches it. The library's default is the kit library
// "parport2k", bound by name at the first call of each function; tests and benchmarks put a
// recording or counting port of their own in its place.
#pragma once

#include <cstdint>

#include "platform/com/com.h"

namespace qx::comport {

class ParallelPortKit {
public:
    virtual ~ParallelPortKit() = default;
    virtual int32_t GetParallelPortCount() = 0;
    // record[0] is 12 on the way in; non-zero when the kit filled record[1] with the base.
    virtual int32_t GetParallelPortInfo(int32_t portNumber, int32_t* record) = 0;
    virtual int32_t ClaimParallelPort(uint8_t portNumber, int32_t timeout) = 0;
    virtual int32_t ReleaseParallelPort(int32_t portNumber) = 0;
    virtual void OutByte(int32_t address, int32_t value) = 0;
    virtual int32_t InByte(int32_t address) = 0;
};

// The kit library bound by name. A library or function that cannot be bound fails its call with
// the binder's AutomationError and is tried again at the next call; once bound, a function is
// called directly.
class BoundParallelPortKit final : public ParallelPortKit {
public:
    static constexpr const char* kLibraryName = "parport2k";

    int32_t GetParallelPortCount() override;
    int32_t GetParallelPortInfo(int32_t portNumber, int32_t* record) override;
    int32_t ClaimParallelPort(uint8_t portNumber, int32_t timeout) override;
    int32_t ReleaseParallelPort(int32_t portNumber) override;
    void OutByte(int32_t address, int32_t value) override;
    int32_t InByte(int32_t address) override;

private:
    template <class Fn>
    Fn* bind(Fn*& slot, const char* name)
    {
        if (!slot) slot = library_.functionAs<Fn>(name);
        return slot;
    }

    com::Library library_{kLibraryName};
    int32_t (*count_)() = nullptr;
    int32_t (*info_)(int32_t, int32_t*) = nullptr;
    int32_t (*claim_)(uint8_t, int32_t) = nullptr;
    int32_t (*release_)(int32_t) = nullptr;
    void (*out_)(int32_t, int32_t) = nullptr;
    int32_t (*in_)(int32_t) = nullptr;
};

}  // namespace qx::comport

/*
 * Forwards each kit call to the function of the same name in the library bound by name. On its
 * first call a method's bind looks the function up and stores it in that method's slot, and later
 * calls use the stored pointer. The static_asserts compare each slot's pointer type with the kit
 * header's declaration, so a change of signature there stops the build instead of calling through
 * a mismatched pointer.
 */
#include "comport/src/parport_kit.h"

#include <type_traits>

#include "platform/parport/parport2k.h"

namespace qx::comport {

// The slots must match the kit's own declarations.
static_assert(std::is_same_v<decltype(&::GetParallelPortCount), int32_t (*)()>);
static_assert(std::is_same_v<decltype(&::GetParallelPortInfo), int32_t (*)(int32_t, int32_t*)>);
static_assert(std::is_same_v<decltype(&::ClaimParallelPort), int32_t (*)(uint8_t, int32_t)>);
static_assert(std::is_same_v<decltype(&::ReleaseParallelPort), int32_t (*)(int32_t)>);
static_assert(std::is_same_v<decltype(&::OutByte), void (*)(int32_t, int32_t)>);
static_assert(std::is_same_v<decltype(&::InByte), int32_t (*)(int32_t)>);

// The empty slot is filled here on the first call; when the lookup throws, the slot stays empty
// and the next call tries again.
int32_t BoundParallelPortKit::GetParallelPortCount() { return bind(count_, "GetParallelPortCount")(); }

int32_t BoundParallelPortKit::GetParallelPortInfo(int32_t portNumber, int32_t* record)
{
    return bind(info_, "GetParallelPortInfo")(portNumber, record);
}

int32_t BoundParallelPortKit::ClaimParallelPort(uint8_t portNumber, int32_t timeout)
{
    return bind(claim_, "ClaimParallelPort")(portNumber, timeout);
}

int32_t BoundParallelPortKit::ReleaseParallelPort(int32_t portNumber)
{
    return bind(release_, "ReleaseParallelPort")(portNumber);
}

void BoundParallelPortKit::OutByte(int32_t address, int32_t value) { bind(out_, "OutByte")(address, value); }

int32_t BoundParallelPortKit::InByte(int32_t address) { return bind(in_, "InByte")(address); }

}  // namespace qx::comport

// The parallel-port kit: the exported functions, forwarded to the active backend.
#include "platform/parport/parport2k.h"

#include <memory>

#include "platform/host/host.h"
#include "platform/parport/backend.h"

namespace qx::parport {

Backend& activeBackend()
{
    static const std::unique_ptr<Backend> hardware = host::hardwareMode() ? std::make_unique<PpdevBackend>() : nullptr;
    return hardware ? *hardware : simulatedBackend();
}

}  // namespace qx::parport

using qx::parport::activeBackend;

extern "C" {

int32_t GetParallelPortCount() { return activeBackend().portCount(); }

int32_t GetParallelPortInfo(int32_t portNumber, int32_t* record)
{
    if (!record) return 0;
    qx::parport::Backend& backend = activeBackend();
    if (record[0] != 12) return 0;
    uint32_t base = 0;
    if (!backend.portBase(portNumber, base)) return 0;
    record[1] = static_cast<int32_t>(base);
    record[2] = 0;
    return 1;
}

int32_t ClaimParallelPort(uint8_t portNumber, int32_t /*timeout*/) { return activeBackend().claim(portNumber) ? 1 : 0; }

int32_t ReleaseParallelPort(int32_t portNumber) { return activeBackend().release(portNumber) ? 1 : 0; }

void OutByte(int32_t address, int32_t value) { activeBackend().out(address, value); }

int32_t InByte(int32_t address) { return activeBackend().in(address); }

}  // extern "C"

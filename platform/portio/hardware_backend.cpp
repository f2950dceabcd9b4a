// The processor's own port instructions. Linux allows them in user mode only after ioperm or
// iopl, which need CAP_SYS_RAWIO on x86; elsewhere this backend refuses every access.
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/portio/portio.h"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
// This macro selects the real instructions below. On other architectures every access throws
// ProtectionFault, carrying the width and the direction.
#define QX_HAVE_PORT_INSTRUCTIONS 1
#endif

namespace qx::portio {

namespace {
class HardwareBackend final : public Backend {
public:
#ifdef QX_HAVE_PORT_INSTRUCTIONS
    uint8_t in8(uint16_t port) override { return inb(port); }
    uint16_t in16(uint16_t port) override { return inw(port); }
    uint32_t in32(uint16_t port) override { return inl(port); }
    // sys/io.h takes the value first and the port second, which is the reverse of this interface's
    // order.
    void out8(uint16_t port, uint8_t value) override { outb(value, port); }
    void out16(uint16_t port, uint16_t value) override { outw(value, port); }
    void out32(uint16_t port, uint32_t value) override { outl(value, port); }
#else
    uint8_t in8(uint16_t port) override { throw ProtectionFault(port, 1, false); }
    uint16_t in16(uint16_t port) override { throw ProtectionFault(port, 2, false); }
    uint32_t in32(uint16_t port) override { throw ProtectionFault(port, 4, false); }
    void out8(uint16_t port, uint8_t) override { throw ProtectionFault(port, 1, true); }
    void out16(uint16_t port, uint16_t) override { throw ProtectionFault(port, 2, true); }
    void out32(uint16_t port, uint32_t) override { throw ProtectionFault(port, 4, true); }
#endif
    // This is true even in the build where every access throws, because it reports which backend
    // this is, not whether access works.
    bool hardware() const override { return true; }
};
}  // namespace

Backend& hardwareBackend()
{
    // A function-local static gives the process one instance, built on the first call.
    static HardwareBackend backend;
    return backend;
}

std::string requestHardwarePorts()
{
#ifdef QX_HAVE_PORT_INSTRUCTIONS
    // ioperm over every port from 0 to 0xFFFF is tried first. Each errno is saved before the next
    // call can overwrite it, so the refusal names both reasons.
    if (ioperm(0, 0x10000, 1) == 0) return {};
    const int permError = errno;
    if (iopl(3) == 0) return {};
    const int plError = errno;
    return std::string("ioperm: ") + std::strerror(permError) + "; iopl: " + std::strerror(plError);
#else
    return "port instructions exist only on x86";
#endif
}

void releaseHardwarePorts()
{
#ifdef QX_HAVE_PORT_INSTRUCTIONS
    // Both grants are dropped and their results ignored, since either one may be the one that was
    // granted.
    ioperm(0, 0x10000, 0);
    iopl(0);
#endif
}

}  // namespace qx::portio

// The backends of the parallel-port kit: the simulated machine (the default) and Linux ppdev
// (QX3350_HARDWARE=1). The exported functions of parport2k.h forward to the active one.
#pragma once

#include <cstdint>
#include <map>

namespace qx::parport {

class Backend {
public:
    virtual ~Backend() = default;
    virtual int32_t portCount() = 0;
    // The base I/O address of port n (1-based); false when there is no such port.
    virtual bool portBase(int32_t number, uint32_t& base) = 0;
    virtual bool claim(int32_t number) = 0;
    virtual bool release(int32_t number) = 0;
    virtual void out(int32_t address, int32_t value) = 0;
    virtual int32_t in(int32_t address) = 0;
};

// The backend the exported functions use: chosen at the first call from QX3350_HARDWARE.
Backend& activeBackend();

// The simulated machine's kit, looked up at every call (so a test's fresh machine is used). The
// simulated hardware library defines it (sim/parport_backend.cpp); the kit library links that
// library.
Backend& simulatedBackend();

// Linux ppdev: kit port n is /dev/parport(n-1); its base address comes from
// /proc/sys/dev/parport/parport(n-1)/base-addr. A claim opens the device and claims it
// (PPCLAIM); a release gives it back (PPRELEASE) and closes it. Base + 0 is the data register
// (PPWDATA / PPRDATA), base + 1 the status register (PPRSTATUS; writes are ignored, as on the
// hardware), base + 2 the control register (PPWCONTROL / PPRCONTROL).
class PpdevBackend final : public Backend {
public:
    // devicePrefix + n and procPrefix + n + "/base-addr" name port n + 1's files.
    explicit PpdevBackend(const char* devicePrefix = "/dev/parport",
                          const char* procPrefix = "/proc/sys/dev/parport/parport");
    ~PpdevBackend() override;
    int32_t portCount() override;
    bool portBase(int32_t number, uint32_t& base) override;
    bool claim(int32_t number) override;
    bool release(int32_t number) override;
    void out(int32_t address, int32_t value) override;
    int32_t in(int32_t address) override;

private:
    struct Claimed {
        int fd;
        uint32_t base;
    };
    Claimed& claimedFor(int32_t address, const char* operation);
    const char* devicePrefix_;
    const char* procPrefix_;
    std::map<int32_t, Claimed> claimed_;
};

}  // namespace qx::parport

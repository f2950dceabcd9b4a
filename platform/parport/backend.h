// The backends of the parallel-port kit: Linux ppdev (QX3350_HARDWARE=1) and, otherwise, the
// backend installed into the kit's slot by whoever sets up a simulated machine. The exported
// functions of parport2k.h forward to the active one.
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

// The backend the exported functions use, looked up at every call: ppdev with QX3350_HARDWARE=1
// (chosen at the first call), else the installed backend, else noPortsBackend().
Backend& activeBackend();

// The slot of the backend used outside hardware mode: the code that sets up a simulated machine
// (the program at start-up, test fixtures, benchmarks) installs its kit here before anything
// touches the port. The slot lives in this
// shared library, so the process has one of it: the program, which links the library, and the
// communications library, which binds it by name, see the same slot. An installed backend takes
// effect at the next call; the installer keeps it alive while it is installed.
void installSimulatedBackend(Backend& backend);
// Empties the slot: the kit has no ports again outside hardware mode.
void removeSimulatedBackend();
// The backend in the slot, or null.
Backend* installedSimulatedBackend();

// The kit outside hardware mode with nothing installed: no ports. The count is 0, no port has a
// base address, claims and releases fail, and byte output or input raises an AutomationError
// (InvalidArgument) that says no backend is installed.
Backend& noPortsBackend();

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

// Port input and output of a process: byte, word and double-word accesses to the 64K I/O ports,
// checked against the process's I/O permission as the processor checks user-mode port
// instructions. The accesses go to a backend: the processor's own instructions with
// QX3350_HARDWARE=1 once the Linux kernel has granted the ports (ioperm/iopl), otherwise the
// backend installed into this library's slot by whoever sets up a simulated machine.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/errors.h"

namespace qx::portio {

// The number of the automation error a refused port instruction raises ("Permission denied").
inline constexpr int32_t kProtectionFaultNumber = 70;

// A port instruction the process is not allowed to execute: the stand-in for the processor's
// protection fault. Raised before the port is touched.
class ProtectionFault : public AutomationError {
public:
    ProtectionFault(uint16_t port, unsigned width, bool write);
    uint16_t port() const noexcept { return port_; }
    unsigned width() const noexcept { return width_; }
    bool write() const noexcept { return write_; }

private:
    uint16_t port_;
    unsigned width_;
    bool write_;
};

// Where port instructions end up. No permission checks here.
class Backend {
public:
    virtual ~Backend() = default;
    virtual uint8_t in8(uint16_t port) = 0;
    virtual uint16_t in16(uint16_t port) = 0;
    virtual uint32_t in32(uint16_t port) = 0;
    virtual void out8(uint16_t port, uint8_t value) = 0;
    virtual void out16(uint16_t port, uint16_t value) = 0;
    virtual void out32(uint16_t port, uint32_t value) = 0;
    // True for the processor's own instructions (real hardware).
    virtual bool hardware() const = 0;
};

// The slot of the backend used outside hardware mode: the code that sets up a simulated machine
// (the program at start-up, test fixtures, benchmarks) installs its I/O space here. The slot lives in this shared library, so the
// process has one of it, whichever library reaches the ports. The installer keeps the backend
// alive while it is installed.
void installSimulatedBackend(Backend& backend);
// Empties the slot.
void removeSimulatedBackend();
// The backend in the slot, or null.
Backend* installedSimulatedBackend();
// The slot as a backend: every access goes to the backend installed at that moment, so whoever
// holds on to it (a process's ports, the simulated kernel) follows a later install or removal.
// With nothing installed the I/O space is empty: every port reads all ones and writes go nowhere,
// as on a PC with nothing at the port; hardware() is false.
Backend& slotBackend();
// The processor's port instructions (x86 Linux only; elsewhere every access fails).
Backend& hardwareBackend();
// hardwareBackend() with QX3350_HARDWARE=1, slotBackend() otherwise.
Backend& defaultBackend();

// Asks the Linux kernel for access to every port for this process (ioperm over the whole range,
// then iopl as the fallback). Returns an empty text on success, otherwise why it was refused.
std::string requestHardwarePorts();
// Gives the ports back to the kernel.
void releaseHardwarePorts();

// An I/O permission map: one bit per port (port p is bit p % 8 of byte p / 8); a set bit denies
// the port, a clear bit allows it.
inline constexpr size_t kIoMapBytes = 0x2000;
using IoMap = std::array<uint8_t, kIoMapBytes>;

// An all-denying map.
IoMap closedIoMap();

// The port instructions of one process with its I/O permission. A fresh process may use no
// port. An access is allowed when every byte it touches is allowed (a double word at 0xCFA
// needs 0xCFA to 0xCFD); an access beyond port 0xFFFF is refused.
class ProcessPorts {
public:
    explicit ProcessPorts(Backend& backend = defaultBackend()) : backend_(&backend) {}

    // Every port open without a map (the Windows 95 family; a Linux process after ioperm).
    void setAllOpen(bool open) { allOpen_ = open; }
    bool allOpen() const { return allOpen_; }
    // The map the process's instructions are checked against, or none (every port refused).
    // The map is not copied: whoever loads it may change it while it is in force.
    void setMap(const IoMap* map) { map_ = map; }
    const IoMap* map() const { return map_; }

    bool allows(uint16_t port, unsigned width) const;

    uint8_t in8(uint16_t port);
    uint16_t in16(uint16_t port);
    uint32_t in32(uint16_t port);
    void out8(uint16_t port, uint8_t value);
    void out16(uint16_t port, uint16_t value);
    void out32(uint16_t port, uint32_t value);

    Backend& backend() const { return *backend_; }
    bool hardware() const { return backend_->hardware(); }

private:
    void check(uint16_t port, unsigned width, bool write) const;

    Backend* backend_;
    bool allOpen_ = false;
    const IoMap* map_ = nullptr;
};

}  // namespace qx::portio

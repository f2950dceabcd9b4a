// The parallel port the library drives: finding the ports through the kit, choosing one,
// claiming it (PortClaim holds it for one operation), the guarded access that every line write
// and status read goes through, and the raw data, status and control registers.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "comport/src/parport_kit.h"

namespace qx::comport {

class ParallelPort {
public:
    // A null kit means the kit library bound by name.
    explicit ParallelPort(std::shared_ptr<ParallelPortKit> kit = nullptr);
    ParallelPort(const ParallelPort&) = delete;
    ParallelPort& operator=(const ParallelPort&) = delete;

    ParallelPortKit& kit() { return *kit_; }

    uint8_t portCount = 0;               // ports the kit reported
    std::vector<int32_t> portAddresses;  // base of port n + 1 at index n
    uint8_t PortAddressIndex = 0;        // the kit's port number is the index + 1
    int32_t PortAddress = 0;             // base of the port in use
    bool win9x = false;                  // the system is of the Windows 95 family
    bool claimed = false;
    bool LockPortOpen = false;
    bool detected = false;

    // The build text of the operating system's version record.
    static std::string OSBuildText();
    // Finds the ports once per ParallelPort.
    void DetectPrinterPorts();
    // Claims the port in use (a claimed port is released first, which ends a hold); always true
    // on the Windows 95 family, false without ports.
    bool ClaimPort();
    // Releases the port and ends a hold.
    void ReleasePort();
    void releaseUnlessHeld()
    {
        if (!LockPortOpen) ReleasePort();
    }
    void SelectPortByAddress(int32_t address);

    // Byte write and read as the port's state allows: a write to a port neither claimed nor held
    // claims it for that byte; a read of such a port reads nothing and gives 0.
    void GuardedWrite(int32_t address, uint8_t value)
    {
        if (claimed || LockPortOpen) kit_->OutByte(address, value);
        else writeClaimingTheByte(address, value);
    }
    uint8_t GuardedRead(int32_t address)
    {
        if (claimed || LockPortOpen) return static_cast<uint8_t>(kit_->InByte(address) & 0xFF);
        return 0;
    }
    // Portout and Portin: the guarded access, limited to base..base + 2 of the port in use.
    void Portout(int32_t address, uint8_t value);
    uint8_t Portin(int32_t address);
    // The raw registers at base + offset, each access claiming the port unless it is held.
    void WriteRegister(int32_t offset, uint8_t value);
    uint8_t ReadRegister(int32_t offset);

    void SetLockPortOpen(bool value);
    uint8_t PrinterPortsDetected();
    void SetPortAddressIndex(uint8_t index);
    // PrinterPort.PortAddress; SMBusProtocall.PortAddress is SelectPortByAddress alone.
    void SetPrinterPortAddress(int32_t address);

private:
    void writeClaimingTheByte(int32_t address, uint8_t value);

    std::shared_ptr<ParallelPortKit> kit_;
};

// Holds the port for one operation: claims it at the start (unless LockPortOpen holds it) and
// releases it on every way out, an error included, unless LockPortOpen holds it by then. An
// operation runs only when the port is its own: test the claim before touching the port.
//
//     PortClaim claim(port);
//     if (claim) port.kit().OutByte(address, value);
class PortClaim {
public:
    enum class When {
        UnlessHeld,  // a port that LockPortOpen holds is used as it is
        Always,      // even a held port is claimed again, which ends the hold
    };

    // attemptCount, when given, is set to 0 once an operation that got the port ends (after the
    // release): the bus's count of arbitration denials belongs to one operation.
    explicit PortClaim(ParallelPort& port, When when = When::UnlessHeld, int16_t* attemptCount = nullptr);
    ~PortClaim();
    PortClaim(const PortClaim&) = delete;
    PortClaim& operator=(const PortClaim&) = delete;

    // True when the operation may use the port: claimed here, or held.
    explicit operator bool() const { return ok_; }
    // Releases now (unless held); the end of the scope then releases nothing more.
    void release();
    // After release(): claims again as at the start; true when the operation may go on.
    bool claimAgain();

private:
    ParallelPort& port_;
    When when_;
    int16_t* attemptCount_;
    bool ok_;
    bool released_ = false;
};

}  // namespace qx::comport

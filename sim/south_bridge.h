// The motherboard side of the simulated PC: the PCI configuration space with a host bridge and
// a south bridge whose SMBus function has a base-address register and a host-enable bit, and
// the south bridge's SMBus host controller (Intel style or ALi style) in the I/O space, driving
// devices on its own SMBus (in the default set-up the motherboard's own chip, sim/motherboard.h).
//
// The host controller answers at its base only while its host interface is enabled through the
// SMBus function's configuration registers (off at power-on); its ports read all ones before.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "sim/machine.h"
#include "sim/pci.h"
#include "sim/smbus.h"

namespace qx::sim {

class Qx3350;

enum class HostFamily : uint8_t { Intel, Ali };

// A south bridge the simulation offers.
struct SouthBridgeModel {
    const char* key;  // its QX3350_SIM name (null: chosen by its PCI id only)
    uint32_t id;      // device id x 0x10000 + vendor id
    HostFamily family;
    uint8_t device, function;  // where its SMBus function sits on bus 0
    uint8_t baseRegister;      // Intel: base | 1; ALi: base in bits 31:16
    uint8_t enableRegister;    // Intel: host enable in bit 16; ALi: bit 10 here and bit 0 of 0xF0
};

// PIIX4 at 0/7/3; the ICH family and the unlisted Intel bridge ("intel", id 0x77778086) at
// 0/31/3; the ALi at 0/7/3.
const std::vector<SouthBridgeModel>& southBridgeModels();
// The model named by a key ("piix4", "ich4", "ali", "intel", ...) or a PCI id ("0x24838086"); null
// when none matches.
const SouthBridgeModel* findSouthBridgeModel(std::string_view keyOrId);

// An SMBus host controller: registers at base, byte-data transfers with the devices attached to
// it. A transfer takes `latency` seconds of host-clock time from its start (negative: it never
// ends); its address, command and data are taken at the start, the device is reached at the end.
// A device that does not acknowledge leaves the data register unchanged.
class SmbusHostController : public IoDevice {
public:
    SmbusHostController(Machine& machine, uint16_t base, uint16_t span);
    ~SmbusHostController() override;

    uint16_t base() const { return base_; }
    void attach(SmbusDevice& device) { devices_.push_back(&device); }
    void detach(SmbusDevice& device);
    double latency = 0.0005;

    // The host interface: while disabled the ports read all ones and ignore writes.
    void setEnabled(bool enabled) { enabled_ = enabled; }
    bool enabled() const { return enabled_; }
    bool busy();
    // Every transfer on the controller's bus ("S A5C+ W3E+ S A5D+ R41- P").
    TransactionLog& log() { return log_; }
    // A register as the controller holds it, without side effects.
    uint8_t peek(int offset) const { return regs_[offset]; }

    uint8_t in8(uint16_t port) override;
    void out8(uint16_t port, uint8_t value) override;

protected:
    virtual uint8_t readRegister(int offset) { return regs_[offset]; }
    virtual void writeRegister(int offset, uint8_t value) = 0;
    // The transfer started by begin() has ended; acknowledged tells whether every byte was.
    virtual void finished(bool acknowledged) = 0;
    // Starts a byte-data transfer: address (read bit in bit 0) and command now, data at the end.
    void begin(uint8_t address, uint8_t command, uint8_t* data);

    uint8_t regs_[16] = {};

private:
    void settle();
    bool transfer();

    Machine* machine_;
    uint16_t base_;
    bool enabled_ = false;
    std::vector<SmbusDevice*> devices_;
    TransactionLog log_;
    bool running_ = false;
    double startedAt_ = 0;
    uint8_t address_ = 0, command_ = 0, writeData_ = 0;
    uint8_t* data_ = nullptr;
};

// +0 status: bit 0 busy, bit 1 done, bit 2 device error (no acknowledge), bit 3 bus error,
// bit 4 failed; a 1 written to bits 1-4 clears them. +2 control: bit 6 starts, bits 4-2 the
// protocol (0x48: start a byte-data transfer; another protocol fails at once). +3 command,
// +4 slave address with the read bit, +5 data 0, +6 data 1.
class IntelSmbusHost final : public SmbusHostController {
public:
    static constexpr uint8_t kBusy = 0x01, kDone = 0x02, kDeviceError = 0x04, kFailed = 0x10;
    IntelSmbusHost(Machine& machine, uint16_t base) : SmbusHostController(machine, base, 16) {}

private:
    void writeRegister(int offset, uint8_t value) override;
    void finished(bool acknowledged) override;
};

// +0 status: bit 3 busy, bit 4 idle (both follow the transfer), bit 5 device error (no
// acknowledge), bit 6 bus collision, bit 7 failed; a 1 written to bits 5-7 clears them (0xF0
// clears the status). +1 protocol (0x20 byte data), +2 start (any write), +3 slave address with
// the read bit, +4 data, +7 command.
class AliSmbusHost final : public SmbusHostController {
public:
    static constexpr uint8_t kBusy = 0x08, kIdle = 0x10, kDeviceError = 0x20, kFailed = 0x80;
    AliSmbusHost(Machine& machine, uint16_t base) : SmbusHostController(machine, base, 8) {}

private:
    uint8_t readRegister(int offset) override;
    void writeRegister(int offset, uint8_t value) override;
    void finished(bool acknowledged) override;
};

// The south bridge's SMBus function: its base register (read-only) and the enable bits that
// switch its host controller's interface on.
class SmbusFunction final : public PciFunction {
public:
    SmbusFunction(const SouthBridgeModel& model, uint16_t base, SmbusHostController& host);

private:
    void configWritten(uint8_t reg) override;
    const SouthBridgeModel& model_;
    SmbusHostController& host_;
};

class SouthBridge {
public:
    struct Options {
        const SouthBridgeModel* model = nullptr;  // null: no bridge (nothing on the PCI bus)
        uint16_t base = 0;                        // 0: 0x5000 for Intel, 0x6000 for ALi
        bool hostEnabled = false;                 // the host interface at power-on
    };

    // Builds the configuration space and, with a model, the host bridge, the SMBus function and
    // its host controller on the machine, with `chip` (if any) on the controller's bus.
    SouthBridge(Machine& machine, Options options, Qx3350* chip);

    const SouthBridgeModel* model() const { return model_; }
    PciConfigSpace& pci() { return *pci_; }
    PciFunction* hostBridge() { return hostBridge_.get(); }
    SmbusFunction* smbusFunction() { return smbus_.get(); }
    // The host controller (null without a bridge).
    SmbusHostController* host() { return host_.get(); }

private:
    const SouthBridgeModel* model_;
    std::unique_ptr<PciConfigSpace> pci_;
    std::unique_ptr<PciFunction> hostBridge_;
    std::unique_ptr<SmbusHostController> host_;
    std::unique_ptr<SmbusFunction> smbus_;
};

// Puts a south bridge, owned by the machine, on it and makes it the machine's south bridge.
SouthBridge& installSouthBridge(Machine& machine, SouthBridge::Options options, Qx3350* chip);

}  // namespace qx::sim

/*
 * Builds the PCI side and the SMBus host controller of a chosen south bridge and turns the
 * "bridge" setup option into one. setupSouthBridge picks a model from the fixed table, and the
 * SouthBridge constructor places a host bridge and the SMBus function in the configuration space
 * and maps an Intel-style or ALi-style controller into the I/O space. Writes to the function's
 * enable registers switch the controller's ports on or off. A transfer started through the
 * registers finishes lazily, once its latency has passed, the next time the ports or busy() are
 * touched, and reports through the subclass's finished().
 */
#include "sim/south_bridge.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

#include "platform/host/host.h"
#include "sim/machine.h"
#include "sim/motherboard.h"
#include "sim/qx3350.h"
#include "sim/setup.h"

namespace qx::sim {

namespace {
constexpr uint32_t kIntelHostBridgeId = 0x11118086;
constexpr uint32_t kAliHostBridgeId = 0x111110B9;
constexpr uint8_t kAliEnableRegister2 = 0xF0;

bool equalNoCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first so std::equal never reads past b, and the unsigned char cast keeps
    // std::tolower defined for negative chars.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}
}  // namespace

const std::vector<SouthBridgeModel>& southBridgeModels()
{
    // Built once on first call, so pointers from findSouthBridgeModel stay valid; entries with a
    // null key can be chosen only by id.
    static const std::vector<SouthBridgeModel> models = {
        {"piix4", 0x71138086, HostFamily::Intel, 7, 3, 0x90, 0xD0},
        {"ich", 0x24188086, HostFamily::Intel, 31, 3, 0x20, 0x40},
        {"ich0", 0x24288086, HostFamily::Intel, 31, 3, 0x20, 0x40},
        {nullptr, 0x24138086, HostFamily::Intel, 31, 3, 0x20, 0x40},
        {nullptr, 0x24238086, HostFamily::Intel, 31, 3, 0x20, 0x40},
        {"ich2", 0x24438086, HostFamily::Intel, 31, 3, 0x20, 0x40},
        {nullptr, 0x24458086, HostFamily::Intel, 31, 3, 0x20, 0x40},
        {"ich3", 0x24838086, HostFamily::Intel, 31, 3, 0x20, 0x40},
        {"ich4", 0x24C38086, HostFamily::Intel, 31, 3, 0x20, 0x40},
        {"ich5", 0x24D38086, HostFamily::Intel, 31, 3, 0x20, 0x40},
        {"ali", 0x710110B9, HostFamily::Ali, 7, 3, 0xE0, 0xD0},
        {"intel", 0x77778086, HostFamily::Intel, 31, 3, 0x20, 0x40},  // an Intel bridge nobody lists
    };
    return models;
}

const SouthBridgeModel* findSouthBridgeModel(std::string_view keyOrId)
{
    // Keys are tried first, ignoring case; only then is the text parsed as a number and matched
    // against ids, the first match winning.
    for (const auto& m : southBridgeModels())
        if (m.key && equalNoCase(m.key, keyOrId)) return &m;
    const auto id = SetupOptions::wholeNumber(keyOrId);
    if (!id) return nullptr;
    for (const auto& m : southBridgeModels())
        if (m.id == *id) return &m;
    return nullptr;
}

// ---- Host controllers ---------------------------------------------------------------------------

SmbusHostController::SmbusHostController(Machine& machine, uint16_t base, uint16_t span)
    : machine_(&machine), base_(base)
{
    // Claims span ports from base for this object; the destructor unmaps them.
    machine.map(base, span, this);
}

SmbusHostController::~SmbusHostController() { machine_->unmap(this); }

// std::erase removes every entry for the device, including duplicates from repeated attach.
void SmbusHostController::detach(SmbusDevice& device) { std::erase(devices_, &device); }

bool SmbusHostController::busy()
{
    // Settling first lets a transfer whose latency has passed finish before its state is reported.
    settle();
    return running_;
}

uint8_t SmbusHostController::in8(uint16_t port)
{
    // A disabled read returns 0xFF without settling, so a pending transfer does not finish through
    // it.
    if (!enabled_) return 0xFF;
    settle();
    return readRegister(port - base_);
}

void SmbusHostController::out8(uint16_t port, uint8_t value)
{
    if (!enabled_) return;
    settle();
    writeRegister(port - base_, value);
}

void SmbusHostController::begin(uint8_t address, uint8_t command, uint8_t* data)
{
    running_ = true;
    startedAt_ = host::hostClock().monotonicSeconds();
    address_ = address;
    command_ = command;
    data_ = data;
    // The byte to write is captured now and a read result lands through data at the end; settling
    // at once finishes a zero-latency transfer before begin returns.
    writeData_ = *data;
    settle();
}

void SmbusHostController::settle()
{
    // A negative latency fails the latency >= 0 test, so the transfer stays running.
    if (running_ && latency >= 0 && host::hostClock().monotonicSeconds() >= startedAt_ + latency) {
        running_ = false;
        finished(transfer());
    }
}

bool SmbusHostController::transfer()
{
    using Kind = BusEvent::Kind;
    const uint8_t write = static_cast<uint8_t>(address_ & 0xFE);
    const bool read = address_ & 1;
    log_.add({Kind::Start, 0, false});
    SmbusDevice* device = nullptr;
    for (SmbusDevice* d : devices_)
        if (d->acceptsAddress(write)) device = d;
    log_.add({Kind::Address, write, device != nullptr});
    // Nobody answered: the data register is left as it was and the result is false.
    if (!device) {
        log_.add({Kind::Stop, 0, false});
        return false;
    }
    device->start(false);
    // The command byte always goes first, so a read is the command write followed by a repeated
    // START with the read bit.
    bool ack = device->writeByte(command_);
    log_.add({Kind::Write, command_, ack});
    if (ack && read) {
        log_.add({Kind::Start, 0, false});
        device->start(true);
        log_.add({Kind::Address, static_cast<uint8_t>(write | 1), true});
        *data_ = device->readByte();
        // Logged as not acknowledged, the way a master ends a single-byte read.
        log_.add({Kind::Read, *data_, false});
    } else if (ack) {
        ack = device->writeByte(writeData_);
        log_.add({Kind::Write, writeData_, ack});
    }
    device->stop();
    log_.add({Kind::Stop, 0, false});
    // For a read this is the command's acknowledge; for a write it is false if either byte was
    // refused.
    return ack;
}

void IntelSmbusHost::writeRegister(int offset, uint8_t value)
{
    switch (offset) {
    // Writing 1 clears bits 1-4; busy (bit 0) cannot be cleared this way.
    case 0: regs_[0] &= static_cast<uint8_t>(~(value & 0x1E)); break;
    case 2:
        // The start bit is never stored, so control reads back with it clear.
        regs_[2] = static_cast<uint8_t>(value & ~0x40);
        if (!(value & 0x40) || (regs_[0] & kBusy)) break;
        // 0x48 >> 2 is 0x12 and & 7 gives 2, byte data; 0x40 alone gives 0 and fails without
        // touching the bus.
        if (((value >> 2) & 7) != 2) {  // only byte data is built in
            regs_[0] |= kFailed;
            break;
        }
        // Busy is set before begin() because a zero-latency transfer calls finished() inside
        // begin(), which must clear it.
        regs_[0] |= kBusy;
        begin(regs_[4], regs_[3], &regs_[5]);
        break;
    default: regs_[offset] = value; break;
    }
}

void IntelSmbusHost::finished(bool acknowledged)
{
    // Done or device error is added without clearing earlier status bits; software clears them
    // through offset 0.
    regs_[0] = static_cast<uint8_t>((regs_[0] & ~kBusy) | (acknowledged ? kDone : kDeviceError));
}

uint8_t AliSmbusHost::readRegister(int offset)
{
    if (offset != 0) return regs_[offset];
    // Only bits 7-5 are stored; busy and idle are computed live, and busy() may finish a transfer
    // as a side effect of this read.
    return static_cast<uint8_t>((regs_[0] & 0xE0) | (busy() ? kBusy : kIdle));
}

void AliSmbusHost::writeRegister(int offset, uint8_t value)
{
    switch (offset) {
    // Writing 1 clears bits 5-7, so 0xF0 clears every stored bit.
    case 0: regs_[0] &= static_cast<uint8_t>(~(value & 0xE0)); break;
    case 2:
        regs_[2] = value;
        if (busy()) break;
        // Bits 6-4 must read 010: 0x20 passes, 0x30 sets failed.
        if ((regs_[1] & 0x70) != 0x20) {  // only byte data is built in
            regs_[0] |= kFailed;
            break;
        }
        begin(regs_[3], regs_[7], &regs_[4]);
        break;
    default: regs_[offset] = value; break;
    }
}

void AliSmbusHost::finished(bool acknowledged)
{
    // Success leaves the status alone; the idle bit shows completion.
    if (!acknowledged) regs_[0] |= kDeviceError;
}

// ---- PCI functions ------------------------------------------------------------------------------

SmbusFunction::SmbusFunction(const SouthBridgeModel& model, uint16_t base, SmbusHostController& host)
    : PciFunction(model.id), model_(model), host_(host)
{
    // Only the enable registers are made writable here; the base register is poked once and not
    // made writable.
    setWritable(model.enableRegister, 0xFFFFFFFFu);
    if (model.family == HostFamily::Intel) {
        poke(model.baseRegister, static_cast<uint32_t>(base) | 1);  // the I/O-space bit
    } else {
        poke(model.baseRegister, static_cast<uint32_t>(base) << 16);
        setWritable(kAliEnableRegister2, 0xFFFFFFFFu);
    }
}

void SmbusFunction::configWritten(uint8_t reg)
{
    if (model_.family == HostFamily::Intel) {
        if (reg == model_.enableRegister) host_.setEnabled(peek(reg) & 0x10000);
    } else if (reg == model_.enableRegister || reg == kAliEnableRegister2) {
        // Both bits are needed: writing 0x400 here while bit 0 of 0xF0 is clear leaves the
        // interface disabled, and a write to either register re-checks both.
        host_.setEnabled((peek(model_.enableRegister) & 0x400) && (peek(kAliEnableRegister2) & 1));
    }
}

SouthBridge::SouthBridge(Machine& machine, Options options, Qx3350* chip)
    : model_(options.model), pci_(std::make_unique<PciConfigSpace>(machine))
{
    // Without a model only an empty configuration space exists and host() stays null.
    if (!model_) return;
    const bool intel = model_->family == HostFamily::Intel;
    hostBridge_ = std::make_unique<PciFunction>(intel ? kIntelHostBridgeId : kAliHostBridgeId);
    pci_->attach(0, 0, 0, *hostBridge_);
    const uint16_t base = options.base ? options.base : intel ? 0x5000 : 0x6000;
    if (intel) host_ = std::make_unique<IntelSmbusHost>(machine, base);
    else host_ = std::make_unique<AliSmbusHost>(machine, base);
    if (chip) host_->attach(*chip);
    // The function holds a reference to host_; since host_ is declared before smbus_, it is
    // destroyed after it.
    smbus_ = std::make_unique<SmbusFunction>(*model_, base, *host_);
    pci_->attach(0, model_->device, model_->function, *smbus_);
    // The enable bits are poked and setEnabled is called directly, so register and controller
    // agree from power-on.
    if (options.hostEnabled) {
        if (intel) {
            smbus_->poke(model_->enableRegister, 0x10000);
        } else {
            smbus_->poke(model_->enableRegister, 0x400);
            smbus_->poke(kAliEnableRegister2, 1);
        }
        host_->setEnabled(true);
    }
}

SouthBridge& installSouthBridge(Machine& machine, SouthBridge::Options options, Qx3350* chip)
{
    // The machine takes ownership, and the returned reference is to the object it owns.
    SouthBridge* bridge = machine.own(std::make_unique<SouthBridge>(machine, options, chip));
    machine.setSouthBridge(bridge);
    return *bridge;
}

void setupSouthBridge(Machine& machine, SetupOptions& options)
{
    const SouthBridgeModel* model = findSouthBridgeModel("piix4");
    if (auto bridge = options.take("bridge")) {
        // "none" is matched exactly, case included, unlike the model keys.
        if (*bridge == "none") {
            model = nullptr;
        } else if (const SouthBridgeModel* m = findSouthBridgeModel(*bridge)) {
            model = m;
        } else {
            std::string keys;
            for (const auto& m : southBridgeModels())
                if (m.key) keys += std::string(m.key) + ", ";
            // An unknown value warns and keeps piix4 rather than failing the setup.
            SetupOptions::warn("bridge \"" + *bridge + "\" not understood (" + keys +
                               "none or a listed PCI id); piix4 used");
        }
    }
    // The other options keep their defaults: the base comes from the family and the host interface
    // starts disabled.
    installSouthBridge(machine, {model}, machine.motherboard() ? &machine.motherboard()->chip() : nullptr);
}

}  // namespace qx::sim

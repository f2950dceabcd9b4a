// The SMBus class: the motherboard's SMBus host controller found at creation, and the byte
// transfers through it on the Intel-style and the ALi-style controllers.
#include "common/errors.h"
#include "common/rounding.h"
#include "comport/src/objects.h"
#include "platform/host/host.h"

namespace qx::comport {

namespace {

double now() { return host::hostClock().monotonicSeconds(); }

// Intel-style controller: +0 host status, +2 host control, +3 host command, +4 slave address,
// +5 data 0.
namespace intel {
constexpr int kStatus = 0, kControl = 2, kCommand = 3, kAddress = 4;
constexpr int32_t kClearStatus = 0x1F;
constexpr int32_t kStartByteData = 0x48;
constexpr int32_t kDone = 0x02;
constexpr int32_t kPresenceMask = 0xFD;
}  // namespace intel

// ALi-style controller: +0 status, +1 protocol, +2 start, +3 slave address, +4 data, +7 command.
namespace ali {
constexpr int kStatus = 0, kProtocol = 1, kStart = 2, kAddress = 3, kCommand = 7;
constexpr int32_t kClearStatus = 0xF0;
constexpr int32_t kByteData = 0x20;
constexpr int32_t kStartPresence = 0xFF;
constexpr int32_t kReady = 0x10;
constexpr int32_t kPresenceMask = 0xE0;
}  // namespace ali

}  // namespace

SMBus::SMBus(EnginePtr engine) : engine_(std::move(engine))
{
    try {
        engine_->mbComms().AddMultiPort(Engine::kConfigAddressPort, 4);
        engine_->mbComms().AddMultiPort(Engine::kConfigDataPort, 4);
        engine_->WaitForOK = false;
        engine_->SetupBasics();
    } catch (const AutomationError& e) {
        host::messageBox(errorBoxText(e), host::MsgIcon::Critical, "SMBus ClassInit");
    }
}

SMBus::~SMBus() { engine_->HandBackPorts(); }

// ---- Registers and waits -----------------------------------------------------------------------

int32_t SMBus::base() const { return toInt32(engine_->SMBusBaseAddress); }

int32_t SMBus::in(int offset) { return engine_->ReadBase(engine_->SMBusBaseAddress + offset); }

void SMBus::out(int offset, int32_t value) { engine_->WriteBase(toInt32(engine_->SMBusBaseAddress + offset), value); }

void SMBus::HostWait5ms()
{
    const double t0 = now();
    while (now() - t0 < kPresenceWaitTime) host::busyWaitPoll();
}

void SMBus::HostWait(double seconds)
{
    const double t0 = now();
    while (now() - t0 < seconds) {
        host::processEvents();
        host::busyWaitPoll();
    }
}

void SMBus::ALiWaitReady()
{
    const double t0 = now();
    for (;;) {
        const int32_t status = in(ali::kStatus);
        host::processEvents();
        if ((status & ali::kReady) || now() - t0 >= kALiReadyLimit) return;
        host::busyWaitPoll();
    }
}

void SMBus::IntelWaitIdle()
{
    // Clears the status for at least 1 ms and until the done bit reads clear; a done bit that
    // never clears is given up on after 100 ms.
    const double t0 = now();
    for (;;) {
        const int32_t status = in(intel::kStatus);
        const double waited = now() - t0;
        if ((waited >= kIntelIdleTime && !(status & intel::kDone)) || waited >= kIntelIdleLimit) return;
        out(intel::kStatus, intel::kClearStatus);
        host::busyWaitPoll();
    }
}

// ---- Transfers ---------------------------------------------------------------------------------

bool SMBus::DevicePresent(uint8_t DeviceAddress)
{
    Engine::BusyScope busy(*engine_);
    if (!engine_->hostUsable()) return false;
    const int32_t address = DeviceAddress * 2 + 1;
    HostWait5ms();
    if (engine_->hostFamily() == HostFamily::Intel) {
        out(intel::kCommand, 0);
        out(intel::kAddress, address);
        out(intel::kStatus, intel::kClearStatus);
        out(intel::kControl, intel::kStartByteData);
        // The status as it is at once, whether or not the transaction has ended.
        return (in(intel::kStatus) & intel::kPresenceMask) == 0;
    }
    out(ali::kStatus, ali::kClearStatus);
    out(ali::kCommand, 0);
    out(ali::kAddress, address);
    out(ali::kProtocol, ali::kByteData);
    out(ali::kStart, ali::kStartPresence);
    return (in(ali::kStatus) & ali::kPresenceMask) == 0;
}

uint8_t SMBus::PortRead(uint8_t DeviceAddress, uint8_t AddressPointer)
{
    Engine::BusyScope busy(*engine_);
    return hostRead(DeviceAddress, AddressPointer);
}

uint8_t SMBus::hostRead(uint8_t address, uint8_t reg)
{
    if (!engine_->hostUsable()) return 0;
    PortIoLibrary& mb = engine_->mbComms();
    const int32_t readAddress = address * 2 + 1;
    if (engine_->hostFamily() == HostFamily::Intel) {
        HostWait(kHostWaitTime);
        return static_cast<uint8_t>(mb.MBByteRead71138086(base(), reg, readAddress, kReadWaitCount) & 0xFF);
    }
    ALiWaitReady();
    const int32_t v = mb.MBByteRead153310B9(base(), reg, readAddress, kReadWaitCount);
    out(ali::kStatus, ali::kClearStatus);
    return static_cast<uint8_t>(v & 0xFF);
}

void SMBus::hostWrite(uint8_t address, uint8_t reg, uint8_t data)
{
    PortIoLibrary& mb = engine_->mbComms();
    if (engine_->hostFamily() == HostFamily::Intel) {
        IntelWaitIdle();
        mb.MBByteWrite71138086(base(), reg, address * 2, data);
        HostWait(kHostWaitTime);
        return;
    }
    ALiWaitReady();
    mb.MBByteWrite153310B9(base(), reg, address * 2, data);
    ALiWaitReady();
    out(ali::kStatus, ali::kClearStatus);
}

void SMBus::PortWrite(uint8_t DeviceAddress, uint8_t AddressPointer, uint8_t Data)
{
    Engine::BusyScope busy(*engine_);
    // Without a controller nothing is written and nothing can be read back.
    if (!engine_->hostUsable()) return;
    // The byte is written for at least 100 ms and then until it reads back, for at most 0.5 s.
    const double start = now();
    const double verifiedFrom = start + kWriteVerifyTime;
    for (;;) {
        const uint8_t v = hostRead(DeviceAddress, AddressPointer);
        const double t = now();
        if ((t >= verifiedFrom && v == Data) || t >= start + kWriteGiveUpTime) return;
        hostWrite(DeviceAddress, AddressPointer, Data);
    }
}

}  // namespace qx::comport

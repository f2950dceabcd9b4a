// The SMBus class: the motherboard's SMBus host controller found at creation, and the byte
// transfers through it on the Intel-style and the ALi-style controllers.
#include <algorithm>
#include <cmath>

#include "common/errors.h"
#include "common/rounding.h"
#include "comport/src/objects.h"
#include "mbcomms/smbus_host_registers.h"
#include "platform/host/host.h"

namespace qx::comport {

namespace {

double now() { return host::hostClock().monotonicSeconds(); }

// A wait's end is taken as reached within this much, so that a clock stepped in whole
// milliseconds ends a wait of whole milliseconds on time.
constexpr double kClockSlack = 1e-9;

bool waited(double t0, double seconds) { return now() - t0 >= seconds - kClockSlack; }

// The thread sleeps on the host's clock between two looks at the controller, for the time the
// wait still has to run (at least 1 ms, at most `most`), so that a wait costs no processor time;
// a fake clock moves on at once.
void sleepBetweenPolls(double t0, double seconds, double most = 0.001)
{
    const double left = std::min(seconds - (now() - t0), most);
    host::hostClock().sleepFor(static_cast<uint32_t>(std::max(1.0, std::ceil(left * 1000 - kClockSlack * 1000))));
}

// The controllers' registers, as KVNMbComms's byte transfers use them too.
namespace intel = mbcomms::host_registers::intel;
namespace ali = mbcomms::host_registers::ali;

}  // namespace

SMBus::SMBus(EnginePtr engine) : engine_(std::move(engine))
{
    try {
        engine_->host.mbComms().AddMultiPort(HostController::kConfigAddressPort, 4);
        engine_->host.mbComms().AddMultiPort(HostController::kConfigDataPort, 4);
        engine_->host.WaitForOK = false;
        engine_->host.SetupBasics();
    } catch (const AutomationError& e) {
        host::messageBox(errorBoxText(e), host::MsgIcon::Critical, "SMBus ClassInit");
    }
}

SMBus::~SMBus() { engine_->host.HandBackPorts(); }

// ---- Registers and waits -----------------------------------------------------------------------

int32_t SMBus::base() const { return toInt32(engine_->host.SMBusBaseAddress); }

int32_t SMBus::in(int offset) { return engine_->host.ReadBase(engine_->host.SMBusBaseAddress + offset); }

void SMBus::out(int offset, int32_t value)
{
    engine_->host.WriteBase(toInt32(engine_->host.SMBusBaseAddress + offset), value);
}

void SMBus::HostWait5ms()
{
    const double t0 = now();
    while (!waited(t0, kPresenceWaitTime)) sleepBetweenPolls(t0, kPresenceWaitTime, kPresenceWaitTime);
}

void SMBus::HostWait(double seconds)
{
    const double t0 = now();
    while (!waited(t0, seconds)) {
        host::processEvents();
        sleepBetweenPolls(t0, seconds);
    }
}

void SMBus::ALiWaitReady()
{
    const double t0 = now();
    for (;;) {
        const int32_t status = in(ali::kStatus);
        host::processEvents();
        if ((status & ali::kReady) || waited(t0, kALiReadyLimit)) return;
        sleepBetweenPolls(t0, kALiReadyLimit);
    }
}

void SMBus::IntelWaitIdle()
{
    // Clears the status for at least 1 ms and until the done bit reads clear; a done bit that
    // never clears is given up on after 100 ms.
    const double t0 = now();
    for (;;) {
        const int32_t status = in(intel::kStatus);
        if ((waited(t0, kIntelIdleTime) && !(status & intel::kDone)) || waited(t0, kIntelIdleLimit)) return;
        out(intel::kStatus, intel::kClearStatus);
        sleepBetweenPolls(t0, kIntelIdleLimit);
    }
}

// ---- Transfers ---------------------------------------------------------------------------------

bool SMBus::DevicePresent(uint8_t DeviceAddress)
{
    BusyScope busy(engine_->busyFlag);
    if (!engine_->host.hostUsable()) return false;
    const int32_t address = DeviceAddress * 2 + 1;
    HostWait5ms();
    if (engine_->host.hostFamily() == HostFamily::Intel) {
        out(intel::kCommand, 0);
        out(intel::kAddress, address);
        out(intel::kStatus, intel::kClearStatus);
        out(intel::kControl, intel::kStartByteData);
        // The status as it is at once, whether or not the transaction has ended.
        return (in(intel::kStatus)&intel::kPresenceMask) == 0;
    }
    out(ali::kStatus, ali::kClearStatus);
    out(ali::kCommand, 0);
    out(ali::kAddress, address);
    out(ali::kProtocol, ali::kByteData);
    out(ali::kStart, ali::kStartPresence);
    return (in(ali::kStatus)&ali::kPresenceMask) == 0;
}

uint8_t SMBus::PortRead(uint8_t DeviceAddress, uint8_t AddressPointer)
{
    BusyScope busy(engine_->busyFlag);
    return hostRead(DeviceAddress, AddressPointer);
}

uint8_t SMBus::hostRead(uint8_t address, uint8_t reg)
{
    if (!engine_->host.hostUsable()) return 0;
    PortIoLibrary& mb = engine_->host.mbComms();
    const int32_t readAddress = address * 2 + 1;
    if (engine_->host.hostFamily() == HostFamily::Intel) {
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
    PortIoLibrary& mb = engine_->host.mbComms();
    if (engine_->host.hostFamily() == HostFamily::Intel) {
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
    BusyScope busy(engine_->busyFlag);
    // Without a controller nothing is written and nothing can be read back.
    if (!engine_->host.hostUsable()) return;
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

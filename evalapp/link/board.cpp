#include "evalapp/link/board.h"

#include "common/errors.h"
#include "common/rounding.h"

namespace qx::app {

using namespace letter;

namespace {
constexpr auto kU6 = static_cast<int16_t>(SwitchDevice::U6);
// Configuration Reg. 2 bits 0..3: fan 1..4 wired for 2-wire (set) or 3-wire tach.
constexpr uint8_t kTwoWireFan1 = 0x01, kTwoWireFan2 = 0x02, kTwoWireFan3 = 0x04, kTwoWireFan4 = 0x08;
// Configuration Reg. 3 bit 1: the tach 4 pin serves PROCHOT.
constexpr uint8_t kProchotPin = 0x02;
// U6 F-H: opened for PROCHOT; F and H closed for a 2-wire fan 4, G closed for a 3-wire one.
constexpr uint8_t kU6KeptSwitches = 0x1F;
constexpr uint8_t kU6TwoWireFan4 = 0xA0;
constexpr uint8_t kU6ThreeWireFan4 = 0x40;
// Configuration Reg. 4 bit 1: TH5V.
constexpr uint8_t kTh5vBit = 0x02;

// A fan's tach wiring on three switches, listed in the order the hook sets them: a 2-wire fan
// (bit set) closes the first and third and opens the middle one; a 3-wire fan the reverse.
void setWiring(Switch& device, int first, int middle, int third, bool twoWire)
{
    device.Status(first, twoWire);
    device.Status(middle, !twoWire);
    device.Status(third, twoWire);
}

void checkIndex(int index)
{
    if (index < 0 || index > 7) throw AutomationError(ErrorCode::SubscriptOutOfRange, "Status");
}
}  // namespace

// ---- Switch ------------------------------------------------------------------------------------

void Switch::WriteSwitch()
{
    uint8_t byte = 0;
    for (int i = 0; i < 8; ++i)
        if (Status_[i]) byte = static_cast<uint8_t>(byte | (1u << i));
    link_.Send_Byte(DeviceAddress_, byte);
}

void Switch::ReadSwitch()
{
    const uint8_t byte = link_.Receive_Byte(DeviceAddress_);
    for (int i = 0; i < 8; ++i) Status_[i] = ((byte >> i) & 1) != 0;
}

bool Switch::Status(int index) const
{
    checkIndex(index);
    return Status_[index];
}

void Switch::Status(int index, bool closed)
{
    checkIndex(index);
    Status_[index] = closed;
}

// ---- Heater ------------------------------------------------------------------------------------

uint8_t Heater::mask() const
{
    if (HeaterNumber_ == 1) return kHeater1Line;
    if (HeaterNumber_ == 2) return kHeater2Line;
    return 0;
}

void Heater::HeaterOn(bool on)
{
    auto engine = link_.PrinterProtocol();
    if (const uint8_t m = mask()) {
        const uint8_t bits = engine->BitsToStayHigh();
        engine->BitsToStayHigh(static_cast<uint8_t>(on ? bits | m : bits & ~m));
    }
    engine->StopBit();
}

bool Heater::HeaterOn()
{
    const uint8_t m = mask();
    return m != 0 && (link_.PrinterProtocol()->BitsToStayHigh() & m) != 0;
}

// ---- Shared pins -------------------------------------------------------------------------------

void routePin(Switch& device, const SharedPin& pin, bool alert)
{
    device.Status(pin.alertSwitch, alert);
    device.Status(pin.otherSwitch, !alert);
}

bool followPin(RegisterAccess& link, Switch& device, const SharedPin& pin)
{
    const bool alert = link.read(pin.config) & kPinAlertBit;
    routePin(device, pin, alert);
    device.WriteSwitch();
    return alert;
}

void show25VPin(BoardDisplay& display, bool alert)
{
    display.Show_25V_Item(!alert);
    if (alert) display.Show_Strip2();
}

// ---- Switches ----------------------------------------------------------------------------------

namespace {
int16_t numberedAddress(int16_t n) { return static_cast<int16_t>(kSwitchDeviceAddresses[0] + 2 * n); }
}  // namespace

void Switches::WriteSwitchDevice(int16_t n, int16_t data)
{
    const uint8_t address = toByte(numberedAddress(n));
    link_.Send_Byte(address, toByte(data));
}

uint8_t Switches::ReadSwitchDevice(int16_t n) { return link_.Receive_Byte(toByte(numberedAddress(n))); }

void Switches::FollowRegisterWrite(uint8_t reg)
{
    switch (reg) {
    case reg::Config3: followConfig3(); break;
    case reg::Config2: followConfig2(); break;
    case reg::Config4: followConfig4(); break;
    default: registers_.Refresh_Config_Cache(reg); break;
    }
}

void Switches::followConfig3()
{
    followPin(link_, u5_, kAlertPwm2Pin);
    Sync_Switches_To_Config();
}

void Switches::followConfig2()
{
    const auto value = static_cast<uint8_t>(link_.read(reg::Config2) & 0xFF);
    setWiring(u5_, A, B, C, value & kTwoWireFan1);
    u5_.WriteSwitch();
    setWiring(u5_, H, G, F, value & kTwoWireFan2);
    u5_.WriteSwitch();
    setWiring(u6_, A, B, C, value & kTwoWireFan3);
    u6_.WriteSwitch();
    setWiring(u6_, H, G, F, value & kTwoWireFan4);
    u6_.WriteSwitch();
    Sync_Switches_To_Config();
}

void Switches::followConfig4()
{
    const bool alert = followPin(link_, u4_, kAlert25VPin);
    if (display_) show25VPin(*display_, alert);
}

void Switches::Sync_Switches_To_Config()
{
    uint8_t next = 0;
    if (link_.read(reg::Config3) & kProchotPin) {
        next = ReadSwitchDevice(kU6) & kU6KeptSwitches;
    } else {
        const bool twoWire = link_.read(reg::Config2) & kTwoWireFan4;
        next = static_cast<uint8_t>((ReadSwitchDevice(kU6) & kU6KeptSwitches) |
                                    (twoWire ? kU6TwoWireFan4 : kU6ThreeWireFan4));
    }
    WriteSwitchDevice(kU6, next);
    for (int i = F; i <= H; ++i) u6_.Status(i, ((next >> i) & 1) != 0);
}

// ---- Board panel -------------------------------------------------------------------------------

Switch& BoardPanel::device(SwitchDevice device)
{
    switch (device) {
    case SwitchDevice::U3: return u3_;
    case SwitchDevice::U4: return u4_;
    case SwitchDevice::U5: return u5_;
    case SwitchDevice::U6: return u6_;
    }
    throw AutomationError(ErrorCode::SubscriptOutOfRange, "SwitchDevice");
}

void BoardPanel::choosePinFunction(const SharedPin& pin, bool alert, bool selected)
{
    const int16_t config = link_.read(pin.config);
    link_.write(pin.config,
                alert ? static_cast<int16_t>(config | kPinAlertBit) : static_cast<int16_t>(config & ~kPinAlertBit));
    Switch& switches = device(pin.device);
    if (selected) routePin(switches, pin, alert);
    switches.WriteSwitch();
    if (pin.shownOnDisplay) show25VPin(display_, alert);
}

bool BoardPanel::routes(const SharedPin& pin, bool alert)
{
    return device(pin.device).Status(alert ? pin.alertSwitch : pin.otherSwitch);
}

void BoardPanel::setSwitches(const SwitchGroup& group, bool closed)
{
    Switch& switches = device(group.device);
    for (int i = A; i <= H; ++i)
        if ((group.switches >> i) & 1) switches.Status(i, closed);
    switches.WriteSwitch();
}

bool BoardPanel::closed(const SwitchGroup& group)
{
    const Switch& switches = device(group.device);
    for (int i = A; i <= H; ++i)
        if (((group.switches >> i) & 1) && !switches.Status(i)) return false;
    return true;
}

void BoardPanel::readSwitches()
{
    for (Switch* switches : {&u3_, &u4_, &u5_, &u6_}) switches->ReadSwitch();
}

void BoardPanel::Set_Up_Board_Switches()
{
    for (const SwitchSetting& setting : kDefaultSwitches) {
        Switch& switches = device(setting.device);
        for (int i = A; i <= H; ++i) {
            if ((setting.closed >> i) & 1) switches.Status(i, true);
            if ((setting.opened >> i) & 1) switches.Status(i, false);
        }
        switches.WriteSwitch();
    }
    show25VPin(display_, followPin(link_, u4_, kAlert25VPin));
}

void BoardPanel::SetUp_TH5V_Bit()
{
    link_.write(reg::Config4, static_cast<int16_t>(link_.read(reg::Config4) & ~kTh5vBit));
}

}  // namespace qx::app

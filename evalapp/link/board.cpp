/*
 * Keeps the board's switch devices, heaters and shared-pin routing in step with the program. Each
 * Switch object holds eight states that change only in memory until WriteSwitch packs them into
 * one byte and sends it over the link. Heaters live as bits of the engine's BitsToStayHigh mask.
 * Switches runs the after-write hook, reading configuration registers and rewriting U4, U5 and U6
 * to match. BoardPanel carries out the Control tab's actions on the same four objects.
 */
#include "evalapp/link/board.h"

#include "common/errors.h"
#include "common/rounding.h"

namespace qx::app {

using namespace letter;

namespace {
// Fan 4's tach wiring (U6 F-H), opened while the tach 4 pin serves PROCHOT.
constexpr const TachWiring& kFan4Wiring = kTachWiring[3];

// Sets the object's states of the wiring's three switches to those of the byte `closed` (sent at
// the object's next WriteSwitch); its other switches keep their states.
void setWiring(Switch& device, const TachWiring& wiring, uint8_t closed)
{
    // Only switches inside wiring.switches change. For wiring 0xE0 and closed 0xA0, F and H end
    // closed, G ends open, and A-E stay as they were.
    for (int i = A; i <= H; ++i)
        if ((wiring.switches >> i) & 1) device.Status(i, ((closed >> i) & 1) != 0);
}

void checkIndex(int index)
{
    // Both Status overloads share this check, so an index outside 0..7 throws before Status_ is
    // touched.
    if (index < 0 || index > 7) throw AutomationError(ErrorCode::SubscriptOutOfRange, "Status");
}
}  // namespace

// ---- Switch ------------------------------------------------------------------------------------

void Switch::WriteSwitch()
{
    // Bit i is Status(i). For example, A and C closed and the rest open sends 0x05.
    uint8_t byte = 0;
    for (int i = 0; i < 8; ++i)
        if (Status_[i]) byte = static_cast<uint8_t>(byte | (1u << i));
    link_.Send_Byte(DeviceAddress_, byte);
}

void Switch::ReadSwitch()
{
    const uint8_t byte = link_.Receive_Byte(DeviceAddress_);
    // All eight states are overwritten from the device, so any state set but not yet written is
    // lost.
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

Switch& switchOf(SwitchDevice device, Switch& u3, Switch& u4, Switch& u5, Switch& u6)
{
    switch (device) {
    case SwitchDevice::U3: return u3;
    case SwitchDevice::U4: return u4;
    case SwitchDevice::U5: return u5;
    case SwitchDevice::U6: return u6;
    }
    // Reached only by a value outside the four enumerators, such as a cast integer.
    throw AutomationError(ErrorCode::SubscriptOutOfRange, "SwitchDevice");
}

// ---- Heater ------------------------------------------------------------------------------------

uint8_t Heater::mask() const
{
    if (HeaterNumber_ == 1) return kHeater1Line;
    if (HeaterNumber_ == 2) return kHeater2Line;
    // Any other heater number has no line, so both HeaterOn overloads leave the mask alone for it.
    return 0;
}

void Heater::HeaterOn(bool on)
{
    auto engine = link_.PrinterProtocol();
    if (const uint8_t m = mask()) {
        const uint8_t bits = engine->BitsToStayHigh();
        // With bits 0x20, heater 1 on gives 0x30 and heater 1 off gives 0x20 again. Other lines
        // keep their bits.
        engine->BitsToStayHigh(static_cast<uint8_t>(on ? bits | m : bits & ~m));
    }
    // The STOP is sent even when the mask was left unchanged.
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
    // The two switches always take opposite states, so exactly one of them is closed.
    device.Status(pin.otherSwitch, !alert);
}

bool followPin(RegisterAccess& link, Switch& device, const SharedPin& pin)
{
    const bool alert = reg::PinAlert.isSet(link.read(pin.config));
    routePin(device, pin, alert);
    // The device is written right after routing, so the board follows the register read just
    // above.
    device.WriteSwitch();
    return alert;
}

void show25VPin(BoardDisplay& display, bool alert)
{
    display.Show_25V_Item(!alert);
    // For the 2.5V input the item is only shown and the charts are left as they are.
    if (alert) display.Show_Strip2();
}

// ---- Switches ----------------------------------------------------------------------------------

namespace {
// For example, n 2 gives 0x90 + 4 = 0x94, which is U4.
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
    // Any register other than the three pin registers only refreshes the cached configuration.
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
    const int16_t value = link_.read(reg::Config2);
    for (const TachWiring& wiring : kTachWiring) {
        Switch& device = wiring.device == SwitchDevice::U5 ? u5_ : u6_;  // the wiring is on U5 and U6
        // For fan 2 with its bit set, closedFor gives 0xA0. With the bit clear it gives 0xE0 &
        // ~0xA0 = 0x40.
        setWiring(device, wiring, wiring.closedFor(wiring.config2Bit.isSet(value)));
        device.WriteSwitch();
    }
    Sync_Switches_To_Config();
}

void Switches::followConfig4()
{
    const bool alert = followPin(link_, u4_, kAlert25VPin);
    if (display_) show25VPin(*display_, alert);
}

void Switches::Sync_Switches_To_Config()
{
    const auto u6 = static_cast<int16_t>(kFan4Wiring.device);
    // kept is ~0xE0 = 0x1F, so only F-H can change.
    const auto kept = static_cast<uint8_t>(~kFan4Wiring.switches);
    uint8_t next = 0;
    if (reg::Config3ThermPin.isSet(link_.read(reg::Config3))) {
        // The base is the device's own byte, not the object, so A-E keep whatever the device
        // holds.
        next = ReadSwitchDevice(u6) & kept;
    } else {
        const bool twoWire = kFan4Wiring.config2Bit.isSet(link_.read(reg::Config2));
        // For a device byte of 0x08 and a 2-wire fan 4, next is 0x08 | 0xA0 = 0xA8.
        next = static_cast<uint8_t>((ReadSwitchDevice(u6) & kept) | kFan4Wiring.closedFor(twoWire));
    }
    WriteSwitchDevice(u6, next);
    // The object's F-H follow the byte actually sent, and A-E of the object are left untouched.
    setWiring(u6_, kFan4Wiring, next);
}

// ---- Board panel -------------------------------------------------------------------------------

Switch& BoardPanel::device(SwitchDevice device) { return switchOf(device, u3_, u4_, u5_, u6_); }

void BoardPanel::choosePinFunction(const SharedPin& pin, bool alert, bool selected)
{
    const int16_t config = link_.read(pin.config);
    link_.write(pin.config, reg::PinAlert.switched(config, alert));
    Switch& switches = device(pin.device);
    if (selected) routePin(switches, pin, alert);
    // The device is written even when the option is not selected, sending the object's current
    // states.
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
            // Opened is applied after closed, so a bit named in both would end open.
            if ((setting.opened >> i) & 1) switches.Status(i, false);
        }
        switches.WriteSwitch();
    }
    // The 2.5V pin is routed only after the defaults are written, so its G and H end as Config4
    // bit 0 says.
    show25VPin(display_, followPin(link_, u4_, kAlert25VPin));
}

void BoardPanel::SetUp_TH5V_Bit()
{
    link_.write(reg::Config4, reg::Config4Th5v.switched(link_.read(reg::Config4), false));
}

}  // namespace qx::app

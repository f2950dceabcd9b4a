#include "evalapp/link/board.h"

#include "common/errors.h"
#include "common/rounding.h"

namespace qx::app {

namespace {
constexpr uint8_t kFirstSwitchDevice = 0x90;
constexpr int16_t kU6 = 1;

// Switch letters.
constexpr int A = 0, B = 1, C = 2, D = 3, E = 4, F = 5, G = 6, H = 7;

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
    if (HeaterNumber_ == 1) return 0x10;
    if (HeaterNumber_ == 2) return 0x20;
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

// ---- Switches ----------------------------------------------------------------------------------

void Switches::WriteSwitchDevice(int16_t n, int16_t data)
{
    const uint8_t address = toByte(kFirstSwitchDevice + 2 * n);
    link_.Send_Byte(address, toByte(data));
}

uint8_t Switches::ReadSwitchDevice(int16_t n)
{
    return link_.Receive_Byte(toByte(kFirstSwitchDevice + 2 * n));
}

void Switches::FollowRegisterWrite(uint8_t reg)
{
    const int16_t saved = s_.Reg_Address;
    switch (reg) {
    case reg::Config3:
        followConfig3();
        break;
    case reg::Config2:
        followConfig2();
        break;
    case reg::Config4:
        followConfig4();
        break;
    default:
        registers_.Refresh_Config_Cache(reg);
        break;
    }
    s_.Reg_Address = saved;
}

void Switches::followConfig3()
{
    const bool alert = link_.read(reg::Config3) & 0x01;
    u5_.Status(D, alert);
    u5_.Status(E, !alert);
    u5_.WriteSwitch();
    Sync_Switches_To_Config();
}

void Switches::followConfig2()
{
    const auto value = static_cast<uint8_t>(link_.read(reg::Config2) & 0xFF);
    setWiring(u5_, A, B, C, value & 0x01);
    u5_.WriteSwitch();
    setWiring(u5_, H, G, F, value & 0x02);
    u5_.WriteSwitch();
    setWiring(u6_, A, B, C, value & 0x04);
    u6_.WriteSwitch();
    setWiring(u6_, H, G, F, value & 0x08);
    u6_.WriteSwitch();
    Sync_Switches_To_Config();
}

void Switches::followConfig4()
{
    const bool alertPin = link_.read(reg::Config4) & 0x01;
    u4_.Status(G, alertPin);
    u4_.Status(H, !alertPin);
    u4_.WriteSwitch();
    if (!display_) return;
    display_->Show_25V_Item(!alertPin);
    if (alertPin) display_->Show_Strip2();
}

void Switches::Sync_Switches_To_Config()
{
    uint8_t next = 0;
    if (link_.read(reg::Config3) & 0x02) {
        next = ReadSwitchDevice(kU6) & 0x1F;
    } else {
        const bool twoWire = link_.read(reg::Config2) & 0x08;
        next = static_cast<uint8_t>((ReadSwitchDevice(kU6) & 0x1F) | (twoWire ? 0xA0 : 0x40));
    }
    WriteSwitchDevice(kU6, next);
    for (int i = F; i <= H; ++i) u6_.Status(i, ((next >> i) & 1) != 0);

}

}  // namespace qx::app

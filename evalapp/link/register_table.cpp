#include "evalapp/link/register_table.h"

namespace qx::app {

const std::array<TrackedRegister, kTrackedRegisters> kTrackedRegisterDefaults{{
    {0x30, 0xFF},  // PWM1 Current Duty Cycle
    {0x31, 0xFF},  // PWM2 Current Duty Cycle
    {0x32, 0xFF},  // PWM3 Current Duty Cycle
    {0x40, 0x00},  // Configuration Reg. 1
    {0x44, 0x00},  // 2.5V Low Limit
    {0x45, 0xFF},  // 2.5V High Limit
    {0x46, 0x00},  // Vccp Low Limit
    {0x47, 0xFF},  // Vccp High Limit
    {0x48, 0x00},  // Vcc Low Limit
    {0x49, 0xFF},  // Vcc High Limit
    {0x4A, 0x00},  // 5V Low Limit
    {0x4B, 0xFF},  // 5V High Limit
    {0x4C, 0x00},  // 12V Low Limit
    {0x4D, 0xFF},  // 12V High Limit
    {0x4E, 0x81},  // Remote1 Temp. Low Limit
    {0x4F, 0x7F},  // Remote1 Temp. High Limit
    {0x50, 0x81},  // Local Temp. Low Limit
    {0x51, 0x7F},  // Local Temp. High Limit
    {0x52, 0x81},  // Remote2 Temp. Low Limit
    {0x53, 0x7F},  // Remote2 Temp. High Limit
    {0x54, 0xFF},  // Tach1 Minimum Low Byte
    {0x55, 0xFF},  // Tach1 Minimum High Byte
    {0x56, 0xFF},  // Tach2 Minimum Low Byte
    {0x57, 0xFF},  // Tach2 Minimum High Byte
    {0x58, 0xFF},  // Tach3 Minimum Low Byte
    {0x59, 0xFF},  // Tach3 Minimum High Byte
    {0x5A, 0xFF},  // Tach4 Minimum Low Byte
    {0x5B, 0xFF},  // Tach4 Minimum High Byte
    {0x5C, 0x62},  // PWM1 Configuration Register
    {0x5D, 0x62},  // PWM2 Configuration Register
    {0x5E, 0x62},  // PWM3 Configuration Register
    {0x5F, 0xC4},  // Remote1 Trange/PWM1 Freq
    {0x60, 0xC4},  // Local Trange/PWM2 Freq.
    {0x61, 0xC4},  // Remote 2 Trange/PWM3 Freq.
    {0x62, 0x00},  // Enhance Acoustics Reg 1
    {0x63, 0x00},  // Enhance Acoustics Reg. 2
    {0x64, 0x80},  // PWM1 Min. Duty Cycle
    {0x65, 0x80},  // PWM2 Min. Duty Cycle
    {0x66, 0x80},  // PWM3 Min. Duty Cycle
    {0x67, 0x5A},  // Remote1 Temp Tmin
    {0x68, 0x5A},  // Local Temp Tmin
    {0x69, 0x5A},  // Remote2 Temp Tmin
    {0x6A, 0x64},  // Remote1 Therm Limit
    {0x6B, 0x64},  // Local Therm Limit
    {0x6C, 0x64},  // Remote2 Therm Limit
    {0x6D, 0x44},  // Remote1/Local Hysteresis
    {0x6E, 0x40},  // Remote2 Hysteresis
    {0x6F, 0x00},  // XOR Tree Test Enable
    {0x70, 0x00},  // Remote1 Temp Offset
    {0x71, 0x00},  // Local Temp Offset
    {0x72, 0x00},  // Remote2 Temp Offset
    {0x73, 0x00},  // Configuration Reg. 2
    {0x74, 0x00},  // Interrupt Mask 1 Reg.
    {0x75, 0x00},  // Interrupt Mask 2 Reg.
    {0x76, 0x00},  // Extended Resolution 1
    {0x77, 0x00},  // Extended Resolution 2
    {0x78, 0x00},  // Configuration Reg. 3
    {0x7A, 0x00},  // PROCHOT Limit
    {0x7B, 0x55},  // Fan Pulses Per Revolution
    {0x33, 0x64},  // Remote1 Op Point
    {0x34, 0x64},  // Local Op Point
    {0x35, 0x64},  // Remote2 Op Point
    {0x36, 0x00},  // Dynamic Tmin Reg1
    {0x37, 0x00},  // Dynamic Tmin Reg2
    {0x7D, 0x00},  // Configuration Reg. 4
}};

namespace {
constexpr uint8_t kPwm1Config = 0x5C;
constexpr uint8_t kPwm3Config = 0x5E;
constexpr uint8_t kAcoustics1 = 0x62;
constexpr uint8_t kRemote1OpPoint = 0x33;
constexpr uint8_t kLocalOpPoint = 0x34;
constexpr uint8_t kRemote2OpPoint = 0x35;
constexpr uint8_t kDynTmin1 = 0x36;
constexpr uint8_t kDynTmin2 = 0x37;
}  // namespace

void RegisterModel::Init_Register_Table()
{
    for (int row = 0; row < kTrackedRegisters; ++row) {
        auto& r = s_.Register_Table[row];
        r[kColAddress] = kTrackedRegisterDefaults[row].address;
        r[kColChanged] = 0;
        r[kColDefault] = kTrackedRegisterDefaults[row].powerOnDefault;
    }
}

void RegisterModel::Track_Register_Change(uint8_t reg)
{
    s_.Reg_Address = reg;
    if (reg == kExtRes1 || reg == kExtRes2) return;
    link_.Read_Register();
    for (int row = 0; row < kTrackedRegisters; ++row) {
        auto& r = s_.Register_Table[row];
        if (r[kColAddress] != reg) continue;
        if (r[kColDefault] != s_.Reg_Read_Value) {
            r[kColChanged] = 1;
            r[kColLastValue] = s_.Reg_Read_Value;
        } else {
            r[kColChanged] = 0;
        }
    }
}

void RegisterModel::Track_PWM_Manual(uint8_t reg, uint8_t data)
{
    if (reg < kPwm1Config || reg > kPwm3Config) return;
    s_.PWM_Manual[reg - kPwm1Config] = (data & 0xE0) / 32 == 7;
}

void RegisterModel::readBehaviour(int n)
{
    readRegister(s_, link_, static_cast<uint8_t>(kPwm1Config + n));
    s_.Reg_Read_Value = static_cast<int16_t>((low() & 0xE0) / 32);
    s_.PWM_Behaviour[n] = s_.Reg_Read_Value;
}

void RegisterModel::Refresh_Config_Cache(uint8_t reg)
{
    switch (reg) {
    case kConfig1:
        Read_Current_Mode();
        break;
    case kPwm1Config:
    case kPwm1Config + 1:
    case kPwm3Config:
        readBehaviour(reg - kPwm1Config);
        break;
    case kAcoustics1:
        Read_Hyst_Flags();
        break;
    case kRemote1OpPoint:
        readRegister(s_, link_, reg);
        s_.Op_Point[1] = low();
        break;
    case kLocalOpPoint:
        readRegister(s_, link_, reg);
        s_.Op_Point[0] = low();
        break;
    case kRemote2OpPoint:
        readRegister(s_, link_, reg);
        s_.Op_Point[2] = low();
        break;
    case kDynTmin1:
    case kDynTmin2:
        Read_OpPoint_Settings();
        break;
    default:
        break;
    }
}

void RegisterModel::Read_Current_Mode()
{
    readRegister(s_, link_, kConfig1);
    s_.Current_Mode = bit(4);
}

void RegisterModel::Read_PWM_Behaviour()
{
    for (int n = 0; n < kPwmOutputs; ++n) {
        readBehaviour(n);
        if (s_.PWM_Behaviour[n] == 7) s_.PWM_Manual[n] = true;
    }
}

void RegisterModel::Read_Hyst_Flags()
{
    readRegister(s_, link_, kAcoustics1);
    s_.Hyst_Off[0] = bit(5);
    s_.Hyst_Off[1] = bit(6);
    s_.Hyst_Off[2] = bit(7);
}

void RegisterModel::Read_OpPoint_Settings()
{
    readRegister(s_, link_, kLocalOpPoint);
    s_.Op_Point[0] = low();
    readRegister(s_, link_, kRemote1OpPoint);
    s_.Op_Point[1] = low();
    readRegister(s_, link_, kRemote2OpPoint);
    s_.Op_Point[2] = low();
    readRegister(s_, link_, kDynTmin1);
    s_.Dyn_Tmin_On[0] = bit(6);
    s_.Dyn_Tmin_On[1] = bit(5);
    s_.Dyn_Tmin_On[2] = bit(7);
    Read_Cycle_Times();
}

void RegisterModel::Read_Cycle_Times()
{
    readRegister(s_, link_, kDynTmin1);
    const bool remote1High = bit(0);
    readRegister(s_, link_, kDynTmin2);
    s_.Cycle_Code[1] = static_cast<int16_t>((low() & 0xC0) / 64 + (remote1High ? 4 : 0));
    s_.Cycle_Code[0] = static_cast<int16_t>((low() & 0x38) / 8);
    s_.Cycle_Code[2] = static_cast<int16_t>(low() & 0x07);
}

void RegisterModel::Set_Config4_Bit2()
{
    writeRegister(s_, link_, kConfig4, static_cast<int16_t>(readRegister(s_, link_, kConfig4) | 4));
}

}  // namespace qx::app

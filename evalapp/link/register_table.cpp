#include "evalapp/link/register_table.h"

#include "evalapp/link/register_fields.h"

namespace qx::app {

const std::array<TrackedRegister, kTrackedRegisters> kTrackedRegisterDefaults{{
    {reg::PwmDuty[0], 0xFF},                // PWM1 Current Duty Cycle
    {reg::PwmDuty[1], 0xFF},                // PWM2 Current Duty Cycle
    {reg::PwmDuty[2], 0xFF},                // PWM3 Current Duty Cycle
    {reg::Config1, 0x00},                   // Configuration Reg. 1
    {reg::RailLimit[4].low, 0x00},          // 2.5V Low Limit
    {reg::RailLimit[4].high, 0xFF},         // 2.5V High Limit
    {reg::RailLimit[2].low, 0x00},          // Vccp Low Limit
    {reg::RailLimit[2].high, 0xFF},         // Vccp High Limit
    {reg::RailLimit[3].low, 0x00},          // Vcc Low Limit
    {reg::RailLimit[3].high, 0xFF},         // Vcc High Limit
    {reg::RailLimit[0].low, 0x00},          // 5V Low Limit
    {reg::RailLimit[0].high, 0xFF},         // 5V High Limit
    {reg::RailLimit[1].low, 0x00},          // 12V Low Limit
    {reg::RailLimit[1].high, 0xFF},         // 12V High Limit
    {reg::TemperatureLimit[1].low, 0x81},   // Remote1 Temp. Low Limit
    {reg::TemperatureLimit[1].high, 0x7F},  // Remote1 Temp. High Limit
    {reg::TemperatureLimit[0].low, 0x81},   // Local Temp. Low Limit
    {reg::TemperatureLimit[0].high, 0x7F},  // Local Temp. High Limit
    {reg::TemperatureLimit[2].low, 0x81},   // Remote2 Temp. Low Limit
    {reg::TemperatureLimit[2].high, 0x7F},  // Remote2 Temp. High Limit
    {reg::TachMinimum[0].low, 0xFF},        // Tach1 Minimum Low Byte
    {reg::TachMinimum[0].high, 0xFF},       // Tach1 Minimum High Byte
    {reg::TachMinimum[1].low, 0xFF},        // Tach2 Minimum Low Byte
    {reg::TachMinimum[1].high, 0xFF},       // Tach2 Minimum High Byte
    {reg::TachMinimum[2].low, 0xFF},        // Tach3 Minimum Low Byte
    {reg::TachMinimum[2].high, 0xFF},       // Tach3 Minimum High Byte
    {reg::TachMinimum[3].low, 0xFF},        // Tach4 Minimum Low Byte
    {reg::TachMinimum[3].high, 0xFF},       // Tach4 Minimum High Byte
    {reg::PwmConfig[0], 0x62},              // PWM1 Configuration Register
    {reg::PwmConfig[1], 0x62},              // PWM2 Configuration Register
    {reg::PwmConfig[2], 0x62},              // PWM3 Configuration Register
    {reg::TrangePwmFrequency[0], 0xC4},     // Remote1 Trange/PWM1 Freq
    {reg::TrangePwmFrequency[1], 0xC4},     // Local Trange/PWM2 Freq.
    {reg::TrangePwmFrequency[2], 0xC4},     // Remote 2 Trange/PWM3 Freq.
    {reg::EnhanceAcoustics1, 0x00},         // Enhance Acoustics Reg 1
    {reg::EnhanceAcoustics2, 0x00},         // Enhance Acoustics Reg. 2
    {reg::PwmMinimumDuty[0], 0x80},         // PWM1 Min. Duty Cycle
    {reg::PwmMinimumDuty[1], 0x80},         // PWM2 Min. Duty Cycle
    {reg::PwmMinimumDuty[2], 0x80},         // PWM3 Min. Duty Cycle
    {reg::Tmin[1], 0x5A},                   // Remote1 Temp Tmin
    {reg::Tmin[0], 0x5A},                   // Local Temp Tmin
    {reg::Tmin[2], 0x5A},                   // Remote2 Temp Tmin
    {reg::ThermLimit[1], 0x64},             // Remote1 Therm Limit
    {reg::ThermLimit[0], 0x64},             // Local Therm Limit
    {reg::ThermLimit[2], 0x64},             // Remote2 Therm Limit
    {reg::Hysteresis1, 0x44},               // Remote1/Local Hysteresis
    {reg::Hysteresis2, 0x40},               // Remote2 Hysteresis
    {reg::XorTest, 0x00},                   // XOR Tree Test Enable
    {reg::TemperatureOffset[1], 0x00},      // Remote1 Temp Offset
    {reg::TemperatureOffset[0], 0x00},      // Local Temp Offset
    {reg::TemperatureOffset[2], 0x00},      // Remote2 Temp Offset
    {reg::Config2, 0x00},                   // Configuration Reg. 2
    {reg::InterruptMask1, 0x00},            // Interrupt Mask 1 Reg.
    {reg::InterruptMask2, 0x00},            // Interrupt Mask 2 Reg.
    {reg::ExtendedResolution1, 0x00},       // Extended Resolution 1
    {reg::ExtendedResolution2, 0x00},       // Extended Resolution 2
    {reg::Config3, 0x00},                   // Configuration Reg. 3
    {reg::ProchotLimit, 0x00},              // PROCHOT Limit
    {reg::FanPulsesPerRevolution, 0x55},    // Fan Pulses Per Revolution
    {reg::OperatingPoint[1], 0x64},         // Remote1 Op Point
    {reg::OperatingPoint[0], 0x64},         // Local Op Point
    {reg::OperatingPoint[2], 0x64},         // Remote2 Op Point
    {reg::DynamicTmin1, 0x00},              // Dynamic Tmin Reg1
    {reg::DynamicTmin2, 0x00},              // Dynamic Tmin Reg2
    {reg::Config4, 0x00},                   // Configuration Reg. 4
}};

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
    if (reg == reg::ExtendedResolution1 || reg == reg::ExtendedResolution2) return;
    const int16_t value = link_.read(reg);
    for (int row = 0; row < kTrackedRegisters; ++row) {
        auto& r = s_.Register_Table[row];
        if (r[kColAddress] != reg) continue;
        if (r[kColDefault] != value) {
            r[kColChanged] = 1;
            r[kColLastValue] = value;
        } else {
            r[kColChanged] = 0;
        }
    }
}

void RegisterModel::Track_PWM_Manual(uint8_t reg, uint8_t data)
{
    if (reg < reg::PwmConfig[0] || reg > reg::PwmConfig[2]) return;
    s_.PWM_Manual[reg - reg::PwmConfig[0]] = reg::PwmBehaviour.get(data) == reg::kManualBehaviour;
}

void RegisterModel::readBehaviour(int n)
{
    const auto code = static_cast<int16_t>(reg::PwmBehaviour.get(link_.read(reg::PwmConfig[static_cast<size_t>(n)])));
    s_.PWM_Behaviour[n] = code;
    // The link's readers find the behaviour code where the register's byte would be.
    s_.Reg_Read_Value = code;
}

void RegisterModel::Refresh_Config_Cache(uint8_t reg)
{
    switch (reg) {
    case reg::Config1: Read_Current_Mode(); break;
    case reg::PwmConfig[0]:
    case reg::PwmConfig[1]:
    case reg::PwmConfig[2]: readBehaviour(reg - reg::PwmConfig[0]); break;
    case reg::EnhanceAcoustics1: Read_Hyst_Flags(); break;
    case reg::OperatingPoint[1]:
        s_.Op_Point[1] = link_.read(reg);
        break;
    case reg::OperatingPoint[0]:
        s_.Op_Point[0] = link_.read(reg);
        break;
    case reg::OperatingPoint[2]:
        s_.Op_Point[2] = link_.read(reg);
        break;
    case reg::DynamicTmin1:
    case reg::DynamicTmin2: Read_OpPoint_Settings(); break;
    default: break;
    }
}

void RegisterModel::Read_Current_Mode() { s_.Current_Mode = reg::Config1CurrentMode.isSet(link_.read(reg::Config1)); }

void RegisterModel::Read_PWM_Behaviour()
{
    for (int n = 0; n < kPwmOutputs; ++n) {
        readBehaviour(n);
        if (s_.PWM_Behaviour[n] == reg::kManualBehaviour) s_.PWM_Manual[n] = true;
    }
}

void RegisterModel::Read_Hyst_Flags()
{
    const int16_t flags = link_.read(reg::EnhanceAcoustics1);
    for (size_t n = 0; n < reg::HysteresisOff.size(); ++n) s_.Hyst_Off[n] = reg::HysteresisOff[n].isSet(flags);
}

void RegisterModel::Read_OpPoint_Settings()
{
    for (size_t i = 0; i < reg::OperatingPoint.size(); ++i) s_.Op_Point[i] = link_.read(reg::OperatingPoint[i]);
    const int16_t dynamicTmin = link_.read(reg::DynamicTmin1);
    for (size_t z = 0; z < reg::DynamicTminEnable.size(); ++z)
        s_.Dyn_Tmin_On[z] = reg::DynamicTminEnable[z].isSet(dynamicTmin);
    Read_Cycle_Times();
}

void RegisterModel::Read_Cycle_Times()
{
    const bool remote1High = reg::Remote1CycleHigh.isSet(link_.read(reg::DynamicTmin1));
    const int16_t codes = link_.read(reg::DynamicTmin2);
    s_.Cycle_Code[1] = reg::CycleCodeHigh.switched(reg::CycleCode[1].get(codes), remote1High);
    s_.Cycle_Code[0] = static_cast<int16_t>(reg::CycleCode[0].get(codes));
    s_.Cycle_Code[2] = static_cast<int16_t>(reg::CycleCode[2].get(codes));
}

void RegisterModel::Set_Config4_Bit2()
{
    link_.write(reg::Config4, reg::Config4AinLow.switched(link_.read(reg::Config4), true));
}

}  // namespace qx::app

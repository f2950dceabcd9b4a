// The register map against the register catalogue: every named register is the catalogue entry
// of that name, and the map names each register once.
#include <gtest/gtest.h>

#include <map>
#include <string_view>

#include "evalapp/link/register_catalogue.h"
#include "evalapp/link/register_map.h"

namespace qx::app {
namespace {

// The catalogue's name of a register (its displayed name).
std::string_view catalogueName(uint8_t address)
{
    for (const CatalogueEntry& e : registerCatalogue())
        if (e.address == address) return e.name;
    return "(not in the catalogue)";
}

struct Named {
    uint8_t address;
    std::string_view name;
};

// Each map entry beside the name the catalogue gives its register, written out.
const Named kMap[] = {
    {reg::DeviceId, "Device ID"},
    {reg::CompanyId, "Company ID"},
    {reg::Revision, "Revision"},
    {reg::RailValue[0], "5V Value"},
    {reg::RailValue[1], "12V Value"},
    {reg::RailValue[2], "Vccp Value"},
    {reg::RailValue[3], "Vcc Value"},
    {reg::RailValue[4], "2.5V Value"},
    {reg::Temperature[0], "Local Temp. High Byte"},
    {reg::Temperature[1], "Remote1 Temp. High Byte"},
    {reg::Temperature[2], "Remote2 Temp. High Byte"},
    {reg::TachLow[0], "Tach1 Low Byte"},
    {reg::TachLow[1], "Tach2 Low Byte"},
    {reg::TachLow[2], "Tach3 Low Byte"},
    {reg::TachLow[3], "Tach4 Low Byte"},
    {static_cast<uint8_t>(reg::TachLow[0] + 1), "Tach1 High Byte"},
    {static_cast<uint8_t>(reg::TachLow[3] + 1), "Tach4 High Byte"},
    {reg::PwmDuty[0], "PWM1 Current Duty Cycle"},
    {reg::PwmDuty[1], "PWM2 Current Duty Cycle"},
    {reg::PwmDuty[2], "PWM3 Current Duty Cycle"},
    {reg::OperatingPoint[0], "Local Op Point"},
    {reg::OperatingPoint[1], "Remote1 Op Point"},
    {reg::OperatingPoint[2], "Remote2 Op Point"},
    {reg::ExtendedResolution1, "Extended Resolution 1"},
    {reg::ExtendedResolution2, "Extended Resolution 2"},
    {reg::RailLimit[0].low, "5V Low Limit"},
    {reg::RailLimit[0].high, "5V High Limit"},
    {reg::RailLimit[1].low, "12V Low Limit"},
    {reg::RailLimit[1].high, "12V High Limit"},
    {reg::RailLimit[2].low, "Vccp Low Limit"},
    {reg::RailLimit[2].high, "Vccp High Limit"},
    {reg::RailLimit[3].low, "Vcc Low Limit"},
    {reg::RailLimit[3].high, "Vcc High Limit"},
    {reg::RailLimit[4].low, "2.5V Low Limit"},
    {reg::RailLimit[4].high, "2.5V High Limit"},
    {reg::TemperatureLimit[0].low, "Local Temp. Low Limit"},
    {reg::TemperatureLimit[0].high, "Local Temp. High Limit"},
    {reg::TemperatureLimit[1].low, "Remote1 Temp. Low Limit"},
    {reg::TemperatureLimit[1].high, "Remote1 Temp. High Limit"},
    {reg::TemperatureLimit[2].low, "Remote2 Temp. Low Limit"},
    {reg::TemperatureLimit[2].high, "Remote2 Temp. High Limit"},
    {reg::TachMinimum[0].low, "Tach1 Minimum Low Byte"},
    {reg::TachMinimum[0].high, "Tach1 Minimum High Byte"},
    {reg::TachMinimum[1].low, "Tach2 Minimum Low Byte"},
    {reg::TachMinimum[1].high, "Tach2 Minimum High Byte"},
    {reg::TachMinimum[2].low, "Tach3 Minimum Low Byte"},
    {reg::TachMinimum[2].high, "Tach3 Minimum High Byte"},
    {reg::TachMinimum[3].low, "Tach4 Minimum Low Byte"},
    {reg::TachMinimum[3].high, "Tach4 Minimum High Byte"},
    {reg::Tmin[0], "Local Temp Tmin"},
    {reg::Tmin[1], "Remote1 Temp Tmin"},
    {reg::Tmin[2], "Remote2 Temp Tmin"},
    {reg::ThermLimit[0], "Local Therm Limit"},
    {reg::ThermLimit[1], "Remote1 Therm Limit"},
    {reg::ThermLimit[2], "Remote2 Therm Limit"},
    {reg::TemperatureOffset[0], "Local Temp Offset"},
    {reg::TemperatureOffset[1], "Remote1 Temp Offset"},
    {reg::TemperatureOffset[2], "Remote2 Temp. Offset"},
    {reg::ProchotLimit, "PROCHOT Limit"},
    {reg::Config1, "Configuration Reg. 1"},
    {reg::Config2, "Configuration Reg. 2"},
    {reg::Config3, "Configuration Reg. 3"},
    {reg::Config4, "Configuration Reg. 4"},
    {reg::Vid, "VID Register"},
    {reg::PwmConfig[0], "PWM1 Configuration Register"},
    {reg::PwmConfig[1], "PWM2 Configuration Register"},
    {reg::PwmConfig[2], "PWM3 Configuration Register"},
    {reg::TrangePwmFrequency[0], "Remote1 Trange/PWM1 Freq"},
    {reg::TrangePwmFrequency[1], "Local Trange/PWM2 Freq."},
    {reg::TrangePwmFrequency[2], "Remote 2 Trange/PWM3 Freq."},
    {reg::PwmMinimumDuty[0], "PWM1 Min. Duty Cycle"},
    {reg::PwmMinimumDuty[1], "PWM2 Min. Duty Cycle"},
    {reg::PwmMinimumDuty[2], "PWM3 Min. Duty Cycle"},
    {reg::EnhanceAcoustics1, "Enhance Acoustics Reg 1"},
    {reg::EnhanceAcoustics2, "Enhance Acoustics Reg. 2"},
    {reg::Hysteresis1, "Remote1/Local Hysteresis"},
    {reg::Hysteresis2, "Remote2 Hysteresis"},
    {reg::XorTest, "XOR Tree Test Enable"},
    {reg::InterruptMask1, "Interrupt Mask 1 Reg."},
    {reg::InterruptMask2, "Interrupt Mask 2 Reg."},
    {reg::FanPulsesPerRevolution, "Fan Pulses Per Revolution"},
    {reg::DynamicTmin1, "Dynamic Tmin Reg1"},
    {reg::DynamicTmin2, "Dynamic Tmin Reg2"},
    {reg::Test1, "Test Register 1"},
    {reg::Test2, "Test Register 2"},
    {reg::InterruptStatus1, "Interrupt Status 1"},
    {reg::InterruptStatus2, "Interrupt Status 2"},
    {reg::ProchotStatus, "PROCHOT Status"},
};

TEST(RegisterMap, EveryNamedRegisterIsTheCatalogueEntryOfThatName)
{
    for (const Named& n : kMap)
        EXPECT_EQ(catalogueName(n.address), n.name) << "register 0x" << std::hex << int(n.address);
}

TEST(RegisterMap, NamesEachRegisterOnce)
{
    std::map<uint8_t, std::string_view> seen;
    for (const Named& n : kMap) {
        const auto [it, fresh] = seen.emplace(n.address, n.name);
        EXPECT_TRUE(fresh) << n.name << " and " << it->second << " share register 0x" << std::hex << int(n.address);
    }
}

}  // namespace
}  // namespace qx::app

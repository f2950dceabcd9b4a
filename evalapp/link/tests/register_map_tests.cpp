// The register map against the register catalogue: every named register is the catalogue entry
// of that name, and the map names each register once; every named field covers the bits the
// catalogue's bit names give it on the Read/Write tab.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "evalapp/link/register_catalogue.h"
#include "evalapp/link/register_fields.h"
#include "evalapp/link/register_map.h"

namespace qx::app {
namespace {

// The catalogue's name of a register (its displayed name).
std::string_view catalogueName(uint8_t address)
{
    // Linear search over the catalogue where the first entry with the address wins. An address the
    // catalogue lacks yields a fixed placeholder, so the name comparison fails and prints that
    // text instead of an empty name.
    for (const CatalogueEntry& e : registerCatalogue())
        if (e.address == address) return e.name;
    return "(not in the catalogue)";
}

// One expectation: an address taken from the register map and the display name the catalogue must
// give it. The name is spelled out by hand, so a map constant that moves to another address fails
// and reports that name.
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

// Each address is looked up on its own, and a mismatch prints the address in hex. The two Tach
// high-byte entries are computed as the low-byte address plus one, so they also check that each
// high byte sits directly after its low byte.
TEST(RegisterMap, EveryNamedRegisterIsTheCatalogueEntryOfThatName)
{
    for (const Named& n : kMap)
        EXPECT_EQ(catalogueName(n.address), n.name) << "register 0x" << std::hex << int(n.address);
}

// Only addresses are compared, not names, so two map entries pointing at one register fail here
// even when the catalogue test above passes for both.
TEST(RegisterMap, NamesEachRegisterOnce)
{
    std::map<uint8_t, std::string_view> seen;
    for (const Named& n : kMap) {
        // emplace leaves the first entry in place on a duplicate address and returns false.
        // it->second is then the earlier name, so the message names both entries that share the
        // register.
        const auto [it, fresh] = seen.emplace(n.address, n.name);
        EXPECT_TRUE(fresh) << n.name << " and " << it->second << " share register 0x" << std::hex << int(n.address);
    }
}

// The catalogue's bit names of a register.
const BitNames* bitNamesOf(uint8_t address)
{
    // Returns the address of the bit-name table the catalogue entry refers to, or null for an
    // address the catalogue lacks, which the field test asserts against.
    for (const CatalogueEntry& e : registerCatalogue())
        if (e.address == address) return &bitNames(e.bitNames);
    return nullptr;
}

// A field beside the bit name (or the stem of the numbered names: "BHVR" for BHVR0..BHVR2) that
// the catalogue gives each of its bits and, unless the field is one bit of a wider group, neither
// bit next to it. Left out, as the program reads them other than the catalogue names them: the
// cycle codes of Dynamic Tmin 2 and their bit in Dynamic Tmin 1, TH5V of Configuration 4, and the
// 5V, 12V and Vccp extended-resolution bits.
struct NamedField {
    // Register the field is checked in. The same field constant can appear with several registers,
    // as PinAlert does with Config3 and Config4 under different names.
    uint8_t address;
    reg::Field field;
    // Bit name or stem, matched as a prefix of each catalogue bit name.
    std::string_view name;
    // Set where neighbouring bits carry the same stem as a wider group, as AinL does, so the
    // "neither bit next to it" check is skipped.
    bool partOfGroup = false;
};

// Builds the rows as a fixed list followed by one set per PWM output, per zone and per fan. Each
// name array is indexed with the same counter as the register arrays, so element n of a name array
// must name output, zone or fan n.
std::vector<NamedField> namedFields()
{
    std::vector<NamedField> rows = {
        {reg::Config1, reg::Config1Start, "STRT"},
        {reg::Config1, reg::Config1CurrentMode, "V*I"},
        {reg::Config3, reg::PinAlert, "ALERT"},
        {reg::Config4, reg::PinAlert, "AL2.5V"},
        {reg::Config3, reg::Config3ThermPin, "PHOT"},
        {reg::Config4, reg::Config4AinLow, "AinL", true},
        {reg::DynamicTmin1, reg::DynamicTminEnable[0], "LT"},
        {reg::DynamicTmin1, reg::DynamicTminEnable[1], "R1T"},
        {reg::DynamicTmin1, reg::DynamicTminEnable[2], "R2T"},
        {reg::DynamicTmin1, reg::DynamicTminProchot[0], "PHTL"},
        {reg::DynamicTmin1, reg::DynamicTminProchot[1], "PHTR1"},
        {reg::DynamicTmin1, reg::DynamicTminProchot[2], "PHTR2"},
        {reg::ExtendedResolution2, reg::TemperatureQuarters[0], "LTMP"},
        {reg::ExtendedResolution2, reg::TemperatureQuarters[1], "TDM1"},
        {reg::ExtendedResolution2, reg::TemperatureQuarters[2], "TDM2"},
        {reg::RailLowBits[3].reg, reg::RailLowBits[3].field, "Vcc"},
        {reg::RailLowBits[4].reg, reg::RailLowBits[4].field, "2.5V"},
    };
    constexpr std::string_view kHysteresisOff[kPwmOutputs] = {"Min1", "Min2", "Min3"};
    constexpr std::string_view kEnhanced[kPwmOutputs] = {"EN1", "EN2", "EN3"};
    constexpr std::string_view kRampRate[kPwmOutputs] = {"ACOU1", "ACOU2", "ACOU3"};
    for (size_t n = 0; n < kPwmOutputs; ++n) {
        // One field constant serves every PWM configuration register. The stem "BHVR" covers
        // BHVR0..BHVR2 through the prefix match.
        rows.push_back({reg::PwmConfig[n], reg::PwmBehaviour, "BHVR"});
        rows.push_back({reg::PwmConfig[n], reg::PwmInvert, "INV"});
        rows.push_back({reg::PwmConfig[n], reg::PwmSpinUp, "Spin"});
        rows.push_back({reg::TrangePwmFrequency[n], reg::Trange, "Range"});
        rows.push_back({reg::TrangePwmFrequency[n], reg::PwmFrequency, "Freq"});
        // Every output's hysteresis-off bit lives in Enhance Acoustics 1, while the enhance and
        // ramp-rate bits come from the per-output register that reg::Acoustics names.
        rows.push_back({reg::EnhanceAcoustics1, reg::HysteresisOff[n], kHysteresisOff[n]});
        rows.push_back({reg::Acoustics[n].reg, reg::Acoustics[n].enhanced, kEnhanced[n]});
        rows.push_back({reg::Acoustics[n].reg, reg::Acoustics[n].rampRate, kRampRate[n]});
    }
    constexpr std::string_view kHysteresis[kZones] = {"HysL", "HysR1", "HysR2"};
    for (size_t z = 0; z < kZones; ++z)
        rows.push_back({reg::ZoneHysteresis[z].reg, reg::ZoneHysteresis[z].field, kHysteresis[z]});
    constexpr std::string_view kPulses[kFans] = {"Fan1", "Fan2", "Fan3", "Fan4"};
    constexpr std::string_view kTwoWire[kFans] = {"Ain1", "Ain2", "Ain3", "Ain4"};
    for (size_t f = 0; f < kFans; ++f) {
        rows.push_back({reg::FanPulsesPerRevolution, reg::FanPulses[f], kPulses[f]});
        rows.push_back({reg::Config2, reg::Config2TwoWireTach[f], kTwoWire[f]});
    }
    return rows;
}

// For each field, the mask must be a run starting at the shift. Every masked bit must carry the
// field's name, and the unmasked bits directly beside it must not.
TEST(RegisterFields, EachFieldCoversTheBitsTheCatalogueNamesForIt)
{
    for (const NamedField& f : namedFields()) {
        SCOPED_TRACE(std::string(f.name));
        const BitNames* names = bitNamesOf(f.address);
        // A fatal assertion returns from the whole test, so fields after a register missing from
        // the catalogue go unchecked.
        ASSERT_NE(names, nullptr);
        const int mask = f.field.mask;
        // The shift's bit must lie inside the mask. Example: mask 0xE0 with shift 5 gives 0xE0 &
        // 0x20 = 0x20, which passes.
        EXPECT_EQ(mask & (1 << f.field.shift), 1 << f.field.shift) << "the shift is not the field's low bit";
        // No mask bit may lie below the shift. With shift 5 the low bits are 0x1F, and 0xE0 & 0x1F
        // = 0.
        EXPECT_EQ(mask & ((1 << f.field.shift) - 1), 0) << "bits below the shift";
        // The bits adjacent to the field but outside it. Example: mask 0x0C gives 0x18 | 0x06 =
        // 0x1E, which leaves 0x12 (bits 1 and 4). The & 0xFF drops the bit above bit 7 when the
        // mask reaches it.
        const int beside = ((mask << 1) | (mask >> 1)) & ~mask & 0xFF;
        for (int b = 0; b < 8; ++b) {
            // The table is indexed by bit number, 0 to 7.
            const std::string_view name = (*names)[static_cast<size_t>(b)];
            if ((mask >> b) & 1) {
                EXPECT_TRUE(name.starts_with(f.name)) << "bit " << b << " is " << name;
            } else if (((beside >> b) & 1) && !f.partOfGroup) {
                EXPECT_FALSE(name.starts_with(f.name)) << "bit " << b << " is left out";
            }
        }
    }
}

}  // namespace
}  // namespace qx::app

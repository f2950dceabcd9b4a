/*
 * Holds the register list's 90 entries and the 25 rows of bit names as constant tables, and
 * answers lookups into them by plain indexing. Each table is kept in index order, so entry i has
 * position i + 1 and bit-name row i belongs to the set whose enum value is i. A compile-time check
 * refuses any other order, and that is what lets catalogueEntry and bitNames index without
 * searching. A selected register's bits are named by passing its entry's bit-name set to bitNames.
 * The tables and the string literals they view have static storage, so every entry and name handed
 * out stays valid for the whole run.
 */
#include "evalapp/link/register_catalogue.h"

namespace qx::app {

namespace {

using enum BitNameSet;
// Short names for the access and visibility values keep each catalogue row on one line, and the
// using enum above lets the bit-name sets be written bare as well. Hidden marks only entries 51,
// 53, 54, 57, 58 and 61 to 65 (registers 0x21, 0x23 and 0x24, their high and low limits, and
// 0x43); every other entry is Shown. The captions of entries 12, 43 and 50 end in a blank, and
// that blank is part of the text.
constexpr auto ReadOnly = RegisterAccessMode::ReadOnly;
constexpr auto Writable = RegisterAccessMode::Writable;
constexpr auto Shown = ListVisibility::Shown;
constexpr auto Hidden = ListVisibility::Hidden;

// pos, register, list caption, displayed name, access, bit names, in the list
// clang-format off
constexpr std::array<CatalogueEntry, kCatalogueEntries> kCatalogue{{
    { 1, 0x3E, "Company ID",           "Company ID",                  ReadOnly, Bit_Names_Generic,         Shown},
    { 2, 0x3F, "Revision",             "Revision",                    ReadOnly, Bit_Names_Revision,        Shown},
    { 3, 0x40, "Configuration 1",      "Configuration Reg. 1",        Writable, Bit_Names_Config1,         Shown},
    { 4, 0x41, "Interrupt Status 1",   "Interrupt Status 1",          ReadOnly, Bit_Names_IntStatus1,      Shown},
    { 5, 0x73, "Configuration 2",      "Configuration Reg. 2",        Writable, Bit_Names_Config2,         Shown},
    { 6, 0x42, "Interrupt Status 2",   "Interrupt Status 2",          ReadOnly, Bit_Names_IntStatus2,      Shown},
    { 7, 0x5F, "PWM1 Freq.",           "Remote1 Trange/PWM1 Freq",    Writable, Bit_Names_Trange,          Shown},
    { 8, 0x5C, "PWM1 Config.",         "PWM1 Configuration Register", Writable, Bit_Names_PWMConfig,       Shown},
    { 9, 0x68, "Local Tmin",           "Local Temp Tmin",             Writable, Bit_Names_Generic,         Shown},
    {10, 0x67, "Remote1 Tmin",         "Remote1 Temp Tmin",           Writable, Bit_Names_Generic,         Shown},
    {11, 0x60, "PWM2 Freq.",           "Local Trange/PWM2 Freq.",     Writable, Bit_Names_Trange,          Shown},
    {12, 0x29, "Fan1 Tach High ",      "Tach1 High Byte",             ReadOnly, Bit_Names_Tach16,          Shown},
    {13, 0x25, "Remote1 Temp High",    "Remote1 Temp. High Byte",     ReadOnly, Bit_Names_Value10,         Shown},
    {14, 0x26, "Local Temperature",    "Local Temp. High Byte",       ReadOnly, Bit_Names_Value10,         Shown},
    {15, 0x71, "Local Temp. Offset",   "Local Temp Offset",           Writable, Bit_Names_Generic,         Shown},
    {16, 0x70, "Remote1 Temp. Offset", "Remote1 Temp Offset",         Writable, Bit_Names_Generic,         Shown},
    {17, 0x4F, "Remote1 Temp. High",   "Remote1 Temp. High Limit",    Writable, Bit_Names_Generic,         Shown},
    {18, 0x4E, "Remote1 Temp. Low",    "Remote1 Temp. Low Limit",     Writable, Bit_Names_Generic,         Shown},
    {19, 0x51, "Local Temp High",      "Local Temp. High Limit",      Writable, Bit_Names_Generic,         Shown},
    {20, 0x50, "Local Temp. Low",      "Local Temp. Low Limit",       Writable, Bit_Names_Generic,         Shown},
    {21, 0x3D, "Device ID",            "Device ID",                   ReadOnly, Bit_Names_Generic,         Shown},
    {22, 0x55, "Fan1 Tach (Upper)",    "Tach1 Minimum High Byte",     Writable, Bit_Names_Tach16,          Shown},
    {23, 0x6B, "Local Temp Therm",     "Local Therm Limit",           Writable, Bit_Names_Generic,         Shown},
    {24, 0x6A, "Remote1 Temp Therm",   "Remote1 Therm Limit",         Writable, Bit_Names_Generic,         Shown},
    {25, 0x76, "Ext. Resolution 1",    "Extended Resolution 1",       Writable, Bit_Names_ExtRes1,         Shown},
    {26, 0x62, "Enhance Acoustics 1",  "Enhance Acoustics Reg 1",     Writable, Bit_Names_Acoustics1,      Shown},
    {27, 0x7E, "Test 1",               "Test Register 1",             Writable, Bit_Names_Generic,         Shown},
    {28, 0x69, "Remote2 Tmin",         "Remote2 Temp Tmin",           Writable, Bit_Names_Generic,         Shown},
    {29, 0x2B, "Fan2 Tach High",       "Tach2 High Byte",             ReadOnly, Bit_Names_Tach16,          Shown},
    {30, 0x72, "Remote2 Temp. Offset", "Remote2 Temp. Offset",        Writable, Bit_Names_Generic,         Shown},
    {31, 0x57, "Fan2 Tach (Upper)",    "Tach2 Minimum High Byte",     Writable, Bit_Names_Tach16,          Shown},
    {32, 0x53, "Remote2 Temp. High",   "Remote2 Temp. High Limit",    Writable, Bit_Names_Generic,         Shown},
    {33, 0x52, "Remote2 Temp. Low",    "Remote2 Temp. Low Limit",     Writable, Bit_Names_Generic,         Shown},
    {34, 0x6C, "Remote2 Temp Therm",   "Remote2 Therm Limit",         Writable, Bit_Names_Generic,         Shown},
    {35, 0x27, "Remote2 Temp High",    "Remote2 Temp. High Byte",     ReadOnly, Bit_Names_Value10,         Shown},
    {36, 0x78, "Configuration 3",      "Configuration Reg. 3",        Writable, Bit_Names_Config3,         Shown},
    {37, 0x74, "Interrupt Mask 1",     "Interrupt Mask 1 Reg.",       Writable, Bit_Names_IntStatus1,      Shown},
    {38, 0x75, "Interrupt Mask 2",     "Interrupt Mask 2 Reg.",       Writable, Bit_Names_IntStatus2,      Shown},
    {39, 0x7F, "Test 2",               "Test Register 2",             Writable, Bit_Names_Generic,         Shown},
    {40, 0x77, "Ext. Resolution 2",    "Extended Resolution 2",       Writable, Bit_Names_ExtRes2,         Shown},
    {41, 0x79, "THERM Status",         "PROCHOT Status",              ReadOnly, Bit_Names_ProchotStatus,   Shown},
    {42, 0x7A, "THERM Limit",          "PROCHOT Limit",               Writable, Bit_Names_ProchotLimit,    Shown},
    {43, 0x7B, "Fan Pulses Per Rev ",  "Fan Pulses Per Revolution",   Writable, Bit_Names_FanPPR,          Shown},
    {44, 0x28, "Fan 1 Tach Low",       "Tach1 Low Byte",              ReadOnly, Bit_Names_Generic,         Shown},
    {45, 0x2A, "Fan2 Tach Low",        "Tach2 Low Byte",              ReadOnly, Bit_Names_Generic,         Shown},
    {46, 0x2D, "Fan 3 Tach High",      "Tach3 High Byte",             ReadOnly, Bit_Names_Tach16,          Shown},
    {47, 0x2C, "Fan3 Tach Low",        "Tach3 Low Byte",              ReadOnly, Bit_Names_Generic,         Shown},
    {48, 0x2F, "Fan 4 Tach High",      "Tach4 High Byte",             ReadOnly, Bit_Names_Tach16,          Shown},
    {49, 0x2E, "Fan 4 Tach Low",       "Tach4 Low Byte",              ReadOnly, Bit_Names_Generic,         Shown},
    {50, 0x20, "2.5V ",                "2.5V Value",                  ReadOnly, Bit_Names_Value10,         Shown},
    {51, 0x21, "Vccp",                 "Vccp Value",                  ReadOnly, Bit_Names_Value10,         Hidden},
    {52, 0x22, "Vcc",                  "Vcc Value",                   ReadOnly, Bit_Names_Value10,         Shown},
    {53, 0x23, "5V",                   "5V Value",                    ReadOnly, Bit_Names_Value10,         Hidden},
    {54, 0x24, "12V",                  "12V Value",                   ReadOnly, Bit_Names_Value10,         Hidden},
    {55, 0x45, "2.5V High Limit",      "2.5V High Limit",             Writable, Bit_Names_Generic,         Shown},
    {56, 0x44, "2.5V Low Limit",       "2.5V Low Limit",              Writable, Bit_Names_Generic,         Shown},
    {57, 0x47, "Vccp High Limit",      "Vccp High Limit",             Writable, Bit_Names_Generic,         Hidden},
    {58, 0x46, "Vccp Low Limit",       "Vccp Low Limit",              Writable, Bit_Names_Generic,         Hidden},
    {59, 0x49, "Vcc High Limit",       "Vcc High Limit",              Writable, Bit_Names_Generic,         Shown},
    {60, 0x48, "Vcc Low Limit",        "Vcc Low Limit",               Writable, Bit_Names_Generic,         Shown},
    {61, 0x4B, "5V High Limit",        "5V High Limit",               Writable, Bit_Names_Generic,         Hidden},
    {62, 0x4A, "5V Low Limit",         "5V Low Limit",                Writable, Bit_Names_Generic,         Hidden},
    {63, 0x4D, "12V High Limit",       "12V High Limit",              Writable, Bit_Names_Generic,         Hidden},
    {64, 0x4C, "12V Low Limit",        "12V Low Limit",               Writable, Bit_Names_Generic,         Hidden},
    {65, 0x43, "Therm Threshold",      "VID Register",                Writable, Bit_Names_VID,             Hidden},
    {66, 0x30, "PWM1 Duty Cycle",      "PWM1 Current Duty Cycle",     Writable, Bit_Names_Generic,         Shown},
    {67, 0x31, "PWM2 Duty Cycle",      "PWM2 Current Duty Cycle",     Writable, Bit_Names_Generic,         Shown},
    {68, 0x32, "PWM3 Duty Cycle",      "PWM3 Current Duty Cycle",     Writable, Bit_Names_Generic,         Shown},
    {69, 0x54, "Fan1 Tach (Lower)",    "Tach1 Minimum Low Byte",      Writable, Bit_Names_Generic,         Shown},
    {70, 0x56, "Fan2 Tach (Lower)",    "Tach2 Minimum Low Byte",      Writable, Bit_Names_Generic,         Shown},
    {71, 0x59, "Fan3 Tach (Upper)",    "Tach3 Minimum High Byte",     Writable, Bit_Names_Tach16,          Shown},
    {72, 0x58, "Fan3 Tach (Lower)",    "Tach3 Minimum Low Byte",      Writable, Bit_Names_Generic,         Shown},
    {73, 0x5B, "Fan4 Tach (Upper)",    "Tach4 Minimum High Byte",     Writable, Bit_Names_Tach16,          Shown},
    {74, 0x5A, "Fan4 Tach (Lower)",    "Tach4 Minimum Low Byte",      Writable, Bit_Names_Generic,         Shown},
    {75, 0x5D, "PWM2 Config.",         "PWM2 Configuration Register", Writable, Bit_Names_PWMConfig,       Shown},
    {76, 0x5E, "PWM3 Config.",         "PWM3 Configuration Register", Writable, Bit_Names_PWMConfig,       Shown},
    {77, 0x61, "PWM3 Freq.",           "Remote 2 Trange/PWM3 Freq.",  Writable, Bit_Names_Trange,          Shown},
    {78, 0x64, "PWM1 Min Duty Cycle",  "PWM1 Min. Duty Cycle",        Writable, Bit_Names_Generic,         Shown},
    {79, 0x65, "PWM2 Min Duty Cycle",  "PWM2 Min. Duty Cycle",        Writable, Bit_Names_Generic,         Shown},
    {80, 0x66, "PWM3 Min Duty Cycle",  "PWM3 Min. Duty Cycle",        Writable, Bit_Names_Generic,         Shown},
    {81, 0x63, "Enhance Acoustics 2",  "Enhance Acoustics Reg. 2",    Writable, Bit_Names_Acoustics2,      Shown},
    {82, 0x6D, "Remote1/Local Hys.",   "Remote1/Local Hysteresis",    Writable, Bit_Names_Hyst1,           Shown},
    {83, 0x6E, "Remote2 Hysteresis",   "Remote2 Hysteresis",          Writable, Bit_Names_Hyst2,           Shown},
    {84, 0x6F, "XOR Test",             "XOR Tree Test Enable",        Writable, Bit_Names_XORTest,         Shown},
    {85, 0x34, "Local Op Point",       "Local Op Point",              Writable, Bit_Names_Generic,         Shown},
    {86, 0x33, "Remote1 Op Point",     "Remote1 Op Point",            Writable, Bit_Names_Generic,         Shown},
    {87, 0x35, "Remote2 Op Point",     "Remote2 Op Point",            Writable, Bit_Names_Generic,         Shown},
    {88, 0x36, "Dyn. Tmin Control1",   "Dynamic Tmin Reg1",           Writable, Bit_Names_DynTmin1,        Shown},
    {89, 0x37, "Dyn. Tmin Control2",   "Dynamic Tmin Reg2",           Writable, Bit_Names_DynTmin2,        Shown},
    {90, 0x7D, "Configuration 4",      "Configuration Reg. 4",        Writable, Bit_Names_Config4,         Shown},
}};

// Pairs a set with its eight names only so that the order check can confirm that row i belongs to
// set i. Lookups never read the set field; they go by the row's index.
struct BitNameRow {
    BitNameSet set;
    BitNames names;  // bit 0 .. bit 7
};

// Names are in bit order, bit 0 first. A name repeated over neighbouring bits marks one multi-bit
// field: in Bit_Names_FanPPR bits 1..0 both read Fan1, the bits reg::FanPulses gives fan 1, and in
// Bit_Names_Acoustics1 bits 2..0 read ACOU1, the ramp-rate field of output 1. Value10 names bits 2
// to 9 because such a byte holds the upper eight bits of a 10-bit reading whose two low bits sit
// in an extended-resolution register. Tach16 names bits 8 to 15 for a tach high byte.
constexpr std::array<BitNameRow, kBitNameSets> kBitNames{{
    {Bit_Names_Generic, {"Bit 0", "Bit 1", "Bit 2", "Bit 3", "Bit 4", "Bit 5", "Bit 6", "Bit 7"}},
    {Bit_Names_Config1, {"STRT", "LOCK", "RDY", "FSPD", "V*I", "DisableSpinUp", "TODIS", "VCC"}},
    {Bit_Names_IntStatus1, {"2.5V", "RES", "Vcc", "RES", "R1T", "LT", "R2T", "OOL"}},
    {Bit_Names_IntStatus2, {"RES", "OVT", "FAN1", "FAN2", "FAN3", "F4P", "D1", "D2"}},
    {Bit_Names_VID, {"Res", "Res", "Res", "Res", "Res", "Res", "THLD", "Res"}},
    {Bit_Names_Revision, {"Stp", "Stp", "Stp", "Stp", "Ver", "Ver", "Ver", "Ver"}},
    {Bit_Names_PWMConfig, {"Spin0", "Spin1", "Spin2", "SLOW", "INV", "BHVR0", "BHVR1", "BHVR2"}},
    {Bit_Names_Trange, {"Freq0", "Freq1", "Freq2", "THRM", "Range4", "Range5", "Range6", "Range7"}},
    {Bit_Names_Acoustics1, {"ACOU1", "ACOU1", "ACOU1", "EN1", "SYNC", "Min1", "Min2", "Min3"}},
    {Bit_Names_Acoustics2, {"ACOU3", "ACOU3", "ACOU3", "EN3", "ACOU2", "ACOU2", "ACOU2", "EN2"}},
    {Bit_Names_XORTest, {"XEN", "Res", "Res", "Res", "Res", "Res", "Res", "Res"}},
    {Bit_Names_Config2, {"Ain1", "Ain2", "Ain3", "Ain4", "AVG", "ATTN", "CONV", "SHDN"}},
    {Bit_Names_ExtRes1, {"2.5V", "2.5V", "Res", "Res", "Vcc", "Vcc", "Res", "Res"}},
    {Bit_Names_ExtRes2, {"RES", "RES", "TDM1", "TDM1", "LTMP", "LTMP", "TDM2", "TDM2"}},
    {Bit_Names_Config3, {"ALERT", "PHOT", "BOOST", "FAST", "DC1", "DC2", "DC3", "DC4"}},
    {Bit_Names_ProchotStatus, {"TMR0", "TMR1", "TMR2", "TMR3", "TMR4", "TMR5", "TMR6", "TMR7"}},
    {Bit_Names_ProchotLimit, {"LIMT0", "LIMT1", "LIMT2", "LIMT3", "LIMT4", "LIMT5", "LIMT6", "LIMT7"}},
    {Bit_Names_FanPPR, {"Fan1", "Fan1", "Fan2", "Fan2", "Fan3", "Fan3", "Fan4", "Fan4"}},
    {Bit_Names_Hyst1, {"HysL", "HysL", "HysL", "HysL", "HysR1", "HysR1", "HysR1", "HysR1"}},
    {Bit_Names_Hyst2, {"Res", "Res", "Res", "Res", "HysR2", "HysR2", "HysR2", "HysR2"}},
    {Bit_Names_Value10, {"Bit 2", "Bit 3", "Bit 4", "Bit 5", "Bit 6", "Bit 7", "Bit 8", "Bit 9"}},
    {Bit_Names_Tach16, {"Bit 8", "Bit 9", "Bit 10", "Bit 11", "Bit 12", "Bit 13", "Bit 14", "Bit 15"}},
    {Bit_Names_DynTmin1, {"CYR2", "Res", "PHTR1", "PHTL", "PHTR2", "R1T", "LT", "R2T"}},
    {Bit_Names_DynTmin2, {"CYR1", "CYR1", "CYR1", "CYL", "CYL", "CYL", "CYR2", "CYR2"}},
    {Bit_Names_Config4, {"AL2.5V", "RES", "AinL", "AinL", "Res", "Res", "Res", "Res"}},
}};
// clang-format on

constexpr bool tablesInOrder()
{
    // A missing initializer row is value-initialised with position 0, so a catalogue shorter than
    // 90 rows fails here as surely as two swapped rows. Swapping entries 3 and 4, for example,
    // would put position 4 at index 2, where 3 is expected.
    for (int i = 0; i < kCatalogueEntries; ++i)
        if (kCatalogue[i].position != i + 1) return false;
    // Compares each row's set with its index. Because bitNames indexes without searching, a row
    // out of place would otherwise hand the names of one set to registers of another, with no
    // error at all.
    for (int i = 0; i < kBitNameSets; ++i)
        if (static_cast<int>(kBitNames[i].set) != i) return false;
    return true;
}
// The check is evaluated by the compiler, so a table edit that breaks either order stops the build
// instead of showing wrong names at run time.
static_assert(tablesInOrder());

}  // namespace

// The fixed-extent span lets callers walk all 90 entries in position order without a size check of
// their own. It views the table in place.
std::span<const CatalogueEntry, kCatalogueEntries> registerCatalogue() { return kCatalogue; }

const CatalogueEntry* catalogueEntry(int position)
{
    // Positions are 1-based, like the register list. Zero, negative values and anything above 90
    // give nullptr, so callers must check the result before dereferencing it.
    if (position < 1 || position > kCatalogueEntries) return nullptr;
    // Position p sits at index p - 1. Position 3, for example, reads index 2: the Configuration 1
    // entry for register 0x40.
    return &kCatalogue[position - 1];
}

// No range check is made, so set must be one of the 25 enumerators; by the static_assert above,
// each enumerator's value is its row. Bit_Names_PWMConfig, value 6, reads row 6: bit 0 of a PWM
// configuration register is named Spin0, and bits 5 to 7, BHVR0 to BHVR2, name the behaviour
// field.
const BitNames& bitNames(BitNameSet set) { return kBitNames[static_cast<int>(set)].names; }

}  // namespace qx::app

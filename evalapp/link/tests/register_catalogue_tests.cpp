/*
 * Checks the register catalogue against hand-written expectations: its 90 entries in position
 * order, lookup by 1-based position, the address set, which entries are writable or shown, and
 * which bit-name set each register uses. Further tests pin the exact caption and name texts of
 * sampled entries, and the eight names of selected bit-name sets. Every check goes through
 * registerCatalogue, catalogueEntry or bitNames alone, so the tests need no set-up and can run in
 * any order.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "evalapp/link/register_catalogue.h"
#include "evalapp/link/register_table.h"

namespace qx::app {
namespace {

using enum BitNameSet;

// Inclusive on both ends, so range(0x20, 0x7F) holds 96 addresses; a first above last gives an
// empty set.
std::set<int> range(int first, int last)
{
    std::set<int> r;
    for (int i = first; i <= last; ++i) r.insert(i);
    return r;
}

TEST(RegisterCatalogue, Invariants)
{
    // The pointer check below passes only if this value refers to the same entries that
    // catalogueEntry looks into.
    const auto catalogue = registerCatalogue();
    ASSERT_EQ(catalogue.size(), 90u);

    std::set<int> addresses, readOnly, hidden;
    int shownWritable = 0;
    std::map<BitNameSet, std::set<int>> registersOfSet;
    for (int i = 0; i < 90; ++i) {
        const auto& e = catalogue[i];
        // Positions are 1-based and follow storage order, so entry i sits at position i + 1.
        EXPECT_EQ(e.position, i + 1);
        EXPECT_EQ(catalogueEntry(i + 1), &e);
        addresses.insert(e.address);
        if (!e.writable()) readOnly.insert(e.address);
        if (!e.shown()) hidden.insert(e.position);
        if (e.shown() && e.writable()) ++shownWritable;
        registersOfSet[e.bitNames].insert(e.address);
    }
    // Both ends just outside the valid 1..90 positions must give nullptr.
    EXPECT_EQ(catalogueEntry(0), nullptr);
    EXPECT_EQ(catalogueEntry(91), nullptr);

    // 90 distinct registers: 0x20..0x7F without 0x38..0x3C and 0x7C.
    std::set<int> expected = range(0x20, 0x7F);
    // Removing these six from the 96 leaves exactly 90, matching the size asserted above.
    for (int a : {0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x7C}) expected.erase(a);
    EXPECT_EQ(addresses, expected);

    // The 16 addresses 0x20..0x2F plus these 6 make the 22 read-only registers.
    std::set<int> expectedReadOnly = range(0x20, 0x2F);
    expectedReadOnly.insert({0x3D, 0x3E, 0x3F, 0x41, 0x42, 0x79});
    EXPECT_EQ(readOnly, expectedReadOnly);
    EXPECT_EQ(readOnly.size(), 22u);

    EXPECT_EQ(hidden, (std::set<int>{51, 53, 54, 57, 58, 61, 62, 63, 64, 65}));
    // 90 entries minus 22 read-only leaves 68 writable. 61 shown and writable means 7 of the 10
    // hidden entries are writable and 3 are read-only, one of them position 53 (0x23).
    EXPECT_EQ(shownWritable, 61);

    // Each set is used by exactly the registers it names; the generic set by all the others.
    const std::map<BitNameSet, std::set<int>> named = {
        {Bit_Names_Config1, {0x40}},
        {Bit_Names_IntStatus1, {0x41, 0x74}},
        {Bit_Names_IntStatus2, {0x42, 0x75}},
        {Bit_Names_VID, {0x43}},
        {Bit_Names_Revision, {0x3F}},
        {Bit_Names_PWMConfig, {0x5C, 0x5D, 0x5E}},
        {Bit_Names_Trange, {0x5F, 0x60, 0x61}},
        {Bit_Names_Acoustics1, {0x62}},
        {Bit_Names_Acoustics2, {0x63}},
        {Bit_Names_XORTest, {0x6F}},
        {Bit_Names_Config2, {0x73}},
        {Bit_Names_ExtRes1, {0x76}},
        {Bit_Names_ExtRes2, {0x77}},
        {Bit_Names_Config3, {0x78}},
        {Bit_Names_ProchotStatus, {0x79}},
        {Bit_Names_ProchotLimit, {0x7A}},
        {Bit_Names_FanPPR, {0x7B}},
        {Bit_Names_Hyst1, {0x6D}},
        {Bit_Names_Hyst2, {0x6E}},
        {Bit_Names_Value10, range(0x20, 0x27)},
        {Bit_Names_Tach16, {0x29, 0x2B, 0x2D, 0x2F, 0x55, 0x57, 0x59, 0x5B}},
        {Bit_Names_DynTmin1, {0x36}},
        {Bit_Names_DynTmin2, {0x37}},
        {Bit_Names_Config4, {0x7D}},
    };
    // Starts from all 90 addresses and drops the 44 claimed by named sets, leaving 46 for the
    // generic set.
    std::set<int> generic = expected;
    for (const auto& [set, regs] : named) {
        // operator[] adds an empty set for a name no register uses, so a missing set fails here
        // rather than being skipped.
        EXPECT_EQ(registersOfSet[set], regs) << static_cast<int>(set);
        for (int r : regs) generic.erase(r);
    }
    EXPECT_EQ(registersOfSet[Bit_Names_Generic], generic);
    // 24 named sets plus the generic one; any register tagged with a further set adds a key and
    // fails this count.
    EXPECT_EQ(registersOfSet.size(), 25u);

    // Every tracked register is a writable entry of the catalogue.
    for (const auto& t : kTrackedRegisterDefaults) {
        bool found = false;
        // Addresses are distinct (checked above), so at most one entry matches and found takes its
        // writability.
        for (const auto& e : catalogue)
            if (e.address == t.address) found = e.writable();
        EXPECT_TRUE(found) << std::hex << int(t.address);
    }
}

TEST(RegisterCatalogue, ExactTexts)
{
    struct Case {
        int position;
        int address;
        std::string caption;
        std::string name;
        bool writable;
        bool shown;
    };
    // Texts are compared exactly, so trailing blanks such as in "Fan1 Tach High " are part of the
    // expected caption.
    const Case cases[] = {
        {1, 0x3E, "Company ID", "Company ID", false, true},
        {7, 0x5F, "PWM1 Freq.", "Remote1 Trange/PWM1 Freq", true, true},
        {11, 0x60, "PWM2 Freq.", "Local Trange/PWM2 Freq.", true, true},
        {12, 0x29, "Fan1 Tach High ", "Tach1 High Byte", false, true},
        {26, 0x62, "Enhance Acoustics 1", "Enhance Acoustics Reg 1", true, true},
        {30, 0x72, "Remote2 Temp. Offset", "Remote2 Temp. Offset", true, true},
        {41, 0x79, "THERM Status", "PROCHOT Status", false, true},
        {42, 0x7A, "THERM Limit", "PROCHOT Limit", true, true},
        {43, 0x7B, "Fan Pulses Per Rev ", "Fan Pulses Per Revolution", true, true},
        {44, 0x28, "Fan 1 Tach Low", "Tach1 Low Byte", false, true},
        {45, 0x2A, "Fan2 Tach Low", "Tach2 Low Byte", false, true},
        {50, 0x20, "2.5V ", "2.5V Value", false, true},
        {53, 0x23, "5V", "5V Value", false, false},
        {65, 0x43, "Therm Threshold", "VID Register", true, false},
        {77, 0x61, "PWM3 Freq.", "Remote 2 Trange/PWM3 Freq.", true, true},
        {81, 0x63, "Enhance Acoustics 2", "Enhance Acoustics Reg. 2", true, true},
        {85, 0x34, "Local Op Point", "Local Op Point", true, true},
        {86, 0x33, "Remote1 Op Point", "Remote1 Op Point", true, true},
        {87, 0x35, "Remote2 Op Point", "Remote2 Op Point", true, true},
        {90, 0x7D, "Configuration 4", "Configuration Reg. 4", true, true},
    };
    for (const auto& c : cases) {
        const CatalogueEntry* e = catalogueEntry(c.position);
        // ASSERT stops the test at the first missing position rather than dereferencing null.
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->address, c.address) << c.position;
        EXPECT_EQ(e->caption, c.caption) << c.position;
        EXPECT_EQ(e->name, c.name) << c.position;
        EXPECT_EQ(e->writable(), c.writable) << c.position;
        EXPECT_EQ(e->shown(), c.shown) << c.position;
    }
}

TEST(RegisterCatalogue, BitNames)
{
    struct Case {
        BitNameSet set;
        BitNames names;
    };
    // Value10 and Tach16 reuse the generic "Bit n" form shifted by 2 and 8; repeated names such as
    // "CYR1" mark one field spread over several bits.
    const Case cases[] = {
        {Bit_Names_Generic, {"Bit 0", "Bit 1", "Bit 2", "Bit 3", "Bit 4", "Bit 5", "Bit 6", "Bit 7"}},
        {Bit_Names_Value10, {"Bit 2", "Bit 3", "Bit 4", "Bit 5", "Bit 6", "Bit 7", "Bit 8", "Bit 9"}},
        {Bit_Names_Tach16, {"Bit 8", "Bit 9", "Bit 10", "Bit 11", "Bit 12", "Bit 13", "Bit 14", "Bit 15"}},
        {Bit_Names_Config1, {"STRT", "LOCK", "RDY", "FSPD", "V*I", "DisableSpinUp", "TODIS", "VCC"}},
        {Bit_Names_IntStatus1, {"2.5V", "RES", "Vcc", "RES", "R1T", "LT", "R2T", "OOL"}},
        {Bit_Names_VID, {"Res", "Res", "Res", "Res", "Res", "Res", "THLD", "Res"}},
        {Bit_Names_ExtRes2, {"RES", "RES", "TDM1", "TDM1", "LTMP", "LTMP", "TDM2", "TDM2"}},
        {Bit_Names_DynTmin1, {"CYR2", "Res", "PHTR1", "PHTL", "PHTR2", "R1T", "LT", "R2T"}},
        {Bit_Names_DynTmin2, {"CYR1", "CYR1", "CYR1", "CYL", "CYL", "CYL", "CYR2", "CYR2"}},
        {Bit_Names_Config4, {"AL2.5V", "RES", "AinL", "AinL", "Res", "Res", "Res", "Res"}},
        {Bit_Names_Acoustics2, {"ACOU3", "ACOU3", "ACOU3", "EN3", "ACOU2", "ACOU2", "ACOU2", "EN2"}},
    };
    // The whole list is compared, so both the names and their order must match.
    for (const auto& c : cases) EXPECT_EQ(bitNames(c.set), c.names) << static_cast<int>(c.set);
}

}  // namespace
}  // namespace qx::app

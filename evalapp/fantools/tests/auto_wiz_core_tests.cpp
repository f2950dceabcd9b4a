// The automatic fan-control window's work with the chip, on the fake chip: which zones have fans,
// what the load shows and reads, the rules between the best-fit inputs, and the exact writes of
// Apply with the other bits of each shared register kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/number_text.h"
#include "evalapp/fantools/auto_wiz_core.h"
#include "evalapp/link/easy_setup_steps.h"
#include "evalapp/link/tests/fake_chip_link.h"

namespace qx::app {
namespace {

using testing::BusOp;
using testing::FakeChipLink;

// Cycle-time texts for codes 0, 3, 5 and 7. cycleCodeOfText maps kCycle0 to 0 and kCycle7 to 7,
// and the Apply tests pack kCycle3 and kCycle5 as codes 3 and 5.
const std::string kCycle0 = ".5 Sec                1 Sec";
const std::string kCycle3 = "4 Sec                 8 Sec";
const std::string kCycle5 = "16 Sec                32 Sec";
const std::string kCycle7 = "64 Sec                128 Sec";

// The fake chip, the register model and Apply all share one ProgramState, so what a load leaves in
// state is what Apply and later loads see.
class AutoWizCoreTest : public ::testing::Test {
protected:
    // Hooks the register model into the fake chip. ApplyAsLoaded sets hooks to nullptr so that
    // only the window's own bus operations are recorded.
    AutoWizCoreTest() { chip.hooks = &model; }

    // The program's cached configuration as the start-up reads leave it.
    void startUp()
    {
        model.Read_PWM_Behaviour();
        model.Read_Hyst_Flags();
        model.Read_OpPoint_Settings();
        // Dropping the start-up traffic leaves chip.ops holding only what the load does, which
        // LoadAtPowerOn checks read by read.
        chip.ops.clear();
    }

    WizardLoad load()
    {
        startUp();
        return loadWizard(state, model, chip);
    }

    // Apply's inputs as a load leaves the window, in manual mode.
    std::array<ZoneApply, kZones> asLoaded(const WizardLoad& w)
    {
        std::array<ZoneApply, kZones> a;
        for (size_t z = 0; z < kZones; ++z) {
            const ZoneLoad& l = w.zone[z];
            a[z].tmin = l.tmin;
            a[z].trange = l.trange;
            // Both hysteresis texts start from the loaded one. Apply writes hystMan in manual mode
            // and hyst when bestFit is set, as BestFitResultsReachTheChip shows.
            a[z].hystMan = a[z].hyst = l.hyst;
            // A zone switched off in state.Hyst_Off has its hysteresis hidden, and Apply then
            // skips that zone's hysteresis write.
            a[z].hystShown = !state.Hyst_Off[z];
            a[z].opPoint = l.opPoint;
            a[z].opEnabled = l.opEnabled;
            a[z].cycle = l.cycle;
            a[z].phot = l.phot;
            // Distinct per-zone names let a test see that Apply copies each zone's source into
            // state.Temp_Label.
            a[z].tempSource = "Zone" + std::to_string(z);
            // These are the window's own best-fit defaults: only Max is used. With them, an Apply
            // straight after a load should write back exactly what was read.
            a[z].minTemp = "30", a[z].midTemp = "60", a[z].maxTemp = "90", a[z].pwmMid = "60";
            a[z].useMax = true;
        }
        return a;
    }

    void apply(const std::array<ZoneApply, kZones>& a)
    {
        chip.ops.clear();
        // Apply reports an invalid cycle text through this callback with the zone index. Recording
        // every call lets a test count repeats.
        Apply_Wizard(chip, state, a, [this](int zone) { invalidTimes.push_back(zone); });
    }

    // Members are built in declaration order, so state must stay above chip and model, which are
    // constructed with references to it.
    ProgramState state;
    FakeChipLink chip{state};
    RegisterModel model{state, chip};
    std::vector<int> invalidTimes;
};

TEST(FanZonesTest, ZonesTabsAndFansByBehaviour)
{
    struct Case {
        std::array<int16_t, 3> behaviour;
        std::array<std::array<bool, 3>, 3> fanOnZone;  // [zone][fan]
        std::array<bool, 3> hasFans;
        std::optional<int> tab;
    };
    // The rows show which zone each behaviour code drives its fan from. Code 0 uses Remote1 (zone
    // 1), 1 uses Local (zone 0) and 2 uses Remote2 (zone 2). Code 5 uses Remote1 and Remote2, 6
    // uses all three, and 3, 4 and 7 use none. The tab is the lowest zone with a fan, or none when
    // no zone has one.
    const Case cases[] = {
        {{5, 3, 3}, {{{0, 0, 0}, {1, 0, 0}, {1, 0, 0}}}, {false, true, true}, 1},
        {{3, 6, 3}, {{{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}}, {true, true, true}, 0},
        {{0, 1, 2}, {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}}, {true, true, true}, 0},
        {{2, 2, 7}, {{{0, 0, 0}, {0, 0, 0}, {1, 1, 0}}}, {false, false, true}, 2},
        {{3, 4, 7}, {}, {false, false, false}, std::nullopt},
    };
    for (const Case& c : cases) {
        const FanZones f = Show_Fan_Zones(c.behaviour);
        EXPECT_EQ(f.fanOnZone, c.fanOnZone) << c.behaviour[0] << c.behaviour[1] << c.behaviour[2];
        EXPECT_EQ(f.zoneHasFans, c.hasFans);
        EXPECT_EQ(f.selectedTab, c.tab);
    }
}

TEST_F(AutoWizCoreTest, LoadAtPowerOnReadsInOrderAndWritesNothing)
{
    // The behaviour code sits in bits 5-7 of PwmConfig, so 0x22 >> 5 is 1.
    chip.regs[reg::PwmConfig[0]] = 0x22;  // PWM1 on Local
    const WizardLoad w = load();
    // Tmin, Trange and op-point registers are read in zone order Local, Remote1, Remote2 (0x34,
    // 0x33, 0x35 and so on). 0x36 appears several times because it holds fields of more than one
    // zone.
    const std::vector<uint8_t> reads = {0x34, 0x33, 0x35, 0x36, 0x36, 0x37, 0x6B, 0x6A, 0x6C, 0x6D, 0x6E,
                                        0x64, 0x65, 0x66, 0x68, 0x67, 0x69, 0x60, 0x5F, 0x61, 0x36};
    EXPECT_EQ(chip.readsInOrder(), reads);
    EXPECT_TRUE(chip.writes().empty());
    for (size_t z = 0; z < 3; ++z) {
        SCOPED_TRACE(z);
        // Power-on values decode as follows: Tmin 0x5A is 90, Trange nibble 0xC is "32°C", the
        // hysteresis nibble is 4 and op point 0x64 is 100.
        EXPECT_EQ(w.zone[z].tmin, "90");
        EXPECT_EQ(w.zone[z].trange, "32°C");
        EXPECT_EQ(w.zone[z].hyst, "4");
        EXPECT_EQ(w.zone[z].opPoint, "100");
        EXPECT_FALSE(w.zone[z].opEnabled);
        EXPECT_EQ(w.zone[z].cycle, kCycle0);
        EXPECT_FALSE(w.zone[z].phot);
        EXPECT_EQ(state.Therm_Limit[z], 100);
        EXPECT_EQ(state.PWM_Min_Pct[z], 50);
    }
    // Only zone 0 gets a fan, because PWM1 follows Local and the other outputs keep their power-on
    // codes.
    EXPECT_EQ(state.Zone_Has_Fans, (std::array<bool, 3>{true, false, false}));
    // Each fan on the zone adds one item, written as percent then fan name.
    EXPECT_EQ(w.zone[0].pwmMinItems, std::vector<std::string>{"50 (Fan1)"});
    EXPECT_EQ(w.zone[0].pwmMinText, "50");
    EXPECT_TRUE(w.zone[1].pwmMinItems.empty());
}

TEST_F(AutoWizCoreTest, LoadAfterEasySetup)
{
    // 0x02 >> 5 is 0, so only zone 1 has fans and its single item names Fan2.
    chip.regs[reg::PwmConfig[1]] = 0x02;  // PWM2 on Remote1
    writeEasySetupSteps(chip);
    const WizardLoad w = load();
    for (size_t z = 0; z < 3; ++z) {
        EXPECT_EQ(w.zone[z].tmin, "40");
        EXPECT_EQ(w.zone[z].opPoint, "60");
    }
    EXPECT_EQ(state.Zone_Has_Fans, (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(w.zone[1].pwmMinItems, std::vector<std::string>{"50 (Fan2)"});
}

TEST_F(AutoWizCoreTest, LoadDecodesSignedTminTrangeNibblesCycleFieldsAndOptions)
{
    chip.regs[reg::PwmConfig[0]] = 0x40;  // PWM1 on Remote2
    chip.regs[reg::PwmConfig[1]] = 0x40;  // PWM2 on Remote2
    // Minimum duty is a byte out of 255, so 64 reads as 25 % and 51 as 20 %.
    chip.regs[reg::PwmMinimumDuty[0]] = 64;
    chip.regs[reg::PwmMinimumDuty[1]] = 51;
    // 0xF6 is -10 as a signed byte and is Remote1's Tmin. 0x5F's high nibble 8 is "13.3°C". 0x6D
    // holds Local's hysteresis in its low nibble (2) and Remote1's in its high nibble (4). 0x6E
    // holds Remote2's in its high nibble (4).
    chip.regs[0x67] = 0xF6;
    chip.regs[0x5F] = 0x83;
    chip.regs[0x6D] = 0x42;
    chip.regs[0x6E] = 0x40;
    chip.regs[0x36] = 0x09;  // PROCHOT option of Local, bit 2 of Remote1's cycle code
    chip.regs[0x37] = 0xC0;  // Remote1's cycle code 7, the others 0
    const WizardLoad w = load();
    EXPECT_EQ(w.zone[1].tmin, "-10");
    EXPECT_EQ(w.zone[1].trange, "13.3°C");
    EXPECT_EQ(w.zone[0].hyst, "2");
    EXPECT_EQ(w.zone[1].hyst, "4");
    EXPECT_EQ(w.zone[2].hyst, "4");
    // Remote1's code takes 0x36 bit 0 as its bit 2 plus 0x37 bits 6-7, giving 4 + 3 = 7. Local's
    // code is 0x37 bits 3-5 and Remote2's is bits 0-2, both 0 here.
    EXPECT_EQ(w.zone[1].cycle, kCycle7);
    EXPECT_EQ(w.zone[0].cycle, kCycle0);
    EXPECT_EQ(w.zone[2].cycle, kCycle0);
    EXPECT_EQ((std::array<bool, 3>{w.zone[0].phot, w.zone[1].phot, w.zone[2].phot}),
              (std::array<bool, 3>{true, false, false}));
    EXPECT_EQ(state.PWM_Min_Pct[0], 25);
    EXPECT_EQ(state.PWM_Min_Pct[1], 20);
    // Both fans follow Remote2 (0x40 >> 5 is 2), so zone 2 lists both minimum duties.
    EXPECT_EQ(w.zone[2].pwmMinItems, (std::vector<std::string>{"25 (Fan1)", "20 (Fan2)"}));
    EXPECT_EQ(w.zone[2].pwmMinText, "20");
}

TEST_F(AutoWizCoreTest, ApplyAsLoadedWritesEveryZoneInOrder)
{
    const auto a = asLoaded(load());
    chip.hooks = nullptr;  // only the window's own reads and writes
    apply(a);
    // Tmin and op-point registers are written whole, and so is 0x37. Trange, hysteresis and 0x36
    // are read first so their other bits are kept. 0x6D is read and written once for each zone it
    // holds.
    const std::vector<BusOp> ops = {
        {'W', 0x68, 0x5A}, {'W', 0x67, 0x5A}, {'W', 0x69, 0x5A},                     // Tmin
        {'R', 0x60, 0xC4}, {'W', 0x60, 0xC4}, {'R', 0x5F, 0xC4}, {'W', 0x5F, 0xC4},  // Trange
        {'R', 0x61, 0xC4}, {'W', 0x61, 0xC4},                                        //
        {'R', 0x6D, 0x44}, {'W', 0x6D, 0x44}, {'R', 0x6D, 0x44}, {'W', 0x6D, 0x44},  // hysteresis
        {'R', 0x6E, 0x40}, {'W', 0x6E, 0x40},                                        //
        {'W', 0x34, 0x64}, {'W', 0x33, 0x64}, {'W', 0x35, 0x64},                     // op points
        {'R', 0x36, 0x00}, {'W', 0x36, 0x00}, {'W', 0x37, 0x00}, {'R', 0x36, 0x00}, {'W', 0x36, 0x00},
    };
    EXPECT_EQ(chip.ops, ops);
    // The cycle texts that came from the load are all valid, so nothing is reported.
    EXPECT_TRUE(invalidTimes.empty());
    EXPECT_EQ(state.Temp_Label, (std::array<std::string, 3>{"Zone0", "Zone1", "Zone2"}));
}

TEST_F(AutoWizCoreTest, ApplyRightAfterLoadKeepsEveryRegister)
{
    struct ChipState {
        uint8_t tmin, trange, hyst1, hyst2, op, dyn1, dyn2;
    };
    // The rows mix sign-edge Tmin values (0x80 is -128, 0x7F is 127) with all-ones and all-zero
    // fields, so every decode and encode has to round-trip bit for bit.
    const ChipState states[] = {
        {0xF6, 0x83, 0x42, 0x40, 0x64, 0x00, 0x00}, {0x28, 0x07, 0xF0, 0x0F, 0xFF, 0xFF, 0xFF},
        {0x80, 0xFF, 0x0F, 0xF3, 0x00, 0x03, 0xC0}, {0x7F, 0x5A, 0x99, 0x55, 0x3C, 0xDE, 0x2D},
        {0x00, 0x10, 0x00, 0x00, 0x01, 0x41, 0x3F},
    };
    for (const ChipState& c : states) {
        for (uint8_t r : {0x67, 0x68, 0x69}) chip.regs[r] = c.tmin;
        for (uint8_t r : {0x5F, 0x60, 0x61}) chip.regs[r] = c.trange;
        for (uint8_t r : {0x33, 0x34, 0x35}) chip.regs[r] = c.op;
        chip.regs[0x6D] = c.hyst1;
        chip.regs[0x6E] = c.hyst2;
        chip.regs[0x36] = c.dyn1;
        chip.regs[0x37] = c.dyn2;
        // The snapshot is taken after the registers are set and before the load, so any bit that
        // the load or Apply changes shows up as a difference.
        const auto before = chip.regs;
        apply(asLoaded(load()));
        EXPECT_EQ(chip.regs, before) << int(c.tmin) << " " << int(c.dyn1) << " " << int(c.dyn2);
    }
}

TEST_F(AutoWizCoreTest, ApplyEncodingsKeepTheOtherBitsOfSharedRegisters)
{
    // The starting bits are 0x5F low nibble 3, 0x6D low nibble 2 and 0x36 bit 1. Each must survive
    // the encodes below.
    chip.regs[0x5F] = 0x83;
    chip.regs[0x6D] = 0x42;
    chip.regs[0x36] = 0x02;
    auto a = asLoaded(load());
    a[1].trange = "40°C";
    a[1].hystMan = "6";
    // Tmin rounds halves to even: 40.5 gives 0x28 (40) and 41.5 gives 0x2A (42).
    a[0].tmin = "40.5";
    a[1].tmin = "-10";
    a[2].tmin = "41.5";
    a[0].opEnabled = a[2].opEnabled = true;
    a[1].phot = true;
    a[0].cycle = kCycle3;
    a[1].cycle = kCycle5;
    a[2].cycle = kCycle0;
    apply(a);
    // "40°C" is Trange nibble 0xD over the kept 3. Remote1's hysteresis 6 goes into 0x6D's high
    // nibble over Local's 2.
    EXPECT_EQ(chip.regs[0x5F], 0xD3);
    EXPECT_EQ(chip.regs[0x6D], 0x62);
    EXPECT_EQ(chip.regs[0x68], 0x28);
    EXPECT_EQ(chip.regs[0x67], 0xF6);
    EXPECT_EQ(chip.regs[0x69], 0x2A);
    std::vector<BusOp> dyn;
    for (const BusOp& op : chip.writes())
        if (op.reg == 0x36 || op.reg == 0x37) dyn.push_back(op);
    // 0x37 = (5 & 3) << 6 | 3 << 3 | 0 = 0x58. The first 0x36 write sets bit 0 (bit 2 of code 5),
    // keeps bit 1, and sets bits 6 and 7 for the two enabled op points. The second 0x36 write adds
    // bit 2 for Remote1's PHOT option.
    EXPECT_EQ(dyn, (std::vector<BusOp>{{'W', 0x36, 0xC3}, {'W', 0x37, 0x58}, {'W', 0x36, 0xC7}}));

    // Cycle codes 3, 7, 0: 0x37 = 0xD8 and 0x36 bit 0 set.
    a[1].cycle = kCycle7;
    apply(a);
    EXPECT_EQ(chip.regs[0x37], 0xD8);
    EXPECT_EQ(chip.regs[0x36] & 1, 1);
}

TEST_F(AutoWizCoreTest, HysteresisIsAWholeNumberLimitedTo0To15InItsOwnNibble)
{
    struct Case {
        int zone;
        const char* typed;
        uint8_t hyst1, hyst2;  // expected 0x6D, 0x6E from 0x42, 0x40
    };
    // Values clamp to 0..15, so 20 and 16 give 15 and -1 gives 0. 6.5 keeps 6, and text that is
    // not a number writes 0. Only the zone's own nibble changes.
    const Case cases[] = {
        {0, "20", 0x4F, 0x40},  {0, "-1", 0x40, 0x40}, {1, "16", 0xF2, 0x40},
        {1, "6.5", 0x62, 0x40}, {2, "7", 0x42, 0x70},  {2, "abc", 0x42, 0x00},
    };
    for (const Case& c : cases) {
        chip.regs[0x6D] = 0x42;
        chip.regs[0x6E] = 0x40;
        auto a = asLoaded(load());
        a[size_t(c.zone)].hystMan = c.typed;
        apply(a);
        EXPECT_EQ(chip.regs[0x6D], c.hyst1) << c.zone << " " << c.typed;
        EXPECT_EQ(chip.regs[0x6E], c.hyst2) << c.zone << " " << c.typed;
    }
}

TEST_F(AutoWizCoreTest, HiddenHysteresisTrangeOfNoCodeAndNumbersBeyond16BitsWriteNothing)
{
    auto a = asLoaded(load());
    a[0].hystShown = false;
    a[1].trange = "12";
    a[2].tmin = "99999";
    a[2].opPoint = "70000";
    apply(a);
    std::vector<uint8_t> written;
    for (const BusOp& op : chip.writes()) written.push_back(op.reg);
    // Each bad input drops only its own write. Zone 0's hidden hysteresis leaves one 0x6D write.
    // "12" has no Trange code, so 0x5F is skipped. 99999 and 70000 drop 0x69 and 0x35.
    EXPECT_EQ(written, (std::vector<uint8_t>{0x68, 0x67, 0x60, 0x61, 0x6D, 0x6E, 0x34, 0x33, 0x36, 0x37, 0x36}));
}

TEST_F(AutoWizCoreTest, InvalidCycleTimeIsReportedEachTimeAndLeavesTheZonesCode)
{
    chip.regs[0x36] = 0x01;
    chip.regs[0x37] = 0x40 | 3 << 3 | 2;  // Remote1 code 5, Local 3, Remote2 2
    auto a = asLoaded(load());
    a[1].cycle = "3 Sec                 6 Sec";
    a[0].cycle = kCycle7;
    apply(a);
    // One Apply reports zone 1 twice. Its code 5 stays in 0x36 bit 0 and 0x37 bits 6-7, while
    // Local's code 7 goes into bits 3-5.
    EXPECT_EQ(invalidTimes, (std::vector<int>{1, 1}));
    EXPECT_EQ(chip.regs[0x36] & 1, 1);
    EXPECT_EQ(chip.regs[0x37], 0x40 | 7 << 3 | 2);
}

TEST_F(AutoWizCoreTest, BestFitResultsReachTheChip)
{
    chip.regs[reg::PwmConfig[0]] = 0x00;  // PWM1 on Remote1
    auto a = asLoaded(load());
    a[1].bestFit = true;
    a[1].calcTmin = "32°C";
    a[1].calcTrange = "1.26";
    a[1].hyst = "3";
    a[0].bestFit = true;
    a[0].calcTmin = "-1°C";
    a[0].calcTrange = ".84";
    apply(a);
    // With bestFit set, calcTmin, calcTrange and hyst replace tmin, trange and hystMan. 32°C gives
    // 0x20, 1.26 gives nibble 0xE, and hysteresis 3 lands in 0x6D's high nibble over Local's 4.
    // -1°C gives 0xFF and .84 gives nibble 0xF.
    EXPECT_EQ(chip.regs[0x67], 0x20);
    EXPECT_EQ(chip.regs[0x5F], 0xE4);
    EXPECT_EQ(chip.regs[0x68], 0xFF);
    EXPECT_EQ(chip.regs[0x60], 0xF4);
    EXPECT_EQ(chip.regs[0x6D], 0x34);
}

TEST_F(AutoWizCoreTest, ApplyKeepsTheBestFitInputsRounded)
{
    // Every use mode starts at 2, so a zone with both boxes clear shows that its mode is left
    // alone.
    state.Wiz_Use_Mode = {2, 2, 2};
    auto a = asLoaded(load());
    // These round like Tmin: 30.5 stores 30 and 61.5 stores 62. 99999 is beyond 16 bits and leaves
    // the preset 90.
    a[0].minTemp = "30.5";
    a[0].midTemp = "61.5";
    a[0].maxTemp = "99999";
    a[0].pwmMid = "55";
    a[0].useMax = false;  // neither box: the use mode stays
    a[0].fix = 2;
    a[1].useMid = true;
    a[1].useMax = false;
    a[1].fix = 1;
    state.Wiz_Max_Temp[0] = 90;
    apply(a);
    EXPECT_EQ(state.Wiz_Min_Temp[0], 30);
    EXPECT_EQ(state.Wiz_Mid_Temp[0], 62);
    EXPECT_EQ(state.Wiz_Max_Temp[0], 90);
    EXPECT_EQ(state.Wiz_PWM_Mid[0], 55);
    // Zone 1 uses Mid (1) and zone 2 uses Max (2). Fix modes come from fix, and zone 2 keeps its
    // 0.
    EXPECT_EQ(state.Wiz_Use_Mode, (std::array<int16_t, 3>{2, 1, 2}));
    EXPECT_EQ(state.Wiz_Fix_Mode, (std::array<int16_t, 3>{2, 1, 0}));
}

TEST(InputRulesTest, UseAndFixChoices)
{
    struct Case {
        const char* name;
        UseFix before;
        int action;  // 0 click UseMid, 1 click UseMax, 2.. select fix action - 2
        UseFix after;
    };
    // before is the state right after the click or selection. Checking one Use box clears the
    // other and moves a fix that sat on the cleared box to the checked one. Clearing both sets the
    // chart-cleared flag. Fix 0 is Min, 1 is Mid and 2 is Max, and fixing on Mid or Max switches
    // Use to that box.
    const Case cases[] = {
        {"mid checked while max checked and fixed at max", {true, true, 2}, 0, {true, false, 1}},
        {"max checked while mid checked and fixed at mid", {true, true, 1}, 1, {false, true, 2}},
        {"both cleared: the chart is cleared", {false, false, 1}, 0, {false, false, 1, true}},
        {"mid checked, fixed at min stays", {true, false, 0}, 0, {true, false, 0}},
        {"fix at max while mid is used", {true, false, 0}, 4, {false, true, 2}},
        {"fix at mid while max is used", {false, true, 0}, 3, {true, false, 1}},
        {"fix at min changes nothing else", {false, true, 2}, 2, {false, true, 0}},
    };
    for (const Case& c : cases) {
        const UseFix after = c.action < 2 ? useClicked(c.before, c.action == 0) : fixSelected(c.before, c.action - 2);
        EXPECT_EQ(after, c.after) << c.name;
    }
}

TEST(InputRulesTest, TemperatureTextsStepAwayFromEachOther)
{
    struct Case {
        TempTexts before;
        bool changedMin;
        TempTexts after;
    };
    // A changed end equal to Mid pushes Mid one away: Min 60 makes Mid 61. A changed end equal to
    // the other end steps itself back: Min 90 against Max 90 becomes 89. That stepped value can
    // then meet Mid, which moves on in turn.
    const Case cases[] = {
        {{"60", "60", "90"}, true, {"60", "61", "90"}},     {{"30", "60", "60"}, false, {"30", "59", "60"}},
        {{"90", "60", "90"}, true, {"89", "60", "90"}},     {{"30", "60", "30"}, false, {"30", "60", "31"}},
        {{"90", "89", "90"}, true, {"89", "90", "90"}},      // the stepped minimum meets the middle
        {{"60", "60.0", "90"}, true, {"60", "60.0", "90"}},  // compared as texts
    };
    for (const Case& c : cases) {
        const TempTexts after = tempChanged(c.before, c.changedMin);
        EXPECT_EQ(after, c.after) << c.before.min << " " << c.before.mid << " " << c.before.max;
    }
}

// Up where a step of one no longer changes a number's text (above 15 significant digits, or an
// infinity), a step lands on the nearest end of the 16-bit range instead, so the rule ends with
// Min and Max apart; inside the range, the ends of it included, each end steps by one.
TEST(InputRulesTest, TemperatureTextsEndApartWhateverTheirSize)
{
    struct Case {
        TempTexts before;
        bool changedMin;
        TempTexts after;
    };
    // clang-format off
    const Case cases[] = {
        {{"1E+16",   "60", "1E+16"},   true,  {"9.9999999999999E+15",   "60", "1E+16"}},
        {{"1E+16",   "60", "1E+16"},   false, {"1E+16",  "60", "1.00000000000001E+16"}},
        {{"2E+15",   "60", "2E+15"},   true,  {"1.99999999999998E+15",  "60", "2E+15"}},
        {{"2E+15",   "60", "2E+15"},   false, {"2E+15",  "60", "2.00000000000002E+15"}},
        {{"-1E+16",  "60", "-1E+16"},  true,  {"-1.00000000000001E+16", "60", "-1E+16"}},
        {{"-1E+16",  "60", "-1E+16"},  false, {"-1E+16", "60", "-9.9999999999999E+15"}},
        {{"1E+308",  "60", "1E+308"},  true,  {"9.9999999999999E+307",  "60", "1E+308"}},
        {{"1E+308",  "60", "1E+308"},  false, {"1E+308", "60", "1.00000000000001E+308"}},
        {{"1E+15",   "60", "1E+15"},   true,  {"999999999999990",       "60", "1E+15"}},
        {{"1E+15",   "60", "1E+15"},   false, {"1E+15",  "60", "1.00000000000001E+15"}},
        {{"1E+400",  "60", "1e400"},   false, {"1E+400", "60", "1e400"}},   // compared as texts
        {{"1e400",   "60", "1e400"},   true,  {"32767",  "60", "1e400"}},   // an infinity
        {{"-1E+400", "60", "-1E+400"}, false, {"-1E+400", "60", "-32768"}},
        {{"40000",   "60", "40000"},   true,  {"39999",  "60", "40000"}},   // by one up to 1E+14
        {{"32767",   "60", "32767"},   false, {"32767",  "60", "32768"}},
        {{"-32768",  "60", "-32768"},  true,  {"-32769", "60", "-32768"}},
        {{"1E+16", "1E+16", "1E+16"},  true,  {"9.9999999999999E+15", "1.00000000000001E+16", "1E+16"}},  // the middle too
        {{"1E+16", "1E+16", "1E+16"},  false, {"1E+16", "9.9999999999999E+15", "1.00000000000001E+16"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.min + " " + c.before.mid + " " + c.before.max + (c.changedMin ? " min" : " max"));
        // In these rows a large number steps by 1E-14 of itself, so 1E+15 moves by 10 to
        // 999999999999990 and 2E+15 moves by 20. Only an infinity jumps to 32767 or -32768.
        const TempTexts after = tempChanged(c.before, c.changedMin);
        EXPECT_EQ(after, c.after) << after.min << " " << after.mid << " " << after.max;
        // Every row must end with Min and Max as different texts.
        EXPECT_NE(after.min, after.max);
        // Min ends below Max, but where both are the same infinity.
        if (numberOf(after.min) != numberOf(after.max)) {
            EXPECT_LT(numberOf(after.min), numberOf(after.max));
        }
    }
}

TEST(CycleCodeTest, CodeOfEachCycleText)
{
    // The code-4 text has different spacing from the others and still maps. A text with only one
    // time, "3 Sec", gives no code.
    EXPECT_EQ(cycleCodeOfText(kCycle0), 0);
    EXPECT_EQ(cycleCodeOfText("1 Sec                 2 Sec"), 1);
    EXPECT_EQ(cycleCodeOfText("8 Sec           16 Sec"), 4);
    EXPECT_EQ(cycleCodeOfText(kCycle7), 7);
    EXPECT_EQ(cycleCodeOfText("3 Sec"), std::nullopt);
    EXPECT_EQ(cycleCodeOfText(""), std::nullopt);
}

}  // namespace
}  // namespace qx::app

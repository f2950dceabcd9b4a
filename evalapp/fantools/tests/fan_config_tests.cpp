/*
 * Tests FanConfig, the dialog's logic without widgets, against FakeChipLink, whose ops list
 * records every bus read and write in order, and FakeTachWiring for the board's tach switches.
 * Form_Load fills fan 1's controls, SSTab3_Click loads another fan's tab on its first visit, and
 * changed raises a per-fan, per-setting flag in ProgramState and enables Apply. cmdApply_Click and
 * ApplyFanConfig write only the flagged settings, each keeping the other bits of its register, and
 * return the texts they refused. Table cases build a fresh state, fake chip and FanConfig, so each
 * case starts from the chip's power-on bytes.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "evalapp/fantools/fan_config.h"
#include "evalapp/link/tests/fake_chip_link.h"

namespace qx::app {
namespace {

using testing::BusOp;
using testing::FakeChipLink;

// The board's switch devices as bytes, with every call recorded.
class FakeTachWiring final : public TachWiringBoard {
public:
    // Reads and writes index a four-byte array, so n must be 0 to 3; each call is logged, so tests
    // can check the order read, write, sync.
    uint8_t ReadSwitchDevice(int16_t n) override
    {
        calls.push_back("read " + std::to_string(n));
        return bytes[static_cast<size_t>(n)];
    }
    void WriteSwitchDevice(int16_t n, int16_t data) override
    {
        calls.push_back("write " + std::to_string(n));
        bytes[static_cast<size_t>(n)] = static_cast<uint8_t>(data);
    }
    void Sync_Switches_To_Config() override { calls.push_back("sync"); }
    std::array<uint8_t, 4> bytes{};
    std::vector<std::string> calls;
};

// A chip at its power-on values and the shared values as the main window's load leaves them.
class FanConfigTest : public ::testing::Test {
protected:
    FanConfigTest()
    {
        s.Fan_Label = {"Fan1", "Fan2", "Fan3", "Fan4"};
        // Every fan starts at 1 actual and 2 measured pulses, so each tach conversion here scales
        // by 2 / 1 unless a case sets its own factors.
        s.Pulses_Actual.fill(1.0f);
        s.Pulses_Measured.fill(2.0f);  // 0x7B = 0x55
    }
    // Opens the dialog and forgets the reads of the opening.
    void open()
    {
        config.Form_Load();
        // Clearing ops leaves only the bus traffic of the step under test.
        chip.ops.clear();
    }
    bool anyFlag()
    {
        // changeFlags gives the flag array of one FanSetting; walking every setting finds a flag
        // raised for any fan.
        for (int k = 0; k < kFanSettings; ++k)
            for (bool f : changeFlags(s, static_cast<FanSetting>(k)))
                if (f) return true;
        return false;
    }
    std::vector<BusOp> writesTo(uint8_t reg)
    {
        // Writes keep their bus order, so a register written more than once shows each byte.
        std::vector<BusOp> w;
        for (const BusOp& op : chip.writes())
            if (op.reg == reg) w.push_back(op);
        return w;
    }

    // The members after s are built from it, and members are constructed in declaration order, so
    // s must be declared first.
    ProgramState s;
    FakeChipLink chip{s};
    FakeTachWiring board;
    FanConfig config{s, chip, board};
};

TEST_F(FanConfigTest, OpeningAtPowerOnShowsTabOneWithoutAnyChange)
{
    config.Form_Load();

    const FanControls& c = config.controls[0];
    EXPECT_EQ(c.control, "Always On");
    EXPECT_FALSE(c.activeHigh);
    EXPECT_EQ(c.spinUp, "250 ms");
    EXPECT_EQ(c.minPwm, "50");
    EXPECT_TRUE(c.hysteresis);
    EXPECT_EQ(c.freq, "35.3 Hz");
    EXPECT_FALSE(c.enhanced);
    EXPECT_EQ(c.acoustic, "1");
    EXPECT_EQ(c.tach, "0");
    EXPECT_FALSE(c.twoWire);
    EXPECT_EQ(c.pulses, "2");
    EXPECT_EQ(c.pulsesActual, "1");
    EXPECT_EQ(c.fanType, "Fan1");

    // Loading raises no change flag, so Apply stays disabled after opening.
    EXPECT_FALSE(config.applyEnabled);
    EXPECT_FALSE(anyFlag());
    // The opening reads fan 1's registers only, 0x62 once for each field it holds, and writes
    // nothing.
    EXPECT_EQ(chip.readsInOrder(), (std::vector<uint8_t>{0x5C, 0x64, 0x62, 0x5F, 0x62, 0x62, 0x55, 0x54, 0x73, 0x7B}));
    EXPECT_TRUE(chip.writes().empty());
    // Tab_Visited marks the first visit to a tab; after opening, only tab 0 is marked.
    EXPECT_TRUE(s.Tab_Visited[0]);
    for (int t = 1; t < 7; ++t) EXPECT_FALSE(s.Tab_Visited[static_cast<size_t>(t)]) << t;
}

TEST_F(FanConfigTest, EachTabIsReadAtItsFirstVisitOnly)
{
    open();
    const std::vector<std::vector<uint8_t>> reads = {
        {},
        {0x5D, 0x65, 0x62, 0x60, 0x63, 0x63, 0x57, 0x56, 0x73, 0x7B},
        {0x5E, 0x66, 0x62, 0x61, 0x63, 0x63, 0x59, 0x58, 0x73, 0x7B},
        {0x5B, 0x5A, 0x73, 0x7B},
    };
    // Tab 0 comes last: Form_Load already visited it, so it reads nothing. Fan 4's tab has no PWM
    // registers, so it reads only its tach limit, 0x73 and 0x7B.
    for (int tab : {1, 2, 3, 0}) {
        chip.ops.clear();
        config.SSTab3_Click(tab);
        EXPECT_EQ(chip.readsInOrder(), reads[static_cast<size_t>(tab)]) << tab;
        EXPECT_FALSE(config.applyEnabled) << tab;
        EXPECT_FALSE(anyFlag()) << tab;
    }
    chip.ops.clear();
    // Second visits read nothing, not even the registers the tabs share.
    for (int tab : {1, 2, 3}) config.SSTab3_Click(tab);
    EXPECT_TRUE(chip.ops.empty());
}

TEST_F(FanConfigTest, AFirstVisitWhileAChangeIsPendingKeepsItAndRaisesNoFlag)
{
    open();
    // The pending change survives fan 3's first load: Apply stays enabled and the flag stays set,
    // and once that flag is cleared no other flag remains.
    config.changed(FanSetting::Freq, 0);
    config.SSTab3_Click(2);
    EXPECT_TRUE(config.applyEnabled);
    EXPECT_TRUE(s.Chg_Freq[0]);
    s.Chg_Freq[0] = false;
    EXPECT_FALSE(anyFlag());  // tab 3's loading flagged nothing

    // After Apply (disabled again, flags kept) a tab change clears every flag.
    config.changed(FanSetting::Freq, 0);
    config.cmdApply_Click();
    EXPECT_TRUE(s.Chg_Freq[0]);
    // Apply disables itself but keeps the flags; the next tab change then clears every flag.
    config.SSTab3_Click(1);
    EXPECT_FALSE(anyFlag());
}

TEST_F(FanConfigTest, RegisterValuesLoadIntoTheirControls)
{
    struct Case {
        uint8_t reg;
        uint8_t value;
        int tab;
        std::string FanControls::*text;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {0x5C, 0x00, 0, &FanControls::control, "Remote1 Control"},
        {0x5C, 0x20, 0, &FanControls::control, "Local Control"},
        {0x5D, 0x40, 1, &FanControls::control, "Remote2 Control"},
        {0x5E, 0x80, 2, &FanControls::control, "Always Off"},
        {0x5C, 0xA0, 0, &FanControls::control, "Fastest of Remote 1,2"},
        {0x5C, 0xC0, 0, &FanControls::control, "Fastest of all Temps"},
        {0x5C, 0xE7, 0, &FanControls::control, "Manual Control"},
        {0x5C, 0xE7, 0, &FanControls::spinUp, "4 sec"},
        {0x5D, 0x60, 1, &FanControls::spinUp, "None"},
        {0x5E, 0x65, 2, &FanControls::spinUp, "1 sec"},
        {0x60, 0xC1, 1, &FanControls::freq, "14.7 Hz"},
        {0x61, 0xC7, 2, &FanControls::freq, "88.2 Hz"},
        {0x5F, 0x00, 0, &FanControls::freq, "11 Hz"},
        {0x62, 0x05, 0, &FanControls::acoustic, "12"},
        {0x63, 0x60, 1, &FanControls::acoustic, "24"},
        {0x63, 0x07, 2, &FanControls::acoustic, "48"},
        {0x64, 0x80, 0, &FanControls::minPwm, "50"},
        {0x65, 0x26, 1, &FanControls::minPwm, "15"},
        {0x66, 0xFF, 2, &FanControls::minPwm, "100"},
        {0x64, 0x81, 0, &FanControls::minPwm, "51"},
        {0x7B, 0xE4, 0, &FanControls::pulses, "1"},
        {0x7B, 0xE4, 1, &FanControls::pulses, "2"},
        {0x7B, 0xE4, 2, &FanControls::pulses, "3"},
        {0x7B, 0xE4, 3, &FanControls::pulses, "4"},
    };
    // clang-format on
    for (const Case& c : cases) {
        // A fresh state and fake chip per case start every register at its power-on byte, so only
        // the register set below differs.
        ProgramState state;
        FakeChipLink fake(state);
        FanConfig fresh(state, fake, board);
        fake.regs[c.reg] = c.value;
        // LoadFanTab loads the tab directly, with no first-visit check, so the same tab can be
        // loaded again after a register changes.
        fresh.LoadFanTab(c.tab);
        // 0x7B holds two bits per fan, fan 1 in bits 1:0, shown as the field plus one: 0xE4 is 11
        // 10 01 00, which loads fans 4 to 1 as 4, 3, 2, 1. Minimum duty shows the byte as a
        // percent of 255: 0x26, which is 38, shows 15, and 0x81 shows 51.
        EXPECT_EQ(fresh.controls[static_cast<size_t>(c.tab)].*(c.text), c.expected)
            << std::hex << int(c.reg) << "=" << int(c.value);
    }
}

TEST_F(FanConfigTest, BitsLoadIntoTheirBoxes)
{
    chip.regs[0x5C] = 0x72;  // INV
    chip.regs[0x62] = 0x48;  // Min2 (hysteresis of PWM2 off), EN1
    chip.regs[0x63] = 0x80;  // EN2
    chip.regs[0x73] = 0x0A;  // fans 2 and 4 2-wire
    // A set hysteresis bit means off: bit 6 of 0x62 turns PWM2's hysteresis off while PWM1 and
    // PWM3 stay on. Bit n of 0x73 makes fan n+1 2-wire, so 0x0A gives fans 2 and 4.
    for (int tab = 0; tab < 4; ++tab) config.LoadFanTab(tab);
    const auto& c = config.controls;
    EXPECT_TRUE(c[0].activeHigh);
    EXPECT_FALSE(c[1].activeHigh);
    EXPECT_TRUE(c[0].hysteresis);
    EXPECT_FALSE(c[1].hysteresis);
    EXPECT_TRUE(c[2].hysteresis);
    EXPECT_TRUE(c[0].enhanced);
    EXPECT_TRUE(c[1].enhanced);
    EXPECT_FALSE(c[2].enhanced);
    EXPECT_FALSE(c[0].twoWire);
    EXPECT_TRUE(c[1].twoWire);
    EXPECT_FALSE(c[2].twoWire);
    EXPECT_TRUE(c[3].twoWire);

    // A clear bit leaves the option the dialog shows.
    chip.regs[0x73] = 0x00;
    config.LoadFanTab(1);
    EXPECT_TRUE(c[1].twoWire);
}

TEST_F(FanConfigTest, FanLabelsShowTheirLongForm)
{
    s.Fan_Label = {"Fr. Chas.", "Unused", "Fan3", "CPU Fan"};
    // Known short labels load as their long list texts; a label with no known short form, like
    // Fan3, shows as it stands.
    for (int tab = 0; tab < 4; ++tab) config.LoadFanTab(tab);
    EXPECT_EQ(config.controls[0].fanType, "Front Chassis");
    EXPECT_EQ(config.controls[1].fanType, "Not Used");
    EXPECT_EQ(config.controls[2].fanType, "Fan3");
    EXPECT_EQ(config.controls[3].fanType, "CPU");
}

TEST_F(FanConfigTest, TachLimitLoadsInRpmCorrectedByThePulseFactors)
{
    struct Case {
        uint8_t high, low;
        float measured, actual;
        const char* rpm;
    };
    // 5,400,000 / 2000 = 2700 RPM for the count alone.
    for (const Case c : {Case{0x07, 0xD0, 1, 1, "2700"},
                         {0x07, 0xD0, 1, 2, "1350"},
                         {0x07, 0xD0, 2, 1, "5400"},
                         {0x0F, 0xA0, 1, 1, "1350"},
                         {0xFF, 0xFF, 1, 1, "0"},
                         {0x07, 0xD0, 1, 0, "0"},
                         {0x00, 0x03, 1, 1, "1800000"}}) {
        // The shown RPM is 5,400,000 / count x measured / actual, so an actual of 2 halves it and
        // a measured of 2 doubles it. A count of 0xFFFF and an actual of 0 both show 0, and a
        // count of 3 gives 1,800,000.
        chip.regs[0x57] = c.high;
        chip.regs[0x56] = c.low;
        s.Pulses_Measured[1] = c.measured;
        s.Pulses_Actual[1] = c.actual;
        config.LoadFanTab(1);
        EXPECT_EQ(config.controls[1].tach, c.rpm) << c.measured << "/" << c.actual;
    }
}

TEST_F(FanConfigTest, ATachTextThatIsNotANumberBecomesZero)
{
    open();
    // tachEdited returns whether the text was a number; a text that is not one becomes 0, and in
    // both cases the limit is flagged and Apply enabled.
    EXPECT_FALSE(config.tachEdited(0, "abc"));
    EXPECT_EQ(config.controls[0].tach, "0");
    EXPECT_TRUE(s.Chg_Tach_Limit[0]);
    EXPECT_TRUE(config.applyEnabled);
    // isNumberText accepts surrounding spaces, a sign and one decimal point, but rejects an
    // exponent, trailing letters and any text without a digit.
    for (const char* text : {"", " ", "-", ".", "1.2.3", "1e3", "12abc"}) EXPECT_FALSE(isNumberText(text)) << text;
    for (const char* text : {"0", "1500", " 1500 ", "-5", "+5", ".5", "2."}) EXPECT_TRUE(isNumberText(text)) << text;

    EXPECT_TRUE(config.tachEdited(1, "1500"));
    EXPECT_EQ(config.controls[1].tach, "1500");
    EXPECT_TRUE(s.Chg_Tach_Limit[1]);

    // A flagged limit whose text is no number (set without the box): refused at Apply, nothing
    // written.
    config.controls[0].tach = "15x";
    // Apply checks the text again, so a bad text set without the box is refused and named in the
    // returned list.
    const auto refused = config.cmdApply_Click();
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_NE(refused[0].find("15x"), std::string::npos);
    EXPECT_TRUE(writesTo(0x54).empty());
    EXPECT_TRUE(writesTo(0x55).empty());
}

// One edit on a register at a start value: the byte Apply leaves, the other bits kept.
TEST_F(FanConfigTest, EditsWriteTheirFieldAndKeepTheOtherBits)
{
    struct Case {
        const char* what;
        uint8_t reg;
        uint8_t before;
        int index;
        FanSetting setting;
        void (*edit)(FanControls&);
        uint8_t after;
    };
    // clang-format off
    const Case cases[] = {
        {"PWM2 88.2 Hz", 0x60, 0xC4, 1, FanSetting::Freq, [](FanControls& c) { c.freq = "88.2 Hz"; }, 0xC7},
        {"PWM1 hysteresis on", 0x62, 0xFF, 0, FanSetting::Hysteresis, [](FanControls& c) { c.hysteresis = true; }, 0xDF},
        {"PWM3 hysteresis off", 0x62, 0x00, 2, FanSetting::Hysteresis, [](FanControls& c) { c.hysteresis = false; }, 0x80},
        {"PWM2 ramp 24", 0x63, 0x8F, 1, FanSetting::Acoustic, [](FanControls& c) { c.acoustic = "24"; }, 0xEF},
        {"PWM1 ramp 48", 0x62, 0xF8, 0, FanSetting::Acoustic, [](FanControls& c) { c.acoustic = "48"; }, 0xFF},
        {"PWM3 ramp 5", 0x63, 0xFF, 2, FanSetting::Acoustic, [](FanControls& c) { c.acoustic = "5"; }, 0xFB},
        {"PWM3 enhanced", 0x63, 0x00, 2, FanSetting::Enhanced, [](FanControls& c) { c.enhanced = true; }, 0x08},
        {"PWM2 not enhanced", 0x63, 0xFF, 1, FanSetting::Enhanced, [](FanControls& c) { c.enhanced = false; }, 0x7F},
        {"PWM1 enhanced", 0x62, 0x00, 0, FanSetting::Enhanced, [](FanControls& c) { c.enhanced = true; }, 0x08},
        {"fan 3 measure 4", 0x7B, 0x55, 2, FanSetting::Pulses, [](FanControls& c) { c.pulses = "4"; }, 0x75},
        {"fan 4 measure 1", 0x7B, 0xFF, 3, FanSetting::Pulses, [](FanControls& c) { c.pulses = "1"; }, 0x3F},
        {"PWM3 control Remote2", 0x5E, 0x1F, 2, FanSetting::Control, [](FanControls& c) { c.control = "Remote2 Control "; }, 0x5F},
        {"PWM2 spin 667 ms", 0x5D, 0xF8, 1, FanSetting::SpinUp, [](FanControls& c) { c.spinUp = "667 ms"; }, 0xFC},
        {"PWM2 active high off", 0x5D, 0x72, 1, FanSetting::ActiveHigh, [](FanControls& c) { c.activeHigh = false; }, 0x62},
        {"fan 3 2-wire", 0x73, 0xF0, 2, FanSetting::TachSource, [](FanControls& c) { c.twoWire = true; }, 0xF4},
        {"fan 1 3-wire", 0x73, 0x0F, 0, FanSetting::TachSource, [](FanControls& c) { c.twoWire = false; }, 0x0E},
    };
    // clang-format on
    for (const Case& c : cases) {
        ProgramState state;
        FakeChipLink fake(state);
        FanConfig fresh(state, fake, board);
        fake.regs[c.reg] = c.before;
        // Each case edits one control, flags it and applies, which writes exactly one byte.
        // Hysteresis bits 5 to 7 of 0x62 turn PWM1 to PWM3 off when set. Enhanced is bit 3 of 0x62
        // for PWM1, bit 7 of 0x63 for PWM2 and bit 3 of 0x63 for PWM3. 0x7B holds fan 3 in bits
        // 5:4 and fan 4 in bits 7:6, as pulses minus one.
        c.edit(fresh.controls[static_cast<size_t>(c.index)]);
        // The Remote2 text carries a trailing space and still sets the control field, turning 0x1F
        // into 0x5F.
        fresh.changed(c.setting, c.index);
        EXPECT_TRUE(fresh.cmdApply_Click().empty()) << c.what;
        EXPECT_EQ(int(fake.regs[c.reg]), int(c.after)) << c.what;
        EXPECT_EQ(fake.writes().size(), 1u) << c.what;
    }
}

TEST_F(FanConfigTest, WritersSharingARegisterBuildOnEachOther)
{
    chip.regs[0x5C] = 0x62;
    chip.regs[0x5D] = 0x72;
    config.controls[0].control = "Manual Control";
    config.controls[0].spinUp = "1 sec";
    config.controls[0].activeHigh = true;
    config.controls[1].activeHigh = false;
    config.changed(FanSetting::Control, 0);
    config.changed(FanSetting::SpinUp, 0);
    config.changed(FanSetting::ActiveHigh, 0);
    config.changed(FanSetting::ActiveHigh, 1);
    config.cmdApply_Click();
    // Each writer starts from the byte the one before it left. Manual Control sets bits 7:5,
    // turning 0x62 into 0xE2; 1 sec sets spin-up bits 2:0, giving 0xE5; active high sets bit 4,
    // giving 0xF5. Fan 2's active low clears bit 4 of 0x5D.
    EXPECT_EQ(writesTo(0x5C), (std::vector<BusOp>{{'W', 0x5C, 0xE2}, {'W', 0x5C, 0xE5}, {'W', 0x5C, 0xF5}}));
    EXPECT_EQ(writesTo(0x5D), (std::vector<BusOp>{{'W', 0x5D, 0x62}}));
    EXPECT_FALSE(config.applyEnabled);
    EXPECT_TRUE(s.Chg_Control[0]);  // Apply keeps the flags

    // A second Apply writes the same settings again.
    chip.ops.clear();
    // The flags survive Apply, so a second Apply with no new edit writes the same three bytes
    // again.
    config.cmdApply_Click();
    EXPECT_EQ(writesTo(0x5C).size(), 3u);
}

TEST_F(FanConfigTest, MinimumDutyIsRoundedHalfToEvenAndRefusedOutsideZeroToHundred)
{
    struct Case {
        const char* text;
        int written;  // -1: refused
    };
    for (const Case c : {Case{"15", 38},
                         {"10", 26},
                         {"30", 76},
                         {"50", 127},
                         {"100", 255},
                         {"0", 0},
                         {"51", 130},
                         {"100.3", -1},
                         {"150", -1},
                         {"-10", -1}}) {
        chip.ops.clear();
        config.controls[1].minPwm = c.text;
        config.changed(FanSetting::MinPwm, 1);
        // The byte is the percent times 255 / 100, rounded half to even: 10 gives 25.5, written as
        // 26, and 30 gives 76.5, written as 76. Any text beyond 0 to 100, 100.3 included, is
        // refused and 0x65 is not written.
        const auto refused = config.ApplyFanConfig();
        if (c.written < 0) {
            EXPECT_TRUE(writesTo(0x65).empty()) << c.text;
            EXPECT_EQ(refused.size(), 1u) << c.text;
        } else {
            EXPECT_EQ(writesTo(0x65), (std::vector<BusOp>{{'W', 0x65, static_cast<uint8_t>(c.written)}})) << c.text;
            EXPECT_TRUE(refused.empty()) << c.text;
        }
    }
}

TEST_F(FanConfigTest, TachLimitIsWrittenHighByteFirstWithThePulseFactors)
{
    struct Case {
        const char* rpm;
        float measured, actual;
        uint8_t high, low;
    };
    // count = 5,400,000 / rpm x measured / actual, limited to 0xFFFF.
    for (const Case c : {Case{"2700", 1, 1, 0x07, 0xD0},
                         {"2700", 1, 2, 0x03, 0xE8},
                         {"2700", 2, 1, 0x0F, 0xA0},
                         {"0", 1, 1, 0xFF, 0xFF},
                         {"0", 2, 1, 0xFF, 0xFF},
                         {"50", 2, 1, 0xFF, 0xFF},
                         {"-5", 1, 1, 0x00, 0x00}}) {
        chip.ops.clear();
        s.Pulses_Measured[0] = c.measured;
        s.Pulses_Actual[0] = c.actual;
        config.controls[0].tach = c.rpm;
        config.changed(FanSetting::TachLimit, 0);
        config.ApplyFanConfig();
        // The high byte is always written before the low byte. 2700 RPM with 1 measured and 2
        // actual gives 1000, 0x03E8. 0 RPM, and 50 RPM with 2 measured (216,000), both give the
        // limit 0xFFFF, and -5 gives 0.
        const std::vector<BusOp> expected{{'W', 0x55, c.high}, {'W', 0x54, c.low}};
        std::vector<BusOp> tachOps;
        for (const BusOp& op : chip.ops)
            if (op.reg == 0x54 || op.reg == 0x55) tachOps.push_back(op);
        EXPECT_EQ(tachOps, expected) << c.rpm << " " << c.measured << "/" << c.actual;
    }
}

TEST_F(FanConfigTest, TheLimitUsesTheFanIsValueHeldBeforeTheApply)
{
    s.Pulses_Measured[0] = 1;
    config.controls[0].pulsesActual = "2";
    config.controls[0].tach = "2700";
    config.changed(FanSetting::PulsesActual, 0);
    config.changed(FanSetting::TachLimit, 0);
    // Both flags are applied together, but the limit uses the actual pulses held before the Apply,
    // 1, giving 2000; only then does Pulses_Actual become 2, so the next Apply gives 1000.
    config.ApplyFanConfig();
    EXPECT_EQ(int(chip.regs[0x55]) * 256 + chip.regs[0x54], 2000);
    EXPECT_EQ(s.Pulses_Actual[0], 2.0f);
    config.ApplyFanConfig();
    EXPECT_EQ(int(chip.regs[0x55]) * 256 + chip.regs[0x54], 1000);
}

TEST_F(FanConfigTest, TachWiringSwitchesFollowTheSourceAndTheSyncAlwaysRuns)
{
    // No flag: no chip register written, the switches still brought in step.
    config.cmdApply_Click();
    EXPECT_TRUE(chip.writes().empty());
    EXPECT_EQ(board.calls, (std::vector<std::string>{"sync"}));

    struct Case {
        int fan;
        bool twoWire;
        uint8_t before;
        int16_t device;
        uint8_t after;
    };
    // clang-format off
    for (const Case c : {Case{0, true,  0x18, 0, 0x1D},   // bits 2:0 = 101
                         {1, true,  0x18, 0, 0xB8},       // bits 7:5 = 101
                         {2, false, 0xFF, 1, 0xFA},       // bits 2:0 = 010
                         {3, false, 0xFF, 1, 0x5F},       // bits 7:5 = 010
                         {3, true,  0x00, 1, 0xA0}}) {
        // clang-format on
        ProgramState state;
        FakeChipLink fake(state);
        FakeTachWiring wiring;
        FanConfig fresh(state, fake, wiring);
        wiring.bytes[static_cast<size_t>(c.device)] = c.before;
        fresh.controls[static_cast<size_t>(c.fan)].twoWire = c.twoWire;
        fresh.changed(FanSetting::TachSource, c.fan);
        // Fans 1 and 2 use device 0 and fans 3 and 4 use device 1, with fans 1 and 3 in bits 2:0
        // and fans 2 and 4 in bits 7:5. The other bits are kept, each change reads the device,
        // writes it back and then syncs, and fan n's bit of 0x73 follows the same choice.
        fresh.ApplyFanConfig();
        EXPECT_EQ(int(wiring.bytes[static_cast<size_t>(c.device)]), int(c.after)) << c.fan;
        const std::string d = std::to_string(c.device);
        EXPECT_EQ(wiring.calls, (std::vector<std::string>{"read " + d, "write " + d, "sync"})) << c.fan;
        EXPECT_EQ(fake.regs[0x73] >> c.fan & 1, c.twoWire ? 1 : 0) << c.fan;
    }
}

TEST_F(FanConfigTest, TextsOfNoListItemAreRefusedAndTheOtherSettingsStillWritten)
{
    chip.regs[0x5C] = 0x62;
    chip.regs[0x7B] = 0x55;
    config.controls[0].control = "Sometimes";
    config.controls[0].spinUp = "1 sec";
    config.controls[1].freq = "30 Hz";
    config.controls[2].acoustic = "4";
    config.controls[0].pulses = "0";
    config.controls[1].pulses = "5";
    config.controls[2].pulsesActual = "0";
    for (auto [setting, i] : {std::pair{FanSetting::Control, 0},
                              {FanSetting::SpinUp, 0},
                              {FanSetting::Freq, 1},
                              {FanSetting::Acoustic, 2},
                              {FanSetting::Pulses, 0},
                              {FanSetting::Pulses, 1},
                              {FanSetting::PulsesActual, 2}})
        config.changed(setting, i);
    // Six texts match no list item or allowed count and are refused. The refusals do not stop the
    // valid spin-up from turning 0x62 into 0x65, and the refused pulse counts leave 0x7B and both
    // pulse arrays unchanged.
    const auto refused = config.ApplyFanConfig();
    EXPECT_EQ(refused.size(), 6u);
    EXPECT_EQ(chip.writes(), (std::vector<BusOp>{{'W', 0x5C, 0x65}}));  // spin-up only
    EXPECT_EQ(chip.regs[0x7B], 0x55);
    EXPECT_EQ(s.Pulses_Actual[2], 1.0f);
    EXPECT_EQ(s.Pulses_Measured[0], 2.0f);
}

TEST_F(FanConfigTest, FanTypesChangeTheLabelOnlyForAListItem)
{
    config.controls[0].fanType = "Rear Chassis";
    config.controls[1].fanType = "CPU Fan";
    config.controls[2].fanType = "Not Used";
    config.controls[3].fanType = "Internal Circ.";
    for (int i = 0; i < 4; ++i) config.changed(FanSetting::FanType, i);
    // Long list texts become short labels; CPU Fan is not a list item, so fan 2 keeps the label
    // Fan2.
    config.ApplyFanConfig();
    EXPECT_EQ(s.Fan_Label, (std::array<std::string, 4>{"Rr. Chas.", "Fan2", "Unused", "Int. Circ."}));

    config.controls[1].pulsesActual = "3";
    config.changed(FanSetting::PulsesActual, 1);
    config.controls[3].pulses = "3";
    config.changed(FanSetting::Pulses, 3);
    // Fan 4's measured count of 3 goes into bits 7:6 of 0x7B as 10, so 0x55 becomes 0x95.
    config.ApplyFanConfig();
    EXPECT_EQ(s.Pulses_Actual[1], 3.0f);
    EXPECT_EQ(s.Pulses_Measured[3], 3.0f);
    EXPECT_EQ(chip.regs[0x7B], 0x95);
}

TEST_F(FanConfigTest, AnAutoDetectResultBecomesAMinimumDutyChange)
{
    open();
    // A result of 100 for fan 1, and any result for fan 4, change nothing: not the box, not a flag
    // and not Apply.
    config.autoDetectResult(0, 100);
    config.autoDetectResult(3, 35);
    EXPECT_FALSE(config.applyEnabled);
    EXPECT_FALSE(anyFlag());
    EXPECT_EQ(config.controls[0].minPwm, "50");

    config.autoDetectResult(0, 35);
    EXPECT_EQ(config.controls[0].minPwm, "35");
    EXPECT_TRUE(s.Chg_Min_PWM[0]);
    EXPECT_TRUE(config.applyEnabled);
}

}  // namespace
}  // namespace qx::app

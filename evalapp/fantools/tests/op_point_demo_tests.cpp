// The operating-point demonstration's logic on a fake chip: the set-up written at open and put
// back at close, Start's writes and refusals, one tick's chart frame, the label heights, and the
// log file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "evalapp/fantools/op_point_demo.h"
#include "evalapp/link/tests/fake_chip_link.h"
#include "tests/support/fake_host.h"

namespace qx::app {
namespace {

using testing::BusOp;
using testing::FakeChipLink;

// The main window as the demo sees it: the SMBAlert/2.5V handler sets Configuration 4 bit 0.
class FakeMainWindow final : public OpPointMainWindow {
public:
    // Holds the test's fake chip, so the PROCHOT handler's read-modify-write goes through the same
    // register map and op log the tests inspect.
    explicit FakeMainWindow(FakeChipLink& link) : link_(link) {}
    void optPROCHOT_Click() override
    {
        calls.push_back("optPROCHOT_Click");
        // Sets only bit 0 of Configuration 4 and keeps its other bits; the open test's final
        // write, 0x7D = 0x01, comes from this handler.
        link_.write(reg::Config4, static_cast<int16_t>(link_.read(reg::Config4) | 0x01));
    }
    int chkHeat1() override { return heater1Box; }
    // Logged, so tests see the demo clear heater 1's box at open and restore it at close.
    void chkHeat1(int value) override
    {
        calls.push_back("chkHeat1=" + std::to_string(value));
        heater1Box = value;
    }
    int heater1Box = 0;
    std::vector<std::string> calls;

private:
    FakeChipLink& link_;
};

class OpPointDemoTest : public ::testing::Test {
protected:
    // Collects the writes logged from index from on, so a test sees only the traffic of the step
    // it triggered.
    std::vector<BusOp> writesSince(size_t from) const
    {
        std::vector<BusOp> w;
        for (size_t i = from; i < chip.ops.size(); ++i)
            if (chip.ops[i].kind == 'W') w.push_back(chip.ops[i]);
        return w;
    }
    std::string readFile(const std::string& path)
    {
        // Binary mode keeps the \r\n line ends that the log expectations spell out.
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Fills the readings the demo uses: channel 1's temperature, operating point and Tmin, and fan
    // 0's speed and duty text.
    void setReadings(float temperature, int16_t opPoint, int16_t tmin, float rpm, const char* duty)
    {
        s.Temp_Reading[1] = temperature;
        s.Op_Point[1] = opPoint;
        s.Tmin_Value[1] = tmin;
        s.Fan_RPM[0] = rpm;
        s.PWM_Duty_Text[0] = duty;
    }

    host::ScopedHostServices host;
    ProgramState s;
    FakeChipLink chip{s};
    FakeMainWindow main{chip};
    OpPointDemo demo{s, chip, main};
    const std::string dir = ::testing::TempDir();
};

TEST_F(OpPointDemoTest, OpenWritesTheSetUpInOrderAndSwitchesHeater1Off)
{
    main.heater1Box = 1;
    // From power-on registers, open keeps bits 4:0 of each PWM configuration (0x62 becomes 0x02).
    // It writes Tmin 60, low limit 50, min PWM 51 for 20 % and operating point 70, the values also
    // returned as the boxes, and sets bit 0 of 0x40.
    const OpPointBoxes boxes = demo.Form_Load();
    // Power-on values: PWM configurations 0x62, Configuration 1 0x00, Configuration 4 0x00.
    EXPECT_EQ(chip.writes(), (std::vector<BusOp>{{'W', 0x5C, 0x02},
                                                 {'W', 0x5D, 0x02},
                                                 {'W', 0x5E, 0x02},
                                                 {'W', 0x67, 0x3C},
                                                 {'W', 0x4E, 0x32},
                                                 {'W', 0x40, 0x01},
                                                 {'W', 0x64, 0x33},
                                                 {'W', 0x33, 0x46},
                                                 {'W', 0x36, 0x24},
                                                 {'W', 0x7D, 0x01}}));
    EXPECT_EQ(boxes, (OpPointBoxes{"70", "60", "50", "20"}));
    // The PROCHOT handler runs before the heater box is cleared.
    EXPECT_EQ(main.calls, (std::vector<std::string>{"optPROCHOT_Click", "chkHeat1=0"}));
}

TEST_F(OpPointDemoTest, CloseWritesEverySavedValueBackInOrderAndRestoresHeater1)
{
    chip.regs[0x5C] = 0xE7;  // old bits 4:0 kept at open
    chip.regs[0x40] = 0x08;
    chip.regs[0x36] = 0x41;
    main.heater1Box = 1;
    demo.Form_Load();
    // 0xE7 keeps its bits 4:0 as 0x07, and 0x40 gains bit 0, so 0x08 becomes 0x09.
    EXPECT_EQ(chip.regs[0x5C], 0x07);
    EXPECT_EQ(chip.regs[0x40], 0x09);
    chip.regs[0x67] = 57;  // the chip's dynamic Tmin moved it
    // Start writes new values over the set-up, so the close below must restore the values saved at
    // open.
    ASSERT_TRUE(demo.start({"72", "58", "45", "30"}, false));

    const size_t before = chip.ops.size();
    main.calls.clear();
    demo.Form_Unload();
    // 0x67 returns to 0x5A although the chip moved it to 57, so the close writes the saved values
    // instead of re-reading current ones; heater 1's box is ticked again.
    EXPECT_EQ(writesSince(before), (std::vector<BusOp>{{'W', 0x5C, 0xE7},
                                                       {'W', 0x5D, 0x62},
                                                       {'W', 0x5E, 0x62},
                                                       {'W', 0x67, 0x5A},
                                                       {'W', 0x4E, 0x81},
                                                       {'W', 0x40, 0x08},
                                                       {'W', 0x64, 0x80},
                                                       {'W', 0x33, 0x64},
                                                       {'W', 0x36, 0x41},
                                                       {'W', 0x7D, 0x00}}));
    EXPECT_EQ(main.calls, (std::vector<std::string>{"chkHeat1=1"}));
    EXPECT_FALSE(demo.running());

    // A second close puts nothing back again.
    const size_t after = chip.ops.size();
    demo.Form_Unload();
    EXPECT_EQ(chip.ops.size(), after);
}

TEST_F(OpPointDemoTest, StartWritesTheBoxesRoundedAsEachRegisterTakesThem)
{
    struct Case {
        OpPointBoxes boxes;  // op point, Tmin, low limit, min PWM
        std::vector<BusOp> writes;
    };
    // Writes go in the order Tmin, low limit, operating point, min PWM. 70.5 and 60.5 write 70 and
    // 60, -128.5 writes 0x80, and -5 goes out as its two's complement 0xFB. Text after a number is
    // dropped, empty or non-numeric text writes 0, and min PWM 20, 25 and 100 give 51, 63 and 254.
    const Case cases[] = {
        {{"70", "60", "50", "20"}, {{'W', 0x67, 60}, {'W', 0x4E, 50}, {'W', 0x33, 70}, {'W', 0x64, 51}}},
        {{"70.5", "60.5", "-5", "25"}, {{'W', 0x67, 60}, {'W', 0x4E, 0xFB}, {'W', 0x33, 70}, {'W', 0x64, 63}}},
        {{"127", "-128.5", "45°C", "100"}, {{'W', 0x67, 0x80}, {'W', 0x4E, 45}, {'W', 0x33, 127}, {'W', 0x64, 254}}},
        {{"", "x", "0", "0"}, {{'W', 0x67, 0}, {'W', 0x4E, 0}, {'W', 0x33, 0}, {'W', 0x64, 0}}},
    };
    for (const Case& c : cases) {
        const size_t before = chip.ops.size();
        EXPECT_TRUE(demo.start(c.boxes, false));
        EXPECT_EQ(writesSince(before), c.writes) << c.boxes.tmin;
        EXPECT_TRUE(demo.running());
        // Stopping returns the demo to idle, so each case's start begins from the same state.
        demo.stop();
    }
    EXPECT_TRUE(host.boxes.shown.empty());
}

TEST_F(OpPointDemoTest, ACloseDuringStartsWritesLeavesTheSavedValuesInTheChip)
{
    demo.Form_Load();
    // The window closes while the low limit is being written (a transfer runs the message loop).
    chip.keep = [this](uint8_t reg, uint8_t data) {
        // Only the low-limit write of 45 triggers the close; every other write passes through with
        // its data unchanged.
        if (reg != 0x4E || data != 45) return data;
        chip.regs[reg] = data;  // the write lands, then the close runs inside the transfer
        demo.Form_Unload();
        return chip.regs[reg];
    };
    // Start reports false once the close has run inside its transfer, and it asks for no log file
    // although logging was requested.
    EXPECT_FALSE(demo.start({"72", "58", "45", "30"}, true));
    chip.keep = nullptr;
    EXPECT_FALSE(demo.running());
    EXPECT_TRUE(host.dialogs.requests.empty());
    // The power-on values are back, the low limit's included (its write came before the close's).
    EXPECT_EQ(chip.regs[0x67], 0x5A);
    EXPECT_EQ(chip.regs[0x4E], 0x81);
    EXPECT_EQ(chip.regs[0x33], 0x64);
    EXPECT_EQ(chip.regs[0x64], 0x80);
    const size_t after = chip.ops.size();
    demo.tick({true, true, true, true, true}, 0, 100);
    EXPECT_EQ(chip.ops.size(), after);  // a late tick reads nothing
}

TEST_F(OpPointDemoTest, StartRefusesAValueOutsideItsRegisterAndWritesNothing)
{
    struct Case {
        OpPointBoxes boxes;
        const char* message;
    };
    // The temperature boxes must parse to -128..127, so 127.5, -129 and 200 are refused, and min
    // PWM must stay within 0..100. Each refusal shows one exclamation box naming the field and
    // writes nothing.
    const Case cases[] = {
        {{"70", "127.5", "50", "20"}, "Remote1 Tmin must be a number from -128 to 127."},
        {{"70", "60", "-129", "20"}, "Remote1 Low Limit must be a number from -128 to 127."},
        {{"200", "60", "50", "20"}, "Operating Point must be a number from -128 to 127."},
        {{"70", "60", "50", "150"}, "Min PWM % must be a number from 0 to 100."},
        {{"70", "60", "50", "-1"}, "Min PWM % must be a number from 0 to 100."},
    };
    for (const Case& c : cases) {
        host.boxes.shown.clear();
        const size_t before = chip.ops.size();
        EXPECT_FALSE(demo.start(c.boxes, true));
        EXPECT_TRUE(writesSince(before).empty()) << c.message;
        EXPECT_FALSE(demo.running());
        ASSERT_EQ(host.boxes.shown.size(), 1u);
        EXPECT_EQ(host.boxes.shown[0].text, c.message);
        EXPECT_EQ(host.boxes.shown[0].icon, host::MsgIcon::Exclamation);
    }
    EXPECT_TRUE(host.dialogs.requests.empty());  // no log asked for
}

TEST_F(OpPointDemoTest, ATickPlotsFiveQuantitiesAndLabelsTheShownOnes)
{
    setReadings(45.25f, 70, 60, 1500.0f, " 40%");
    chip.regs[0x4E] = 50;
    const size_t before = chip.ops.size();
    // Every box ticked except "Low Limit"; the chart's range -20..120.
    const OpPointFrame f = demo.tick({true, false, true, true, true}, -20, 120);
    // Points pair a trace index with a value: fan speed is scaled so 1500 RPM gives 7.5, trace 3
    // has no point, and the low limit at index 5 is plotted from register 0x4E even with its box
    // unticked.
    EXPECT_EQ(f.points, (std::vector<std::pair<int, double>>{{0, 45.25}, {1, 70}, {2, 7.5}, {4, 60}, {5, 50}}));
    // The low limit is the only value a tick reads from the chip; the others come from
    // ProgramState.
    EXPECT_EQ(chip.readsInOrder(), (std::vector<uint8_t>{0x4E}));
    EXPECT_EQ(chip.ops.size(), before + 1);
    EXPECT_EQ(f.traceShown, (std::array<bool, 6>{true, true, true, false, true, false}));
    EXPECT_EQ(f.labels[0].text, "Current Temp = 45.25°C");
    // A label sits 5 above its value: 45.25 becomes 50.25, which lies 70.25 above -20 in a range
    // 140 wide.
    EXPECT_DOUBLE_EQ(*f.labels[0].topFraction, 1.0 - (20 + 50.25) / 140.0);
    EXPECT_EQ(f.labels[1].text, "Op Point = 70°C");
    EXPECT_EQ(f.labels[2].text, "Fan Speed = 1500 RPM, ( 40%)");
    EXPECT_DOUBLE_EQ(*f.labels[2].topFraction, 1.0 - (20 + 12.5) / 140.0);
    EXPECT_EQ(f.labels[3].text, "");
    // Trace 3 never gets a label, and an unticked trace gets empty text and no height.
    EXPECT_FALSE(f.labels[3].topFraction);
    EXPECT_EQ(f.labels[4].text, "Tmin = 60°C");
    EXPECT_EQ(f.labels[5].text, "");  // "Low Limit" not ticked, the register still read
    EXPECT_FALSE(f.labels[5].topFraction);
}

TEST_F(OpPointDemoTest, AFanSpeedAbove20000CountsAsZero)
{
    const struct {
        float rpm;
        double plotted;
        const char* label;
    } cases[] = {{20001.0f, 0.0, "Fan Speed = 0 RPM, ( 40%)"},
                 {20000.0f, 100.0, "Fan Speed = 20000 RPM, ( 40%)"},
                 {1499.58f, 7.4979, "Fan Speed = 1499 RPM, ( 40%)"}};
    for (const auto& c : cases) {
        setReadings(30.0f, 70, 60, c.rpm, " 40%");
        const OpPointFrame f = demo.tick({true, true, true, true, true}, -20, 120);
        EXPECT_NEAR(f.points[2].second, c.plotted, 1e-4) << c.rpm;
        EXPECT_EQ(f.labels[2].text, c.label);
    }
}

// The result is 1 − (v − lo)/(hi − lo): 75 in -20..120 gives 1 − 95/140, and 60 in 50..100 gives
// 0.8. A value at or above hi, or an empty range, gives 0.5 instead.
TEST(OpPointLabelHeight, IsTheFractionOfTheRangeAboveTheValue)
{
    const struct {
        float v;
        double lo, hi;
        double expected;
    } cases[] = {
        {50, -20, 120, 0.5},  {120, -20, 120, 0.5},  // at the top: half height
        {130, -20, 120, 0.5}, {-20, -20, 120, 1.0}, {75, -20, 120, 1.0 - 95.0 / 140.0},
        {75, 0, 100, 0.25},   {75, 50, 100, 0.5},  // a zoomed range above 0
        {60, 50, 100, 0.8},   {60, 50, 50, 0.5},   // an empty range
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(OpPointDemo::Trace_Label_Position(c.v, c.lo, c.hi), c.expected)
            << c.v << " in " << c.lo << ".." << c.hi;
}

TEST_F(OpPointDemoTest, TheLogHasItsStartLineHeaderAndOneRowPerTick)
{
    const std::string path = dir + "/op_point_run.xls";
    {
        // The earlier content must be gone afterwards, showing the chosen file is replaced rather
        // than appended to.
        std::ofstream old(path);
        old << "an earlier run\r\n";
    }
    host.clock.setNow({2026, 3, 4, 9, 5, 3});
    host.dialogs.answer(path);
    setReadings(45.25f, 70, 60, 1500.0f, " 40%");
    chip.regs[0x4E] = 50;
    // Starting with logging asks for a file once, with an .xls filter, and opens it before any
    // tick.
    ASSERT_TRUE(demo.start({"70", "60", "50", "20"}, true));
    ASSERT_TRUE(demo.logOpen());
    ASSERT_EQ(host.dialogs.requests.size(), 1u);
    EXPECT_EQ(host.dialogs.requests[0].filter, "Excel Files (*.xls)|*.xls");
    demo.tick({true, false, true, true, true}, -20, 120);
    setReadings(-5.5f, 70, 59, 25000.0f, " 40%");
    chip.regs[0x4E] = 0x81;
    demo.tick({true, false, true, true, true}, -20, 120);
    demo.stop();
    demo.tick({true, false, true, true, true}, -20, 120);  // after Stop: no row
    // Rows hold temperature, operating point, Tmin, fan speed and low limit, tab-separated with
    // \r\n ends. Non-negative numbers carry a leading space, 25000 RPM logs as 0, and 0x81 in the
    // low-limit register logs as 129.
    EXPECT_EQ(readFile(path),
              "Start: \t09:05:03\r\n"
              "Temp\tOp-Point\tTmin\tFan Speed\tLow Limit\r\n"
              " 45.25\t 70\t 60\t 1500\t 50\r\n"
              "-5.5\t 70\t 59\t 0\t 129\r\n");

    // Start again: a new file is asked for (the last name proposed); the first stays as it was.
    const std::string firstRun = readFile(path);
    const std::string second = dir + "/op_point_second.xls";
    host.dialogs.answer(second);
    ASSERT_TRUE(demo.start({"70", "60", "50", "20"}, true));
    demo.tick({true, false, true, true, true}, -20, 120);
    demo.stop();
    ASSERT_EQ(host.dialogs.requests.size(), 2u);
    // The second dialog proposes the first run's path, yet that file stays unchanged while the new
    // run writes to the second name.
    EXPECT_EQ(host.dialogs.requests[1].fileName, path);
    EXPECT_EQ(readFile(path), firstRun);
    EXPECT_EQ(readFile(second).substr(0, 18), "Start: \t09:05:03\r\n");
    std::filesystem::remove(path);
    std::filesystem::remove(second);
}

TEST_F(OpPointDemoTest, ALogNameNotEndingInXlsOrACancelGivesNoLogAndTheTestRunsOn)
{
    const std::string capitals = dir + "/op_point_caps.XLS";
    host.dialogs.answer(capitals);
    // .XLS in capitals is refused, so no file is created and a box reports the problem, but the
    // test still starts without a log.
    ASSERT_TRUE(demo.start({"70", "60", "50", "20"}, true));
    EXPECT_TRUE(demo.running());
    EXPECT_FALSE(demo.logOpen());
    EXPECT_FALSE(std::filesystem::exists(capitals));
    EXPECT_EQ(host.boxes.shown, (std::vector<host::RecordedBox>{
                                    {"Either an invalid filename or no file was selected, no settings were loaded.",
                                     "There was a Problem!", host::MsgIcon::Exclamation}}));
    EXPECT_EQ(demo.logPath(), "");
    demo.stop();

    host.boxes.shown.clear();
    // A cancelled dialog also leaves no log, and shows no box.
    host.dialogs.answerCancel();
    ASSERT_TRUE(demo.start({"70", "60", "50", "20"}, true));
    EXPECT_TRUE(demo.running());
    EXPECT_FALSE(demo.logOpen());
    EXPECT_TRUE(host.boxes.shown.empty());
}

}  // namespace
}  // namespace qx::app

/*
 * Tests minimum-PWM detection in three settings: the static steadiness judgement and trial duty
 * values, a fan scripted on a fake chip whose tach answers the duty register, and the simulated
 * board. The detect helper drives one run to its end on the message loop under the fake clock. The
 * trialStarted and repaint hooks let tests watch each trial or inject a fault into it. Most tests
 * then check that the chip is left as it was after the run, whether it found a duty, found no fan,
 * failed or was cancelled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <vector>

#include "common/errors.h"
#include "evalapp/fantools/fan_config.h"
#include "evalapp/fantools/min_pwm_detection.h"
#include "evalapp/link/duty_percent.h"
#include "evalapp/link/tests/fake_chip_link.h"
#include "evalapp/link/tests/program_on_board.h"
#include "sim/qx3350_physics.h"

namespace qx::app {
namespace {

using testing::BusOp;
using testing::FakeChipLink;

// The detection started and run on the message loop, the fake clock moved on to the end of each
// wait, until it has ended: its result, or the error that ended it.
int16_t detect(host::ScopedHostServices& host, MinPwmDetection& detection, int16_t index)
{
    std::optional<int16_t> result;
    std::exception_ptr error;
    // Replacing runStep runs each step at once and keeps any exception, so an error thrown inside
    // a step surfaces from detect to the test rather than ending inside a callback.
    detection.runStep = [&](const std::function<void()>& step, bool) {
        try {
            step();
        } catch (...) {
            error = std::current_exception();
        }
    };
    detection.start(index, [&](std::optional<int16_t> r) { result = r; });
    // The 1e6 bound only stops a hung run; a finished run ends the wait as soon as running() turns
    // false.
    EXPECT_TRUE(host.runUntil([&] { return !detection.running(); }, 1e6));
    if (error) std::rethrow_exception(error);
    EXPECT_TRUE(result.has_value());
    // -1 stands for no reported result; the failed expectation above has already been logged.
    return result.value_or(-1);
}

TEST(MinPwmJudgement, TwoOutliersPassAThirdFailsAndAStoodFanFails)
{
    using Samples = MinPwmDetection::Samples;
    // Builds samples of 1000 with the given changes; sample 0 holds a far-off value, so every
    // passing case shows it is left out of the judgement.
    auto with = [](std::vector<std::pair<int, int32_t>> changes) {
        Samples s;
        s.fill(1000);
        s[0] = 60000;  // never judged
        for (auto [k, v] : changes) s[static_cast<size_t>(k)] = v;
        return s;
    };
    struct Case {
        const char* what;
        Samples samples;
        bool steady;
    };
    // Each row keeps the mean of samples 1..20 at 1000, so the bounds are 700 and 1300.
    const Case cases[] = {
        {"all equal", with({}), true},
        {"two on the bounds", with({{3, 1300}, {9, 700}}), true},
        {"two outliers", with({{3, 1500}, {9, 500}}), true},
        {"three outliers", with({{3, 1500}, {9, 500}, {12, 1450}, {13, 550}}), false},
        {"no pulses at every sample",
         [] {
             Samples s;
             s.fill(0xFFFF);
             return s;
         }(),
         false},
        {"no pulses at one sample", with({{20, 0xFFFF}}), false},
    };
    // The bounds are 30 % either side of the mean: 1300 and 700 sit on them and pass, and two
    // values outside are tolerated while more fail. The no-pulse count 0xFFFF fails at any judged
    // sample.
    for (const Case& c : cases) EXPECT_EQ(MinPwmDetection::steady(c.samples), c.steady) << c.what;
}

TEST(MinPwmJudgement, TrialDutiesAreRoundedHalfToEven)
{
    // Expected register values for the trial duties in order; the third, 64, is the 25 % that
    // ScriptedFan's default startValue answers to.
    const int expected[] = {38, 51, 64, 76, 89, 102, 115, 127};
    for (size_t k = 0; k < MinPwmDetection::kTrialDuties.size(); ++k)
        EXPECT_EQ(dutyOfPercent(MinPwmDetection::kTrialDuties[k]), expected[k]);
}

// A fan scripted on the fake chip: tach pulses (count 2000) while the duty register holds at
// least startValue, none below it.
class ScriptedFan : public ::testing::Test {
protected:
    // The write hook makes each duty-register write set the tach count, 2000 at or above
    // startValue and 0xFFFF below it, so only trials at or past that duty see pulses.
    ScriptedFan()
    {
        chip.keep = [this](uint8_t reg, uint8_t data) {
            if (reg == 0x30) setTach(data >= startValue ? 2000 : 0xFFFF);
            return data;
        };
        // 0x62 in the PWM configuration and 0xFF in the duty register are the values the tests
        // later expect back after a run.
        chip.regs[0x5C] = 0x62;
        chip.regs[0x30] = 0xFF;
        setTach(2000);
    }
    void setTach(int count)
    {
        // The count is split over two registers, low byte at 0x28 and high byte at 0x29.
        chip.regs[0x28] = static_cast<uint8_t>(count & 0xFF);
        chip.regs[0x29] = static_cast<uint8_t>(count >> 8);
    }
    // Values written to one register in bus order, taken from the fake chip's write log.
    std::vector<uint8_t> writesOf(uint8_t reg)
    {
        std::vector<uint8_t> v;
        for (const BusOp& op : chip.writes())
            if (op.reg == reg) v.push_back(op.value);
        return v;
    }

    host::ScopedHostServices host;
    ProgramState s;
    FakeChipLink chip{s};
    MinPwmDetection detection{chip};
    uint8_t startValue = 64;  // 25 %
};

TEST_F(ScriptedFan, AFanSteadyFromTwentyFivePercentGivesTwentyFive)
{
    std::vector<double> steps;
    double lastSamples = 0;
    // Records each new ProgressBar1 value and the last ProgressBar2; with eight trials each step
    // is 12.5, so success on the third trial jumps from 37.5 straight to 100.
    detection.repaint = [&] {
        if (steps.empty() || steps.back() != detection.ProgressBar1) steps.push_back(detection.ProgressBar1);
        lastSamples = detection.ProgressBar2;
    };
    EXPECT_EQ(detect(host, detection, 0), 25);
    EXPECT_EQ(steps, (std::vector<double>{12.5, 25, 37.5, 100}));
    EXPECT_EQ(lastSamples, 100.0);
    EXPECT_EQ(detection.outcome, MinPwmDetection::Outcome::Found);
    EXPECT_EQ(detection.ProgressBar1, 100.0);
    EXPECT_EQ(detection.lblPWMTest, "25%");
    // Each trial writes 0 and then its duty, and the final 0xFF puts the starting duty back; 0x5C
    // goes to 0xE2 and back twice, once for the presence check and once around the trials.
    EXPECT_EQ(writesOf(0x30), (std::vector<uint8_t>{0, 38, 0, 51, 0, 64, 0xFF}));
    EXPECT_EQ(writesOf(0x5C), (std::vector<uint8_t>{0xE2, 0x62, 0xE2, 0x62}));
    EXPECT_EQ(chip.regs[0x5C], 0x62);
    EXPECT_TRUE(host.boxes.shown.empty());
    // Three trials of 0.5 s pause, 1 s settling and 21 samples 1 s apart.
    EXPECT_NEAR(host.clock.elapsed(), 3 * 22.5, 0.01);
}

TEST_F(ScriptedFan, AFanThatNeverStartsGivesZeroAfterEveryTrial)
{
    // 255 is above every trial duty, so no trial sees pulses: all eight run, each preceded by a 0,
    // and the result is 0.
    startValue = 255;
    EXPECT_EQ(detect(host, detection, 0), 0);
    EXPECT_EQ(writesOf(0x30), (std::vector<uint8_t>{0, 38, 0, 51, 0, 64, 0, 76, 0, 89, 0, 102, 0, 115, 0, 127, 0xFF}));
    EXPECT_EQ(chip.regs[0x5C], 0x62);
    EXPECT_EQ(detection.ProgressBar1, 100.0);
}

TEST_F(ScriptedFan, NoTachPulsesUnderManualControlMeansNoFan)
{
    struct Case {
        int low, high;
        bool present;
    };
    // Only 0xFF in both tach bytes means no pulses, and either byte differing counts as a fan;
    // Fan_Present switches to 0xE2 before reading and writes 0x62 back after.
    for (const Case c : {Case{0xFF, 0xFF, false}, {0xFF, 0x12, true}, {0x34, 0xFF, true}}) {
        chip.regs[0x28] = static_cast<uint8_t>(c.low);
        chip.regs[0x29] = static_cast<uint8_t>(c.high);
        chip.ops.clear();
        EXPECT_EQ(detection.Fan_Present(0), c.present);
        EXPECT_EQ(chip.ops, (std::vector<BusOp>{{'R', 0x5C, 0x62},
                                                {'W', 0x5C, 0xE2},
                                                {'R', 0x28, static_cast<uint8_t>(c.low)},
                                                {'R', 0x29, static_cast<uint8_t>(c.high)},
                                                {'W', 0x5C, 0x62}}));
    }

    setTach(0xFFFF);
    // Without the hook the tach stays at 0xFFFF, so the run stops at the presence check: it
    // reports 100, shows the critical box and never writes the duty register.
    chip.keep = nullptr;
    EXPECT_EQ(detect(host, detection, 0), 100);
    EXPECT_EQ(host.boxes.shown,
              (std::vector<host::RecordedBox>{{"Fan Not Present!", host::kProgramTitle, host::MsgIcon::Critical}}));
    EXPECT_TRUE(writesOf(0x30).empty());
}

TEST_F(ScriptedFan, ALinkErrorInATrialStillRestoresTheOutput)
{
    chip.regs[0x5C] = 0xE5;  // manual control with its own duty
    chip.regs[0x30] = 0xC0;
    // The failure is armed when the 20 % trial starts, so its tach high-byte read throws
    // mid-trial, and the manual configuration 0xE5 and duty 0xC0 must still be written back.
    detection.trialStarted = [this](int16_t d) {
        if (d == 20) chip.failReadOf = 0x29;
    };
    EXPECT_THROW(detect(host, detection, 0), AutomationError);
    EXPECT_EQ(chip.regs[0x5C], 0xE5);
    EXPECT_EQ(chip.regs[0x30], 0xC0);
}

// The detection on the simulated board, monitoring started, every fan running at power-on.
class DetectionOnBoard : public testing::ProgramOnBoard {
protected:
    // Writing 0x01 to 0x40 starts monitoring; two seconds then pass on the fake clock, and the
    // message box shown during set-up is cleared so tests see only their own.
    DetectionOnBoard()
    {
        writeRegister(0x40, 0x01);  // STRT
        host.clock.advance(2.0);
        host.boxes.shown.clear();  // the communications object's creation
    }
    uint8_t chipRegister(uint8_t reg)
    {
        // Updates the physics first so the value matches the current clock, then peeks without a
        // bus transfer, so checks add no link traffic.
        board.chip().physics().update();
        return board.chip().peek(reg);
    }

    MinPwmDetection detection{program.link};
};

TEST_F(DetectionOnBoard, EachFanIsFoundWithinOneStepOfItsStartThreshold)
{
    const sim::PhysicsSettings fans;
    for (int16_t index = 0; index < 3; ++index) {
        // startDuty is a fraction of full duty; times 100 it becomes the percentage the trials are
        // compared with.
        const double start = fans.fans[static_cast<size_t>(index)].startDuty * 100;
        std::vector<int16_t> trials;
        detection.trialStarted = [&](int16_t d) { trials.push_back(d); };
        const uint8_t configBefore = chipRegister(reg::PwmConfig[static_cast<size_t>(index)]);

        const int16_t found = detect(host, detection, index);

        // The first trial whose duty register value reaches the start threshold.
        int16_t expected = 0;
        for (int16_t d : MinPwmDetection::kTrialDuties) {
            // A trial's duty is judged by its register value over 255: with a 22 % threshold, 20 %
            // gives 51/255 = 20 % and falls short, while 25 % gives 64/255 ≈ 25.1 % and is
            // expected.
            if (dutyOfPercent(d) / 255.0 * 100 >= start) {
                expected = d;
                break;
            }
        }
        EXPECT_EQ(found, expected) << index;
        EXPECT_GE(found, start) << index;
        EXPECT_LT(found - start, 5 + 1e-9) << index;
        // Trials run from 15 % in steps of 5 %, so finding 25 takes (25 − 15)/5 + 1 = 3 trials.
        EXPECT_EQ(trials.size(), static_cast<size_t>((expected - 15) / 5 + 1)) << index;
        EXPECT_EQ(chipRegister(reg::PwmConfig[static_cast<size_t>(index)]), configBefore) << index;
    }
    EXPECT_TRUE(host.boxes.shown.empty());
}

TEST_F(DetectionOnBoard, AMissingFanFailsAndLeavesEveryRegisterAsItWas)
{
    board.chip().physics().setFanPresent(1, false);
    host.clock.advance(1.0);
    std::array<uint8_t, 256> before{};
    // The snapshot covers 0x40..0x7F, taken after the fan is removed and a second has passed.
    for (int r = 0x40; r <= 0x7F; ++r) before[static_cast<size_t>(r)] = chipRegister(static_cast<uint8_t>(r));
    bool trial = false;
    detection.trialStarted = [&](int16_t) { trial = true; };

    EXPECT_EQ(detect(host, detection, 1), 100);

    // No trial starting shows the run ended at the presence check.
    EXPECT_FALSE(trial);
    EXPECT_EQ(host.boxes.shown,
              (std::vector<host::RecordedBox>{{"Fan Not Present!", host::kProgramTitle, host::MsgIcon::Critical}}));
    for (int r = 0x40; r <= 0x7F; ++r) {
        if (r == 0x79) continue;  // THERM# time, cleared by reading
        EXPECT_EQ(chipRegister(static_cast<uint8_t>(r)), before[static_cast<size_t>(r)]) << std::hex << r;
    }
}

TEST_F(DetectionOnBoard, ACancelInTheMiddleRestoresTheOutput)
{
    writeRegister(0x5D, 0xE2);  // PWM2 under manual control at 75 %
    writeRegister(0x31, 0xC0);
    host.clock.advance(3.0);
    host.timers.callAfter(10.0, [&] { detection.cancel(); });  // during the first trial's samples

    // A cancel reports 100 like a missing fan; only the outcome tells them apart, and the manual
    // setting written above must survive.
    EXPECT_EQ(detect(host, detection, 1), 100);

    EXPECT_EQ(detection.outcome, MinPwmDetection::Outcome::Cancelled);
    EXPECT_TRUE(host.boxes.shown.empty());
    EXPECT_EQ(chipRegister(0x5D), 0xE2);
    EXPECT_EQ(chipRegister(0x31), 0xC0);
}

TEST_F(DetectionOnBoard, AFanThatNeverReadsStoppedEndsAfterTenSeconds)
{
    writeRegister(0x40, 0x00);  // monitoring stopped: the tach registers keep the running count
    const double start = host.clock.elapsed();

    // With monitoring stopped the count never reads as stopped, so the wait for the fan to stop
    // gives up and shows the same not-present box.
    EXPECT_EQ(detect(host, detection, 0), 100);

    EXPECT_EQ(detection.outcome, MinPwmDetection::Outcome::NotStopped);
    EXPECT_EQ(host.boxes.shown,
              (std::vector<host::RecordedBox>{{"Fan Not Present!", host::kProgramTitle, host::MsgIcon::Critical}}));
    // The 0.5 s pause, then the stop wait's 10 s bound (polled every 0.1 s).
    EXPECT_NEAR(host.clock.elapsed() - start, 0.5 + 10.0, 0.2);
    EXPECT_EQ(chipRegister(0x5C), 0x62);
}

// Apply on the simulated board: the tach wiring switches as the devices hold them.
TEST_F(DetectionOnBoard, TwoWireAndThreeWireFansSetTheirSwitchPatterns)
{
    // changed() marks each edited fan, and cmdApply_Click then writes the tach register and sets
    // the board switches through the wiring object.
    SwitchesTachWiring wiring(program.switches);
    FanConfig config(s, program.link, wiring);
    config.Form_Load();
    writeRegister(0x73, 0xF0);
    for (int fan : {0, 1}) {
        config.controls[static_cast<size_t>(fan)].twoWire = true;
        config.changed(FanSetting::TachSource, fan);
    }
    config.controls[3].twoWire = false;
    config.changed(FanSetting::TachSource, 3);
    config.cmdApply_Click();

    // 0xF0 gains its two low bits for the two fans set to 2-wire and keeps its upper nibble; u5
    // and u6 are the switch states read back at 0x90 and 0x92.
    EXPECT_EQ(chipRegister(0x73), 0xF3);
    const uint8_t u5 = board.switchState(0x90);
    const uint8_t u6 = board.switchState(0x92);
    EXPECT_EQ(u5 & 0x07, 0x05);
    EXPECT_EQ(u5 >> 5, 0x05);
    EXPECT_EQ(u6 >> 5, 0x02);  // 3-wire fan 4 with the tach 4 pin as tach (PHOT clear)
}

}  // namespace
}  // namespace qx::app

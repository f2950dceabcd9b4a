/*
 * Runs the operating-point demonstration against the chip without widgets. Form_Load saves each
 * set-up register and then writes its demonstration value, saves Configuration 4 and the heater-1
 * box before changing them, and Form_Unload writes them all back. start checks the four box texts,
 * writes them and may open a tab-separated log. tick turns the program state into chart points,
 * labels and a log row. Form_Unload sets closed_ first, and the code checks it after each register
 * write and after the file dialog, because those run the message loop and the window can close
 * while they wait.
 */
#include "evalapp/fantools/op_point_demo.h"

#include <cmath>
#include <cstdio>

#include "common/number_text.h"
#include "common/rounding.h"
#include "evalapp/link/duty_percent.h"
#include "platform/host/host.h"

namespace qx::app {

namespace {

constexpr const char* kBadLogName = "Either an invalid filename or no file was selected, no settings were loaded.";
constexpr const char* kBadLogNameTitle = "There was a Problem!";

// A box's number checked against its register's range; empty (after the message) when outside.
std::optional<double> boxNumber(const std::string& text, const char* label, double lo, double hi, bool rounded)
{
    double v = numberOf(text);
    // Halves go to the even neighbour: 60.5 becomes 60, 61.5 becomes 62.
    if (rounded) v = roundHalfEven(v);
    // The negated test also refuses NaN, because NaN fails every comparison.
    if (!(v >= lo && v <= hi)) {
        // The bounds print as integers, for example "Min PWM % must be a number from 0 to 100.".
        host::messageBox(std::string(label) + " must be a number from " + plainNumberText(static_cast<int64_t>(lo)) +
                             " to " + plainNumberText(static_cast<int64_t>(hi)) + ".",
                         host::MsgIcon::Exclamation);
        return std::nullopt;
    }
    return v;
}

std::string timeOfDay(const host::DateTime& t)
{
    char text[16];
    // Each field is two digits, so "HH:MM:SS" and its terminator fit the 16-byte buffer.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return text;
}

}  // namespace

OpPointBoxes OpPointDemo::Form_Load()
{
    Saved saved;
    OpPointBoxes boxes;
    // saved.setup[i] pairs with kOpPointSetup[i], so Form_Unload writes the values back in the
    // same order.
    for (size_t i = 0; i < kOpPointSetup.size(); ++i) {
        const OpPointSetupStep& step = kOpPointSetup[i];
        saved.setup[i] = link_.read(step.reg);
        OpPoint_Saved = saved;  // what is saved so far goes back at close, whatever fails next
        // For example, Tmin has keep 0, so 60 is written whatever was there; Config1 has keep
        // 0xFF, so it keeps every old bit and adds STRT.
        link_.write(step.reg, static_cast<int16_t>((saved.setup[i] & step.keep) | step.set));
    }
    // These texts match the set-up just written: operating point 70, Tmin 60, low limit 50, and 20
    // % for the duty code 51 (20 x 2.55).
    boxes = {"70", "60", "50", "20"};
    // This is read before optPROCHOT_Click changes the pin, so the value saved is the one found at
    // open.
    saved.config4 = link_.read(reg::Config4);
    OpPoint_Saved = saved;
    main_.optPROCHOT_Click();
    // The box is read before chkHeat1(0) switches heater 1 off through the box's handler.
    saved.heater1Box = main_.chkHeat1();
    OpPoint_Saved = saved;
    main_.chkHeat1(0);
    return boxes;
}

void OpPointDemo::Form_Unload()
{
    // This is set first, so a start, tick or log dialog that is waiting in the message loop sees
    // the close when it resumes.
    closed_ = true;
    stop();
    // If Form_Load saved nothing, there is nothing to restore. The reset on the next line means a
    // second unload writes nothing.
    if (!OpPoint_Saved) return;
    const Saved saved = *OpPoint_Saved;
    OpPoint_Saved.reset();
    for (size_t i = 0; i < kOpPointSetup.size(); ++i) link_.write(kOpPointSetup[i].reg, saved.setup[i]);
    // Configuration 4 goes last, after the set-up registers.
    link_.write(reg::Config4, saved.config4);
    main_.chkHeat1(saved.heater1Box);
}

bool OpPointDemo::start(const OpPointBoxes& boxes, bool log)
{
    // All four boxes are checked before any write, so a refused value leaves the chip untouched.
    const auto tmin = boxNumber(boxes.tmin, "Remote1 Tmin", -128, 127, true);
    if (!tmin) return false;
    const auto lowLimit = boxNumber(boxes.lowLimit, "Remote1 Low Limit", -128, 127, true);
    if (!lowLimit) return false;
    const auto opPoint = boxNumber(boxes.opPoint, "Operating Point", -128, 127, true);
    if (!opPoint) return false;
    // The duty is not rounded here; the percent is rounded down when it is converted, for example
    // 33 % gives 84.15, which is written as 84.
    const auto minPwm = boxNumber(boxes.minPwm, "Min PWM %", 0, 100, false);
    if (!minPwm) return false;

    // Negative temperatures go as their two's-complement byte.
    const std::array<std::pair<uint8_t, int>, 4> writes = {{
        {reg::Tmin[1], static_cast<int>(*tmin) & 0xFF},
        {reg::TemperatureLimit[1].low, static_cast<int>(*lowLimit) & 0xFF},
        {reg::OperatingPoint[1], static_cast<int>(*opPoint) & 0xFF},
        {reg::PwmMinimumDuty[0], minDutyOfPercentRoundedDown(*minPwm)},
    }};
    // The writes go in this order: Tmin, low limit, operating point, minimum duty. A Tmin of -5 is
    // sent as 251.
    for (const auto& [reg, value] : writes) {
        link_.write(reg, static_cast<int16_t>(value));
        // A transfer runs the message loop: the window may have closed and put the registers
        // back meanwhile; then the test does not start.
        if (closed_) return false;
    }
    // closeLog drops any log left from an earlier run before the dialog offers a new one.
    OpPoint_Running = true;
    closeLog();
    if (log) Open_OpPoint_Log();
    // The dialog also runs the message loop. A close during it returns false, even though the
    // registers were already written.
    return !closed_;
}

void OpPointDemo::stop()
{
    OpPoint_Running = false;
    closeLog();
}

void OpPointDemo::closeLog()
{
    if (log_.is_open()) log_.close();
    OpPoint_Log_Open = false;
}

void OpPointDemo::Open_OpPoint_Log()
{
    host::FileDialogRequest request;
    request.kind = host::FileDialogRequest::Kind::Save;
    // The dialog opens on the last path that was used successfully.
    request.fileName = OpPoint_Log_Path;
    request.filter = "Excel Files (*.xls)|*.xls";
    const host::FileDialogResult chosen = host::fileDialog(request);
    // On cancel the test runs without a log.
    if (closed_ || chosen.cancelled || chosen.fileName.empty()) return;
    // The suffix check is case-sensitive, so a name ending in ".XLS" is refused.
    if (!chosen.fileName.ends_with(".xls")) {
        host::messageBox(kBadLogName, host::MsgIcon::Exclamation, kBadLogNameTitle);
        OpPoint_Log_Path.clear();
        return;
    }
    // Binary mode writes the "\r\n" line endings as they are.
    log_.open(chosen.fileName, std::ios::out | std::ios::trunc | std::ios::binary);
    // If the open fails, OpPoint_Log_Open stays false and the test runs without a log.
    if (!log_) {
        log_.close();
        return;
    }
    OpPoint_Log_Path = chosen.fileName;
    log_ << "Start: \t" << timeOfDay(host::hostClock().now()) << "\r\n" << kOpPointLogHeader << "\r\n";
    log_.flush();
    OpPoint_Log_Open = true;
}

double OpPointDemo::Trace_Label_Position(float v, double lo, double hi)
{
    // The fraction of the range above v; for a range that starts at or below 0 this is
    // 1 - (|lo| + v) / (hi + |lo|).
    if (!(hi > lo)) return 0.5;
    // For example, with lo 0, hi 140 and v 75 the result is 1 - 75/140 = 0.464.
    const double position = 1.0 - (static_cast<double>(v) - lo) / (hi - lo);
    return position <= 0.0 ? 0.5 : position;
}

OpPointFrame OpPointDemo::tick(const std::array<bool, 5>& view, double lo, double hi)
{
    OpPointFrame f;
    // After the close the frame stays default: no points, every trace hidden and every label
    // empty.
    if (closed_) return f;
    const ProgramState& s = s_;
    float speed = s.Fan_RPM[0];
    const float temperature = s.Temp_Reading[1];
    const int16_t opPoint = s.Op_Point[1];
    const int16_t tmin = s.Tmin_Value[1];
    f.points.emplace_back(0, temperature);
    f.points.emplace_back(1, opPoint);
    // After this line the zeroed speed is used for the plotted value, the label and the log row.
    if (speed > kOpPointMaxRpm) speed = 0.0f;
    // Dividing by 200 puts the speed on the temperature scale, so 5000 RPM plots at 25.
    const float plottedSpeed = speed / 200.0f;
    f.points.emplace_back(2, plottedSpeed);
    f.points.emplace_back(4, tmin);
    // This is the only chip read in a tick; every other value comes from the program state.
    const int16_t lowLimit = link_.read(reg::TemperatureLimit[1].low);
    f.points.emplace_back(5, lowLimit);

    // View box i controls the trace kOpPointViewTrace[i]; for example, box 1 ("Low Limit")
    // controls trace 5.
    for (size_t i = 0; i < view.size(); ++i) f.traceShown[static_cast<size_t>(kOpPointViewTrace[i])] = view[i];

    // If the box is unticked, the label gets empty text and no position.
    auto label = [&](int viewBox, std::string text, float value) {
        OpPointLabel l;
        if (view[static_cast<size_t>(viewBox)]) {
            l.text = std::move(text);
            // The +5 lifts the label above its value. A temperature of 45 on a 0..140 chart sits
            // at 1 - 50/140 = 0.643.
            l.topFraction = Trace_Label_Position(value + 5.0f, lo, hi);
        }
        return l;
    };
    f.labels[0] = label(4, "Current Temp = " + plainNumberText(temperature) + "°C", temperature);
    f.labels[1] = label(0, "Op Point = " + plainNumberText(opPoint) + "°C", opPoint);
    // The label's text gives the real RPM rounded down, but its height follows the scaled value
    // that is plotted. labels[3] is never filled.
    f.labels[2] =
        label(3, "Fan Speed = " + plainNumberText(roundDown(speed)) + " RPM, " + "(" + s.PWM_Duty_Text[0] + ")",
              plottedSpeed);
    f.labels[4] = label(2, "Tmin = " + plainNumberText(tmin) + "°C", tmin);
    f.labels[5] = label(1, "Low Limit = " + plainNumberText(lowLimit) + "°C", lowLimit);

    if (OpPoint_Log_Open) {
        // The columns follow kOpPointLogHeader: Temp, Op-Point, Tmin, Fan Speed, Low Limit. The
        // speed is logged unscaled.
        log_ << numberText(temperature) << '\t' << numberText(opPoint) << '\t' << numberText(tmin) << '\t'
             << numberText(speed) << '\t' << numberText(lowLimit) << "\r\n";
        log_.flush();
    }
    return f;
}

}  // namespace qx::app

/*
 * Turns the "Log Data" choice into column titles and a header in the program state, formats each
 * row from the readings the state holds, and runs the log over a host file. MakeLog_CMD_Click
 * opens the file, writes the header and starts Log_Loop; writeRow writes one row and scheduleRow
 * queues the next on a host timer, so each row triggers the following one. Stop_Logging, the
 * file's open state and rowTimer_ are the shared stop signals: Check3_Click(0), writeFailed and
 * endOfProgram each close the file, cancel the pending timer and set Stop_Logging, and every
 * queued step checks them before it writes.
 */
#include "evalapp/link/monitoring_log.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "common/errors.h"
#include "common/number_text.h"
#include "common/rounding.h"
#include "evalapp/link/power_conversion.h"
#include "platform/host/common_dialog.h"

namespace qx::app {

// clang-format off
const std::array<LogColumn, kLogColumns> kLogColumnTable = {{
    {"Local Temperature",   kTemperatureLog, "Int(°C)"},
    {"Remote1 Temperature", kTemperatureLog, "Ext1(°C)"},
    {"Remote2 Temperature", kTemperatureLog, "Ext2(°C)"},
    {"PWM1",                kFanLog,         "PWM1(%)"},
    {"PWM2",                kFanLog,         "PWM2(%)"},
    {"PWM3",                kFanLog,         "PWM3(%)"},
    {"Tach1",               kFanLog,         "Fan1 RPM"},
    {"Tach2",               kFanLog,         "Fan2 RPM"},
    {"Tach3",               kFanLog,         "Fan3 RPM"},
    {"Tach4",               kFanLog,         "Fan4 RPM"},
    {"12V",                 kVoltageLog,     "12V"},
    {"5V",                  kVoltageLog,     "5V"},
    {"2.5V",                kVoltageLog,     "2.5V"},
    {"Vccp",                kVoltageLog,     "Vccp"},
    {"Vcc",                 kVoltageLog,     "Vcc"},
    {"Proc. Power",         kTemperatureLog, "Proc. Power (Watts)"},
    {"Local Tmin",          kTemperatureLog, "LocTmin(°C)"},
    {"Remote1 Tmin",        kTemperatureLog, "Rem1Tmin(°C)"},
    {"Remote2 Tmin",        kTemperatureLog, "Rem2Tmin(°C)"},
    {"Local Op-Point",      kTemperatureLog, "LocOpPoint(°C)"},
    {"Remote1 Op-Point",    kTemperatureLog, "Rem1OpPoint(°C)"},
    {"Remote2 Op-Point",    kTemperatureLog, "Rem2OpPoint(°C)"},
    {"THERM#",              kThermLog,       kThermTitle},
}};
// clang-format on

namespace {

// The rails of columns 10-14 (12V, 5V, 2.5V, Vccp, Vcc) in the state's rail order.
constexpr std::array<int, 5> kVoltColumnRails = {1, 0, 4, 2, 3};
constexpr int kFirstVoltColumn = 10;

// Rounded to 4 decimals, halves away from zero.
double fourDecimals(double value) { return roundHalfAway(value * 10000.0) / 10000.0; }

// The processor power worked out in double, kept in single precision; 0 when that is no finite
// number.
float loggedProcessorPower(const ProgramState& s)
{
    // A Power_Scale of 0 makes the quotient infinite or NaN, which the check turns into 0.
    const auto single = static_cast<float>(processorPower<double>(s));
    return std::isfinite(single) ? single : 0.0f;
}

// The tests run in ascending column order, so each one covers only the columns above the previous
// bound: column 15 reaches the power test because 14 ends the voltages, and anything past 21 falls
// through to Prochot_Time, the THERM# column 22.
std::string columnValue(const ProgramState& s, int column)
{
    const auto at = [](const auto& array, int i) { return array[static_cast<size_t>(i)]; };
    if (column <= 2) return numberText(at(s.Temp_Reading, column));
    if (column <= 5) return at(s.PWM_Duty_Text, column - 3);
    // Fan RPM is logged whole: 2076.5 gives 2077.
    if (column <= 9) return numberText(roundHalfAway(at(s.Fan_RPM, column - 6)));
    if (column <= 14) {
        // Maps a column to its place in Volt_Reading: column 11 (5V) gives index 1, so rail 0.
        const int rail = kVoltColumnRails[static_cast<size_t>(column - kFirstVoltColumn)];
        // For example, 1.23456 becomes 12345.6, rounds to 12346 and is logged as 1.2346.
        return numberText(fourDecimals(at(s.Volt_Reading, rail)));
    }
    if (column == kLogPowerColumn) return numberText(fourDecimals(loggedProcessorPower(s)));
    if (column <= 18) return numberText(at(s.Tmin_Value, column - 16));
    if (column <= 21) return numberText(at(s.Op_Point, column - 19));
    return numberText(s.Prochot_Time);
}

// The civil date is turned into whole days since the epoch through std::chrono, then seconds of
// the day are added. Only differences are used, so the epoch cancels and a run past midnight still
// counts: 23:59:50 to 00:00:10 of the next day gives 20.
int64_t secondsOf(const host::DateTime& t)
{
    using namespace std::chrono;
    const sys_days day{year{t.year} / month{static_cast<unsigned>(t.month)} / static_cast<unsigned>(t.day)};
    return day.time_since_epoch().count() * int64_t{86400} + t.hour * 3600 + t.minute * 60 + t.second;
}

}  // namespace

// A column counts as ticked only when its stored title equals the table's title exactly. The
// THERM# column takes either of its two titles, and milliseconds stays false.
LogSelection loadLogSelection(const ProgramState& state)
{
    LogSelection selection;
    selection.currentMode = state.Current_Mode;
    for (int i = 0; i < kLogThermColumn; ++i)
        selection.ticked[static_cast<size_t>(i)] =
            state.Log_Column[static_cast<size_t>(i)] == kLogColumnTable[static_cast<size_t>(i)].title;
    const std::string& therm = state.Log_Column[kLogThermColumn];
    selection.ticked[kLogThermColumn] = therm == kThermTitle || therm == kThermMsTitle;
    return selection;
}

// Deselect clears hidden boxes too; Select skips them, so the box of the input mode not in use
// stays unticked.
void selectLogFrame(LogSelection& selection, LogFrame frame, bool select)
{
    for (int i = 0; i < kLogColumns; ++i) {
        if (kLogColumnTable[static_cast<size_t>(i)].frame != frame) continue;
        if (select && !selection.visible(i)) continue;
        selection.ticked[static_cast<size_t>(i)] = select;
    }
}

// All titles are cleared first, so any column not chosen ends up "". Prochot_Mode changes only
// when the THERM# column is logged: 2 for milliseconds, else 1. The header follows column order,
// which is the order logRow writes values in.
void applyLogSelection(const LogSelection& selection, ProgramState& state)
{
    state.Log_Column.fill("");
    for (int i = 0; i < kLogColumns; ++i) {
        if (!selection.ticked[static_cast<size_t>(i)] || !selection.visible(i)) continue;
        if (i == kLogThermColumn) {
            state.Log_Column[kLogThermColumn] = selection.milliseconds ? kThermMsTitle : kThermTitle;
            state.Prochot_Mode = selection.milliseconds ? 2 : 1;
        } else {
            state.Log_Column[static_cast<size_t>(i)] = kLogColumnTable[static_cast<size_t>(i)].title;
        }
    }
    state.Log_Header = "Time(sec)\t";
    for (const std::string& title : state.Log_Column)
        if (!title.empty()) state.Log_Header += title + "\t";
}

std::string logRow(const ProgramState& state, double seconds)
{
    // The first field is the time since t0_; each logged column then adds its value and a TAB.
    std::string row = numberText(seconds) + "\t";
    for (int i = 0; i < kLogColumns; ++i)
        if (!state.Log_Column[static_cast<size_t>(i)].empty()) row += columnValue(state, i) + "\t";
    return row;
}

std::string logTotalLine(const host::DateTime& start, const host::DateTime& stop)
{
    return "Total: " + numberText(secondsOf(stop) - secondsOf(start));
}

std::optional<std::string> clampedDelayText(std::string_view text)
{
    // Only the upper bound is enforced; a negative or non-numeric text is kept as typed.
    if (numberOf(text) > kMaxLogDelaySeconds) return std::string("3600");
    return std::nullopt;
}

// The match is case-sensitive: "LOG.XLS" is refused, and ".xls" on its own is accepted.
bool isLogFileName(std::string_view name) { return name.size() >= 4 && name.substr(name.size() - 4) == ".xls"; }

// ---- The log -------------------------------------------------------------------------------

int64_t MonitoringLog::nowMilliseconds() const
{
    // Monotonic seconds are rounded to whole milliseconds in 64 bits, so a change to the wall
    // clock never moves the pacing.
    return static_cast<int64_t>(std::llround(host::hostClock().monotonicSeconds() * 1000.0));
}

void MonitoringLog::show()
{
    if (window_) window_->showControls(controls_);
}

void MonitoringLog::toIdle()
{
    controls_.check3Value = 2;
    controls_.check3Enabled = false;
    controls_.check3Caption = "Not Logging to File";
    controls_.counterText = "";
    controls_.countLabelsEnabled = false;
    controls_.startEnabled = true;
}

void MonitoringLog::MakeLog_CMD_Click()
{
    // Refuses a second start while a file is open.
    if (file_.isOpen() || !window_) return;
    window_->closeColumnDialog();

    host::CommonDialog dialog;
    dialog.Filter = kLogFileFilter;
    if (!dialog.ShowSave() || dialog.FileName.empty()) return;
    s_.File_Path = dialog.FileName;
    if (!isLogFileName(s_.File_Path)) {
        host::messageBox(kBadLogNameText, host::MsgIcon::Exclamation, kBadLogNameTitle);
        s_.File_Path.clear();
        toIdle();
        show();
        return;
    }
    // The poll's state is saved before it is forced on, so the stop can put it back as it was.
    s_.Saved_Visual_Timer = window_->pollRunning();
    try {
        // On an open failure the poll has not been touched yet; writeFailed sees the file closed
        // and leaves the poll alone.
        file_.open(s_.File_Path);
    } catch (const AutomationError&) {
        writeFailed();
        return;
    }
    controls_.check3Enabled = true;
    controls_.startEnabled = false;
    // Sets Stop_Logging false and shows the logging state before any row is written.
    Check3_Click(1);
    window_->setPollRunning(true);

    s_.Log_Start = host::hostClock().now();
    try {
        file_.writeLine(toWindows1252(s_.Log_Header));
    } catch (const AutomationError&) {
        writeFailed();
        return;
    }
    window_->Get_PWM_Values();
    Log_Loop();
}

void MonitoringLog::Log_Loop()
{
    s_.Stop_Logging = false;
    // t0_ is taken just before the first row, so that row's time is close to 0.
    t0_ = nowMilliseconds();
    writeRow();
}

// One row, then the next one scheduled for its time; the stop (by the check box, a failure or the
// end of the program) cancels what is scheduled.
void MonitoringLog::writeRow()
{
    // A row can still be reached after a stop, so it returns without writing once the log has
    // ended.
    if (s_.Stop_Logging || !file_.isOpen() || !window_) return;
    const int64_t rowStart = nowMilliseconds();
    // The delay is clamped to 3600 s. The due time counts from the row's start, so the time spent
    // writing is part of the delay. For example, 0.5 gives rowStart + 500; 0 gives rowStart + 20;
    // a negative delay is due at once.
    const double delay = std::min(numberOf(window_->delayText()), kMaxLogDelaySeconds);
    const int64_t due = delay == 0  ? rowStart + kZeroDelayMilliseconds
                        : delay < 0 ? rowStart
                                    : rowStart + static_cast<int64_t>(roundHalfEven(delay * 1000.0));

    s_.Log_Line = logRow(s_, static_cast<double>(nowMilliseconds() - t0_) / 1000.0);
    try {
        file_.writeLine(toWindows1252(s_.Log_Line));
    } catch (const AutomationError&) {
        writeFailed();
        return;
    }
    // The row count is read back from the label's text. Once it passes kMaxLogRows (after row
    // 1000001), Check3_Click(0) stops the log.
    const double count = numberOf(controls_.counterText) + 1;
    controls_.counterText = numberText(count);
    show();
    if (count > kMaxLogRows) Check3_Click(0);
    // The stop just above, or one triggered while the controls were shown, must prevent a new
    // timer from being queued.
    if (s_.Stop_Logging || !file_.isOpen()) return;
    scheduleRow(due);
}

// The next row comes from the message loop at its time, at the earliest after one turn; the
// program sleeps meanwhile.
void MonitoringLog::scheduleRow(int64_t due)
{
    // The wait never goes below 0. The callback checks the stop again, because the stop may come
    // between queuing and firing.
    const double wait = static_cast<double>(std::max<int64_t>(0, due - nowMilliseconds())) / 1000.0;
    rowTimer_ = host::timers().callAfter(wait, [this, due] {
        // Cleared first, so a later cancelRow never cancels a timer that has already fired.
        rowTimer_ = 0;
        if (s_.Stop_Logging || !file_.isOpen()) return;
        // A timer that fires early is queued again for the same due time, so rows never come ahead
        // of their delay.
        if (nowMilliseconds() < due) {
            scheduleRow(due);  // a timer that came early
            return;
        }
        writeRow();
    });
}

void MonitoringLog::cancelRow()
{
    if (rowTimer_ != 0) host::timers().cancel(rowTimer_);
    rowTimer_ = 0;
}

MonitoringLog::~MonitoringLog() { cancelRow(); }

void MonitoringLog::Check3_Click(int value)
{
    // Value 1 only updates the controls and clears Stop_Logging; value 0 ends the log; any other
    // value only records the value.
    controls_.check3Value = value;
    if (value == 1) {
        controls_.check3Caption = "Logging to File";
        controls_.countLabelsEnabled = true;
        s_.Stop_Logging = false;
        show();
        return;
    }
    if (value != 0) return;

    bool written = file_.isOpen();
    if (written) {
        try {
            // The total line is written only when a file is open; if writing it fails, the file is
            // still closed and the failure is reported.
            file_.writeLine(logTotalLine(s_.Log_Start, host::hostClock().now()));
        } catch (const AutomationError&) {
            written = false;
        }
    }
    file_.close();
    cancelRow();
    toIdle();
    s_.Stop_Logging = true;
    if (window_) window_->setPollRunning(s_.Saved_Visual_Timer);
    show();
    // The message box comes last, once the controls are idle and shown.
    if (!written) host::messageBox(kLogWriteErrorText, host::MsgIcon::None, kLogWriteErrorTitle);
}

// The file closed and the controls idle before the box (it turns the message loop).
void MonitoringLog::writeFailed()
{
    // The poll is put back only when the file had been opened, meaning the failure was a header or
    // row write.
    const bool wasOpen = file_.isOpen();
    file_.close();
    cancelRow();
    toIdle();
    s_.Stop_Logging = true;
    if (window_ && wasOpen) window_->setPollRunning(s_.Saved_Visual_Timer);
    show();
    host::messageBox(kLogWriteErrorText, host::MsgIcon::None, kLogWriteErrorTitle);
}

void MonitoringLog::endOfProgram()
{
    // Writes no total line, shows no message and leaves the poll as it is.
    file_.close();
    cancelRow();
    s_.Stop_Logging = true;
}

}  // namespace qx::app

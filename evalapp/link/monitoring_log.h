// The monitoring log: the readings the monitoring poll keeps in the program state, written as
// rows of a tab-separated ".xls" text file (Windows-1252, CR LF) at the delay the user sets.
//
// The columns (Log_Column holds the title of each one logged, "" for one not logged):
//    0-2  temperatures Local, Remote1, Remote2    3-5  PWM duty texts    6-9  fan RPM (whole)
//   10-14 12V, 5V, 2.5V, Vccp, Vcc (4 decimals)   15   processor power (4 decimals)
//   16-18 Tmin    19-21 operating points          22   the THERM# time (count or milliseconds)
// A log appends to its file: a header ("Time(sec)" TAB, then each title and TAB), one row per
// sample (the seconds since the loop started, TAB, each value and TAB) and, when it stops,
// "Total: " with the whole seconds it ran. Numbers are number text (" .016", "-5.5", " 2077").
//
// The start writes the header and the first row and returns; every further row comes from the
// message loop at its time (a host timer), so the poll, the windows and the stop by the check box
// run between rows and nothing waits for the log's end. Rows are paced on the host's monotonic
// clock in 64-bit milliseconds, from the start of each row: the delay (at most 3600 s; 0 gives
// 20 ms; a negative delay gives the next row after one turn).
// While it runs, the monitoring poll runs, and a second start is refused; the stop puts the
// poll back as it was. Every failure to open or write the file is reported, and leaves the file
// closed and the controls idle. The end of the program closes the file with the rows written
// so far.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "evalapp/link/program_state.h"
#include "evalapp/link/text_file.h"
#include "platform/host/host.h"

namespace qx::app {

inline constexpr int kLogColumns = 23;
enum LogFrame : int { kTemperatureLog = 0, kFanLog = 1, kVoltageLog = 2, kThermLog = 3 };
inline constexpr int kLog25VColumn = 12;
inline constexpr int kLogPowerColumn = 15;
inline constexpr int kLogThermColumn = 22;
inline constexpr const char* kThermTitle = "PROCHOT#";
inline constexpr const char* kThermMsTitle = "PROCHOT#(ms)";

struct LogColumn {
    const char* checkBox;  // caption of the column's check box in the "Log Data" dialog
    LogFrame frame;
    const char* title;  // column title in the file (UTF-8)
};
extern const std::array<LogColumn, kLogColumns> kLogColumnTable;

// The "Log Data" dialog's choice: a tick per column and "Log value in milliseconds". Box 12
// (2.5V) shows when the 2.5V input is a voltage, box 15 (processor power) when it is a current
// sense; a hidden box is never logged.
struct LogSelection {
    std::array<bool, kLogColumns> ticked{};
    bool milliseconds = false;
    bool currentMode = false;
    bool visible(int column) const
    {
        if (column == kLog25VColumn) return !currentMode;
        if (column == kLogPowerColumn) return currentMode;
        return true;
    }
};

// The dialog's load: the columns the state logs ticked; "milliseconds" unticked.
LogSelection loadLogSelection(const ProgramState& state);
// Select All / Deselect All of a frame (Temperature, Fan or Voltage Log); Select All leaves a
// hidden box as it is.
void selectLogFrame(LogSelection& selection, LogFrame frame, bool select);
// Apply: Log_Column, Prochot_Mode (THERM# column only) and Log_Header from the choice.
void applyLogSelection(const LogSelection& selection, ProgramState& state);

// The row of a sample taken `seconds` after the loop started (without the line end).
std::string logRow(const ProgramState& state, double seconds);
// "Total: " and the whole seconds from start to stop.
std::string logTotalLine(const host::DateTime& start, const host::DateTime& stop);
// The delay box's text after the user's change: "3600" when its number exceeds 3600, else
// nullopt (the text stays).
std::optional<std::string> clampedDelayText(std::string_view text);
// A log's file name ends in ".xls" exactly (lower case).
bool isLogFileName(std::string_view name);

inline constexpr double kMaxLogDelaySeconds = 3600;
inline constexpr int64_t kZeroDelayMilliseconds = 20;
inline constexpr double kMaxLogRows = 1000000;  // the log stops itself after one row more
inline constexpr const char* kLogFileFilter = "Excel Files (*.xls)|*.xls";
inline constexpr const char* kBadLogNameText =
    "Either an invalid filename or no file was selected, no settings were loaded.";
inline constexpr const char* kBadLogNameTitle = "There was a Problem!";
inline constexpr const char* kLogWriteErrorText =
    "There has been a problem writing to the log file.\rThis file may be locked by another application.";
inline constexpr const char* kLogWriteErrorTitle = "Error";

// The logging controls of the main window's "Log Data To File" frame, as the log sets them.
struct LogControls {
    int check3Value = 2;  // Check3: 0 clear, 1 ticked (logging), 2 grey (idle)
    bool check3Enabled = false;
    std::string check3Caption = "Not Logging to File";
    bool countLabelsEnabled = false;  // "Logged:" and "Lines"
    std::string counterText = "0";    // Label14
    bool startEnabled = true;         // "Make New Log" (and the hidden start button)
};

// What the log needs of the main window.
class LogWindow {
public:
    virtual ~LogWindow() = default;
    virtual std::string delayText() const = 0;  // Text1
    virtual bool pollRunning() const = 0;       // visual_timer enabled
    virtual void setPollRunning(bool running) = 0;
    virtual void Get_PWM_Values() = 0;
    virtual void closeColumnDialog() = 0;  // unloads "Log Data"
    // Mirrors the controls (without running the check box's reaction again).
    virtual void showControls(const LogControls& controls) = 0;
};

class MonitoringLog {
public:
    explicit MonitoringLog(ProgramState& state) : s_(state) {}
    ~MonitoringLog();
    MonitoringLog(const MonitoringLog&) = delete;
    MonitoringLog& operator=(const MonitoringLog&) = delete;

    void setWindow(LogWindow* window) { window_ = window; }
    const LogControls& controls() const { return controls_; }
    // A log is open (its loop running, or about to).
    bool logging() const { return file_.isOpen(); }

    // The start: asks for the file, opens it for appending, writes the header and the first row
    // and schedules the next; returns at once. Nothing while a log runs.
    void MakeLog_CMD_Click();
    // The check box's reaction to its new value (a click of the user, or the log itself): 1 shows
    // the logging, 0 stops the log (total line, file closed, controls idle, poll as it was), 2
    // nothing.
    void Check3_Click(int value);
    // The end of the program: the rows so far are in the file and it is closed; no row follows.
    void endOfProgram();

private:
    // The rows after the first: each one a host timer at its due time.
    void Log_Loop();
    void writeRow();
    void scheduleRow(int64_t due);
    void cancelRow();
    int64_t nowMilliseconds() const;
    void toIdle();
    void writeFailed();
    void show();

    ProgramState& s_;
    LogWindow* window_ = nullptr;
    LogControls controls_;
    AppendFile file_;
    int64_t t0_ = 0;        // the loop's start, in milliseconds
    uint64_t rowTimer_ = 0;  // the next row's timer, 0 for none
};

}  // namespace qx::app

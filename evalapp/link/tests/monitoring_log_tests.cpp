// The monitoring log without a display: the column choice and header, the row text, and whole
// logs on the fake clock into real files (rows, pacing, the stop, appending, refused names,
// files that cannot be written, the poll kept running, the end of the program).
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "evalapp/link/link_calls.h"
#include "evalapp/link/monitoring_log.h"
#include "tests/support/fake_host.h"

namespace qx::app {
namespace {

namespace fs = std::filesystem;

const std::string kDefaultHeader =
    "Time(sec)\tInt(\xB0"
    "C)\tExt1(\xB0"
    "C)\tExt2(\xB0"
    "C)\tPWM1(%)\tPWM2(%)\tPWM3(%)\tFan1 RPM\tFan2 RPM\tFan3 RPM\t"
    "Fan4 RPM\t";

void selectDefaultColumns(ProgramState& s)
{
    LogSelection sel;
    for (int i = 0; i <= 9; ++i) sel.ticked[static_cast<size_t>(i)] = true;
    applyLogSelection(sel, s);
}

TEST(LogColumnsTest, HeaderAndTitlesFromTheChoice)
{
    struct Case {
        const char* name;
        std::vector<int> ticked;
        bool currentMode;
        bool milliseconds;
        std::string header;  // UTF-8
        int16_t prochotMode;
    } cases[] = {
        {"none", {}, false, false, "Time(sec)\t", 7},
        {"12V and both hidden-or-shown boxes, voltage mode", {10, 12, 15}, false, false, "Time(sec)\t12V\t2.5V\t", 7},
        {"the same in current mode", {10, 12, 15}, true, false, "Time(sec)\t12V\tProc. Power (Watts)\t", 7},
        {"THERM# as a count", {0, 22}, false, false, "Time(sec)\tInt(°C)\tPROCHOT#\t", 1},
        {"THERM# in milliseconds", {21, 22}, false, true, "Time(sec)\tRem2OpPoint(°C)\tPROCHOT#(ms)\t", 2},
        {"milliseconds without the box", {16}, false, true, "Time(sec)\tLocTmin(°C)\t", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramState s;
        s.Log_Column.fill("old");
        s.Prochot_Mode = 7;
        LogSelection sel;
        sel.currentMode = c.currentMode;
        sel.milliseconds = c.milliseconds;
        for (int i : c.ticked) sel.ticked[static_cast<size_t>(i)] = true;
        applyLogSelection(sel, s);
        EXPECT_EQ(s.Log_Header, c.header);
        EXPECT_EQ(s.Prochot_Mode, c.prochotMode);
        for (int i = 0; i < kLogColumns; ++i) {
            if (s.Log_Column[static_cast<size_t>(i)] != "") {
                EXPECT_NE(c.header.find(s.Log_Column[static_cast<size_t>(i)] + "\t"), std::string::npos);
            }
        }
    }
    ProgramState s;
    selectDefaultColumns(s);
    EXPECT_EQ(toWindows1252(s.Log_Header), kDefaultHeader);
}

// The dialog opens with the columns logged now; "milliseconds" always opens unticked, so
// applying again logs THERM# as a count. Select All skips a hidden box.
TEST(LogColumnsTest, DialogLoadAndFrameButtons)
{
    ProgramState s;
    s.Current_Mode = true;
    LogSelection sel;
    sel.currentMode = true;
    for (int i : {1, 15, 22}) sel.ticked[static_cast<size_t>(i)] = true;
    sel.milliseconds = true;
    applyLogSelection(sel, s);
    EXPECT_EQ(s.Log_Column[22], "PROCHOT#(ms)");

    LogSelection loaded = loadLogSelection(s);
    EXPECT_TRUE(loaded.currentMode);
    EXPECT_FALSE(loaded.milliseconds);
    for (int i = 0; i < kLogColumns; ++i)
        EXPECT_EQ(loaded.ticked[static_cast<size_t>(i)], i == 1 || i == 15 || i == 22) << i;
    applyLogSelection(loaded, s);
    EXPECT_EQ(s.Log_Column[22], "PROCHOT#");
    EXPECT_EQ(s.Prochot_Mode, 1);

    selectLogFrame(loaded, kVoltageLog, true);
    selectLogFrame(loaded, kFanLog, true);
    for (int i = 3; i <= 14; ++i) EXPECT_EQ(loaded.ticked[static_cast<size_t>(i)], i != 12) << i;
    selectLogFrame(loaded, kTemperatureLog, false);
    for (int i : {0, 1, 2, 15, 16, 17, 18, 19, 20, 21}) EXPECT_FALSE(loaded.ticked[static_cast<size_t>(i)]) << i;
    EXPECT_TRUE(loaded.ticked[22]);  // in no frame of the buttons
    loaded.currentMode = false;
    selectLogFrame(loaded, kTemperatureLog, true);
    EXPECT_FALSE(loaded.ticked[15]);
    EXPECT_TRUE(loaded.ticked[16]);
}

TEST(LogRowTest, ValuesAsNumberText)
{
    ProgramState s;
    s.Temp_Reading = {25.25f, -5.5f, -0.25f, 0};
    s.PWM_Duty_Text = {" 40%", "", " 100%"};
    s.Fan_RPM = {2076.923f, 0.0f, 65535.0f, 1234.5f};
    s.Volt_Reading = {4.9985f, 12.0f, 769 * 0.00293f, 3.3f, 1.1f};  // 5V, 12V, Vccp, Vcc, 2.5V
    s.Power_Scale = 0.0125f;
    s.Power_Offset = 1.0f;
    s.Tmin_Value = {40, -5, 0};
    s.Op_Point = {60, 200, -56};
    s.Prochot_Time = 227.6f;
    LogSelection all;
    all.ticked.fill(true);
    applyLogSelection(all, s);  // 2.5V shown, power hidden
    EXPECT_EQ(logRow(s, 0.016),
              " .016\t 25.25\t-5.5\t-.25\t 40%\t\t 100%\t 2077\t 0\t 65535\t 1235\t 12\t 4.9985\t 1.1\t 2.2532\t 3.3\t"
              " 40\t-5\t 0\t 60\t 200\t-56\t 227.6\t");

    // Processor power: (2.5V - offset) / scale * Vccp, from single-precision readings.
    const struct {
        float v25, vccp, scale, offset;
        const char* text;
    } powers[] = {
        {1.1f, 1.3f, 0.0125f, 1.0f, " 10.4"},
        {1.25f, 1.5f, 0.0125f, 1.0f, " 30"},
        {0.9f, 1.2f, 0.0125f, 1.0f, "-9.6"},
        {1.25f, 1.5f, 0.025f, 0.5f, " 45"},
    };
    s.Current_Mode = true;
    LogSelection power;
    power.currentMode = true;
    power.ticked[kLogPowerColumn] = true;
    applyLogSelection(power, s);
    for (const auto& p : powers) {
        SCOPED_TRACE(p.text);
        s.Volt_Reading[4] = p.v25;
        s.Volt_Reading[2] = p.vccp;
        s.Power_Scale = p.scale;
        s.Power_Offset = p.offset;
        EXPECT_EQ(logRow(s, 1.234), std::string(" 1.234\t") + p.text + "\t");
    }
}

TEST(LogRowTest, DelayBoxNamesAndTotal)
{
    const struct {
        const char* typed;
        std::optional<std::string> after;
    } delays[] = {{"5000", "3600"},      {"3600.5", "3600"},  {"3600", std::nullopt}, {"-5", std::nullopt},
                  {"abc", std::nullopt}, {" 4000 s", "3600"}, {".1", std::nullopt}};
    for (const auto& d : delays) EXPECT_EQ(clampedDelayText(d.typed), d.after) << d.typed;
    EXPECT_TRUE(isLogFileName("/tmp/run.xls"));
    EXPECT_FALSE(isLogFileName("/tmp/run.XLS"));
    EXPECT_FALSE(isLogFileName("/tmp/run.xlsx"));
    EXPECT_FALSE(isLogFileName("xls"));
    EXPECT_EQ(logTotalLine({2026, 12, 31, 23, 59, 58}, {2027, 1, 1, 0, 0, 10}), "Total:  12");
    // Across the end of February: a leap year has one day more.
    EXPECT_EQ(logTotalLine({2028, 2, 28, 12, 0, 0}, {2028, 3, 1, 12, 0, 0}), "Total:  172800");
    EXPECT_EQ(logTotalLine({2026, 2, 28, 12, 0, 0}, {2026, 3, 1, 12, 0, 0}), "Total:  86400");
}

// ---- Whole logs on the fake clock ------------------------------------------------------------

class FakeLogWindow final : public LogWindow {
public:
    std::string delayText() const override { return delay; }
    bool pollRunning() const override { return poll; }
    void setPollRunning(bool running) override { poll = running; }
    void Get_PWM_Values() override
    {
        ++pwmReads;
        if (onPwmRead) onPwmRead();
    }
    void closeColumnDialog() override { ++dialogCloses; }
    void showControls(const LogControls& c) override { shown = c; }

    std::string delay = "1";
    bool poll = false;
    int pwmReads = 0;
    std::function<void()> onPwmRead;  // the read as a link call, with what arrives during it
    int dialogCloses = 0;
    LogControls shown;
};

// A message loop whose every turn moves the fake clock on and then runs what the test asks
// (the user's untick, a second start, the end of the program, ...).
class ScriptedLoop final : public host::MessageLoop {
public:
    ScriptedLoop(host::FakeClock& clock, double step) : clock_(clock), step_(step) {}
    void processEvents() override
    {
        ++turns;
        clock_.advance(step_);
        if (onTurn) onTurn();
    }
    std::function<void()> onTurn;
    long turns = 0;

private:
    host::FakeClock& clock_;
    double step_;
};

class MonitoringLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        host::services().messageLoop = &loop;
        log.setWindow(&window);
        selectDefaultColumns(s);
        s.Temp_Reading = {25.25f, 30.0f, -5.5f, 0};
        s.PWM_Duty_Text = {" 40%", "", " 100%"};
        s.Fan_RPM = {2076.923f, 0.0f, 0.0f, 1234.5f};
        dir = fs::temp_directory_path() / ("qx_log_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The user unticks the check box once the log has run this long.
    void stopAfter(double seconds)
    {
        const double end = host.clock.elapsed() + seconds;
        loop.onTurn = [this, end] {
            if (host.clock.elapsed() >= end - 1e-9 && log.controls().check3Value == 1) log.Check3_Click(0);
        };
    }
    // A log started and run on the message loop until it has ended.
    void runLog(const fs::path& file)
    {
        host.dialogs.answer(file.string());
        log.MakeLog_CMD_Click();
        while (log.logging()) host::processEvents();
    }
    static std::string bytesOf(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    void expectIdle()
    {
        const LogControls& c = window.shown;
        EXPECT_EQ(c.check3Value, 2);
        EXPECT_FALSE(c.check3Enabled);
        EXPECT_EQ(c.check3Caption, "Not Logging to File");
        EXPECT_FALSE(c.countLabelsEnabled);
        EXPECT_EQ(c.counterText, "");
        EXPECT_TRUE(c.startEnabled);
        EXPECT_FALSE(log.logging());
    }

    host::ScopedHostServices host;
    ScriptedLoop loop{host.clock, 0.1};
    ProgramState s;
    FakeLogWindow window;
    MonitoringLog log{s};
    fs::path dir;
};

const std::string kRowValues = "\t 25.25\t 30\t-5.5\t 40%\t\t 100%\t 2077\t 0\t 0\t 1235\t\r\n";

TEST_F(MonitoringLogTest, RowsEverySecondUntilUnticked)
{
    const fs::path file = dir / "run.xls";
    stopAfter(3.5);
    bool pollDuringLog = false;
    auto stop = loop.onTurn;
    loop.onTurn = [&] {
        pollDuringLog = window.poll;
        EXPECT_EQ(window.shown.check3Caption, "Logging to File");
        EXPECT_FALSE(window.shown.startEnabled);
        stop();
    };
    runLog(file);

    EXPECT_EQ(bytesOf(file), kDefaultHeader + "\r\n" + " 0" + kRowValues + " 1" + kRowValues + " 2" + kRowValues +
                                 " 3" + kRowValues + "Total:  3\r\n");
    EXPECT_EQ(host.dialogs.requests.at(0).filter, "Excel Files (*.xls)|*.xls");
    EXPECT_EQ(s.File_Path, file.string());
    EXPECT_EQ(window.dialogCloses, 1);
    EXPECT_EQ(window.pwmReads, 1);
    EXPECT_TRUE(pollDuringLog);
    EXPECT_FALSE(window.poll);  // back as it was
    EXPECT_TRUE(s.Stop_Logging);
    expectIdle();
    EXPECT_TRUE(host.boxes.shown.empty());
}

// An untick that arrives during the log's own read at its start (a link call that runs the
// message loop) waits for the start's handler and stops the log before its second row, not when
// the log would otherwise have ended.
TEST_F(MonitoringLogTest, AnUntickDuringTheLogsOwnReadStopsItAtItsFirstWait)
{
    const fs::path file = dir / "run.xls";
    LinkCalls calls;
    window.onPwmRead = [this, &calls] {
        calls.callBegins();
        calls.defer([this] { log.Check3_Click(0); });
        calls.callEnds();
    };
    stopAfter(3.5);                         // so that a log the untick does not reach still ends
    calls.handlerBegins();  // the log starts in its button's handler
    host.dialogs.answer(file.string());
    log.MakeLog_CMD_Click();
    calls.handlerEnds();
    while (log.logging()) host::processEvents();

    EXPECT_EQ(bytesOf(file), kDefaultHeader + "\r\n" + " 0" + kRowValues + "Total:  0\r\n");
    expectIdle();
    EXPECT_EQ(calls.waiting(), 0u);
    EXPECT_TRUE(host.boxes.shown.empty());
}

// The delay is read for every row: a tenth of a second, 0 (20 ms), a negative delay (the next
// row after one turn) and a delay too long for the box.
TEST_F(MonitoringLogTest, PacingFollowsTheDelay)
{
    const struct {
        const char* delay;
        double step;
        double runFor;
        std::vector<std::string> times;
    } cases[] = {
        {".1", 0.01, 0.25, {" 0", " .1", " .2"}},
        {"", 0.005, 0.05, {" 0", " .02", " .04"}},
        {"-3", 0.007, 0.02, {" 0", " .007", " .014"}},
        {"99999", 600, 7200, {" 0", " 3600"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delay);
        ScriptedLoop paced(host.clock, c.step);
        host::services().messageLoop = &paced;
        window.delay = c.delay;
        const fs::path file = dir / (std::to_string(++n) + ".xls");
        const double end = host.clock.elapsed() + c.runFor;
        paced.onTurn = [&] {
            if (host.clock.elapsed() >= end - 1e-9 && log.controls().check3Value == 1) log.Check3_Click(0);
        };
        runLog(file);
        std::istringstream in(bytesOf(file));
        std::string line;
        std::getline(in, line);  // the header
        std::vector<std::string> times;
        while (std::getline(in, line) && line.rfind("Total:", 0) != 0) times.push_back(line.substr(0, line.find('\t')));
        EXPECT_EQ(times, c.times);
        host::services().messageLoop = &loop;
    }
}

TEST_F(MonitoringLogTest, SecondLogAppendsAndAStartWhileLoggingIsRefused)
{
    const fs::path file = dir / "twice.xls";
    stopAfter(1.5);
    runLog(file);
    s.Temp_Reading[0] = 26.0f;
    const double end = host.clock.elapsed() + 0.4;
    loop.onTurn = [&] {
        log.MakeLog_CMD_Click();  // refused: no second file dialog
        if (host.clock.elapsed() >= end - 1e-9 && log.controls().check3Value == 1) log.Check3_Click(0);
    };
    runLog(file);
    const std::string second = "\t 26\t 30\t-5.5\t 40%\t\t 100%\t 2077\t 0\t 0\t 1235\t\r\n";
    EXPECT_EQ(bytesOf(file), kDefaultHeader + "\r\n" + " 0" + kRowValues + " 1" + kRowValues + "Total:  1\r\n" +
                                 kDefaultHeader + "\r\n" + " 0" + second + "Total:  0\r\n");
    EXPECT_EQ(host.dialogs.requests.size(), 2u);
}

TEST_F(MonitoringLogTest, RefusedNameAndUnwritableFilesLeaveTheControlsIdle)
{
    window.poll = true;
    s.File_Path = "earlier";
    runLog(dir / "run.XLS");
    EXPECT_EQ(host.boxes.shown, (std::vector<host::RecordedBox>{
                                    {"Either an invalid filename or no file was selected, no settings were loaded.",
                                     "There was a Problem!", host::MsgIcon::Exclamation}}));
    EXPECT_EQ(s.File_Path, "");
    expectIdle();
    EXPECT_FALSE(fs::exists(dir / "run.XLS"));
    host.boxes.shown.clear();

    // A folder that does not exist: the file cannot be opened. A file on a full device: the
    // header cannot be written.
    fs::create_symlink("/dev/full", dir / "full.xls");
    for (const fs::path& file : {dir / "missing" / "run.xls", dir / "full.xls"}) {
        SCOPED_TRACE(file.string());
        runLog(file);
        EXPECT_EQ(host.boxes.shown,
                  (std::vector<host::RecordedBox>{{"There has been a problem writing to the log file.\r"
                                                   "This file may be locked by another application.",
                                                   "Error", host::MsgIcon::None}}));
        expectIdle();
        EXPECT_TRUE(window.poll);
        EXPECT_EQ(loop.turns, 0);
        host.boxes.shown.clear();
    }

    host.dialogs.answerCancel();
    s.File_Path = "kept";
    log.MakeLog_CMD_Click();
    EXPECT_EQ(s.File_Path, "kept");
    EXPECT_TRUE(host.boxes.shown.empty());
}

// The end of the program during a log: the rows so far are in the file, which is closed, and
// the loop returns without another row.
TEST_F(MonitoringLogTest, ProgramEndClosesTheFileWithItsRows)
{
    const fs::path file = dir / "cut.xls";
    const double end = host.clock.elapsed() + 1.5;
    loop.onTurn = [&] {
        if (host.clock.elapsed() >= end - 1e-9) log.endOfProgram();
    };
    runLog(file);
    EXPECT_FALSE(log.logging());
    EXPECT_TRUE(s.Stop_Logging);
    EXPECT_EQ(bytesOf(file), kDefaultHeader + "\r\n" + " 0" + kRowValues + " 1" + kRowValues);
}

// The counter shows the rows written, and is emptied by the stop.
TEST_F(MonitoringLogTest, CounterCountsRows)
{
    const fs::path file = dir / "count.xls";
    stopAfter(2.5);
    std::vector<std::string> counts;
    auto stop = loop.onTurn;
    loop.onTurn = [&] {
        if (counts.empty() || counts.back() != window.shown.counterText) counts.push_back(window.shown.counterText);
        stop();
    };
    runLog(file);
    EXPECT_EQ(counts, (std::vector<std::string>{" 1", " 2", " 3"}));
    EXPECT_EQ(window.shown.counterText, "");
}

}  // namespace
}  // namespace qx::app

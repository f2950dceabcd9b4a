// The main window's pieces on their own, each given a small fake of the window around it instead of
// the main window: the "Read/Write" tab and the "Visual Display" tab run the window's timers, the
// poll measures THERM# over the period the window gives it on every tick, the "Control " tab's pin
// choices show on whatever display it is given, and the log's controls hold the window's poll.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <unistd.h>

#include "evalapp/link/board.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/link/tests/program_on_board.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/log_controls.h"
#include "evalapp/mainwindow/main_window_parts.h"
#include "evalapp/mainwindow/monitoring_poll.h"
#include "evalapp/mainwindow/read_write_tab.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "platform/controls/lamp.h"
#include "platform/controls/ribbon_button.h"
#include "platform/controls/strip_chart.h"

namespace qx::app {
namespace {

// The window as its pieces see it, recording what they ask of it.
class FakeWindow final : public MainWindowParts {
public:
    explicit FakeWindow(Program& program) : program_(program) {}

    Program& program() override { return program_; }
    void windowCursor(Qt::CursorShape shape) override { cursor = shape; }
    bool pollRunning() const override { return poll; }
    void pollTimer(bool enabled) override { poll = enabled; }
    void pollInterval(int milliseconds) override { pollMs = milliseconds; }
    void readTimer(bool enabled) override { read = enabled; }
    void readTimerInterval(int milliseconds) override { readMs = milliseconds; }
    void Set_Up_Board_Switches() override { ++boardSetUps; }
    void Get_PWM_Values() override { ++pwmReads; }

    Qt::CursorShape cursor = Qt::ArrowCursor;
    bool poll = false;
    int pollMs = 50;
    bool read = true;
    int readMs = 0;
    int boardSetUps = 0;
    int pwmReads = 0;

private:
    Program& program_;
};

class MainWindowPiecesTest : public testing::AppTest {
protected:
    void SetUp() override
    {
        linkAsFinishLeavesIt();
        // The board objects and the PWM panel's output as the main window's load leaves them.
        state().Slider_PWM = 1;
        program().Switch_U3.DeviceAddress(switchAddress(SwitchDevice::U3));
        program().Switch_U4.DeviceAddress(switchAddress(SwitchDevice::U4));
        program().Switch_U5.DeviceAddress(switchAddress(SwitchDevice::U5));
        program().Switch_U6.DeviceAddress(switchAddress(SwitchDevice::U6));
    }

    // Whether the poll's tick over this THERM# period read the THERM# count (0x79).
    bool tickReadsThermCount(MonitoringPoll& poll, double period)
    {
        clearBus();
        poll.visual_timer_Timer(period);
        for (const std::string& t : busTransfers())
            if (t.rfind("5C[79]->", 0) == 0) return true;
        return false;
    }

    FakeWindow window{program()};
};

// Continuous reading runs the window's register-read timer at 10 ms and its poll; off stops both,
// and the tab's set-up runs the read timer as the toggle stands.
TEST_F(MainWindowPiecesTest, ReadWriteTabRunsTheWindowsTimersByItsToggle)
{
    ReadWriteTab tab(window);
    tab.Tab_SetUp();
    EXPECT_FALSE(window.read);

    tab.SSRibbon5->click();
    EXPECT_TRUE(window.read);
    EXPECT_EQ(window.readMs, 10);
    EXPECT_TRUE(window.poll);

    tab.SSRibbon5->click();
    EXPECT_FALSE(window.read);
    EXPECT_FALSE(window.poll);

    tab.SSRibbon5->click();
    window.read = false;  // another tab stopped it
    tab.Tab_SetUp();
    EXPECT_TRUE(window.read);
}

// Easy Setup sets the board's switches up through the window once and runs the poll at 10 ms; the
// tab's set-up stops the register read; the pointer over an item is the hand, over a lamp the arrow.
TEST_F(MainWindowPiecesTest, VisualDisplayTabAsksTheWindowForTimersSwitchesAndPointer)
{
    VisualDisplayTab tab(window);
    tab.Tab_SetUp();
    EXPECT_FALSE(window.read);
    EXPECT_FALSE(window.poll);  // monitoring is not running in the chip

    tab.Command1->click();
    EXPECT_EQ(window.boardSetUps, 1);
    EXPECT_TRUE(window.poll);
    EXPECT_EQ(window.pollMs, VisualDisplayTab::kPollMs);

    emit tab.visualdisplaytext[0]->MouseMove();
    EXPECT_EQ(window.cursor, Qt::PointingHandCursor);
    emit tab.SSPanel11[0]->MouseMove();
    EXPECT_EQ(window.cursor, Qt::ArrowCursor);
}

// The poll measures THERM# over the period each tick is given: the count is read at once, not
// again within the period, and at once when a shorter period has passed.
TEST_F(MainWindowPiecesTest, PollMeasuresThermOverThePeriodEachTickIsGiven)
{
    VisualDisplayTab tab(window);
    MonitoringPoll& poll = tab.poll();
    EXPECT_TRUE(tickReadsThermCount(poll, 1));
    host.clock.advance(0.5);
    EXPECT_FALSE(tickReadsThermCount(poll, 1));
    host.clock.advance(0.3);
    EXPECT_TRUE(tickReadsThermCount(poll, 0.25));
    host.clock.advance(2.0);
    EXPECT_FALSE(tickReadsThermCount(poll, 5));
}

// The SMBAlert/2.5V pin's choice shows on the display the tab is given: the 2.5V input shows its
// item; SMBALERT hides it and brings the temperature chart back.
TEST_F(MainWindowPiecesTest, ControlTabShowsItsPinChoiceOnTheDisplayItIsGiven)
{
    testing::RecordingDisplay display(program().calls);
    ControlTab tab(window, display);
    const struct {
        const char* option;
        std::vector<std::string> shown;
    } cases[] = {
        {"optTach4", {"2.5V shown"}},
        {"optPROCHOT", {"2.5V hidden", "Strip2 shown"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.option);
        display.calls.clear();
        control<OptionButton>(tab, c.option)->click();
        EXPECT_EQ(display.calls, c.shown);
    }
}

// A log started from the log's controls runs the window's poll while it writes and has the PWM
// duty read once before its first row; stopping it puts the poll back as it was.
TEST_F(MainWindowPiecesTest, LogControlsHoldTheWindowsPollWhileALogRuns)
{
    namespace fs = std::filesystem;
    const fs::path file = fs::temp_directory_path() / ("qx_pieces_log_" + std::to_string(::getpid()) + ".xls");
    fs::remove(file);
    QPushButton start, makeLog;
    CheckBox check3;
    QLineEdit delay("1");
    ClickLabel logged, lines, count;
    LogControlsView view(LogControlWidgets{.cmdLogStart = &start,
                                           .MakeLog_CMD = &makeLog,
                                           .Check3 = &check3,
                                           .Text1 = &delay,
                                           .Label1 = &logged,
                                           .Label13 = &lines,
                                           .Label14 = &count},
                         window, nullptr);

    host.dialogs.answer(file.string());
    makeLog.click();
    ASSERT_TRUE(program().log.logging());
    EXPECT_TRUE(window.poll);
    EXPECT_EQ(window.pwmReads, 1);
    EXPECT_EQ(count.text().trimmed(), "1");  // the first row
    EXPECT_FALSE(start.isEnabled());
    ASSERT_TRUE(check3.isEnabled());

    check3.click();  // "Logging to File" unticked
    EXPECT_FALSE(program().log.logging());
    EXPECT_FALSE(window.poll);  // as it was before the log
    EXPECT_TRUE(start.isEnabled());
    fs::remove(file);
}

}  // namespace
}  // namespace qx::app

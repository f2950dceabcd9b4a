// The monitoring log and the power factors on the simulated board: a log started from the
// "Control " tab through the "Log Data" dialog while the poll reads the heated chip, stopped by
// the user's untick (on the fake message loop and on Qt's own); the delay box; the "Power
// Conversion Parameters" dialog and the processor power it changes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "evalapp/link/monitoring_log.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/log_select_form.h"
#include "evalapp/mainwindow/power_vars_form.h"
#include "evalapp/tests/monitor_fixture.h"

namespace qx::app {
namespace {

namespace fs = std::filesystem;

// Each turn moves the fake clock on by 10 ms, lets the poll tick when its timer runs (as Qt's
// timer would; not once the window that owns it has gone), optionally runs Qt's own event loop,
// and then what the test asks.
class PollingLoop final : public host::MessageLoop {
public:
    PollingLoop(host::FakeClock& clock, FormTimer& poll, bool qtEvents) : clock_(clock), poll_(&poll), qt_(qtEvents) {}
    void processEvents() override
    {
        clock_.advance(0.01);
        if (poll_ && poll_->running()) emit poll_->Timer();
        if (qt_) QCoreApplication::processEvents();
        if (onTurn) onTurn();
    }
    std::function<void()> onTurn;

private:
    host::FakeClock& clock_;
    QPointer<FormTimer> poll_;
    bool qt_;
};

class MonitoringLogAppTest : public testing::MonitorTest {
protected:
    void SetUp() override
    {
        MonitorTest::SetUp();
        dir = fs::temp_directory_path() / ("qx_log_app_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override
    {
        host::services().messageLoop = &host.loop;
        fs::remove_all(dir);
    }
    ControlTab& ct() { return main().controlTab(); }

    // Opens "Log Data", keeps only the given columns and applies: the log runs on the message
    // loop until it ends.
    void logColumns(std::initializer_list<int> columns, const fs::path& file)
    {
        frmLogSelect* dialog = chooseColumns(columns, file);
        ASSERT_NE(dialog, nullptr);
        dialog->cmdApply->click();
        runWhileLogging();
    }
    void runWhileLogging()
    {
        for (int turns = 0; program().log.logging() && turns < 100000; ++turns) host::processEvents();
        EXPECT_FALSE(program().log.logging());
    }
    // Opens "Log Data" and keeps only the given columns, the file name to be given when asked.
    frmLogSelect* chooseColumns(std::initializer_list<int> columns, const fs::path& file)
    {
        click(main(), "cmdLogStart");
        frmLogSelect* dialog = program().windows.find<frmLogSelect>();
        if (!dialog) return nullptr;
        for (QCheckBox* box : dialog->chkLogVar) box->setChecked(false);
        for (int c : columns) dialog->chkLogVar[static_cast<size_t>(c)]->setChecked(true);
        host.dialogs.answer(file.string());
        return dialog;
    }
    static std::vector<std::string> linesOf(const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            EXPECT_TRUE(!line.empty() && line.back() == '\r');
            lines.push_back(line.substr(0, line.size() - 1));
        }
        return lines;
    }

    fs::path dir;
};

TEST_F(MonitoringLogAppTest, HeatedRemote1RisesRowAfterRowWhileThePollRuns)
{
    program().link.write(0x40, 0x01);  // the chip measures
    ct().chkHeat1->Value(1);
    ct().Text1->setText("2");
    ASSERT_FALSE(main().visual_timer->Enabled());
    PollingLoop loop(host.clock, *main().visual_timer, false);
    host::services().messageLoop = &loop;
    const double start = host.clock.elapsed();
    bool checkedWhileLogging = false;
    loop.onTurn = [&] {
        if (!checkedWhileLogging) {
            checkedWhileLogging = true;
            EXPECT_EQ(ct().Check3->Value(), 1);
            EXPECT_TRUE(ct().Check3->isEnabled());
            EXPECT_EQ(ct().Check3->text(), "Logging to File");
            EXPECT_TRUE(ct().Label1->isEnabled());
            EXPECT_FALSE(ct().cmdLogStart->isEnabled());
            EXPECT_TRUE(main().visual_timer->Enabled());
            EXPECT_EQ(program().windows.find<frmLogSelect>(), nullptr);
        }
        if (host.clock.elapsed() - start >= 10.5 && ct().Check3->Value() == 1) ct().Check3->click();  // the user
    };
    host.clock.setNow({2026, 1, 1, 12, 0, 0});  // the log starts on a whole second
    logColumns({1}, dir / "heat.xls");

    const std::vector<std::string> lines = linesOf(dir / "heat.xls");
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines.front(),
              "Time(sec)\tExt1(\xB0"
              "C)\t");
    EXPECT_EQ(lines.back(), "Total:  10");
    double previous = -1000;
    for (size_t row = 1; row <= 6; ++row) {
        SCOPED_TRACE(lines[row]);
        EXPECT_EQ(lines[row].substr(0, lines[row].find('\t')), numberText(2.0 * static_cast<double>(row - 1)));
        const std::string value = lines[row].substr(lines[row].find('\t') + 1);
        ASSERT_EQ(value.back(), '\t');
        const double remote1 = numberOf(value);
        if (row > 1) {
            EXPECT_GT(remote1, previous);
        }
        previous = remote1;
    }
    EXPECT_EQ(ct().Check3->Value(), 2);
    EXPECT_FALSE(ct().Check3->isEnabled());
    EXPECT_EQ(ct().Check3->text(), "Not Logging to File");
    EXPECT_EQ(ct().Label14->text(), "");
    EXPECT_FALSE(ct().Label1->isEnabled());
    EXPECT_TRUE(ct().cmdLogStart->isEnabled());
    EXPECT_FALSE(main().visual_timer->Enabled());  // as it was before the log
    EXPECT_TRUE(takeBoxes().empty());
}

// The user's untick arrives through Qt's own event queue while the log waits for its next row.
TEST_F(MonitoringLogAppTest, UntickThroughQtEventsStopsTheLog)
{
    PollingLoop loop(host.clock, *main().visual_timer, true);
    host::services().messageLoop = &loop;
    const double start = host.clock.elapsed();
    bool posted = false;
    loop.onTurn = [&] {
        if (!posted && host.clock.elapsed() - start >= 0.25) {
            posted = true;
            QMetaObject::invokeMethod(ct().Check3, "click", Qt::QueuedConnection);
        }
    };
    ct().Text1->setText(".1");
    logColumns({0, 6}, dir / "qt.xls");
    const std::vector<std::string> lines = linesOf(dir / "qt.xls");
    ASSERT_EQ(lines.size(), 5u);  // header, rows at 0, .1 and .2 s, total
    EXPECT_EQ(lines[0],
              "Time(sec)\tInt(\xB0"
              "C)\tFan1 RPM\t");
    EXPECT_EQ(lines[3].substr(0, 4), " .2\t");
    EXPECT_EQ(lines[4], "Total:  0");
    EXPECT_EQ(ct().Check3->Value(), 2);
}

// A file that cannot be opened: the error box, and the controls stay idle.
TEST_F(MonitoringLogAppTest, UnwritableFileAndUpperCaseName)
{
    logColumns({0}, dir / "no folder" / "run.xls");
    EXPECT_EQ(takeBoxes(), (std::vector<host::RecordedBox>{{"There has been a problem writing to the log file.\r"
                                                            "This file may be locked by another application.",
                                                            "Error", host::MsgIcon::None}}));
    logColumns({0}, dir / "RUN.XLS");
    EXPECT_EQ(takeBoxes(), (std::vector<host::RecordedBox>{
                               {"Either an invalid filename or no file was selected, no settings were loaded.",
                                "There was a Problem!", host::MsgIcon::Exclamation}}));
    EXPECT_FALSE(fs::exists(dir / "RUN.XLS"));
    EXPECT_EQ(ct().Check3->Value(), 2);
    EXPECT_FALSE(ct().Check3->isEnabled());
    EXPECT_EQ(ct().Check3->text(), "Not Logging to File");
    EXPECT_TRUE(ct().cmdLogStart->isEnabled());
    EXPECT_FALSE(main().visual_timer->Enabled());
}

// Closing the main window during a log ends the program: the rows so far are in the file, which
// is closed, and the loop returns without another row.
TEST_F(MonitoringLogAppTest, ClosingTheMainWindowClosesTheLog)
{
    PollingLoop loop(host.clock, *main().visual_timer, false);
    host::services().messageLoop = &loop;
    const double start = host.clock.elapsed();
    bool closed = false;
    loop.onTurn = [&] {
        if (!closed && host.clock.elapsed() - start >= 0.15) {
            closed = true;
            main().close();
        }
    };
    ct().Text1->setText(".1");
    logColumns({0}, dir / "end.xls");
    EXPECT_TRUE(program().windows.ended());
    EXPECT_FALSE(program().log.logging());
    const std::vector<std::string> lines = linesOf(dir / "end.xls");
    ASSERT_EQ(lines.size(), 3u);  // header, rows at 0 and .1 s
    EXPECT_EQ(lines[2].substr(0, 4), " .1\t");
}

// The same on Qt's own loop, with Apply clicked from inside the event loop as a user clicks it:
// the windows go while the log runs on, and they are deleted once control is back in the event
// loop.
TEST_F(MonitoringLogAppTest, ClosingTheMainWindowOnQtsLoopClosesTheLog)
{
    PollingLoop loop(host.clock, *main().visual_timer, true);
    host::services().messageLoop = &loop;
    ct().Text1->setText(".1");
    frmLogSelect* dialog = chooseColumns({0}, dir / "end.xls");
    ASSERT_NE(dialog, nullptr);
    QPointer<frmLogSelect> dialogWindow(dialog);
    QPointer<MainForm> mainWindow(&main());
    const double start = host.clock.elapsed();
    bool closed = false;
    loop.onTurn = [&] {
        if (closed || host.clock.elapsed() - start < 0.15) return;
        closed = true;
        QMetaObject::invokeMethod(
            mainWindow, [&mainWindow] { mainWindow->close(); }, Qt::QueuedConnection);
    };
    QMetaObject::invokeMethod(dialog->cmdApply, &QPushButton::click, Qt::QueuedConnection);
    QCoreApplication::processEvents();
    runWhileLogging();
    loop.onTurn = nullptr;
    ASSERT_TRUE(closed) << "the log never ran";
    EXPECT_TRUE(program().windows.ended());
    EXPECT_FALSE(program().log.logging());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(mainWindow);
    EXPECT_FALSE(dialogWindow);
    const std::vector<std::string> lines = linesOf(dir / "end.xls");
    ASSERT_EQ(lines.size(), 3u);  // header, rows at 0 and .1 s
    EXPECT_EQ(lines[2].substr(0, 4), " .1\t");
}

// The dialog opens with the columns logged now (the processor power shown in place of 2.5V in
// current-sense mode) and "Log value in milliseconds" unticked; Select All leaves the hidden box.
TEST_F(MonitoringLogAppTest, ColumnDialogShowsTheChoice)
{
    program().link.write(0x40, 0x11);
    click(main(), "cmdLogStart");
    frmLogSelect* dialog = program().windows.find<frmLogSelect>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Log Data");
    for (int i = 0; i < kLogColumns; ++i)
        EXPECT_EQ(dialog->chkLogVar[static_cast<size_t>(i)]->isChecked(), i <= 9) << i;
    EXPECT_TRUE(dialog->chkLogVar[kLog25VColumn]->isHidden());
    EXPECT_FALSE(dialog->chkLogVar[kLogPowerColumn]->isHidden());
    EXPECT_FALSE(dialog->chkLogMicro->isChecked());
    click(*dialog, "cmdSelAll(2)");
    click(*dialog, "cmdDeSelAll(1)");
    for (int i = 3; i <= 14; ++i)
        EXPECT_EQ(dialog->chkLogVar[static_cast<size_t>(i)]->isChecked(), i >= 10 && i != 12) << i;
    click(*dialog, "cmdCancel");
    EXPECT_EQ(program().windows.find<frmLogSelect>(), nullptr);
    EXPECT_EQ(state().Log_Column[0], "Int(°C)");  // Cancel keeps the choice
    EXPECT_EQ(state().Log_Column[10], "");
}

TEST_F(MonitoringLogAppTest, DelayBoxKeepsAtMost3600)
{
    const std::pair<const char*, const char*> cases[] = {
        {"5000", "3600"}, {"3600", "3600"}, {"12.5", "12.5"}, {"-5", "-5"}};
    for (auto [typed, shown] : cases) {
        ct().Text1->setText(typed);
        EXPECT_EQ(ct().Text1->text().toStdString(), shown);
    }
}

// The dialog shows the factors in force; a scale of 0 is refused; Apply changes the processor
// power that the next poll charts and that the log writes.
TEST_F(MonitoringLogAppTest, PowerFactorsChangeTheProcessorPower)
{
    program().link.write(0x40, 0x11);  // the 2.5V input as a current sense
    ASSERT_TRUE(state().Current_Mode);
    host.clock.advance(1.0);  // the chip has measured every input
    click(main(), "cmdPowerVariables");
    frmPowerVars* dialog = program().windows.find<frmPowerVars>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Power Conversion Parameters");
    EXPECT_EQ(dialog->txtScale->text(), ".0125");
    EXPECT_EQ(dialog->txtOffSet->text(), "1");
    EXPECT_FALSE(dialog->cmdApply->isEnabled());

    dialog->txtScale->setText(" 0 ");
    EXPECT_TRUE(dialog->cmdApply->isEnabled());
    dialog->cmdApply->click();
    EXPECT_EQ(takeBoxes(), (std::vector<host::RecordedBox>{
                               {"Invalid Scale Value", "QX3350 Evaluation Software", host::MsgIcon::Critical}}));
    EXPECT_EQ(state().Power_Scale, 0.0125f);
    EXPECT_EQ(state().Power_Offset, 1.0f);

    dialog->txtScale->setText(".025");
    dialog->txtOffSet->setText(".5");
    dialog->cmdApply->click();
    EXPECT_EQ(state().Power_Scale, 0.025f);
    EXPECT_EQ(state().Power_Offset, 0.5f);
    EXPECT_FALSE(dialog->cmdApply->isEnabled());
    EXPECT_TRUE(takeBoxes().empty());

    ticks(5);  // every rail read once
    const float v25 = state().Volt_Reading[4];
    const float vccp = state().Volt_Reading[2];
    ASSERT_GT(vccp, 0.0f);
    const double expected = (static_cast<double>(v25) - 0.5) / 0.025 * static_cast<double>(vccp);
    EXPECT_NEAR(lastPoint(*tab().Strip2, VisualDisplayTab::kTracePower), expected, 1e-3);
    LogSelection power;
    power.currentMode = true;
    power.ticked[kLogPowerColumn] = true;
    applyLogSelection(power, state());
    EXPECT_EQ(logRow(state(), 0), " 0\t" + numberText(std::round(expected * 10000) / 10000) + "\t");

    click(*dialog, "cmdCancel");
    EXPECT_EQ(program().windows.find<frmPowerVars>(), nullptr);
    click(main(), "cmdPowerVariables");
    EXPECT_EQ(program().windows.find<frmPowerVars>()->txtScale->text(), ".025");
    EXPECT_EQ(program().windows.find<frmPowerVars>()->txtOffSet->text(), ".5");
}

}  // namespace
}  // namespace qx::app

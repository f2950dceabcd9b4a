// The "Operating Point Demo" window on the simulated board: opened from the main window it sets
// the chip up and switches heater 1 off; closing it, or the main window, puts everything back; a
// test run on the fake clock plots and logs the chip's dynamic Tmin at work.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include <qcustomplot.h>
#include "evalapp/fantools/op_point_form.h"
#include "evalapp/link/tests/program_on_board.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/form_timer.h"
#include "evalapp/ui/program_end.h"
#include "platform/controls/strip_chart.h"

namespace qx::app {
namespace {

using testing::AppTest;

// The demonstration's registers in the order they are set up and put back.
constexpr uint8_t kDemoRegisters[] = {0x5C, 0x5D, 0x5E, 0x67, 0x4E, 0x40, 0x64, 0x33, 0x36, 0x7D};

class OpPointFormTest : public AppTest {
public:
    void SetUp() override { main = &startUp(); }
    frmOpPoint& open()
    {
        click(*main, "cmdOpPoint");
        auto* w = program().windows.find<frmOpPoint>();
        if (!w) throw std::logic_error("frmOpPoint not open");
        return *w;
    }
    uint8_t chipRegister(uint8_t reg) { return board().chip().peek(reg); }
    static std::string hex(uint8_t b) { return testing::hexByte(b); }
    std::vector<std::string> expectedWriteBack(const std::vector<uint8_t>& values)
    {
        std::vector<std::string> w;
        for (size_t i = 0; i < values.size(); ++i) w.push_back(hex(kDemoRegisters[i]) + "<-" + hex(values[i]));
        return w;
    }
    std::vector<uint8_t> demoRegisterValues()
    {
        std::vector<uint8_t> v;
        for (uint8_t reg : kDemoRegisters) v.push_back(chipRegister(reg));
        return v;
    }
    CheckBox& heater1Box() { return *control<CheckBox>(*main, "chkHeat1"); }
    MainForm* main = nullptr;
};

TEST_F(OpPointFormTest, OpeningSetsUpTheChipAndClosingPutsEveryRegisterAndHeater1Back)
{
    heater1Box().Value(1);
    ASSERT_TRUE(board().heaterOn(1));
    const std::vector<uint8_t> before = demoRegisterValues();
    clearBus();
    frmOpPoint& w = open();

    const std::vector<std::string> setUp = chipWrites();
    ASSERT_GE(setUp.size(), 10u);
    EXPECT_EQ(
        std::vector<std::string>(setUp.begin(), setUp.begin() + 10),
        (std::vector<std::string>{"5C<-" + hex(before[0] & 0x1F), "5D<-" + hex(before[1] & 0x1F),
                                  "5E<-" + hex(before[2] & 0x1F), "67<-3C", "4E<-32", "40<-" + hex(before[5] | 0x01),
                                  "64<-33", "33<-46", "36<-24", "7D<-" + hex(before[9] | 0x01)}));
    EXPECT_EQ(w.txtOpPoint->text(), "70");
    EXPECT_EQ(w.txtTmin->text(), "60");
    EXPECT_EQ(w.txtLowLimit->text(), "50");
    EXPECT_EQ(w.txtMinPWM->text(), "20");
    EXPECT_FALSE(board().heaterOn(1));
    EXPECT_EQ(heater1Box().Value(), 0);
    EXPECT_EQ(w.chkLog->Value(), 0);
    EXPECT_EQ(w.tmrOpPoint->Interval(), 150);
    EXPECT_FALSE(w.tmrOpPoint->Enabled());

    // The demo's heater box works heater 1 through the main window's box.
    w.chkHeatOn->Value(1);
    EXPECT_TRUE(board().heaterOn(1));
    w.chkHeatOn->Value(0);

    clearBus();
    w.close();
    EXPECT_EQ(program().windows.find<frmOpPoint>(), nullptr);
    const std::vector<std::string> back = chipWrites();
    ASSERT_GE(back.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(back.begin(), back.begin() + 10), expectedWriteBack(before));
    EXPECT_EQ(demoRegisterValues(), before);
    EXPECT_TRUE(board().heaterOn(1));
    EXPECT_EQ(heater1Box().Value(), 1);
    EXPECT_TRUE(takeBoxes().empty());
}

TEST_F(OpPointFormTest, ClosingTheMainWindowWithTheDemoOpenPutsTheRegistersBackThenHeatersGoOff)
{
    heater1Box().Value(1);
    const std::vector<uint8_t> before = demoRegisterValues();
    open();
    clearBus();
    main->close();
    const std::vector<std::string> back = chipWrites();
    ASSERT_GE(back.size(), 10u);
    EXPECT_EQ(std::vector<std::string>(back.begin(), back.begin() + 10), expectedWriteBack(before));
    EXPECT_EQ(demoRegisterValues(), before);
    EXPECT_EQ(heater1Box().Value(), 1);  // its state back, then the program's end switches it off
    EXPECT_FALSE(board().heaterOn(1));
    EXPECT_TRUE(program().windows.ended());
}

// Runs the real Qt event loop at each turn a transfer gives it.
class QtEventLoop final : public host::MessageLoop {
public:
    void processEvents() override
    {
        ++turns;
        QCoreApplication::processEvents();
    }
    int turns = 0;
};

// A close that arrives while Start's writes run the message loop stops the test at once and
// completes when Start has returned: no transfer starts inside another, Start's writes come
// whole before the write-back, and the registers end as they were before the window opened.
TEST_F(OpPointFormTest, ACloseDuringStartsWritesCompletesWhenTheyHaveReturned)
{
    const std::vector<uint8_t> before = demoRegisterValues();
    frmOpPoint& w = open();
    auto protocol = program().link.PrinterProtocol();
    protocol->RelativeDelayOn(true);  // the transfers' pauses run the message loop
    protocol->Delay(1);
    QtEventLoop loop;
    host::MessageLoop* saved = host::services().messageLoop;
    host::services().messageLoop = &loop;
    QCoreApplication::postEvent(&w, new QCloseEvent);
    clearBus();
    click(w, "cmdGo");
    host::services().messageLoop = saved;
    protocol->RelativeDelayOn(false);
    protocol->Delay(0);
    EXPECT_GT(loop.turns, 0);
    EXPECT_EQ(program().windows.find<frmOpPoint>(), nullptr);
    const std::vector<std::string> writes = chipWrites();
    ASSERT_GE(writes.size(), 14u);
    EXPECT_EQ(std::vector<std::string>(writes.begin(), writes.begin() + 4),
              (std::vector<std::string>{"67<-3C", "4E<-32", "33<-46", "64<-33"}));
    EXPECT_EQ(std::vector<std::string>(writes.begin() + 4, writes.begin() + 14), expectedWriteBack(before));
    EXPECT_EQ(demoRegisterValues(), before);
    EXPECT_TRUE(takeBoxes().empty());
}

// Closed in front of Start's box about a value out of range: the window stays until Start has
// returned, then it is unloaded and every register goes back.
TEST_F(OpPointFormTest, ClosedInStartsBoxItIsUnloadedOnceStartHasReturned)
{
    const std::vector<uint8_t> before = demoRegisterValues();
    frmOpPoint& w = open();
    w.txtTmin->setText("500");
    class ClosingBox final : public host::MessageBoxService {
    public:
        QPointer<QWidget> window;
        std::function<void()> afterClose;
        std::vector<std::string> shown;
        void show(const std::string& text, const std::string&, host::MsgIcon) override
        {
            shown.push_back(text);
            if (window) window->close();
            if (afterClose) afterClose();
        }
    } box;
    box.window = &w;
    bool loadedInTheBox = false;
    box.afterClose = [&] { loadedInTheBox = program().windows.find<frmOpPoint>() == &w; };
    host::services().messageBox = &box;
    click(w, "cmdGo");
    host::services().messageBox = &host.boxes;
    EXPECT_EQ(box.shown, (std::vector<std::string>{"Remote1 Tmin must be a number from -128 to 127."}));
    EXPECT_TRUE(loadedInTheBox);
    EXPECT_EQ(program().windows.find<frmOpPoint>(), nullptr);
    EXPECT_EQ(demoRegisterValues(), before);
}

TEST_F(OpPointFormTest, AnyOtherProgramEndPutsTheRegistersBackToo)
{
    const std::vector<uint8_t> before = demoRegisterValues();
    open();
    endProgram(program());
    EXPECT_EQ(demoRegisterValues(), before);
    EXPECT_FALSE(board().heaterOn(1));
}

TEST_F(OpPointFormTest, WithHeater1OnRemote1RisesPastTheOperatingPointAndTminFollowsPlottedAndLogged)
{
    frmOpPoint& w = open();
    const std::string path = ::testing::TempDir() + "/op_point_demo_run.xls";
    host.dialogs.answer(path);
    host.clock.setNow({2026, 5, 6, 14, 30, 0});
    w.chkLog->Value(1);
    w.chkHeatOn->Value(1);
    click(w, "cmdGo");
    ASSERT_EQ(w.cmdGo->text(), "Running...");
    ASSERT_TRUE(w.demo().logOpen());

    // Every 150 ms of the clock: the main window's poll, then the demo's tick.
    int ticks = 0;
    float hottest = -1000.0f;
    int16_t lowestTmin = 127;
    float firstTemperature = 0.0f;
    for (; ticks < 4000 && !(hottest > 70.0f && lowestTmin <= 55); ++ticks) {
        host.clock.advance(0.15);
        emit main->visual_timer->Timer();
        emit w.tmrOpPoint->Timer();
        if (ticks == 0) firstTemperature = state().Temp_Reading[1];
        hottest = std::max(hottest, state().Temp_Reading[1]);
        lowestTmin = std::min(lowestTmin, state().Tmin_Value[1]);
    }
    EXPECT_GT(hottest, 70.0f);
    EXPECT_LT(firstTemperature, 60.0f);  // it started below Tmin and the operating point
    EXPECT_LE(lowestTmin, 55);
    EXPECT_LE(static_cast<int8_t>(chipRegister(0x67)), 55);
    EXPECT_GT(chipRegister(0x30), 0x33);  // the fan runs above its minimum duty

    controls::StripChart& chart = *w.stpOpPoint;
    for (int trace : {0, 1, 2, 4, 5}) EXPECT_EQ(chart.traceGraph(trace)->dataCount(), ticks) << trace;
    EXPECT_EQ(chart.traceGraph(3)->dataCount(), 0);
    EXPECT_LE((chart.traceGraph(4)->data()->constEnd() - 1)->value, 55);
    EXPECT_TRUE(chart.LabelText(4).startsWith("Tmin = "));
    EXPECT_EQ(chart.LabelText(5), "");

    click(w, "cmdGo");
    EXPECT_EQ(w.cmdGo->text(), "Start");
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line)) {
        ASSERT_FALSE(line.empty());
        EXPECT_EQ(line.back(), '\r');
        lines.push_back(line.substr(0, line.size() - 1));
    }
    ASSERT_EQ(lines.size(), static_cast<size_t>(ticks) + 2);
    EXPECT_EQ(lines[0], "Start: \t14:30:00");
    EXPECT_EQ(lines[1], "Temp\tOp-Point\tTmin\tFan Speed\tLow Limit");
    auto fieldsOf = [](const std::string& row) {
        std::vector<std::string> fields;
        std::stringstream in(row);
        for (std::string f; std::getline(in, f, '\t');) fields.push_back(f);
        return fields;
    };
    for (size_t i = 2; i < lines.size(); ++i) {
        const std::vector<std::string> fields = fieldsOf(lines[i]);
        ASSERT_EQ(fields.size(), 5u) << lines[i];
        for (const std::string& f : fields) EXPECT_TRUE(f[0] == ' ' || f[0] == '-') << lines[i];
        EXPECT_EQ(fields[4], " 50");
    }
    // The last row holds the Tmin the last tick plotted.
    EXPECT_EQ(fieldsOf(lines.back()).at(2), " " + std::to_string(state().Tmin_Value[1]));
    std::filesystem::remove(path);
}

}  // namespace
}  // namespace qx::app

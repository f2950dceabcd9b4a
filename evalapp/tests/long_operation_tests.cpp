// Operations that last longer than a handler (the monitoring log, a fan's minimum-duty detection,
// the operating-point test) on the motherboard road, on Qt's own event loop, each started by a
// click that waited behind a poll tick: nothing waits for their end. Their own stop (the log's
// check box, the detection window's close, the test's Stop), the main window's close and a
// termination signal each take effect at the operation's next step, also when they themselves
// waited behind a tick; the end of the program leaves the heaters off, the windows gone and every
// register the operation drove as it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

#include "common/number_text.h"
#include "evalapp/fantools/auto_detect_form.h"
#include "evalapp/fantools/auto_wiz.h"
#include "evalapp/fantools/op_point_form.h"
#include "evalapp/mainwindow/about_form.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/easy_setup.h"
#include "evalapp/mainwindow/log_select_form.h"
#include "evalapp/mainwindow/power_vars_form.h"
#include "evalapp/mainwindow/save_registers_form.h"
#include "evalapp/mainwindow/switch_access.h"
#include "evalapp/tests/motherboard_road_fixture.h"
#include "evalapp/ui/termination_signals.h"

namespace qx::app::testing {
namespace {

namespace fs = std::filesystem;

enum class Operation { Log, Detection, OpPointTest };
enum class Ending { Stop, Close, Signal };

constexpr const char* kOperationNames[] = {"Log", "Detection", "OpPointTest"};
constexpr const char* kEndingNames[] = {"Stop", "Close", "Signal"};

class LongOperationTest : public MotherboardRoadTest,
                          public ::testing::WithParamInterface<std::tuple<Operation, Ending>> {
protected:
    void SetUp() override
    {
        MotherboardRoadTest::SetUp();
        // A parameterised test's name holds '/'.
        std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::replace(name.begin(), name.end(), '/', '_');
        dir = fs::temp_directory_path() / ("qx_long_" + std::to_string(::getpid()) + "_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        program().Heater_2.HeaterOn(true);
        ASSERT_TRUE(board().heaterOn(2));
    }
    void TearDown() override
    {
        fs::remove_all(dir);
        MotherboardRoadTest::TearDown();
    }
    ControlTab& ct() { return main().controlTab(); }
    fs::path logFile() const { return dir / "long.xls"; }
    int logRows()
    {
        std::ifstream in(logFile(), std::ios::binary);
        int rows = 0;
        for (std::string line; std::getline(in, line);)
            if (line.rfind("Time(sec)", 0) != 0 && line.rfind("Total:", 0) != 0) ++rows;
        return rows;
    }

    // The operation started by a click that arrives during a poll tick's transfer and waits.
    void start(Operation op)
    {
        switch (op) {
        case Operation::Log: {
            ct().Text1->setText(".1");
            click(main(), "cmdLogStart");
            auto* columns = program().windows.find<frmLogSelect>();
            ASSERT_NE(columns, nullptr);
            host.dialogs.answer(logFile().string());
            duringNextTick([columns] { columns->cmdApply->click(); });
            ASSERT_TRUE(runUntil([this] { return program().log.logging(); }, 2.0));
            break;
        }
        case Operation::Detection: {
            frmFanConfig* fans = openFanConfigWithFansRunning();
            ASSERT_NE(fans, nullptr);
            fanControl = chip().peek(0x5C);
            duringNextTick([this, fans] { control<QPushButton>(*fans, "cmdAuto(0)")->click(); });
            ASSERT_TRUE(runUntil(
                [this] {
                    auto* w = program().windows.find<frmAutoDetect>();
                    return w && w->running();
                },
                2.0));
            break;
        }
        case Operation::OpPointTest: {
            for (int r = 0; r < 0x100; ++r) before[static_cast<size_t>(r)] = chip().peek(static_cast<uint8_t>(r));
            click(main(), "cmdOpPoint");
            auto* demo = program().windows.find<frmOpPoint>();
            ASSERT_NE(demo, nullptr);
            duringNextTick([demo] { demo->cmdGo->click(); });
            ASSERT_TRUE(runUntil([demo] { return demo->demo().running(); }, 2.0));
            break;
        }
        }
        EXPECT_TRUE(takeBoxes().empty());
    }
    bool running(Operation op)
    {
        switch (op) {
        case Operation::Log: return program().log.logging();
        case Operation::Detection: {
            auto* w = program().windows.find<frmAutoDetect>();
            return w && w->running();
        }
        case Operation::OpPointTest: {
            auto* demo = program().windows.find<frmOpPoint>();
            return demo && demo->demo().running();
        }
        }
        return false;
    }
    // The operation's own stop, made during a tick (it waits for the tick).
    void stop(Operation op)
    {
        switch (op) {
        case Operation::Log:
            duringNextTick([this] {
                rowsAtStop = static_cast<int>(numberOf(program().log.controls().counterText));
                ct().Check3->click();
            });
            break;
        case Operation::Detection:
            duringNextTick([this] { program().windows.find<frmAutoDetect>()->close(); });
            break;
        case Operation::OpPointTest:
            duringNextTick([this] { program().windows.find<frmOpPoint>()->cmdGo->click(); });
            break;
        }
    }

    fs::path dir;
    uint8_t fanControl = 0;
    std::array<uint8_t, 0x100> before{};
    int rowsAtStop = -1;
};

TEST_P(LongOperationTest, NothingWaitsForItsEnd)
{
    const auto [op, ending] = GetParam();
    TerminationSignals termination(program());
    start(op);
    // It runs on while the poll ticks and the program stays responsive.
    EXPECT_FALSE(runUntil([] { return false; }, 0.35));
    ASSERT_TRUE(running(op));
    EXPECT_FALSE(program().calls.mustWait());
    QPointer<MainForm> mainWindow(&main());

    const double endAt = host.clock.elapsed();
    switch (ending) {
    case Ending::Stop: stop(op); break;
    case Ending::Close: duringNextTick([this] { main().close(); }); break;
    case Ending::Signal: duringNextTick([] { ::raise(SIGTERM); }); break;
    }
    // The detection's restore writes two registers, the operating-point test's close eleven; on
    // this road each write is verified by reading it back, for up to half a second.
    const double restores = op == Operation::Detection ? 1.0 : op == Operation::OpPointTest ? 6.0 : 0.0;
    ASSERT_TRUE(runUntil([&] { return ending == Ending::Stop ? !running(op) : program().windows.ended(); },
                         1.0 + restores));
    EXPECT_LT(host.clock.elapsed() - endAt, 1.0 + restores);
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_FALSE(running(op));

    if (ending == Ending::Stop) {
        EXPECT_FALSE(program().windows.ended());
        if (op == Operation::Log) {
            ASSERT_GE(rowsAtStop, 1);
            EXPECT_LE(logRows() - rowsAtStop, 2);
        }
        // The program goes on: the poll still ticks.
        EXPECT_FALSE(runUntil([] { return false; }, 0.1));
        EXPECT_TRUE(takeBoxes().empty());
    } else {
        EXPECT_FALSE(board().heaterOn(1));
        EXPECT_FALSE(board().heaterOn(2));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(mainWindow);
        EXPECT_EQ(program().windows.find<MainForm>(), nullptr);
    }
    switch (op) {
    case Operation::Log:
        EXPECT_GE(logRows(), 2);
        break;
    case Operation::Detection:
        EXPECT_EQ(chip().peek(0x5C), fanControl);  // the fan's control as it was
        break;
    case Operation::OpPointTest:
        if (ending != Ending::Stop) {
            // What the set-up wrote is back (Tmin aside: the chip's own dynamic control moves it).
            for (const OpPointSetupStep& step : kOpPointSetup)
                if (step.reg != reg::Tmin[1]) {
                    EXPECT_EQ(chip().peek(step.reg), before[step.reg]) << std::hex << int(step.reg);
                }
        }
        break;
    }
}

// The main window closed with every dialog open, a detection and the operating-point test running:
// the program ends at once, with the close actions the windows make (the detection's and the
// test's restores), the heaters off and every window deleted.
class EveryDialogOpenTest : public MotherboardRoadTest {};

TEST_F(EveryDialogOpenTest, ClosingTheMainWindowEndsTheProgramAtOnce)
{
    // Transfers as fast as the bridge's own: each verified write then takes its 100 ms and no
    // more (at the fixture's slow transfers the read-back misses and each takes its 0.5 s bound).
    sim::Machine::instance().southBridge()->host()->latency = 0.0005;
    program().Heater_2.HeaterOn(true);
    frmFanConfig* fans = openFanConfigWithFansRunning();
    ASSERT_NE(fans, nullptr);
    control<QPushButton>(*fans, "cmdAuto(0)")->click();
    click(main(), "cmdOpPoint");
    auto* demo = program().windows.find<frmOpPoint>();
    ASSERT_NE(demo, nullptr);
    demo->cmdGo->click();
    program().windows.open<frmAutoWiz>();
    program().windows.open<frmEasySetup>();
    program().windows.open<frmLogSelect>();
    program().windows.open<frmPowerVars>();
    program().windows.open<frmSaveReg>();
    program().windows.open<frmSwitchAccess>();
    program().windows.open<frmAbout>();
    ASSERT_TRUE(demo->demo().running());
    ASSERT_TRUE(program().windows.find<frmAutoDetect>() && program().windows.find<frmAutoDetect>()->running());
    EXPECT_FALSE(runUntil([] { return false; }, 0.3));
    std::vector<QPointer<QWidget>> windows;
    for (const std::string& name : program().windows.loaded())
        windows.emplace_back(dynamic_cast<QWidget*>(program().windows.find(name)));
    ASSERT_EQ(windows.size(), 11u);  // the main window and ten dialogs

    const double closedAt = host.clock.elapsed();
    duringNextTick([this] { main().close(); });
    ASSERT_TRUE(runUntil([this] { return program().windows.ended(); }, 5.0));
    // A second, plus the restores: the detection's two writes and the test's ten, each verified.
    EXPECT_LT(host.clock.elapsed() - closedAt, 1.0 + 12 * 0.12);
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_FALSE(board().heaterOn(1));
    EXPECT_FALSE(board().heaterOn(2));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    program().windows.releaseAll();
    for (const QPointer<QWidget>& w : windows) EXPECT_FALSE(w);
}

INSTANTIATE_TEST_SUITE_P(
    EveryWayItEnds, LongOperationTest,
    ::testing::Combine(::testing::Values(Operation::Log, Operation::Detection, Operation::OpPointTest),
                       ::testing::Values(Ending::Stop, Ending::Close, Ending::Signal)),
    [](const ::testing::TestParamInfo<std::tuple<Operation, Ending>>& info) {
        return std::string(kOperationNames[static_cast<int>(std::get<0>(info.param))]) +
               kEndingNames[static_cast<int>(std::get<1>(info.param))];
    });

}  // namespace
}  // namespace qx::app::testing

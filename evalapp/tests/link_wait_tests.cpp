// User actions during a motherboard transfer, on Qt's own event loop: every motherboard transfer
// runs the message loop while it waits, so clicks, tab changes, a close and drags arrive in the
// middle of a poll tick. They wait for the tick and then run once each, with no error box, and a
// close ends the program cleanly with the heaters off.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include "evalapp/fantools/auto_detect_form.h"
#include "evalapp/fantools/fan_config_form.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/ui/termination_signals.h"
#include "evalapp/wizard/init_form.h"
#include "platform/controls/gauge.h"
#include "platform/controls/tab_control.h"
#include "sim/south_bridge.h"

namespace qx::app::testing {
namespace {

// The message loop turn as the program has it (Qt's event loop), with the fake clock moving a
// little on each turn so that the waits end. A test's hook runs at the start of each turn.
class QtEventLoop final : public host::MessageLoop {
public:
    explicit QtEventLoop(host::FakeClock& clock) : clock_(clock) {}
    void processEvents() override
    {
        if (onTurn) onTurn();
        if (watch) watch();
        QCoreApplication::processEvents();
        clock_.advance(0.0005);
    }
    // The test's hooks: onTurn puts the user's input in, watch looks on.
    std::function<void()> onTurn;
    std::function<void()> watch;

private:
    host::FakeClock& clock_;
};

// Queues a call in Qt's event queue, as a user's input arrives.
template <class F>
void post(QObject* receiver, F f)
{
    QMetaObject::invokeMethod(receiver, std::move(f), Qt::QueuedConnection);
}

class LinkWaitTest : public AppTest {
protected:
    void SetUp() override
    {
        // Both media searched, the motherboard row chosen: the chip's registers go over the south
        // bridge's SMBus host, the heaters and switch devices stay on the parallel port.
        startMachine("wiring=plain,chip=0x5C,bridge=ich4");
        InitForm& w = searchPrinterPort();
        auto* list = control<QListWidget>(w, "SearchResultsLIST");
        ASSERT_EQ(list->count(), 2);
        list->setCurrentRow(1);
        main_ = &finishOnFirstRow(w);
        ASSERT_EQ(state().Link_Is_Printer_Port, 0);
        // A motherboard transfer as slow as on a real bridge (tens of turns of the loop).
        sim::Machine::instance().southBridge()->host()->latency = 0.01;
        enterVisualDisplay();
        click(main(), "Command1");  // Easy Setup: monitoring starts
        select(0);                  // the poll at 10 ms
        takeBoxes();
        clearBus();
        saved_ = host::services().messageLoop;
        host::services().messageLoop = &loop;
    }
    void TearDown() override { host::services().messageLoop = saved_; }

    // The fan configuration dialog, opened with monitoring on and the fans up to speed, as a
    // minimum-duty detection needs them.
    frmFanConfig* openFanConfigWithFansRunning()
    {
        click(main(), "cmdConfigFans");
        program().link.write(0x40, 0x01);
        host.clock.advance(2.0);
        return program().windows.find<frmFanConfig>();
    }
    // Runs one poll tick with `during` posted on the first turn of the tick's first transfer.
    void tickWith(const std::function<void()>& during)
    {
        bool posted = false;
        loop.onTurn = [&] {
            if (posted || !state().linkBusy) return;
            posted = true;
            during();
        };
        tick();
        loop.onTurn = nullptr;
        ASSERT_TRUE(posted) << "the tick ran no transfer";
    }

    MainForm& main() { return *main_; }
    VisualDisplayTab& tab() { return main_->visualDisplayTab(); }
    controls::Gauge& gauge() { return *tab().limits_gauge; }
    // The chip the motherboard road reaches: the motherboard's own.
    sim::Qx3350& chip() { return motherboardChip(); }
    // One tick of the poll, as its timer runs it.
    void tick() { emit main_->visual_timer->Timer(); }
    void select(int item) { tab().visualdisplaytext[static_cast<size_t>(item)]->Click(); }
    void enterVisualDisplay()
    {
        const int before = main_->Main_Form_Tab->Tab();
        main_->Main_Form_Tab->Tab(MainForm::kVisualDisplayTab);
        main_->Main_Form_Tab_Click(before);
    }
    double pointer(int element)
    {
        gauge().Element(element);
        return gauge().PointerValue();
    }

    QtEventLoop loop{host.clock};
    MainForm* main_ = nullptr;
    host::MessageLoop* saved_ = nullptr;
};

// Clicks on two display items, a tab change and a heater click made while a tick's transfer
// runs: no box; the two item clicks (selections of one control) give way to the last, and each
// action takes effect once after the tick, in the order they were made (the tab's set-up does
// not undo the heater click that came after it).
TEST_F(LinkWaitTest, ClicksDuringATickRunOnceAfterIt)
{
    size_t waitingDuringTick = 0;
    auto* heater = main().controlTab().chkHeat1;
    tickWith([&] {
        post(&main(), [this] { tab().visualdisplaytext[7]->Click(); });
        post(&main(), [this] { tab().visualdisplaytext[8]->Click(); });
        post(&main(), [this] {
            const int before = main().Main_Form_Tab->Tab();
            main().Main_Form_Tab->Tab(MainForm::kControlTab);
            emit main().Main_Form_Tab->Click(before);
        });
        // The Control tab is in front at once; its set-up waits, then the heater's tick box.
        post(&main(), [heater] { heater->click(); });
        post(&main(), [&] { waitingDuringTick = LinkCalls::instance().waiting(); });
    });
    EXPECT_EQ(waitingDuringTick, 3u);  // all came in during the transfer and waited, one item click

    EXPECT_EQ(LinkCalls::instance().waiting(), 0u);
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_EQ(state().Visual_Item, 8);  // the last item clicked
    EXPECT_EQ(main().visual_timer->Interval(), 10);
    EXPECT_EQ(gauge().Max(), 18);  // the 12V rail's scale, set by its click
    EXPECT_EQ(main().Main_Form_Tab->Tab(), MainForm::kControlTab);
    // One heater click: the heater is on (a second run would have switched it off again).
    EXPECT_EQ(heater->Value(), 1);
    EXPECT_TRUE(board().heaterOn(1));
    EXPECT_FALSE(board().heaterOn(2));

    // The next ticks run as before.
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_TRUE(main().visual_timer->Enabled());
}

// A drag step and a slider step during a tick: the last position reaches the chip once the tick
// has ended.
TEST_F(LinkWaitTest, TheLastDragPositionReachesTheChip)
{
    chip().poke(0x50, 0x0A);
    chip().poke(0x51, 0x50);
    select(0);
    tickWith([&] {
        for (double v : {0.0, -5.0, -10.0})
            post(&main(), [this, v] {
                gauge().Element(controls::Gauge::kLowPointer);
                gauge().PointerValue(v);
                emit gauge().Scroll();
            });
    });
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_EQ(chip().peek(0x50), 0xF6);  // -10 °C
    EXPECT_EQ(pointer(controls::Gauge::kLowPointer), -10);
}

// A fan's low pointer dragged on while the previous step's write runs the message loop: that
// write ends by selecting the other pointer, and the waiting step still writes the low limit.
TEST_F(LinkWaitTest, ADragStepThatWaitsStillMovesThePointerItCameFrom)
{
    select(3);  // fan 1: the low pointer is its tach limit
    const auto dragLow = [this](double rpm) {
        gauge().Element(controls::Gauge::kLowPointer);
        gauge().PointerValue(rpm);
        emit gauge().Scroll();
    };
    const auto tachLimit = [this] { return chip().peek(0x55) * 256 + chip().peek(0x54); };
    dragLow(1500);
    const int limitFor1500 = tachLimit();
    dragLow(1000);
    ASSERT_NE(tachLimit(), limitFor1500);

    bool posted = false;
    loop.onTurn = [&] {
        if (posted || !state().linkBusy) return;
        posted = true;
        post(&main(), [&] { dragLow(1500); });
    };
    dragLow(1200);
    loop.onTurn = nullptr;
    ASSERT_TRUE(posted);
    EXPECT_EQ(tachLimit(), limitFor1500);
    EXPECT_TRUE(takeBoxes().empty());
}

// Closing the main window in the middle of a tick: the timers stop at once, the window stays
// until the tick has returned, then the program ends with both heaters off.
TEST_F(LinkWaitTest, ClosingTheMainWindowDuringATickEndsCleanly)
{
    program().Heater_1.HeaterOn(true);
    program().Heater_2.HeaterOn(true);
    ASSERT_TRUE(board().heaterOn(1) && board().heaterOn(2));
    QPointer<MainForm> window(&main());
    QPointer<VisualDisplayTab> displayTab(&tab());
    bool stayedDuringTick = true;
    bool timersStopped = false;
    loop.watch = [&] {
        if (state().linkBusy && (!window || !displayTab)) stayedDuringTick = false;
    };
    tickWith([&] {
        post(&main(), [this, &timersStopped] {
            main().close();
            timersStopped = !main().visual_timer->Enabled() && !main().Timer3->Enabled();
        });
    });
    loop.watch = nullptr;
    EXPECT_TRUE(stayedDuringTick);
    EXPECT_TRUE(timersStopped);
    EXPECT_TRUE(program().windows.ended());
    EXPECT_FALSE(board().heaterOn(1));
    EXPECT_FALSE(board().heaterOn(2));
    EXPECT_TRUE(takeBoxes().empty());
    // The window goes when control is back in the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(program().windows.find<MainForm>(), nullptr);
}

// The main window closed while the minimum-PWM detection waits between its steps: the program
// ends at once, the detection stops and restores the fan's control first.
TEST_F(LinkWaitTest, ClosingTheMainWindowDuringTheDetectionEndsCleanly)
{
    frmFanConfig* fans = openFanConfigWithFansRunning();
    ASSERT_NE(fans, nullptr);
    const uint8_t fanControl = chip().peek(0x5C);
    control<QPushButton>(*fans, "cmdAuto(0)")->click();
    ASSERT_TRUE(program().windows.find<frmAutoDetect>() != nullptr);
    ASSERT_NE(chip().peek(0x5C), fanControl);  // driven by hand
    const double closedAt = host.clock.elapsed();
    post(&main(), [this] { main().close(); });
    EXPECT_TRUE(host.runUntil([this] { return program().windows.ended(); }, 3.0));
    // At once, not after the trial: the close is the restore's two writes (each verified on
    // this road, up to half a second) and the end.
    EXPECT_LT(host.clock.elapsed() - closedAt, 1.5);
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_EQ(program().windows.find<frmAutoDetect>(), nullptr);
    EXPECT_EQ(chip().peek(0x5C), fanControl);  // the fan's control as it was
}

// A user action that comes while the detection drives a fan by hand does not wait for the
// detection's end: it runs once, between two of its steps, and the detection goes on to its
// result.
TEST_F(LinkWaitTest, AnActionDuringTheDetectionRunsBetweenItsSteps)
{
    frmFanConfig* fans = openFanConfigWithFansRunning();
    ASSERT_NE(fans, nullptr);
    int runs = 0;
    bool ranDuringTheDetection = false;
    control<QPushButton>(*fans, "cmdAuto(0)")->click();
    post(&main(), [&] {
        runHandler([&] {
            ++runs;
            ranDuringTheDetection = program().windows.find<frmAutoDetect>() != nullptr;
            program().link.read(0x5C);
        });
    });
    ASSERT_TRUE(host.runUntil([this] { return program().windows.find<frmAutoDetect>() == nullptr; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ranDuringTheDetection);
    EXPECT_NE(control<QLineEdit>(*fans, "txtMinPWM(0)")->text(), "50");  // a duty was found
    EXPECT_FALSE(LinkCalls::instance().mustWait());
    EXPECT_TRUE(takeBoxes().empty());
}

// Finish on the motherboard row, with a second Finish, a Cancel and a close of the wizard
// arriving during the start-up's transfers: the start-up runs once to its end and the main window
// opens; the program goes on.
class FinishWaitTest : public AppTest {};

TEST_F(FinishWaitTest, FinishAndCancelDoNothingMoreOnceFinishHasBegun)
{
    startMachine("wiring=plain,chip=0x5C,bridge=ich4");
    InitForm& w = searchPrinterPort();
    control<QListWidget>(w, "SearchResultsLIST")->setCurrentRow(1);
    sim::Machine::instance().southBridge()->host()->latency = 0.01;
    QtEventLoop loop(host.clock);
    host::MessageLoop* saved = host::services().messageLoop;
    host::services().messageLoop = &loop;
    QPointer<InitForm> wizard(&w);
    bool posted = false;
    bool wizardStayed = true;
    loop.onTurn = [&] {
        if (state().linkBusy && !wizard) wizardStayed = false;
        if (posted || !state().linkBusy) return;
        posted = true;
        post(&w, [&w] { w.FinishCMD->click(); });
        post(&w, [&w] { w.CancelCMD->click(); });
        post(&w, [&w] { w.close(); });
    };
    click(w, "FinishCMD");
    host::services().messageLoop = saved;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(posted);
    EXPECT_TRUE(wizardStayed);
    EXPECT_FALSE(program().windows.ended());
    EXPECT_EQ(program().windows.find<InitForm>(), nullptr);
    ASSERT_NE(program().windows.find<MainForm>(), nullptr);
    EXPECT_TRUE(program().windows.find<MainForm>()->isVisible());
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_FALSE(wizard);
}

// A termination signal while the wizard searches the motherboard's SMBus (its reads run the
// message loop): the wizard stays until the search has ended, then the program ends.
TEST_F(FinishWaitTest, ASignalDuringTheSearchEndsTheProgramOnceTheSearchHasEnded)
{
    startMachine("wiring=plain,chip=0x5C,bridge=ich4");
    sim::Machine::instance().southBridge()->host()->latency = 0.01;
    InitForm& w = openWizard();
    click(w, "NextCMD");
    control<CheckBox>(w, "SMBusCheck")->Value(1);
    QtEventLoop loop(host.clock);
    host::MessageLoop* saved = host::services().messageLoop;
    host::services().messageLoop = &loop;
    QPointer<InitForm> wizard(&w);
    bool searching = false;
    bool signalled = false;
    bool wizardStayed = true;
    loop.onTurn = [&] {
        if (searching && !wizard) wizardStayed = false;
        if (signalled || !searching) return;
        signalled = true;
        closeProgram(program());
    };
    searching = true;
    click(w, "NextCMD");
    searching = false;
    host::services().messageLoop = saved;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_TRUE(signalled);
    EXPECT_TRUE(wizardStayed);
    EXPECT_TRUE(program().windows.ended());
    EXPECT_FALSE(wizard);
    EXPECT_FALSE(LinkCalls::instance().mustWait());
}

}  // namespace
}  // namespace qx::app::testing

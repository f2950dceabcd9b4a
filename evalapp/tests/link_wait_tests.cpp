// User actions during a motherboard transfer, on Qt's own event loop: every motherboard transfer
// runs the message loop while it waits, so clicks, tab changes, a close and drags arrive in the
// middle of a poll tick. They wait for the tick and then run once each, with no error box, and a
// close ends the program cleanly with the heaters off.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>

#include "evalapp/fantools/auto_detect_form.h"
#include "evalapp/fantools/fan_config_form.h"
#include "evalapp/link/display_items.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/mainwindow/about_form.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/log_select_form.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/power_vars_form.h"
#include "evalapp/mainwindow/switch_access.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/tests/motherboard_road_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"
#include "evalapp/ui/termination_signals.h"
#include "evalapp/wizard/init_form.h"
#include "platform/controls/gauge.h"
#include "platform/controls/panel.h"
#include "platform/controls/slider.h"
#include "platform/controls/tab_control.h"
#include "sim/south_bridge.h"

namespace qx::app::testing {
namespace {

class LinkWaitTest : public MotherboardRoadTest {};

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
        post(&main(), [&] { waitingDuringTick = program().calls.waiting(); });
    });
    EXPECT_EQ(waitingDuringTick, 3u);  // all came in during the transfer and waited, one item click

    EXPECT_EQ(program().calls.waiting(), 0u);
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

// Sixty tab clicks during one tick: the tab changes that wait give way to the last, so the
// "Control " tab's entry (its reads take the better part of a second on this road) runs once
// after the tick and the program is idle right after it, not many seconds later.
TEST_F(LinkWaitTest, TabClicksDuringATickRunTheLastTabsEntryOnce)
{
    // How long one tick, and one entry of the "Control " tab, take on this road.
    double t = host.clock.elapsed();
    tick();
    const double tickTime = host.clock.elapsed() - t;
    const auto clickTab = [this](int tab) {
        const int before = main().Main_Form_Tab->Tab();
        main().Main_Form_Tab->Tab(tab);
        emit main().Main_Form_Tab->Click(before);
    };
    t = host.clock.elapsed();
    clickTab(MainForm::kControlTab);
    const double entryTime = host.clock.elapsed() - t;
    ASSERT_GT(entryTime, 0.1);
    clickTab(MainForm::kVisualDisplayTab);

    const double start = host.clock.elapsed();
    tickWith([&] {
        for (int i = 0; i < 60; ++i)
            post(&main(), [clickTab, i] { clickTab(i % 2 == 0 ? MainForm::kMainTab : MainForm::kControlTab); });
    });
    // The tick, then the last tab's entry once: idle well within 2 s of the last click.
    EXPECT_LT(host.clock.elapsed() - start, tickTime + 1.5 * entryTime);
    EXPECT_LT(host.clock.elapsed() - start, 2.0);
    EXPECT_EQ(program().calls.waiting(), 0u);
    EXPECT_EQ(main().Main_Form_Tab->Tab(), MainForm::kControlTab);
    EXPECT_TRUE(takeBoxes().empty());
}

// The fan slider let go during a tick, with the output in manual control: the tick puts the
// chip's duty on the slider while the step waits, and still the position the user left reaches
// the chip. Two moves during two ticks: the last one reaches the chip last.
TEST_F(LinkWaitTest, TheSliderPositionTheUserLeftReachesTheChip)
{
    program().link.write(0x5C, 0xE2);  // PWM1 under manual control
    program().link.write(0x30, 0x00);
    select(3);  // fan 1: the slider drives PWM1
    ASSERT_FALSE(tab().pnlSlider->isHidden());
    controls::Slider& slider = *tab().analog_output_slider;
    auto release = [this, &slider](double v) {
        post(&main(), [&slider, v] {
            emit slider.MouseDown();
            slider.Value(v);
            emit slider.Scroll();
            emit slider.Change();
            emit slider.MouseUp();
        });
    };
    tickWith([&] { release(199); });
    EXPECT_EQ(chip().peek(0x30), 199);
    EXPECT_EQ(slider.Value(), 199);

    tickWith([&] { release(120); });
    EXPECT_EQ(chip().peek(0x30), 120);
    tickWith([&] { release(60); });
    EXPECT_EQ(chip().peek(0x30), 60);
    EXPECT_TRUE(main().visual_timer->Enabled());  // let go: the poll runs again
    EXPECT_TRUE(takeBoxes().empty());
}

// An action made inside the message box of an action that waited runs after the actions queued
// before it: the box is where those run.
TEST_F(LinkWaitTest, AnActionMadeInAWaitingActionsBoxRunsAfterThoseQueuedBeforeIt)
{
    std::vector<std::string> ran;
    class ActingBox final : public host::MessageBoxService {
    public:
        std::function<void()> inside;
        void show(const std::string&, const std::string&, host::MsgIcon) override
        {
            if (inside) std::exchange(inside, nullptr)();
        }
    } box;
    box.inside = [&] { runHandler(program().calls, [&] { ran.push_back("made in the box"); }); };
    host::services().messageBox = &box;
    tickWith([&] {
        post(&main(), [&] {
            runHandler(program().calls, [&] {
                ran.push_back("shows a box");
                host::messageBox("Busy");
                ran.push_back("box closed");
            });
        });
        post(&main(), [&] { runHandler(program().calls, [&] { ran.push_back("queued before"); }); });
    });
    host::services().messageBox = &host.boxes;
    EXPECT_EQ(ran, (std::vector<std::string>{"shows a box", "queued before", "made in the box", "box closed"}));
    EXPECT_EQ(program().calls.waiting(), 0u);
}

// Five clicks on the log's Apply during a tick: the first starts the log (one Save As) and
// disables Apply, so the four that waited behind it are dropped, as a click on the disabled button
// would be. The log runs until it is unticked.
TEST_F(LinkWaitTest, ClicksThatWaitedRunOnlyWhereTheirControlStillTakesThem)
{
    const std::string file =
        (std::filesystem::temp_directory_path() / ("qx_wait_log_" + std::to_string(::getpid()) + ".xls")).string();
    click(main(), "cmdLogStart");
    auto* columns = program().windows.find<frmLogSelect>();
    ASSERT_NE(columns, nullptr);
    host.dialogs.answer(file);
    host.dialogs.answer(file);
    tickWith([&] {
        for (int i = 0; i < 5; ++i) post(&main(), [columns] { columns->cmdApply->click(); });
    });
    EXPECT_EQ(program().calls.waiting(), 0u);
    EXPECT_EQ(host.dialogs.requests.size(), 1u);
    EXPECT_TRUE(program().log.logging());
    EXPECT_TRUE(takeBoxes().empty());

    main().controlTab().Check3->click();
    EXPECT_TRUE(runUntil([this] { return !program().log.logging(); }, 1.0));
    std::filesystem::remove(file);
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

// A drag step that waits behind a click on another display item, or behind a step of another
// part of the gauge, writes where and what the user dragged: the slider's position goes to the
// output the slider drove then, the gauge's to the limits of the item it showed then, and the
// low and the high pointer dragged in one tick both reach the chip.
TEST_F(LinkWaitTest, AWaitingDragWritesTheItemAndPartItCameFrom)
{
    const uint8_t lowOf0 = displayItem(0)->limit.low, highOf0 = displayItem(0)->limit.high;
    const uint8_t lowOf1 = displayItem(1)->limit.low;
    chip().poke(lowOf0, 0x0A);
    chip().poke(highOf0, 0x50);
    chip().poke(lowOf1, 0x0A);
    program().link.write(0x5C, 0xE2);  // PWM1 and PWM2 under manual control
    program().link.write(0x5D, 0xE2);
    program().link.write(0x30, 0x00);
    program().link.write(0x31, 0x00);
    const auto dragPointer = [this](int pointer, double v) {
        post(&main(), [this, pointer, v] {
            gauge().Element(pointer);
            gauge().PointerValue(v);
            emit gauge().Scroll();
        });
    };

    select(3);  // fan 1: the slider drives PWM1
    ASSERT_FALSE(tab().pnlSlider->isHidden());
    controls::Slider& slider = *tab().analog_output_slider;
    tickWith([&] {
        post(&main(), [this] { select(4); });  // fan 2 (PWM2), shown once the tick is over
        post(&main(), [&slider] {
            slider.Value(199);
            emit slider.Scroll();
            emit slider.Change();
        });
    });
    EXPECT_EQ(chip().peek(0x30), 199);
    EXPECT_EQ(chip().peek(0x31), 0x00);
    EXPECT_EQ(state().Slider_PWM, 2);

    select(0);
    tickWith([&] {
        post(&main(), [this] { select(1); });
        dragPointer(controls::Gauge::kLowPointer, -10);  // still item 0's pointer on the screen
    });
    EXPECT_EQ(chip().peek(lowOf0), 0xF6);  // -10 °C
    EXPECT_EQ(chip().peek(lowOf1), 0x0A);

    select(0);
    tickWith([&] {
        dragPointer(controls::Gauge::kLowPointer, -5);
        dragPointer(controls::Gauge::kHighPointer, 100);
    });
    EXPECT_EQ(chip().peek(lowOf0), 0xFB);  // -5 °C
    EXPECT_EQ(chip().peek(highOf0), 100);
    EXPECT_EQ(pointer(controls::Gauge::kLowPointer), -5);
    EXPECT_EQ(pointer(controls::Gauge::kHighPointer), 100);
    EXPECT_TRUE(takeBoxes().empty());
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
        if (posted || !program().calls.busy()) return;
        posted = true;
        post(&main(), [&] { dragLow(1500); });
    };
    dragLow(1200);
    loop.onTurn = nullptr;
    ASSERT_TRUE(posted);
    EXPECT_EQ(tachLimit(), limitFor1500);
    EXPECT_TRUE(takeBoxes().empty());
}

// A dialog closed by the user while a tick's transfer runs stays until the tick has returned,
// then is unloaded and deleted; a close that waited never unloads a window of the same name
// opened since.
TEST_F(LinkWaitTest, ADialogClosedDuringATickGoesOnceTheTickIsOver)
{
    struct Dialog {
        const char* name;
        std::function<QWidget*()> open;
    };
    const Dialog dialogs[] = {
        {frmAbout::kName, [this] { return &program().windows.open<frmAbout>(); }},
        {frmPowerVars::kName, [this] { return &program().windows.open<frmPowerVars>(); }},
        {frmSwitchAccess::kName, [this] { return &program().windows.open<frmSwitchAccess>(); }},
    };
    for (const Dialog& d : dialogs) {
        SCOPED_TRACE(d.name);
        QPointer<QWidget> dialog(d.open());
        bool stayedDuringTick = true;
        loop.watch = [&] {
            if (program().calls.busy() && (!dialog || !program().windows.find(d.name))) stayedDuringTick = false;
        };
        tickWith([&] { post(&main(), [&] { dialog->close(); }); });
        loop.watch = nullptr;
        EXPECT_TRUE(stayedDuringTick);
        EXPECT_EQ(program().windows.find(d.name), nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog);

        // Closed, then unloaded and opened again by the handler in progress: the new one stays.
        QPointer<QWidget> first(d.open());
        QWidget* second = nullptr;
        runHandler(program().calls, [&] {
            first->close();
            program().windows.unload(d.name);
            second = d.open();
        });
        EXPECT_EQ(dynamic_cast<QWidget*>(program().windows.find(d.name)), second);
        program().windows.unload(d.name);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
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
        if (program().calls.busy() && (!window || !displayTab)) stayedDuringTick = false;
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
        runHandler(program().calls, [&] {
            ++runs;
            ranDuringTheDetection = program().windows.find<frmAutoDetect>() != nullptr;
            program().link.read(0x5C);
        });
    });
    ASSERT_TRUE(host.runUntil([this] { return program().windows.find<frmAutoDetect>() == nullptr; }));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(ranDuringTheDetection);
    EXPECT_NE(control<QLineEdit>(*fans, "txtMinPWM(0)")->text(), "50");  // a duty was found
    EXPECT_FALSE(program().calls.mustWait());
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
        if (program().calls.busy() && !wizard) wizardStayed = false;
        if (posted || !program().calls.busy()) return;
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
    EXPECT_FALSE(program().calls.mustWait());
}

// The fan slider let go during a tick behind a click on a display item whose output runs under
// automatic control: that click hides the slider before the step's turn comes, and still the
// position the user left reaches the output the slider drove then.
TEST_F(LinkWaitTest, TheSliderPositionReachesTheChipAlsoWhenAClickBeforeItHidesTheSlider)
{
    program().link.write(0x5C, 0xE2);  // PWM1 under manual control, PWM2 automatic
    program().link.write(0x30, 0x00);
    select(3);  // fan 1: the slider drives PWM1
    ASSERT_FALSE(tab().pnlSlider->isHidden());
    controls::Slider& slider = *tab().analog_output_slider;
    tickWith([&] {
        post(&main(), [this] { select(4); });  // fan 2: no slider once it has run
        post(&main(), [&slider] {
            slider.Value(199);
            emit slider.Scroll();
            emit slider.Change();
        });
    });
    EXPECT_TRUE(tab().pnlSlider->isHidden());
    EXPECT_EQ(chip().peek(0x30), 199);
    EXPECT_EQ(program().calls.waiting(), 0u);
    EXPECT_TRUE(takeBoxes().empty());
}

// A gauge drag and a slider move during a tick, each behind a click whose handler shows a box:
// the step's turn comes while that box is open, and still the position the user left reaches the
// chip.
TEST_F(LinkWaitTest, TheLastDragPositionReachesTheChipAlsoWhileABoxIsOpen)
{
    program().link.write(0x5C, 0xE2);  // PWM1 under manual control
    program().link.write(0x30, 0x00);
    chip().poke(0x50, 0x0A);
    auto* button = new QPushButton("Apply", &main());
    QObject::connect(button, &QPushButton::clicked, &main(), main().handler([] { host::messageBox("Applied"); }));

    select(0);
    tickWith([&] {
        post(&main(), [button] { button->click(); });
        post(&main(), [this] {
            gauge().Element(controls::Gauge::kLowPointer);
            gauge().PointerValue(-10);
            emit gauge().Scroll();
        });
    });
    EXPECT_EQ(takeBoxes().size(), 1u);
    EXPECT_EQ(chip().peek(0x50), 0xF6);  // -10 °C

    select(3);  // fan 1: the slider drives PWM1
    controls::Slider& slider = *tab().analog_output_slider;
    tickWith([&] {
        post(&main(), [button] { button->click(); });
        post(&main(), [&slider] {
            slider.Value(199);
            emit slider.Scroll();
            emit slider.Change();
        });
    });
    EXPECT_EQ(takeBoxes().size(), 1u);
    EXPECT_EQ(chip().peek(0x30), 199);
    EXPECT_EQ(program().calls.waiting(), 0u);
}

// A heater click and a button click made in that order during a tick: the heater's click runs
// first, before the button's, also when the button's handler shows a box; the box shows what the
// heater does.
TEST_F(LinkWaitTest, ACheckBoxClickThatWaitedRunsBeforeTheClicksMadeAfterIt)
{
    for (const bool showsABox : {false, true}) {
        SCOPED_TRACE(showsABox ? "the button shows a box" : "the button shows nothing");
        auto* heater = main().controlTab().chkHeat1;
        heater->Value(0);
        ASSERT_FALSE(board().heaterOn(1));
        auto* button = new QPushButton("Apply", &main());
        bool heaterOnWhenButtonRan = false;
        QObject::connect(button, &QPushButton::clicked, &main(), main().handler([&, showsABox] {
            heaterOnWhenButtonRan = board().heaterOn(1);
            if (showsABox) host::messageBox("Applied");
        }));
        tickWith([&] {
            post(&main(), [heater] { heater->click(); });
            post(&main(), [button] { button->click(); });
        });
        EXPECT_TRUE(heaterOnWhenButtonRan);
        EXPECT_TRUE(board().heaterOn(1));
        EXPECT_EQ(heater->Value(), 1);
        EXPECT_EQ(takeBoxes().size(), showsABox ? 1u : 0u);
        EXPECT_EQ(program().calls.waiting(), 0u);
        delete button;
    }
}

// Clicks on a heater box during a tick, the box disabled before their turn: every click is
// dropped, and the box shows the heater as it is, whatever it showed after each click.
TEST_F(LinkWaitTest, CheckBoxClicksThatAreAllDroppedLeaveTheBoxAsTheHeaterIs)
{
    const struct {
        const char* name;
        bool heaterOn;
        int clicks;
    } cases[] = {
        {"one click on a clear box", false, 1},
        {"two clicks on a clear box", false, 2},
        {"two clicks on a ticked box", true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* heater = main().controlTab().chkHeat1;
        heater->setEnabled(true);
        if (heater->Value() != static_cast<int>(c.heaterOn)) heater->click();
        ASSERT_EQ(board().heaterOn(1), c.heaterOn);
        tickWith([&] {
            for (int i = 0; i < c.clicks; ++i) post(&main(), [heater] { heater->click(); });
            post(&main(), [heater] { heater->setEnabled(false); });
        });
        EXPECT_EQ(board().heaterOn(1), c.heaterOn);
        EXPECT_EQ(heater->Value(), static_cast<int>(c.heaterOn));
        EXPECT_EQ(program().calls.waiting(), 0u);
    }
    EXPECT_TRUE(takeBoxes().empty());
}

}  // namespace
}  // namespace qx::app::testing

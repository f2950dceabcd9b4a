// The program on the motherboard road on Qt's own event loop: the chip's registers go over the
// south bridge's SMBus host (transfers as slow as on a real bridge, running the message loop while
// they wait), the heaters and switch devices stay on the parallel port; monitoring runs with the
// poll at 10 ms. User input arrives as Qt events posted in the middle of a transfer.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>

#include "evalapp/fantools/fan_config_form.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/wizard/init_form.h"
#include "platform/controls/gauge.h"
#include "platform/controls/tab_control.h"
#include "sim/south_bridge.h"

namespace qx::app::testing {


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

class MotherboardRoadTest : public AppTest {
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
            if (posted || !program().calls.busy()) return;
            posted = true;
            during();
        };
        tick();
        loop.onTurn = nullptr;
        ASSERT_TRUE(posted) << "the tick ran no transfer";
    }

    // Runs the program on Qt's loop until `done` holds, for at most `seconds` of the clock: the
    // poll ticks at its interval as its timer would, until the window has gone. False at the limit.
    bool runUntil(const std::function<bool()>& done, double seconds)
    {
        const double end = host.clock.elapsed() + seconds;
        double nextTick = host.clock.elapsed();
        QPointer<FormTimer> poll(main_->visual_timer);
        while (!done()) {
            if (host.clock.elapsed() > end) return false;
            if (poll && !program().windows.ended() && poll->Enabled() && host.clock.elapsed() >= nextTick) {
                nextTick = host.clock.elapsed() + poll->Interval() / 1000.0;
                ticking_ = true;
                emit poll->Timer();
                ticking_ = false;
            }
            host::processEvents();
        }
        return true;
    }
    // Posts `action` as the user's input so that it arrives during the first transfer of the next
    // poll tick (it waits for that tick).
    void duringNextTick(std::function<void()> action)
    {
        auto pending = std::make_shared<std::function<void()>>(std::move(action));
        loop.onTurn = [this, pending] {
            if (!*pending || !ticking_ || !program().calls.busy()) return;
            post(&main(), std::exchange(*pending, nullptr));
        };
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
    bool ticking_ = false;
    host::MessageLoop* saved_ = nullptr;
};

}  // namespace qx::app::testing

// Cost of one monitoring tick in the main window, bus and drawing, on the simulated board.
//
// The poll ticks every 10 ms once a display item is selected. The window is shown on the
// offscreen platform with the "Visual Display" tab in front, after Easy Setup (monitoring
// started in the chip, diodes switched in, heater 1 on, so the readings move). The clock is the
// host's fake clock, moved 10 ms per tick, so the chip converts at its own pace.
//
// BM_MonitoringTick: a tick and the painting it causes (gauge, lamps, labels, panel), with the
//   chart's redraw once every StripChart::kRedrawMs of ticks, as at 10 ms ticks. Target: at
//   most 300 us of processor time (3 % of one core at the tick's period); "of_target" is the
//   processor time a tick took as a share of it (the CPU column is the process's processor time).
// BM_MonitoringTickBus: the tick alone: its dozen register reads through the whole stack and
//   what it stores and hands to the widgets.
#include <memory>

#include <QCoreApplication>
#include <QEvent>
#include <benchmark/benchmark.h>

#include "bench/processor_time.h"
#include "bench/program_on_board.h"
#include "comport/src/engine.h"
#include "evalapp/link/program.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "platform/controls/strip_chart.h"
#include "platform/controls/tab_control.h"
#include "platform/host/host.h"
#include "sim/machine.h"
#include "tests/support/fake_host.h"

namespace {

using qx::app::MainForm;
using qx::app::Program;

constexpr double kPeriodSeconds = 0.010;
constexpr double kTickTarget = 300e-6;  // seconds

// The program as the start-up leaves it, with monitoring running on the "Visual Display" tab.
class Monitoring {
public:
    Monitoring()
    {
        program = qx::bench::programOnPlainBoard();

        main = &program->windows.open<MainForm>();
        main->resize(1000, 700);
        main->Main_Form_Tab->Tab(MainForm::kVisualDisplayTab);
        main->Main_Form_Tab_Click(MainForm::kMainTab);
        main->visualDisplayTab().Command1_Click();  // Easy Setup: the chip monitors
        main->visual_timer->Enabled(false);         // the benchmark ticks instead of the timer
        program->Heater_1.HeaterOn(true);
        // A chart full across its width, as after a minute of monitoring.
        for (int i = 0; i < main->visualDisplayTab().Strip2->VisiblePoints(); ++i) tick();
        QCoreApplication::processEvents();
    }
    ~Monitoring()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        program.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qx::comport::Engine::resetDefaultInstance();
        qx::sim::Machine::resetInstance();
    }

    void tick()
    {
        host.clock.advance(kPeriodSeconds);
        main->visual_timer_Timer();
    }

    qx::host::ScopedHostServices host;
    std::unique_ptr<Program> program;
    MainForm* main = nullptr;
};

void BM_MonitoringTick(benchmark::State& state)
{
    Monitoring m;
    qx::controls::StripChart& chart = *m.main->visualDisplayTab().Strip2;
    constexpr int kTicksPerRedraw = static_cast<int>(qx::controls::StripChart::kRedrawMs / (kPeriodSeconds * 1000));
    int64_t ticks = 0;
    const double cpu0 = qx::bench::processSeconds();
    for (auto _ : state) {
        m.tick();
        QCoreApplication::processEvents();                   // the widgets the tick changed paint themselves
        if (++ticks % kTicksPerRedraw == 0) chart.redraw();  // painted at the next tick's turn
    }
    const double cpu = qx::bench::processSeconds() - cpu0;
    state.counters["of_target"] = cpu / static_cast<double>(state.iterations()) / kTickTarget;
}
BENCHMARK(BM_MonitoringTick)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

void BM_MonitoringTickBus(benchmark::State& state)
{
    Monitoring m;
    for (auto _ : state) m.tick();
}
BENCHMARK(BM_MonitoringTickBus)->Unit(benchmark::kMicrosecond);

}  // namespace

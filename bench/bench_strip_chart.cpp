// Cost of the strip chart under the monitoring poll: a dozen traces that each take a point
// every 10 ms, with a full history (ten minutes). A tick appends one point per trace; the chart
// redraws once every StripChart::kRedrawMs.
//
// BM_StripChartTick: one tick's appends. Target: at most 10 us of processor time (0.1 % of one
//   core at the 10 ms period).
// BM_StripChartTickAndRedraw: a tick's appends and a full redraw, with 500 to 60000 steps across
//   the width (6000 is a minute at 10 ms, the monitoring charts' default). Target: at most 4 ms
//   of processor time a redraw at 6000 steps (2 % of one core at a redraw every 200 ms).
// "of_target" is the processor time as a share of the target (at 6000 steps for the redraw); the
// CPU column is the process's processor time.
#include <cmath>
#include <memory>

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <qcustomplot.h>

#include "bench/processor_time.h"
#include "platform/controls/strip_chart.h"

namespace {

constexpr int kTraces = 12;
constexpr int kMinuteSteps = 6000;
constexpr double kTickTarget = 10e-6;   // seconds of processor time
constexpr double kRedrawTarget = 4e-3;  // seconds of processor time, at kMinuteSteps

std::unique_ptr<qx::controls::StripChart> fullChart(int visiblePoints)
{
    auto chart = std::make_unique<qx::controls::StripChart>();
    chart->resize(800, 300);
    for (int t = 0; t < kTraces; ++t) chart->AddTrace(t < 7 ? 0 : 1, QColor::fromHsv(t * 30, 255, 200));
    chart->AxisMin(0, -20);
    chart->AxisMax(0, 120);
    chart->AxisMin(1, 0);
    chart->AxisMax(1, 20000);
    for (int label = 0; label < 13; ++label) chart->AddLabel(QString("Label %1").arg(label), label % 2, label * 10.0);
    chart->VisiblePoints(visiblePoints);
    // A full history, so that every append also pays for dropping old points.
    for (int i = 0; i < qx::controls::StripChart::kHistoryPoints; ++i)
        for (int t = 0; t < kTraces; ++t) chart->AddPoint(t, 50 + 30 * std::sin(i * 0.01 + t));
    chart->show();
    chart->plot()->replot();
    return chart;
}

void tick(qx::controls::StripChart& chart, int64_t step)
{
    for (int t = 0; t < kTraces; ++t) chart.AddPoint(t, 50 + 30 * std::sin(step * 0.01 + t));
}

// One poll tick's appends.
void BM_StripChartTick(benchmark::State& state)
{
    auto chart = fullChart(static_cast<int>(state.range(0)));
    int64_t step = 0;
    const double cpu0 = qx::bench::processSeconds();
    for (auto _ : state) tick(*chart, ++step);
    const double cpu = qx::bench::processSeconds() - cpu0;
    state.counters["of_target"] = cpu / static_cast<double>(state.iterations()) / kTickTarget;
}
BENCHMARK(BM_StripChartTick)->Arg(1000)->MeasureProcessCPUTime()->Unit(benchmark::kMicrosecond);

// One tick's appends and a full redraw of the chart, as each displayed frame costs.
void BM_StripChartTickAndRedraw(benchmark::State& state)
{
    auto chart = fullChart(static_cast<int>(state.range(0)));
    int64_t step = 0;
    const double cpu0 = qx::bench::processSeconds();
    for (auto _ : state) {
        tick(*chart, ++step);
        chart->redraw();
        QCoreApplication::processEvents();  // the repaint
    }
    const double cpu = qx::bench::processSeconds() - cpu0;
    if (state.range(0) == kMinuteSteps)
        state.counters["of_target"] = cpu / static_cast<double>(state.iterations()) / kRedrawTarget;
}
BENCHMARK(BM_StripChartTickAndRedraw)
    ->Arg(500)
    ->Arg(kMinuteSteps)
    ->Arg(60000)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

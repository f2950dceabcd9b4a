// The program's resident memory while it monitors at its 10 ms tick for an hour, as a person
// sees it in a system monitor: how far it grows above what the program held when monitoring
// began.
//
// The main window opens on the simulated board (offscreen unless QT_QPA_PLATFORM names another
// platform) with the "Visual Display" tab in front. Easy Setup runs (the chip monitors, diodes
// switched in), heater 1 is switched on so that the readings move, and a voltage item and then
// item 0 are selected, which sets the poll to its 10 ms tick and has each chart drawn once, as
// after a first look at a voltage and a temperature; the resident memory then is the start. The
// host's clock is the fake one, moved 10 ms a tick, so an hour of monitoring runs in about a
// minute: each tick is the poll's tick, then a turn of the message loop (the widgets the tick
// changed paint themselves), and every StripChart::kRedrawMs of ticks the chart in front
// redraws, as the program's charts do. Both charts take their points (9 traces and 5), one of
// them drawn at a time, each keeping its ten minutes of history for the wheel zoom.
//
// After the hour the user looks at the whole history: the wheel zooms the temperature chart out
// to its ten minutes, then a voltage item brings the voltage chart to the front and the wheel
// zooms it out too, and monitoring goes on for a further minute with that chart drawing all its
// history at every redraw.
//
// The figure is the largest growth of the resident memory (VmRSS) above the start over the hour
// and the minute after it, read after every minute of monitoring and after each zoom. Target:
// at most 25 MB, so that the program levels off a little above its own start however long it
// monitors. It prints the growth along the way (beside the growth of the bytes allocated, which
// counts a block whole from the moment it is taken, while the resident memory counts only the
// pages written), the figure, the target and their ratio, and exits with 1 when the figure is
// above its target.
//
// Usage: bench_monitoring_memory [minutes], the minutes of monitoring before the zoom (60).
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QEvent>
#include <QWheelEvent>

#include "bench/program_on_board.h"
#include "comport/src/engine.h"
#include "evalapp/link/program.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/ui/form_timer.h"
#include "platform/controls/strip_chart.h"
#include "platform/controls/tab_control.h"
#include "sim/machine.h"
#include "tests/support/fake_host.h"

namespace {

using qx::app::MainForm;
using qx::controls::StripChart;

constexpr double kTargetMb = 25;
constexpr int kDefaultMinutes = 60;
constexpr int kPeriodMs = 10;
constexpr int kTicksPerMinute = 60 * 1000 / kPeriodMs;
constexpr int kTicksPerRedraw = StripChart::kRedrawMs / kPeriodMs;
constexpr int kVoltageItem = 7;  // 5V, on the voltage chart

// What the process holds in memory, in MB of 2^20 bytes: resident (VmRSS) and in use on the heap.
double residentMb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atof(line.c_str() + 6) / 1024;  // kB
    return 0;
}

double heapInUseMb()
{
    const struct mallinfo2 heap = mallinfo2();
    return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024 * 1024);  // blocks on the heap and mapped alone
}

class Bench {
public:
    Bench() : program_(qx::bench::programOnPlainBoard()), main_(program_->windows.open<MainForm>())
    {
        main_.show();
        main_.Main_Form_Tab->Tab(MainForm::kVisualDisplayTab);
        main_.Main_Form_Tab_Click(MainForm::kMainTab);
        tab().Command1_Click();  // Easy Setup: the chip monitors
        program_->Heater_1.HeaterOn(true);
        settle();
        opened_ = residentMb();
        for (int item : {kVoltageItem, 0}) {  // the poll's tick is 10 ms now
            tab().visualdisplaytext_Click(item);
            main_.visual_timer->Enabled(false);  // the benchmark ticks instead of the timer
            settle();
            chartInFront().redraw();
            settle();
        }
        start_ = residentMb();
        heapStart_ = heapInUseMb();
    }
    ~Bench()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        program_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qx::comport::Engine::resetDefaultInstance();
        qx::sim::Machine::resetInstance();
    }

    void monitor(int minutes)
    {
        for (int m = 0; m < minutes; ++m) {
            for (int i = 0; i < kTicksPerMinute; ++i) tick();
            ++minutes_;
            sample("monitoring", minutes_ % 5 == 0 || minutes_ <= 2);
        }
    }

    // The user zooms the chart in front out to its whole history with the wheel.
    void zoomOutFully(StripChart& chart)
    {
        while (chart.VisiblePoints() < StripChart::kHistoryPoints) {
            const QPointF at(chart.width() / 2.0, chart.height() / 2.0);
            QWheelEvent wheel(at, chart.mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(&chart, &wheel);
        }
        chart.redraw();
        settle();
        sample(("zoomed out to the whole history (" + chart.objectName() + ")").toStdString(), true);
    }

    void lookAtTheWholeHistory()
    {
        zoomOutFully(*tab().Strip2);
        tab().visualdisplaytext_Click(kVoltageItem);
        main_.visual_timer->Enabled(false);
        settle();
        zoomOutFully(*tab().Strip3);
        monitor(1);
    }

    double opened() const { return opened_; }
    double start() const { return start_; }
    double largestGrowth() const { return largest_; }

private:
    qx::app::VisualDisplayTab& tab() { return main_.visualDisplayTab(); }
    StripChart& chartInFront() { return tab().Strip2->isHidden() ? *tab().Strip3 : *tab().Strip2; }

    void tick()
    {
        host_.clock.advance(kPeriodMs / 1000.0);
        main_.visual_timer_Timer();
        QCoreApplication::processEvents();
        if (++ticks_ % kTicksPerRedraw == 0) chartInFront().redraw();  // painted at the next turn
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    void sample(const std::string& when, bool print)
    {
        const double growth = residentMb() - start_;
        largest_ = std::max(largest_, growth);
        if (print)
            std::printf("%3d min, %s: resident %+6.1f MB, heap in use %+6.1f MB\n", minutes_, when.c_str(), growth,
                        heapInUseMb() - heapStart_);
        std::fflush(stdout);
    }

    qx::host::ScopedHostServices host_;
    std::unique_ptr<qx::app::Program> program_;
    MainForm& main_;
    long ticks_ = 0;
    int minutes_ = 0;
    double opened_ = 0;
    double start_ = 0;
    double heapStart_ = 0;
    double largest_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    const int minutes = argc > 1 ? std::atoi(argv[1]) : kDefaultMinutes;
    if (argc > 2 || minutes < 1) {
        std::fprintf(stderr, "usage: %s [minutes]\n", argv[0]);
        return 2;
    }

    double largest = 0;
    {
        Bench bench;
        std::printf("main window open: resident %.1f MB; both charts drawn once, the start: %.1f MB\n", bench.opened(),
                    bench.start());
        bench.monitor(minutes);
        bench.lookAtTheWholeHistory();
        largest = bench.largestGrowth();
    }
    std::printf("largest growth of the resident memory: %.1f MB, target %.1f MB, ratio to target %.2f\n", largest,
                kTargetMb, largest / kTargetMb);
    std::fflush(stdout);
    return largest <= kTargetMb ? 0 : 1;
}

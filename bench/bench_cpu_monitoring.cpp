// The program's processor time while it monitors, as a person sees it running.
//
// The main window opens on the simulated board (offscreen unless QT_QPA_PLATFORM names another
// platform) with the "Visual Display" tab in front. Easy Setup runs (the chip monitors, diodes
// switched in), heater 1 is switched on so that the readings move, and display item 0 is
// selected, which starts the poll at its 10 ms tick. Then the program runs on its own real
// timers and message loop for 30 s of real time (or the seconds given as the first argument),
// and reads its own processor time (user and system) over that time.
//
// Target: at most 5 % of one core. It prints the share, the target and their ratio, and exits
// with 1 when the share is above the target.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include <QApplication>
#include <QEvent>
#include <QTimer>

#include "bench/program_on_board.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/ui/form_timer.h"
#include "platform/controls/tab_control.h"
#include "platform/host/host.h"
#include "platform/host/qt/qt_host.h"

namespace {

constexpr double kTargetShare = 0.05;
constexpr double kDefaultSeconds = 30;

double processorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    qx::host::installQtServices();
    const double runSeconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;

    auto program = qx::bench::programOnPlainBoard();

    auto& main = program->windows.open<qx::app::MainForm>();
    main.show();
    main.Main_Form_Tab->Tab(qx::app::MainForm::kVisualDisplayTab);
    main.Main_Form_Tab_Click(qx::app::MainForm::kMainTab);
    main.visualDisplayTab().Command1_Click();  // Easy Setup
    program->Heater_1.HeaterOn(true);
    main.visualDisplayTab().visualdisplaytext_Click(0);  // the poll ticks every 10 ms
    QCoreApplication::processEvents();

    long ticks = 0;
    QObject::connect(main.visual_timer, &qx::app::FormTimer::Timer, [&] { ++ticks; });
    double cpu0 = 0;
    double wall0 = 0;
    QTimer::singleShot(0, [&] {
        ticks = 0;
        cpu0 = processorSeconds();
        wall0 = qx::host::hostClock().monotonicSeconds();
        QTimer::singleShot(static_cast<int>(runSeconds * 1000), &app, &QCoreApplication::quit);
    });
    QApplication::exec();
    const double cpu = processorSeconds() - cpu0;
    const double wall = qx::host::hostClock().monotonicSeconds() - wall0;

    const double share = wall > 0 ? cpu / wall : 0;
    std::printf("monitoring on the Visual Display tab for %.1f s: %ld ticks (%.1f ms apart), processor %.3f s\n", wall,
                ticks, ticks > 0 ? wall * 1000 / static_cast<double>(ticks) : 0.0, cpu);
    std::printf("share of one core %.2f %%, target %.2f %%, ratio to target %.2f\n", share * 100, kTargetShare * 100,
                share / kTargetShare);
    std::fflush(stdout);
    const bool met = share <= kTargetShare;

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    program.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    return met ? 0 : 1;
}

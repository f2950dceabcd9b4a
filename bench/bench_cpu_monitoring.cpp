// The program's processor time while it monitors, as a person sees it running, alone and while
// the monitoring log writes its rows.
//
// The main window opens on the simulated board (offscreen unless QT_QPA_PLATFORM names another
// platform) with the "Visual Display" tab in front. Easy Setup runs (the chip monitors, diodes
// switched in), heater 1 is switched on so that the readings move, and display item 0 is
// selected, which starts the poll at its 10 ms tick. Then the program runs on its own real
// timers and message loop, and reads its own processor time (user and system) over that time,
// in three cases:
//
//   monitoring  the poll alone;
//   log         the poll and a monitoring log at the delay box's own delay (".1", a row every
//               100 ms);
//   shortest    the poll and a log at delay 0, the shortest the log allows (a row every 20 ms).
//
// A log is started as the user starts one: on the "Control " tab, "Make New Log" opens "Log
// Data", every column is ticked (Select All in the three frames and THERM#), Apply asks for the
// file (answered with a file in a temporary directory, removed at the end) and starts the log;
// then the Visual Display tab comes back to the front, as for monitoring alone. Unticking
// "Logging to File" stops the log.
//
// Each case runs for 30 s of real time (or the seconds given as the first argument), in ten
// slices taken in turn (monitoring, log, shortest, monitoring, ...), so that a change in the
// machine's load falls on every case alike; each slice starts after half a second for the start
// to settle. Further arguments choose the cases (the log cases bring monitoring alone along, their
// reference).
//
// Targets: monitoring alone at most 5 % of one core; a log at most 5 % of one core above
// monitoring alone. It prints each share, the targets and their ratios, and exits with 1 when a
// share is above its target.
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "bench/processor_time.h"
#include "bench/program_on_board.h"
#include "common/number_text.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/log_select_form.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/form_timer.h"
#include "platform/controls/tab_control.h"
#include "platform/host/host.h"
#include "platform/host/qt/qt_host.h"

namespace {

namespace fs = std::filesystem;

constexpr double kTargetShare = 0.05;     // monitoring alone, of one core
constexpr double kTargetLogExtra = 0.05;  // a log, above monitoring alone, of one core
constexpr double kDefaultSeconds = 30;
constexpr int kSlices = 10;
constexpr double kSettleSeconds = 0.5;

double wallSeconds() { return qx::host::hostClock().monotonicSeconds(); }

// Lets the program run on its own timers and message loop for that long.
void runFor(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The save dialog as the user answers it: always the same file.
class ChosenFile final : public qx::host::FileDialogService {
public:
    explicit ChosenFile(std::string path) : path_(std::move(path)) {}
    qx::host::FileDialogResult show(const qx::host::FileDialogRequest&) override { return {false, path_}; }

private:
    std::string path_;
};

struct Case {
    const char* name;
    const char* delay;  // the delay box's text; nullptr for monitoring alone
    bool chosen = false;
    double cpu = 0;
    double wall = 0;
    long ticks = 0;
    long rows = 0;
    double share() const { return wall > 0 ? cpu / wall : 0; }
};

class Bench {
public:
    explicit Bench(qx::app::Program& program) : program_(program), main_(program.windows.open<qx::app::MainForm>())
    {
        main_.show();
        main_.Main_Form_Tab->Tab(qx::app::MainForm::kVisualDisplayTab);
        main_.Main_Form_Tab_Click(qx::app::MainForm::kMainTab);
        main_.visualDisplayTab().Command1_Click();  // Easy Setup
        program_.Heater_1.HeaterOn(true);
        main_.visualDisplayTab().visualdisplaytext_Click(0);  // the poll ticks every 10 ms
        QCoreApplication::processEvents();
        QObject::connect(main_.visual_timer, &qx::app::FormTimer::Timer, [this] { ++ticks_; });
    }

    // One slice of a case: the log started (when the case has one), the start settled, the slice
    // measured, the log stopped.
    bool runSlice(Case& c, double seconds)
    {
        if (c.delay && !startLog(c.delay)) return false;
        runFor(kSettleSeconds);
        const long rows0 = rowsLogged();
        const long ticks0 = ticks_;
        const double cpu0 = qx::bench::processSeconds();
        const double wall0 = wallSeconds();
        runFor(seconds);
        c.cpu += qx::bench::processSeconds() - cpu0;
        c.wall += wallSeconds() - wall0;
        c.ticks += ticks_ - ticks0;
        if (c.delay) {
            c.rows += rowsLogged() - rows0;
            return stopLog();
        }
        return true;
    }

private:
    qx::app::ControlTab& control() { return main_.controlTab(); }

    // The user brings another tab to the front.
    void showTab(int tab)
    {
        const int previous = main_.Main_Form_Tab->Tab();
        main_.Main_Form_Tab->Tab(tab);
        main_.Main_Form_Tab_Click(previous);
    }

    bool startLog(const char* delay)
    {
        showTab(qx::app::MainForm::kControlTab);
        control().Text1->setText(delay);
        control().cmdLogStart->click();  // "Make New Log"
        auto* dialog = program_.windows.find<qx::app::frmLogSelect>();
        if (!dialog) {
            std::fprintf(stderr, "\"Make New Log\" opened no \"Log Data\" dialog\n");
            return false;
        }
        for (QPushButton* all : dialog->cmdSelAll) all->click();
        dialog->chkLogVar[qx::app::kLogThermColumn]->setChecked(true);
        dialog->cmdApply->click();
        showTab(qx::app::MainForm::kVisualDisplayTab);
        if (!program_.log.logging()) {
            std::fprintf(stderr, "the log did not start\n");
            return false;
        }
        return true;
    }

    bool stopLog()
    {
        if (!program_.log.logging()) {
            std::fprintf(stderr, "the log stopped by itself\n");
            return false;
        }
        control().Check3->click();  // untick "Logging to File"
        QCoreApplication::processEvents();
        if (program_.log.logging()) {
            std::fprintf(stderr, "the log did not stop\n");
            return false;
        }
        return true;
    }

    long rowsLogged() const { return static_cast<long>(qx::numberOf(program_.log.controls().counterText)); }

    qx::app::Program& program_;
    qx::app::MainForm& main_;
    long ticks_ = 0;
};

}  // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    qx::host::installQtServices();

    std::array<Case, 3> cases = {{{"monitoring", nullptr}, {"log", ".1"}, {"shortest", "0"}}};
    const double runSeconds = argc > 1 ? std::atof(argv[1]) : kDefaultSeconds;
    for (int i = 2; i < argc; ++i) {
        bool known = false;
        for (Case& c : cases)
            if (std::strcmp(argv[i], c.name) == 0) c.chosen = known = true;
        if (!known) {
            std::fprintf(stderr, "usage: %s [seconds] [monitoring|log|shortest]...\n", argv[0]);
            return 2;
        }
    }
    if (argc <= 2)
        for (Case& c : cases) c.chosen = true;
    cases[0].chosen = true;  // the reference of the log cases

    const fs::path dir = fs::temp_directory_path() / ("qx_bench_cpu_log_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    ChosenFile chosenFile((dir / "bench.xls").string());
    qx::host::services().fileDialog = &chosenFile;

    bool ran = true;
    {
        auto program = qx::bench::programOnPlainBoard();
        {
            Bench bench(*program);
            for (int slice = 0; slice < kSlices && ran; ++slice)
                for (Case& c : cases)
                    if (c.chosen && ran) ran = bench.runSlice(c, runSeconds / kSlices);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        program.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    fs::remove_all(dir);
    if (!ran) return 1;

    const Case& alone = cases[0];
    for (const Case& c : cases) {
        if (!c.chosen) continue;
        std::printf("%-10s %.1f s: %ld ticks (%.1f ms apart)", c.name, c.wall, c.ticks,
                    c.ticks > 0 ? c.wall * 1000 / static_cast<double>(c.ticks) : 0.0);
        if (c.delay)
            std::printf(", %ld rows (%.1f ms apart)", c.rows,
                        c.rows > 0 ? c.wall * 1000 / static_cast<double>(c.rows) : 0.0);
        std::printf(", processor %.3f s, share of one core %.2f %%\n", c.cpu, c.share() * 100);
    }
    std::printf("monitoring alone: share %.2f %%, target %.2f %%, ratio to target %.2f\n", alone.share() * 100,
                kTargetShare * 100, alone.share() / kTargetShare);
    bool met = alone.share() <= kTargetShare;
    for (const Case& c : cases) {
        if (!c.chosen || !c.delay) continue;
        const double extra = c.share() - alone.share();
        std::printf(
            "%s (delay \"%s\"): %+.2f %% of one core above monitoring alone, target %.2f %%, ratio to "
            "target %.2f\n",
            c.name, c.delay, extra * 100, kTargetLogExtra * 100, extra / kTargetLogExtra);
        met = met && extra <= kTargetLogExtra;
    }
    std::fflush(stdout);
    return met ? 0 : 1;
}

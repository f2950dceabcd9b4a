// Start-up: from the program's first object to its main window shown and painted, on the
// simulated board and the offscreen platform.
//
// BM_StartUpToMainWindow: the program's state, the communications objects created by name with
//   the parallel-port kit bound by name, the register table, and the main window with its four
//   tabs opened, shown and painted once. The host services are the fakes, so nothing waits on
//   the real clock. Target: at most 250 ms, well inside the half second after which a person
//   notices the wait.
#include <memory>

#include <QApplication>
#include <QEvent>
#include <benchmark/benchmark.h>

#include "bench/program_on_board.h"
#include "comport/src/engine.h"
#include "evalapp/link/program.h"
#include "evalapp/mainwindow/main_form.h"
#include "sim/machine.h"
#include "tests/support/fake_host.h"

namespace {

using qx::app::MainForm;
using qx::app::Program;

void BM_StartUpToMainWindow(benchmark::State& state)
{
    qx::host::ScopedHostServices host;
    for (auto _ : state) {
        auto program = qx::bench::programOnPlainBoard();
        auto& main = program->windows.open<MainForm>();
        main.show();
        QCoreApplication::processEvents();  // the first paint

        state.PauseTiming();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        program.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        qx::comport::Engine::resetDefaultInstance();
        qx::sim::Machine::resetInstance();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToMainWindow)->Unit(benchmark::kMillisecond);

}  // namespace

// A fresh program on a fresh simulated machine, with the program's windows. The machine is set up
// from an options text as QX3350_SIM takes it; the communications library is created by name and
// reaches the board through the parallel-port kit. Message boxes and the clock are the host's
// fakes. Everything is put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "evalapp/link/program.h"
#include "platform/host/host.h"
#include "sim/board.h"
#include "sim/machine.h"
#include "tests/support/fake_host.h"

namespace qx::app {
class InitForm;
class MainForm;
}  // namespace qx::app

namespace qx::app::testing {

// A control a test looks up by name is not in the window (renamed, or of another type).
class MissingControl : public std::runtime_error {
public:
    MissingControl(const QWidget& window, const QString& name);
};

class AppTest : public ::testing::Test {
public:
    AppTest();
    ~AppTest() override;

    // Replaces the machine with the default set-up of these options and starts a fresh program.
    void startMachine(std::string_view options = "wiring=plain,chip=0x5C");
    // Replaces the machine with an empty one that `build` fills, and starts a fresh program.
    void startMachine(const std::function<void(sim::Machine&)>& build);
    // Adds a parallel port at base with a board of this wiring and chip address plugged in.
    static sim::Board& addBoardOnNewPort(sim::Machine& machine, uint16_t base, sim::Wiring wiring, uint8_t chip);
    sim::Board& board();
    // The chip on the motherboard's SMBus (another chip than the board's).
    sim::Qx3350& motherboardChip();
    Program& program() { return *program_; }
    ProgramState& state() { return program_->state; }

    // The link as the wizard's Finish leaves it for the board on port 1 (plain wiring, the chip at
    // 0x5C), without the wizard; the main window is not loaded yet.
    void linkAsFinishLeavesIt();

    InitForm& openWizard();
    // The wizard's search on the printer port (Next, Next) and, when a row was found, Finish.
    InitForm& searchPrinterPort();
    MainForm& finishOnFirstRow(InitForm& wizard);
    // The program as the wizard's Finish leaves it for the board on port 1, with the main window
    // loaded and shown (the whole start-up).
    MainForm& startUp(std::string_view options = "wiring=plain,chip=0x5C");

    // A child control by its name and type, never null: when there is none, it throws
    // MissingControl, which ends the one test as failed (gtest reports the exception with the
    // control's name) while the other tests run on.
    template <class T = QWidget>
    T* control(QWidget& window, const QString& name)
    {
        T* c = window.findChild<T*>(name);
        if (!c) throw MissingControl(window, name);
        return c;
    }
    void click(QWidget& window, const QString& name) { control<QAbstractButton>(window, name)->click(); }

    // The board's bus as transfers ("5C[7B]->55", "92<-08", ...).
    std::vector<std::string> busTransfers();
    // Only the transfers with the switch devices.
    std::vector<std::string> switchTransfers();
    // The chip's register writes ("67<-3C"), switch devices left out.
    std::vector<std::string> chipWrites();
    void clearBus();
    // Boxes shown since the last call.
    std::vector<host::RecordedBox> takeBoxes();

    host::ScopedHostServices host;

private:
    std::unique_ptr<Program> program_;
};

}  // namespace qx::app::testing

/*
 * Gives each test a fresh program on a fresh simulated machine, drives the wizard to the main
 * window, and reads the board's bus log and the shown message boxes. Every start follows one
 * order: flush released windows, drop the program, flush again, rebuild the machine, reset the
 * communications engine, then create the program. The destructor runs the same teardown and also
 * clears the machine.
 */
#include "evalapp/tests/app_fixture.h"

#include <QCoreApplication>
#include <QEvent>

#include "common/bool16.h"
#include "comport/src/engine.h"
#include "evalapp/link/tests/program_on_board.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/wizard/init_form.h"
#include "platform/com/com.h"
#include "sim/backends.h"
#include "sim/machine.h"
#include "sim/motherboard.h"

namespace qx::app::testing {

namespace {
// Windows released by their own handlers go once the handlers have returned.
void deleteReleasedWindows() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
}  // namespace

MissingControl::MissingControl(const QWidget& window, const QString& name)
    : std::runtime_error("no control " + name.toStdString() + " of that type in " + window.objectName().toStdString())
{
}

AppTest::AppTest()
{
    sim::installSimulatedBackends();
    startMachine();
}

AppTest::~AppTest()
{
    // The first flush deletes windows already released; the second, after the reset, deletes those
    // released while the program was destroyed.
    deleteReleasedWindows();
    program_.reset();
    deleteReleasedWindows();
    comport::Engine::resetDefaultInstance();
    com::clearBindFailures();
    sim::Machine::resetInstance();
}

void AppTest::startMachine(std::string_view options)
{
    deleteReleasedWindows();
    program_.reset();
    deleteReleasedWindows();
    // The machine is rebuilt before the engine reset so the new engine reaches this machine.
    sim::Machine::resetToDefault(options);
    comport::Engine::resetDefaultInstance();  // on the kit library bound by name
    program_ = std::make_unique<Program>();
}

void AppTest::startMachine(const std::function<void(sim::Machine&)>& build)
{
    deleteReleasedWindows();
    program_.reset();
    deleteReleasedWindows();
    // resetInstance leaves an empty machine, and build fills it before the engine and program see
    // it.
    sim::Machine::resetInstance();
    build(sim::Machine::instance());
    comport::Engine::resetDefaultInstance();
    program_ = std::make_unique<Program>();
}

sim::Board& AppTest::addBoardOnNewPort(sim::Machine& machine, uint16_t base, sim::Wiring wiring, uint8_t chip)
{
    sim::ParallelPort& port = machine.addParallelPort(base);
    sim::Board* b = machine.own(std::make_unique<sim::Board>(sim::Board::Options{wiring, chip}));
    b->plugInto(port);
    // Only the first board added becomes the machine's board; later boards are just plugged into
    // their ports.
    if (!machine.board()) machine.setBoard(b);
    return *b;
}

sim::Board& AppTest::board()
{
    sim::Board* b = sim::Machine::instance().board();
    if (!b) throw std::logic_error("no board on the simulated machine");
    return *b;
}

sim::Qx3350& AppTest::motherboardChip() { return sim::Machine::instance().motherboard()->chip(); }

void AppTest::linkAsFinishLeavesIt()
{
    ProgramState& s = program_->state;
    s.Link_Is_Printer_Port = 1;
    s.Link_Medium = 1;
    s.Dev_Address = board().chip().address();
    // The printer port's data inversion follows the board's wiring, as Finish would set it.
    program_->link.Com_Link()->PrinterPort()->DataInverted(board().wiring() == sim::Wiring::Inverted ? kTrue : kFalse);
    program_->registers.Init_Register_Table();
    // The bus log is cleared so tests see only their own traffic.
    clearBus();
}

InitForm& AppTest::openWizard() { return program_->windows.open<InitForm>(mainFormAtStartUp); }

InitForm& AppTest::searchPrinterPort()
{
    InitForm& wizard = openWizard();
    click(wizard, "NextCMD");
    click(wizard, "NextCMD");
    return wizard;
}

MainForm& AppTest::finishOnFirstRow(InitForm& wizard)
{
    click(wizard, "FinishCMD");
    // Finish releases the wizard from its own handler, so it is deleted here before the main
    // window is looked up.
    deleteReleasedWindows();
    MainForm* main = program_->windows.find<MainForm>();
    if (!main) throw std::logic_error("no main window after Finish");
    return *main;
}

MainForm& AppTest::startUp(std::string_view options)
{
    startMachine(options);
    MainForm& main = finishOnFirstRow(searchPrinterPort());
    // Boxes shown during start-up are dropped, so a test sees only its own.
    takeBoxes();
    clearBus();
    return main;
}

std::vector<std::string> AppTest::busTransfers() { return transfers(board().log()); }

std::vector<std::string> AppTest::switchTransfers()
{
    std::vector<std::string> out;
    for (const std::string& t : busTransfers())
        if (t.rfind("9", 0) == 0) out.push_back(t);
    return out;
}

std::vector<std::string> AppTest::chipWrites()
{
    std::vector<std::string> writes;
    for (const std::string& t : busTransfers())
        if (t.size() == 10 && t[2] == '[' && t.compare(5, 3, "]<-") == 0)
            writes.push_back(t.substr(3, 2) + "<-" + t.substr(8, 2));
    return writes;
}

void AppTest::clearBus() { board().bus().clearLogs(); }

std::vector<host::RecordedBox> AppTest::takeBoxes()
{
    std::vector<host::RecordedBox> boxes = std::move(host.boxes.shown);
    // A moved-from vector has no guaranteed contents, so it is cleared.
    host.boxes.shown.clear();
    return boxes;
}

}  // namespace qx::app::testing

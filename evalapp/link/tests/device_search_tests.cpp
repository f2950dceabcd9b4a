// The device search without its window, on the simulated machine: the rows found on the printer
// port in either wiring and on the motherboard at each chip address, nothing found, the progress
// as the search moves, a medium whose search fails, and the link fixed on a chosen row.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/errors.h"
#include "comport/src/engine.h"
#include "evalapp/link/device_search.h"
#include "evalapp/link/program.h"
#include "evalapp/link/tests/program_on_board.h"
#include "platform/com/com.h"
#include "sim/backends.h"
#include "sim/machine.h"
#include "sim/motherboard.h"
#include "sim/parallel_port.h"
#include "sim/south_bridge.h"

namespace qx::app {

void PrintTo(const FoundDevice& row, std::ostream* os)
{
    *os << (row.medium == SearchMedium::PrinterPort ? "printer port " : "motherboard ") << int(row.port) << ", address "
        << int(row.address) << ", inverted " << row.inverted << ", \"" << row.text << "\"";
}

namespace {

using Events = std::vector<std::string>;
using sim::Wiring;

std::string text(double number)
{
    std::ostringstream out;
    out << number;
    return out.str();
}

// What the search tells its window, in order, with the Company ID reads the (first) board's chip
// has answered so far at each step.
class RecordedSearch final : public DeviceSearchListener {
public:
    void progressMaximum(double maximum) override { events.push_back("maximum " + text(maximum)); }
    void progressValue(double value) override
    {
        events.push_back("value " + text(value) + " after " + text(companyIdReads) + " reads");
    }
    void searchFailed(std::exception_ptr error) override
    {
        try {
            std::rethrow_exception(error);
        } catch (const AutomationError& e) {
            events.push_back("failed: " + errorBoxText(e));
        }
    }
    Events events;
    int companyIdReads = 0;
};

const std::string kFiftyBlanks(50, ' ');

class DeviceSearchTest : public ::testing::Test {
protected:
    DeviceSearchTest() { start("wiring=plain,chip=0x5C"); }

    // A fresh program on a machine of the default set-up from these options ...
    void start(std::string_view options)
    {
        restart([options] { sim::Machine::resetToDefault(options); });
    }
    // ... or on an empty machine that build fills.
    void start(const std::function<void(sim::Machine&)>& build)
    {
        restart([&build] {
            sim::Machine::resetInstance();
            build(sim::Machine::instance());
        });
    }
    void restart(const std::function<void()>& makeMachine)
    {
        program.reset();
        com::clearBindFailures();
        sim::installSimulatedBackends();
        makeMachine();
        comport::Engine::resetDefaultInstance();
        program = std::make_unique<Program>();
        listener = RecordedSearch{};
        const auto countCompanyIdReads = [this](uint8_t reg, uint8_t) {
            listener.companyIdReads += reg == reg::CompanyId;
        };
        if (sim::Board* board = sim::Machine::instance().board()) board->chip().afterRead = countCompanyIdReads;
        if (sim::Motherboard* mb = sim::Machine::instance().motherboard()) mb->chip().afterRead = countCompanyIdReads;
    }
    static void addBoardOnNewPort(sim::Machine& m, uint16_t base, Wiring wiring, uint8_t chip)
    {
        sim::ParallelPort& port = m.addParallelPort(base);
        sim::Board* board = m.own(std::make_unique<sim::Board>(sim::Board::Options{wiring, chip}));
        board->plugInto(port);
        if (!m.board()) m.setBoard(board);
    }
    sim::Board& board() { return *sim::Machine::instance().board(); }

    std::vector<FoundDevice> search(bool printerPort, bool motherboard)
    {
        return DeviceSearch(program->link).run({printerPort, motherboard}, listener);
    }

    host::ScopedHostServices host;
    testing::SimulatedMachine machine{true};
    std::unique_ptr<Program> program;
    RecordedSearch listener;
};

FoundDevice printerRow(uint8_t chip, uint8_t port, int16_t inverted, const std::string& text)
{
    return {SearchMedium::PrinterPort, chip, port, inverted, text};
}

FoundDevice motherboardRow(uint8_t chip7, const std::string& text)
{
    return {SearchMedium::Motherboard, chip7, 0, 0, text};
}

// With either wiring and at each chip address the chip is found once, in the pass of its wiring,
// after two reads of its Company ID.
TEST_F(DeviceSearchTest, PrinterPortRowForEachWiringAndChipAddress)
{
    struct Case {
        const char* options;
        FoundDevice row;
    };
    const Case cases[] = {
        {"wiring=plain,chip=0x58", printerRow(0x58, 0, 0, "Found an QX3350 at:2Ch, on printer port:378h")},
        {"wiring=plain,chip=0x5A", printerRow(0x5A, 0, 0, "Found an QX3350 at:2Dh, on printer port:378h")},
        {"wiring=plain,chip=0x5C", printerRow(0x5C, 0, 0, "Found an QX3350 at:2Eh, on printer port:378h")},
        {"wiring=inverted,chip=0x58", printerRow(0x58, 0, -1, "Found an QX3350 at:2Ch, on printer port:378h")},
        {"wiring=inverted,chip=0x5A", printerRow(0x5A, 0, -1, "Found an QX3350 at:2Dh, on printer port:378h")},
        {"wiring=inverted,chip=0x5C", printerRow(0x5C, 0, -1, "Found an QX3350 at:2Eh, on printer port:378h")},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.options);
        start(c.options);
        c.row.text += kFiftyBlanks + "Printer 1";
        EXPECT_EQ(search(true, false), std::vector<FoundDevice>{c.row});
        EXPECT_EQ(listener.companyIdReads, 2);
        EXPECT_EQ(listener.events, (Events{"maximum 33", "value 8 after 0 reads"}));
    }
}

// The motherboard search reads the Company ID once at each address, in its 7-bit form, and does
// nothing on the printer port.
TEST_F(DeviceSearchTest, MotherboardRowForEachChipAddress)
{
    const std::string onTheSmbus = "h, on the SMBus" + std::string(98, ' ') + "SMBus";
    struct Case {
        const char* options;
        FoundDevice row;
    };
    const Case cases[] = {
        {"bridge=ich4,chip=0x58,mbchip=0x58", motherboardRow(0x2C, "An QX3350 was found at:2C" + onTheSmbus + "2C")},
        {"bridge=ich4,chip=0x5A,mbchip=0x5A", motherboardRow(0x2D, "An QX3350 was found at:2D" + onTheSmbus + "2D")},
        {"bridge=ali,chip=0x5C,mbchip=0x5C", motherboardRow(0x2E, "An QX3350 was found at:2E" + onTheSmbus + "2E")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        start(c.options);
        EXPECT_EQ(search(false, true), std::vector<FoundDevice>{c.row});
        EXPECT_EQ(listener.companyIdReads, 1);
        EXPECT_TRUE(board().log().events().empty());
    }
}

// Progress: the maximum first, then each printer port (8) and each motherboard address (16) as it
// is begun, before its reads; the value stops at the maximum. A kit without ports gives the
// printer port no share.
TEST_F(DeviceSearchTest, ProgressIsToldAsEachPortAndAddressIsBegun)
{
    start("bridge=ich4,chip=0x5A,mbchip=0x5A");
    const std::vector<FoundDevice> both = search(true, true);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0].medium, SearchMedium::PrinterPort);  // the printer-port rows first
    EXPECT_EQ(both[1], motherboardRow(0x2D, smbusRowText(0x2D)));
    EXPECT_EQ(listener.events, (Events{"maximum 66", "value 8 after 0 reads", "value 24 after 2 reads",
                                       "value 40 after 2 reads", "value 56 after 2 reads"}));

    start([](sim::Machine& m) {
        for (uint16_t base : {0x3BC, 0x378, 0x278, 0x2F8, 0x268}) addBoardOnNewPort(m, base, Wiring::Plain, 0x58);
    });
    const std::vector<FoundDevice> five = search(true, false);
    EXPECT_EQ(listener.events, (Events{"maximum 33", "value 8 after 0 reads", "value 16 after 2 reads",
                                       "value 24 after 2 reads", "value 32 after 2 reads", "value 33 after 2 reads"}));
    ASSERT_EQ(five.size(), 5u);
    EXPECT_EQ(five[1],
              printerRow(0x58, 1, 0, "Found an QX3350 at:2Ch, on printer port:378h" + kFiftyBlanks + "Printer 2"));
    EXPECT_EQ(five[4],
              printerRow(0x58, 4, 0, "Found an QX3350 at:2Ch, on printer port:268h" + kFiftyBlanks + "Printer 5"));

    start([](sim::Machine&) {});
    EXPECT_TRUE(search(true, false).empty());
    EXPECT_EQ(listener.events, (Events{"maximum 0"}));
}

// A printer port with nothing plugged in and a motherboard SMBus with no chip on it.
TEST_F(DeviceSearchTest, NothingFoundWhereNoChipAnswers)
{
    start([](sim::Machine& m) {
        m.addParallelPort(0x378);
        sim::installSouthBridge(m, {sim::findSouthBridgeModel("ich4")}, nullptr);
    });
    EXPECT_TRUE(search(true, true).empty());
    EXPECT_EQ(listener.events, (Events{"maximum 66", "value 8 after 0 reads", "value 24 after 0 reads",
                                       "value 40 after 0 reads", "value 56 after 0 reads"}));
}

// A medium whose search fails is told once and stops; what was found before stays, and the other
// medium is still searched.
TEST_F(DeviceSearchTest, FailingMediumIsToldAndTheSearchGoesOn)
{
    start("bridge=ich4");
    com::failFunction("KVNMbComms", "MBByteRead71138086", 453, "Can't find library entry point");
    EXPECT_EQ(search(true, true), std::vector<FoundDevice>{printerRow(0x5C, 0, 0, printerPortRowText(0x2E, 0x378, 1))});
    EXPECT_EQ(listener.events, (Events{"maximum 66", "value 8 after 0 reads", "value 24 after 2 reads",
                                       "failed: Error: 453, Can't find library entry point"}));

    start("bridge=ich4");
    sim::Machine::instance().parallelKit().setMissing(true);
    EXPECT_EQ(search(true, true), std::vector<FoundDevice>{motherboardRow(0x2E, smbusRowText(0x2E))});
    EXPECT_EQ(listener.events,
              (Events{"maximum 33", "failed: Error: 91, Object variable or With block variable not set: PrinterPort",
                      "value 16 after 0 reads", "value 32 after 0 reads", "value 33 after 1 reads"}));
}

// The row chosen fixes the link: afterwards the chip's registers answer on that road. (The search
// leaves the engine with the inverted wiring on the port of the last row.)
TEST_F(DeviceSearchTest, ChosenRowFixesTheLinkOnItsRoad)
{
    start([](sim::Machine& m) {
        addBoardOnNewPort(m, 0x378, Wiring::Plain, 0x5A);
        addBoardOnNewPort(m, 0x278, Wiring::Plain, 0x58);
    });
    DeviceSearch printerSearch(program->link);
    const std::vector<FoundDevice> printerRows = printerSearch.run({true, false}, listener);
    ASSERT_EQ(printerRows, (std::vector<FoundDevice>{printerRow(0x5A, 0, 0, printerPortRowText(0x2D, 0x378, 1)),
                                                     printerRow(0x58, 1, 0, printerPortRowText(0x2C, 0x278, 2))}));
    printerSearch.choose(printerRows[0]);
    const ProgramState& s = program->state;
    EXPECT_EQ(s.Link_Is_Printer_Port, 1);
    EXPECT_EQ(s.Link_Medium, 1);
    EXPECT_EQ(s.Dev_Address, 0x5A);
    EXPECT_EQ(program->link.Com_Link()->PortType(), 1);
    EXPECT_EQ(program->link.read(reg::CompanyId), reg::kCompanyIdValue);

    start("bridge=ich4,chip=0x58,mbchip=0x58");
    DeviceSearch motherboardSearch(program->link);
    const std::vector<FoundDevice> motherboardRows = motherboardSearch.run({false, true}, listener);
    ASSERT_EQ(motherboardRows.size(), 1u);
    motherboardSearch.choose(motherboardRows[0]);
    EXPECT_EQ(program->state.Link_Is_Printer_Port, 0);
    EXPECT_EQ(program->state.Link_Medium, 0);
    EXPECT_EQ(program->state.Dev_Address, 0x2C);
    EXPECT_EQ(program->link.Com_Link()->SMBus()->DeviceAddress(), 0x2C);
    EXPECT_EQ(program->link.Com_Link()->PortType(), 0);
    EXPECT_EQ(program->link.read(reg::CompanyId), reg::kCompanyIdValue);
    EXPECT_TRUE(board().log().events().empty());  // nothing on the printer port
}

}  // namespace
}  // namespace qx::app

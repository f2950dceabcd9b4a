// The device-search wizard on the simulated machine: its pages, the printer-port search in both
// wirings at each chip address, the motherboard search, the found-device list, Finish with the
// start-up that brings the main window up, and the ways the wizard ends the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <QListWidget>
#include <QPushButton>

#include "common/bool16.h"
#include "evalapp/link/init_form_rows.h"
#include "evalapp/link/tests/program_on_board.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/start_up_window.h"
#include "evalapp/wizard/init_form.h"
#include "platform/com/com.h"
#include "platform/controls/progress_bar.h"
#include "platform/controls/tab_control.h"

namespace qx::app {
namespace {

using Transfers = std::vector<std::string>;
using testing::AppTest;
using sim::Wiring;

class WizardTest : public AppTest {
protected:
    std::vector<std::string> rows(InitForm& w)
    {
        std::vector<std::string> out;
        auto* list = control<QListWidget>(w, "SearchResultsLIST");
        for (int i = 0; i < list->count(); ++i) out.push_back(list->item(i)->text().toStdString());
        return out;
    }
    std::string text(InitForm& w, const char* label) { return control<QLabel>(w, label)->text().toStdString(); }
    bool enabled(InitForm& w, const char* button) { return control<QPushButton>(w, button)->isEnabled(); }
    // The page frame shown; the others are hidden.
    int shownPage(InitForm& w)
    {
        int shown = 0;
        const char* frames[] = {"WelcomePanel", "SeclectComsMediumPanel", "SearchingPanel", "SearchResultsPanel"};
        for (int i = 0; i < 4; ++i) {
            if (!control<QWidget>(w, frames[i])->isHidden()) {
                EXPECT_EQ(shown, 0) << "two pages shown";
                shown = i + 1;
            }
        }
        EXPECT_EQ(shown, w.page());
        return shown;
    }
    bool heatersLow() { return !board().heaterOn(1) && !board().heaterOn(2); }
};

// The search's transfers that reached the wires whole: the addresses nobody acknowledged and the
// chip's answers (the pass with the wrong wiring leaves only noise).
Transfers cleanSearchTransfers(const Transfers& all)
{
    Transfers out;
    for (const std::string& t : all) {
        const bool unanswered = t.size() == 8 && t.rfind("S A5", 0) == 0 && t.substr(5) == "- P";
        const bool chipRead = t.find("[3E]->") != std::string::npos;
        if (unanswered || chipRead) out.push_back(t);
    }
    return out;
}

TEST_F(WizardTest, OpensOnTheWelcomePageWithItsTexts)
{
    InitForm& w = openWizard();
    EXPECT_TRUE(takeBoxes().empty());
    EXPECT_EQ(w.windowTitle(), "QX3350 Search Wizard");
    EXPECT_EQ(shownPage(w), 1);
    EXPECT_EQ(text(w, "WelcomeLBL"),
              "This QX3350 Search Wizard will find any QX3350s that can be controlled by this software");
    EXPECT_EQ(text(w, "WelcomeInstructionsLBL"), "Click 'Next' to start.");
    EXPECT_EQ(text(w, "PPSearchDescLBL"), "Remember to connect the QX3350 evaluation board to the printer port");
    EXPECT_EQ(text(w, "SearchMediumInstLBL"), "Click 'Next' to search for the QX3350.");
    EXPECT_EQ(text(w, "SearchingLBL"), "Searching");
    EXPECT_EQ(text(w, "SearchingDetailsLBL"), "Please wait while searching for available QX3350s.");
    EXPECT_EQ(text(w, "SearchResultsDescLBL"), "Search Results");
    EXPECT_EQ(text(w, "SearchResultsLBL"), "Please select one of the QX3350s found above.");
    EXPECT_EQ(text(w, "SearchInsLBL"), "Click 'Next' to Continue");
    EXPECT_EQ(control<CheckBox>(w, "PPCheck")->text(), "Parallel Printer Port");
    EXPECT_EQ(control<CheckBox>(w, "PPCheck")->Value(), 1);
    EXPECT_EQ(control<CheckBox>(w, "SMBusCheck")->text(), "On-Board SMBus");
    EXPECT_TRUE(control<CheckBox>(w, "USBCheck")->isHidden());
    EXPECT_FALSE(control<CheckBox>(w, "USBCheck")->isEnabled());
    EXPECT_TRUE(control<QLabel>(w, "USBSearchDescLBL")->isHidden());
    const std::pair<const char*, const char*> buttons[] = {
        {"BackCMD", "< Back"}, {"NextCMD", "Next >"}, {"CancelCMD", "Cancel"}, {"FinishCMD", "Finish"}};
    for (const auto& [name, caption] : buttons) EXPECT_EQ(control<QPushButton>(w, name)->text(), caption);
    EXPECT_FALSE(enabled(w, "BackCMD"));
    EXPECT_TRUE(enabled(w, "NextCMD"));
    EXPECT_FALSE(enabled(w, "FinishCMD"));
    EXPECT_EQ(w.candidateAddresses(), (std::vector<uint8_t>{0x58, 0x5C, 0x5A}));

    // The load holds parallel-port data lines 4 to 7 high.
    EXPECT_EQ(board().data() & 0xF0, 0xF0);

    click(w, "NextCMD");
    EXPECT_EQ(shownPage(w), 2);
    EXPECT_TRUE(enabled(w, "BackCMD"));
    click(w, "BackCMD");
    EXPECT_EQ(shownPage(w), 1);
    EXPECT_FALSE(enabled(w, "BackCMD"));
}

// With either wiring and each chip address, the chip is found once, in the pass whose wiring
// matches the board's, after two reads of its Company ID at each address in the search order.
TEST_F(WizardTest, PrinterPortSearchFindsTheChipInThePassOfItsWiring)
{
    for (Wiring wiring : {Wiring::Plain, Wiring::Inverted}) {
        for (uint8_t chip : {0x58, 0x5A, 0x5C}) {
            const bool inverted = wiring == Wiring::Inverted;
            SCOPED_TRACE(std::string(inverted ? "inverted" : "plain") + " board, chip " + std::to_string(chip));
            startMachine([&](sim::Machine& m) { addBoardOnNewPort(m, 0x378, wiring, chip); });
            InitForm& w = openWizard();
            clearBus();
            click(w, "NextCMD");
            click(w, "NextCMD");

            EXPECT_EQ(shownPage(w), 4);
            EXPECT_EQ(rows(w), (std::vector<std::string>{printerPortRowText(chip / 2, 0x378, 1)}));
            ASSERT_EQ(w.printerFinds().size(), 1u);
            EXPECT_EQ(w.printerFinds()[0].address, chip);
            EXPECT_EQ(w.printerFinds()[0].port, 0);
            EXPECT_EQ(w.printerFinds()[0].inverted, inverted ? Bool16::True : Bool16::False);
            EXPECT_EQ(w.rowAddresses(), (std::vector<uint8_t>{chip}));

            Transfers expected;
            for (uint8_t a : {0x58, 0x5C, 0x5A}) {
                for (int read = 0; read < 2; ++read) {
                    if (a == chip) {
                        expected.push_back(testing::hexByte(a) + "[3E]->41");
                    } else {
                        expected.push_back("S A" + testing::hexByte(a) + "- P");
                        expected.push_back("S A" + testing::hexByte(a | 1) + "- P");
                    }
                }
            }
            EXPECT_EQ(cleanSearchTransfers(busTransfers()), expected);
            EXPECT_EQ(text(w, "SearchResultsLBL"), "Please select one of the QX3350s found above.");
            EXPECT_EQ(text(w, "SearchInsLBL"), "Click 'Finish' to Continue");
            EXPECT_TRUE(enabled(w, "FinishCMD"));
            EXPECT_FALSE(enabled(w, "NextCMD"));
            EXPECT_TRUE(enabled(w, "BackCMD"));
            EXPECT_TRUE(enabled(w, "CancelCMD"));
            EXPECT_EQ(control<controls::ProgressBar>(w, "SearchProgress")->Value(), 0);
        }
    }
}

TEST_F(WizardTest, FinishOnAPrinterRowFixesTheLinkForThatPortAndWiring)
{
    // The chip answers on the second port only, with inverted lines.
    startMachine([](sim::Machine& m) {
        m.addParallelPort(0x378);
        addBoardOnNewPort(m, 0x278, Wiring::Inverted, 0x5C);
    });
    InitForm& w = searchPrinterPort();
    ASSERT_EQ(rows(w), (std::vector<std::string>{printerPortRowText(0x2E, 0x278, 1)}));
    EXPECT_TRUE(rows(w)[0].ends_with(std::string(50, ' ') + "Printer 1"));

    MainForm& main = finishOnFirstRow(w);
    auto com = program().link.Com_Link();
    EXPECT_EQ(com->PrinterPort()->PortAddressIndex(), 1);
    EXPECT_EQ(com->PrinterPort()->SMBusProtocall()->DataInverted(), kTrue);
    EXPECT_EQ(com->PrinterPort()->SMBusProtocall()->DeviceAddress(), 0x5C);
    EXPECT_EQ(com->PortType(), 1);
    EXPECT_EQ(state().Dev_Address, 0x5C);
    EXPECT_EQ(state().Link_Is_Printer_Port, 1);
    EXPECT_EQ(state().Link_Medium, 1);

    // The wizard is gone, the main window is shown and the program goes on.
    EXPECT_EQ(program().windows.find<InitForm>(), nullptr);
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(program().windows.ended());
    // The link works: the chip on the second port answers.
    EXPECT_EQ(program().link.read(0x3E), 0x41);
}

// More than nine printer-port rows: each row keeps its own find, so the tenth is as good as the
// first (its visible tag "Printer10" is not read back).
TEST_F(WizardTest, EveryRowOfALongListCanBeChosen)
{
    startMachine([](sim::Machine& m) {
        for (uint16_t i = 0; i < 10; ++i)
            addBoardOnNewPort(m, static_cast<uint16_t>(0x200 + 0x10 * i), Wiring::Plain, 0x5A);
    });
    InitForm& w = searchPrinterPort();
    const std::vector<std::string> found = rows(w);
    ASSERT_EQ(found.size(), 10u);
    EXPECT_EQ(found[9], printerPortRowText(0x2D, 0x290, 10));
    control<QListWidget>(w, "SearchResultsLIST")->setCurrentRow(9);
    finishOnFirstRow(w);
    EXPECT_EQ(program().link.Com_Link()->PrinterPort()->PortAddressIndex(), 9);
    EXPECT_EQ(program().link.Com_Link()->PrinterPort()->PortAddress(), 0x290);
    EXPECT_EQ(state().Dev_Address, 0x5A);
    EXPECT_FALSE(program().windows.ended());
}

TEST_F(WizardTest, NothingFoundThenBackAndANewSearch)
{
    board().setPresent(board().chip(), false);
    InitForm& w = openWizard();
    takeBoxes();
    click(w, "NextCMD");
    click(w, "NextCMD");
    EXPECT_EQ(shownPage(w), 4);
    EXPECT_TRUE(rows(w).empty());
    EXPECT_EQ(text(w, "SearchResultsLBL"), "Sorry, no QX3350s were found. Please check all connections and try again");
    EXPECT_EQ(text(w, "SearchInsLBL"), "Click Back to continue...");
    EXPECT_FALSE(enabled(w, "FinishCMD"));
    EXPECT_FALSE(enabled(w, "NextCMD"));
    EXPECT_TRUE(enabled(w, "BackCMD"));
    EXPECT_TRUE(takeBoxes().empty());

    click(w, "BackCMD");
    EXPECT_EQ(shownPage(w), 2);
    EXPECT_TRUE(enabled(w, "NextCMD"));
    EXPECT_FALSE(enabled(w, "FinishCMD"));

    // The list is built from empty by each search.
    board().setPresent(board().chip(), true);
    click(w, "NextCMD");
    EXPECT_EQ(rows(w), (std::vector<std::string>{printerPortRowText(0x2E, 0x378, 1)}));
    click(w, "BackCMD");
    click(w, "NextCMD");
    EXPECT_EQ(rows(w).size(), 1u);
    EXPECT_EQ(w.printerFinds().size(), 1u);
}

TEST_F(WizardTest, NoMediumTickedStaysOnTheMediumPage)
{
    InitForm& w = openWizard();
    click(w, "NextCMD");
    control<CheckBox>(w, "PPCheck")->Value(0);
    control<CheckBox>(w, "SMBusCheck")->Value(0);
    takeBoxes();
    clearBus();
    click(w, "NextCMD");
    EXPECT_EQ(takeBoxes(), (std::vector<host::RecordedBox>{
                               {"Please select a search medium", "A problem was detected", host::MsgIcon::None}}));
    EXPECT_EQ(shownPage(w), 2);
    EXPECT_TRUE(busTransfers().empty());
}

TEST_F(WizardTest, PrinterPortTickedWithoutAnyPortFindsNothing)
{
    startMachine([](sim::Machine&) {});
    InitForm& w = openWizard();
    click(w, "NextCMD");
    click(w, "NextCMD");
    EXPECT_EQ(control<controls::ProgressBar>(w, "SearchProgress")->Max(), 0);
    EXPECT_EQ(shownPage(w), 4);
    EXPECT_TRUE(rows(w).empty());
    EXPECT_EQ(text(w, "SearchResultsLBL"), "Sorry, no QX3350s were found. Please check all connections and try again");
}

// The medium page follows what the communications library says of the motherboard's SMBus
// controller.
TEST_F(WizardTest, MediumPageFollowsTheSouthBridge)
{
    const std::string design = "Connect the evaluation board to the printer port";
    const std::string notRecognised = "The Intel chipset is not recognised click next to assume it is a standard ICH.";
    struct Case {
        const char* bridge;
        std::string label;
        uint32_t colour;
        int ticked;
        bool enabled;
    } cases[] = {
        {"piix4", design, 0x80000012, 0, true},
        {"ich", notRecognised, kDarkRed, 1, true},
        {"intel", notRecognised, kDarkRed, 1, true},
        {"ich4", "Found an ICH 4, Bus:0,Dev:0,Fn:FB,Reg:0", kDarkGreen, 1, true},
        {"ali", "Found an ALi M1535+, Bus:0, Dev:7,Fn:3,Reg:0", kDarkGreen, 1, true},
        {"none", "The available southbridge or ICH is currently unsupported.", kDarkRed, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bridge);
        startMachine(std::string("bridge=") + c.bridge);
        InitForm& w = openWizard();
        EXPECT_TRUE(takeBoxes().empty());
        EXPECT_EQ(text(w, "SMBusSearchDescLBL"), c.label);
        EXPECT_EQ(textColour(*control<QLabel>(w, "SMBusSearchDescLBL")), c.colour);
        EXPECT_EQ(control<CheckBox>(w, "SMBusCheck")->Value(), c.ticked);
        EXPECT_EQ(control<CheckBox>(w, "SMBusCheck")->isEnabled(), c.enabled);
    }
}

// The motherboard search reads the Company ID once at each address (7-bit form) and lists the
// chip, on either controller family.
TEST_F(WizardTest, MotherboardSearchFindsTheChipAtEachAddress)
{
    for (const char* bridge : {"ich4", "ali"}) {
        for (uint8_t chip : {0x58, 0x5A, 0x5C}) {
            SCOPED_TRACE(std::string(bridge) + ", chip " + std::to_string(chip));
            startMachine(std::string("bridge=") + bridge + ",mbchip=" + std::to_string(chip));
            InitForm& w = openWizard();
            click(w, "NextCMD");
            control<CheckBox>(w, "PPCheck")->Value(0);
            control<CheckBox>(w, "SMBusCheck")->Value(1);
            int chipReads = 0;
            motherboardChip().afterRead = [&](uint8_t reg, uint8_t) { chipReads += reg == 0x3E; };
            clearBus();
            click(w, "NextCMD");
            motherboardChip().afterRead = nullptr;

            EXPECT_EQ(rows(w), (std::vector<std::string>{smbusRowText(chip / 2)}));
            EXPECT_EQ(w.smbusFinds(), (std::vector<uint8_t>{static_cast<uint8_t>(chip / 2)}));
            EXPECT_EQ(w.rowAddresses(), (std::vector<uint8_t>{static_cast<uint8_t>(chip / 2)}));
            EXPECT_EQ(chipReads, 1);
            EXPECT_TRUE(busTransfers().empty());  // nothing on the printer port
            EXPECT_EQ(control<controls::ProgressBar>(w, "SearchProgress")->Max(), 33);
            EXPECT_TRUE(enabled(w, "FinishCMD"));
            EXPECT_TRUE(takeBoxes().empty());
        }
    }
}

TEST_F(WizardTest, BothMediaListThePrinterPortRowsFirst)
{
    startMachine("bridge=ich4,chip=0x5A,mbchip=0x5A");
    InitForm& w = searchPrinterPort();  // the bridge ticks the motherboard box
    EXPECT_EQ(rows(w), (std::vector<std::string>{printerPortRowText(0x2D, 0x378, 1), smbusRowText(0x2D)}));
    EXPECT_EQ(w.rowAddresses(), (std::vector<uint8_t>{0x5A, 0x2D}));
    EXPECT_EQ(control<QListWidget>(w, "SearchResultsLIST")->currentRow(), 0);
    EXPECT_EQ(control<controls::ProgressBar>(w, "SearchProgress")->Max(), 66);
}

// Finish on a motherboard row: the chip's registers go over the motherboard SMBus; the board's
// switch devices and heaters stay on the parallel port as it was left.
TEST_F(WizardTest, FinishOnAMotherboardRowTakesTheMotherboardRoad)
{
    startMachine("bridge=ich4,chip=0x5A,mbchip=0x5A");
    InitForm& w = openWizard();
    click(w, "NextCMD");
    control<CheckBox>(w, "PPCheck")->Value(0);
    click(w, "NextCMD");
    ASSERT_EQ(rows(w), (std::vector<std::string>{smbusRowText(0x2D)}));
    EXPECT_TRUE(rows(w)[0].ends_with(std::string(98, ' ') + "SMBus2D"));
    clearBus();
    MainForm& main = finishOnFirstRow(w);

    auto com = program().link.Com_Link();
    EXPECT_EQ(com->SMBus()->DeviceAddress(), 0x2D);
    EXPECT_EQ(com->PortType(), 0);
    EXPECT_EQ(com->PrinterPort()->PortAddressIndex(), 0);
    EXPECT_EQ(state().Dev_Address, 0x2D);
    EXPECT_EQ(state().Link_Is_Printer_Port, 0);
    EXPECT_EQ(state().Link_Medium, 0);
    // The start-up's writes reached the chip over the motherboard, none over the printer port.
    // Only the motherboard was searched, so the parallel-port engine still drives the inverted
    // line table it starts with: on this plain-wired board the switch bytes reach no device.
    EXPECT_EQ(motherboardChip().peek(0x7D), 0x04);
    EXPECT_NE(board().chip().peek(0x7D), 0x04);  // the board's chip is another one
    for (const std::string& t : busTransfers()) EXPECT_NE(t.rfind("5A", 0), 0u) << t;
    EXPECT_TRUE(switchTransfers().empty());
    EXPECT_FALSE(board().heaterOn(1));
    EXPECT_FALSE(board().heaterOn(2));
    EXPECT_TRUE(main.isVisible());
    EXPECT_FALSE(program().windows.ended());
}

// A failure of the motherboard search ends that search only, with its box; the printer-port
// finds made before are listed.
TEST_F(WizardTest, MotherboardSearchFailureKeepsThePrinterPortFinds)
{
    startMachine("bridge=ich4");
    com::failFunction("KVNMbComms", "MBByteRead71138086", 453, "Can't find library entry point");
    InitForm& w = searchPrinterPort();
    EXPECT_EQ(takeBoxes(), (std::vector<host::RecordedBox>{
                               {"Error: 453, Can't find library entry point", "InitFrm, PPort Search"}}));
    EXPECT_EQ(rows(w), (std::vector<std::string>{printerPortRowText(0x2E, 0x378, 1)}));
    EXPECT_TRUE(w.smbusFinds().empty());
    EXPECT_TRUE(enabled(w, "FinishCMD"));
    EXPECT_TRUE(enabled(w, "CancelCMD"));
}

// Without the parallel-port kit the communications object has no printer port: the load says
// so once, the wizard still works, and the search reports the missing object.
TEST_F(WizardTest, MissingPortKitShowsTheLoadErrorAndTheWizardStillWorks)
{
    sim::Machine::instance().parallelKit().setMissing(true);
    InitForm& w = openWizard();
    const std::vector<host::RecordedBox> loadBoxes = takeBoxes();
    ASSERT_FALSE(loadBoxes.empty());
    EXPECT_EQ(loadBoxes.back(), (host::RecordedBox{"Error in Init Form Load", "Error", host::MsgIcon::Critical}));
    EXPECT_EQ(std::count_if(loadBoxes.begin(), loadBoxes.end(),
                            [](const host::RecordedBox& b) { return b.text == "Error in Init Form Load"; }),
              1);
    EXPECT_EQ(shownPage(w), 1);
    EXPECT_EQ(text(w, "SearchMediumInstLBL"), "Click 'Next' to search for the QX3350.");

    click(w, "NextCMD");
    click(w, "NextCMD");
    EXPECT_EQ(takeBoxes(),
              (std::vector<host::RecordedBox>{{"Error: 91, Object variable or With block variable not set: PrinterPort",
                                               "InitFrm, PPort Search", host::MsgIcon::None}}));
    EXPECT_EQ(shownPage(w), 4);
    EXPECT_TRUE(rows(w).empty());
}

// Cancel or the close box on any page before Finish ends the program, heaters off first.
TEST_F(WizardTest, CancelOrCloseBeforeFinishEndsTheProgramWithTheHeatersOff)
{
    for (bool useCancel : {true, false}) {
        for (int page : {1, 2, 4}) {
            SCOPED_TRACE(std::string(useCancel ? "Cancel" : "close box") + " on page " + std::to_string(page));
            startMachine();
            InitForm& w = openWizard();
            ASSERT_TRUE(board().heaterOn(1) && board().heaterOn(2));
            if (page >= 2) click(w, "NextCMD");
            if (page == 4) click(w, "NextCMD");
            ASSERT_EQ(w.page(), page);
            if (useCancel) click(w, "CancelCMD");
            else w.close();
            EXPECT_TRUE(program().windows.ended());
            EXPECT_TRUE(heatersLow());
            EXPECT_EQ(program().windows.find<InitForm>(), nullptr);
            EXPECT_EQ(program().windows.find<MainForm>(), nullptr);
        }
    }
}

// A message loop that tries to close the wizard at its first turn.
class ClosingLoop final : public host::MessageLoop {
public:
    void processEvents() override
    {
        if (wizard && !tried) {
            tried = true;
            wizard->close();
        }
    }
    QWidget* wizard = nullptr;
    bool tried = false;
};

// Both searches run the message loop while they wait on the bus (the engine's pauses, the
// motherboard controller's waits); a close then is refused.
TEST_F(WizardTest, TheWizardCannotBeClosedWhileItSearches)
{
    for (bool motherboard : {false, true}) {
        SCOPED_TRACE(motherboard ? "motherboard" : "printer port");
        startMachine("bridge=ich4");
        InitForm& w = openWizard();
        click(w, "NextCMD");
        control<CheckBox>(w, "PPCheck")->Value(motherboard ? 0 : 1);
        control<CheckBox>(w, "SMBusCheck")->Value(motherboard ? 1 : 0);
        if (!motherboard) {
            auto engine = program().link.PrinterProtocol();
            engine->RelativeDelayOn(true);
            engine->FrameDelay(1.0f);
        }
        ClosingLoop loop;
        loop.wizard = &w;
        host::services().messageLoop = &loop;
        click(w, "NextCMD");
        host::services().messageLoop = &host.loop;

        EXPECT_TRUE(loop.tried);
        EXPECT_FALSE(program().windows.ended());
        ASSERT_EQ(program().windows.find<InitForm>(), &w);
        EXPECT_EQ(shownPage(w), 4);
        EXPECT_EQ(rows(w).size(), 1u);

        // Once the search is over the close box works again.
        w.close();
        EXPECT_TRUE(program().windows.ended());
    }
}

// Finish on a printer row: the start-up on the bus. The load of the main window turns the heaters
// off and brings U6 in step (a receive and a send at 0x92) before the default switch set-up
// (U3, U4, U6, U4); the configuration hooks for 0x78 and 0x73 follow, then the fix-up of
// Configuration 4 (bit 1 cleared, bit 2 set), each write with its hooks.
TEST_F(WizardTest, FinishRunsTheStartUpOnTheBus)
{
    InitForm& w = searchPrinterPort();
    clearBus();
    takeBoxes();
    MainForm& main = finishOnFirstRow(w);

    const Transfers chipBefore = {"5C[5C]->62", "5C[5D]->62", "5C[5E]->62", "5C[62]->00"};
    const Transfers all = busTransfers();
    EXPECT_EQ(Transfers(all.begin(), all.begin() + 4), chipBefore);
    EXPECT_EQ(switchTransfers(),
              (Transfers{"92->00", "92<-40", "96<-1E", "94<-3F", "92<-48", "94<-BF", "90<-10", "92->48", "92<-48",
                         "90<-12", "90<-52", "92<-4A", "92<-4A", "92->4A", "92<-4A", "94<-BF", "94<-BF"}));
    // Chip registers written at start-up: Configuration 4 only, first bit 1 cleared, then bit 2 set.
    Transfers writes;
    for (const std::string& t : all)
        if (t.find("]<-") != std::string::npos) writes.push_back(t);
    EXPECT_EQ(writes, (Transfers{"5C[7D]<-00", "5C[7D]<-04"}));
    // No transfer of the start-up goes to address 0.
    for (const std::string& t : all) EXPECT_NE(t.rfind("00", 0), 0u) << t;

    EXPECT_EQ(board().switchState(0x96), 0x1E);
    EXPECT_EQ(board().switchState(0x94), 0xBF);
    EXPECT_EQ(board().switchState(0x90), 0x52);
    EXPECT_EQ(board().switchState(0x92), 0x4A);
    EXPECT_TRUE(heatersLow());
    EXPECT_EQ(board().chip().peek(0x7D), 0x04);
    const auto& row = state().Register_Table[64];
    EXPECT_EQ(row[kColAddress], 0x7D);
    EXPECT_EQ(row[kColChanged], 1);
    EXPECT_EQ(row[kColLastValue], 4);
    EXPECT_TRUE(main.isVisible());
    EXPECT_EQ(main.Main_Form_Tab->currentIndex(), MainForm::kMainTab);
    EXPECT_TRUE(takeBoxes().empty());
}

// Finish hands the start-up over to the window the wizard was given, asked for with the wizard's
// program, through the start-up's steps in order; a step that fails is passed over and the window
// is shown in any case. The wizard itself opens no other window.
TEST_F(WizardTest, FinishHandsTheStartUpToTheWindowItWasGiven)
{
    struct RecordingWindow : StartUpWindow {
        std::vector<std::string> steps;
        std::string failing;
        void step(const std::string& name)
        {
            steps.push_back(name);
            if (name == failing) throw std::runtime_error(name);
        }
        void Set_Up_Board_Switches() override { step("Set_Up_Board_Switches"); }
        void SetUp_TH5V_Bit() override { step("SetUp_TH5V_Bit"); }
        void showModeless() override { step("showModeless"); }
    };
    for (const char* failing : {"", "Set_Up_Board_Switches", "SetUp_TH5V_Bit"}) {
        SCOPED_TRACE(failing);
        startMachine();
        RecordingWindow window;
        window.failing = failing;
        Program* askedWith = nullptr;
        InitForm& w = program().windows.open<InitForm>([&](Program& p) -> StartUpWindow& {
            askedWith = &p;
            return window;
        });
        click(w, "NextCMD");
        click(w, "NextCMD");
        click(w, "FinishCMD");

        EXPECT_EQ(askedWith, &program());
        EXPECT_EQ(window.steps, (std::vector<std::string>{"Set_Up_Board_Switches", "SetUp_TH5V_Bit", "showModeless"}));
        EXPECT_EQ(program().windows.loaded(), std::vector<std::string>{});
        EXPECT_FALSE(program().windows.ended());
    }
}

}  // namespace
}  // namespace qx::app

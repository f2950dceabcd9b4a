// The "Read/Write" tab on the simulated board: selecting a register from the list (its name,
// address, value, bit names and access), the list's colours, bit clicks, the two entry boxes with
// their write buttons, and the continuous read with the tab changes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "common/hex_text.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/link/tests/program_on_board.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/read_write_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "platform/controls/panel.h"
#include "platform/controls/ribbon_button.h"
#include "platform/controls/tab_control.h"
#include "sim/qx3350.h"

namespace qx::app {
namespace {

using Transfers = std::vector<std::string>;
using testing::AppTest;
using testing::hexByte;

constexpr uint8_t kTest1 = 0x7E;  // "Test 1", position 27: a plain writable register
constexpr int kTest1Position = 27;

std::string binary(int value)
{
    std::string s;
    for (int n = 7; n >= 0; --n) s += (value >> n & 1) ? '1' : '0';
    return s;
}

std::string readOf(uint8_t reg, uint8_t value) { return "5C[" + hexByte(reg) + "]->" + hexByte(value); }
std::string writeOf(uint8_t reg, uint8_t value) { return "5C[" + hexByte(reg) + "]<-" + hexByte(value); }

class ReadWriteTabTest : public AppTest {
public:
    void SetUp() override { start(); }

    // A fresh start-up with the main window on the "Main" tab.
    void start()
    {
        main = &startUp();
        rw = &main->readWriteTab();
    }
    void showTab(int tab) { main->Main_Form_Tab->setCurrentIndex(tab); }
    // The user brings the "Read/Write" tab to the front and then moves to entry `position` and
    // clicks it; the bus log starts empty after.
    void select(int position)
    {
        showTab(MainForm::kReadWriteTab);
        pointTo(position);
        emit rw->read_writedisplaytext[static_cast<size_t>(position)]->Click();
        clearBus();
    }
    void pointTo(int position) { emit rw->read_writedisplaytext[static_cast<size_t>(position)]->MouseMove(); }
    void clickEntry(int position) { emit rw->read_writedisplaytext[static_cast<size_t>(position)]->Click(); }
    void clickBit(int n) { emit rw->bit[static_cast<size_t>(n)]->Click(); }
    // Timer3's tick, when it ticks on its own.
    void tick()
    {
        if (main->Timer3->running()) emit main->Timer3->Timer();
    }

    sim::Qx3350& chip() { return board().chip(); }
    std::string digits()
    {
        std::string s;
        for (int n = 7; n >= 0; --n) s += rw->bit[static_cast<size_t>(n)]->text().toStdString();
        return s;
    }
    std::vector<std::string> bitNames()
    {
        std::vector<std::string> names;
        for (QLabel* l : rw->bitname) names.push_back(l->text().toStdString());
        return names;
    }
    std::string text(QLabel* label) { return label->text().toStdString(); }
    // Entries whose colour is not the normal one, by position.
    std::map<int, uint32_t> colouredEntries()
    {
        std::map<int, uint32_t> out;
        for (int p = 1; p <= ReadWriteTab::kListEntries; ++p) {
            const uint32_t c = textColour(*rw->read_writedisplaytext[static_cast<size_t>(p)]);
            if (c != kColourWorkspace) out[p] = c;
        }
        return out;
    }
    // The chip writes on the bus, switch devices left out.
    Transfers chipWriteTransfers()
    {
        Transfers out;
        for (const std::string& t : busTransfers())
            if (t.find("]<-") != std::string::npos) out.push_back(t);
        return out;
    }

    MainForm* main = nullptr;
    ReadWriteTab* rw = nullptr;
};

// The first visit selects "Company ID"; a later visit selects the entry last clicked again.
// Either way the entry is read and becomes the yellow one.
TEST_F(ReadWriteTabTest, EnteringTheTabSelectsAndReadsAnEntry)
{
    showTab(MainForm::kReadWriteTab);
    EXPECT_EQ(busTransfers(), (Transfers{readOf(0x3E, 0x41)}));
    EXPECT_EQ(text(rw->current_reg_type_label), "Company ID");
    EXPECT_EQ(text(rw->current_reg_address_label), "3E");
    EXPECT_EQ(text(rw->lblRegValHex), "41");
    EXPECT_EQ(text(rw->lblRegValDec), " 65");
    EXPECT_EQ(digits(), "01000001");
    EXPECT_EQ(bitNames(),
              (std::vector<std::string>{"Bit 0", "Bit 1", "Bit 2", "Bit 3", "Bit 4", "Bit 5", "Bit 6", "Bit 7"}));
    EXPECT_FALSE(rw->Text6->isEnabled());
    EXPECT_FALSE(rw->Text7->isEnabled());
    EXPECT_EQ(colouredEntries(), (std::map<int, uint32_t>{{1, kColourYellow}}));
    EXPECT_EQ(state().Hover_Reg_Index, 1);

    pointTo(36);
    clickEntry(36);
    showTab(MainForm::kMainTab);
    chip().poke(0x78, 0x5A);
    clearBus();
    showTab(MainForm::kReadWriteTab);
    EXPECT_EQ(busTransfers(), (Transfers{readOf(0x78, 0x5A)}));
    EXPECT_EQ(text(rw->current_reg_type_label), "Configuration Reg. 3");
    EXPECT_EQ(digits(), "01011010");
    EXPECT_TRUE(rw->Text6->isEnabled());
    EXPECT_TRUE(rw->Text7->isEnabled());
    EXPECT_EQ(colouredEntries(), (std::map<int, uint32_t>{{36, kColourYellow}}));
}

// Selecting an entry shows its displayed name, its address, its value in hexadecimal, decimal
// and bits, names the bits, and opens the entry boxes only for a writable register.
TEST_F(ReadWriteTabTest, SelectingShowsNameAddressValueBitNamesAndAccess)
{
    const std::vector<std::string> generic{"Bit 0", "Bit 1", "Bit 2", "Bit 3", "Bit 4", "Bit 5", "Bit 6", "Bit 7"};
    struct Case {
        int position;
        std::string name;
        uint8_t reg;
        std::vector<std::string> bitNames;
        bool writable;
    } cases[] = {
        {21, "Device ID", 0x3D, generic, false},
        {85, "Local Op Point", 0x34, generic, true},
        {86, "Remote1 Op Point", 0x33, generic, true},
        {87, "Remote2 Op Point", 0x35, generic, true},
        {13,
         "Remote1 Temp. High Byte",
         0x25,
         {"Bit 2", "Bit 3", "Bit 4", "Bit 5", "Bit 6", "Bit 7", "Bit 8", "Bit 9"},
         false},
        {12,
         "Tach1 High Byte",
         0x29,
         {"Bit 8", "Bit 9", "Bit 10", "Bit 11", "Bit 12", "Bit 13", "Bit 14", "Bit 15"},
         false},
        {36, "Configuration Reg. 3", 0x78, {"ALERT", "PHOT", "BOOST", "FAST", "DC1", "DC2", "DC3", "DC4"}, true},
        {43, "Fan Pulses Per Revolution", 0x7B, {"Fan1", "Fan1", "Fan2", "Fan2", "Fan3", "Fan3", "Fan4", "Fan4"}, true},
        {41, "PROCHOT Status", 0x79, {"TMR0", "TMR1", "TMR2", "TMR3", "TMR4", "TMR5", "TMR6", "TMR7"}, false},
        {90, "Configuration Reg. 4", 0x7D, {"AL2.5V", "RES", "AinL", "AinL", "Res", "Res", "Res", "Res"}, true},
    };
    showTab(MainForm::kReadWriteTab);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        clearBus();
        pointTo(c.position);
        clickEntry(c.position);
        const Transfers bus = busTransfers();
        ASSERT_EQ(bus.size(), 1u);
        ASSERT_EQ(bus[0].substr(0, 8), "5C[" + hexByte(c.reg) + "]->");
        const int value = std::stoi(bus[0].substr(8), nullptr, 16);
        EXPECT_EQ(text(rw->current_reg_type_label), c.name);
        EXPECT_EQ(text(rw->current_reg_address_label), hexText(c.reg));
        EXPECT_EQ(text(rw->lblRegValHex), hexText(value));
        EXPECT_EQ(text(rw->lblRegValDec), " " + std::to_string(value));
        EXPECT_EQ(digits(), binary(value));
        EXPECT_EQ(bitNames(), c.bitNames);
        EXPECT_EQ(rw->Text6->isEnabled(), c.writable);
        EXPECT_EQ(rw->Text7->isEnabled(), c.writable);
    }

    // Values as text: no leading zeros, upper case, a blank before the decimal value.
    struct Value {
        uint8_t value;
        const char* hex;
        const char* dec;
    } values[] = {{0x00, "0", " 0"}, {0x0A, "A", " 10"}, {0x3E, "3E", " 62"}, {0xFF, "FF", " 255"}};
    for (const Value& v : values) {
        chip().poke(kTest1, v.value);
        clickEntry(kTest1Position);
        EXPECT_EQ(text(rw->current_reg_address_label), "7E");
        EXPECT_EQ(text(rw->lblRegValHex), v.hex);
        EXPECT_EQ(text(rw->lblRegValDec), v.dec);
    }
}

// The list's colours: the pointer's entry green, the selected entry dark green, yellow when the
// pointer is over it; a click always selects the clicked entry (with or without a pointer move
// before it) and the others turn normal; leaving the list takes the hover colour away.
TEST_F(ReadWriteTabTest, ListColoursFollowThePointerAndTheClicks)
{
    struct Step {
        char what;  // 'm' pointer over entry, 'c' click, 'l' pointer leaves the list
        int position;
    };
    struct Case {
        std::vector<Step> steps;
        std::map<int, uint32_t> coloured;
        int selected;
    } cases[] = {
        {{}, {{1, kColourYellow}}, 1},
        {{{'m', 5}}, {{1, kColourDarkGreen}, {5, kColourGreen}}, 1},
        {{{'m', 5}, {'c', 5}}, {{5, kColourYellow}}, 5},
        {{{'m', 5}, {'c', 5}, {'l', 0}}, {{5, kColourDarkGreen}}, 5},
        {{{'m', 5}, {'c', 5}, {'m', 7}}, {{5, kColourDarkGreen}, {7, kColourGreen}}, 5},
        {{{'m', 5}, {'c', 5}, {'m', 7}, {'m', 5}}, {{5, kColourYellow}}, 5},
        {{{'m', 5}, {'c', 5}, {'m', 7}, {'c', 7}}, {{7, kColourYellow}}, 7},
        {{{'m', 5}, {'l', 0}}, {{1, kColourDarkGreen}}, 1},
        // A click that no pointer move announced still selects the clicked entry.
        {{{'m', 5}, {'c', 9}}, {{9, kColourYellow}}, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "case with " << c.steps.size() << " steps, selected " << c.selected);
        start();
        showTab(MainForm::kReadWriteTab);
        for (const Step& s : c.steps) {
            if (s.what == 'm') pointTo(s.position);
            if (s.what == 'c') clickEntry(s.position);
            if (s.what == 'l') emit rw->SSPanel38->MouseMove();
        }
        EXPECT_EQ(colouredEntries(), c.coloured);
        EXPECT_EQ(rw->selection().selected(), c.selected);
    }

    // A second click on the selected entry reads it again and keeps it selected.
    start();
    select(5);
    clickEntry(5);
    clickEntry(5);
    EXPECT_EQ(busTransfers(), (Transfers{readOf(0x73, 0x00), readOf(0x73, 0x00)}));
    EXPECT_EQ(colouredEntries(), (std::map<int, uint32_t>{{5, kColourYellow}}));
}

// A click on a digit of a writable register reads it, writes it with exactly that bit flipped,
// reads it again and shows what the chip holds. The digit as shown decides set or clear.
TEST_F(ReadWriteTabTest, BitClickFlipsExactlyThatBitInTheChip)
{
    struct Case {
        int position;
        uint8_t reg;
        uint8_t shown;   // the value when the entry was selected
        uint8_t before;  // the chip's value at the click
        int bit;
        uint8_t written;
    } cases[] = {
        {kTest1Position, kTest1, 0xA5, 0xA5, 3, 0xAD},
        {kTest1Position, kTest1, 0xA5, 0xA5, 0, 0xA4},
        {kTest1Position, kTest1, 0x00, 0x00, 7, 0x80},
        {15, 0x71, 0x7F, 0x7F, 6, 0x3F},  // "Local Temp. Offset"
        {85, 0x34, 0x64, 0x64, 1, 0x66},  // "Local Op Point"
        // The digit shows 1 while the chip already holds 0 there: the bit is cleared, the other
        // bits come from the fresh read.
        {kTest1Position, kTest1, 0x08, 0x31, 3, 0x31},
        {kTest1Position, kTest1, 0x00, 0x31, 0, 0x31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.position << " bit " << c.bit << " shown " << int(c.shown));
        start();
        chip().poke(c.reg, c.shown);
        select(c.position);
        chip().poke(c.reg, c.before);

        clickBit(c.bit);

        EXPECT_EQ(chip().peek(c.reg), c.written);
        const Transfers bus = busTransfers();
        ASSERT_GE(bus.size(), 3u);
        EXPECT_EQ(bus.front(), readOf(c.reg, c.before));
        EXPECT_EQ(chipWriteTransfers(), (Transfers{writeOf(c.reg, c.written)}));
        EXPECT_EQ(bus.back(), readOf(c.reg, c.written));
        EXPECT_EQ(digits(), binary(c.written));
        EXPECT_EQ(text(rw->lblRegValHex), hexText(c.written));
    }

    // Two clicks on the same digit give the register back its value.
    start();
    chip().poke(kTest1, 0x5A);
    select(kTest1Position);
    clickBit(4);
    clickBit(4);
    EXPECT_EQ(chip().peek(kTest1), 0x5A);
    EXPECT_EQ(chipWriteTransfers(), (Transfers{writeOf(kTest1, 0x4A), writeOf(kTest1, 0x5A)}));

    // A bit the chip does not keep flips back on screen.
    start();
    chip().afterWrite = [this](uint8_t reg, uint8_t value) {
        if (reg == kTest1) chip().poke(kTest1, value & 0xF0);
    };
    chip().poke(kTest1, 0xA0);
    select(kTest1Position);
    clickBit(0);
    EXPECT_EQ(chipWriteTransfers(), (Transfers{writeOf(kTest1, 0xA1)}));
    EXPECT_EQ(digits(), "10100000");
    chip().afterWrite = nullptr;
}

// The digits of a read-only register do nothing: no transfer, nothing changes on screen.
TEST_F(ReadWriteTabTest, ReadOnlyDigitsDoNothing)
{
    for (int position : {1, 4, 12}) {
        SCOPED_TRACE(position);
        select(position);
        const std::string shown = digits();
        for (int n = 0; n < 8; ++n) clickBit(n);
        EXPECT_TRUE(busTransfers().empty());
        EXPECT_EQ(digits(), shown);
    }
}

// Typed hexadecimal entries: 1 or 2 hexadecimal digits are written and the decimal box shows
// the value; anything else, and "0", is refused with "00" in both boxes and nothing written.
TEST_F(ReadWriteTabTest, HexEntryWritesOrRefuses)
{
    const char* ligature = "\xEF\xAC\x80";  // U+FB00 "ff", whose upper case is "FF"
    struct Case {
        const char* typed;
        bool written;
        uint8_t value;
        const char* hexAfter;
        const char* decAfter;
    } cases[] = {
        {"ff", true, 0xFF, "FF", "255"},  {"7f", true, 0x7F, "7F", "127"}, {"5", true, 0x05, "5", "5"},
        {"00", true, 0x00, "00", "0"},    {"0", false, 0, "00", "00"},     {"", false, 0, "00", "00"},
        {"G", false, 0, "00", "00"},      {"0G", false, 0, "00", "00"},    {"1G", false, 0, "00", "00"},
        {"G1", false, 0, "00", "00"},     {" F", false, 0, "00", "00"},    {"-1", false, 0, "00", "00"},
        {ligature, false, 0, "00", "00"},
    };
    select(kTest1Position);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        chip().poke(kTest1, 0xA5);
        rw->Text7->setText("99");
        rw->Text6->setText(c.typed);
        clearBus();

        rw->Command4->click();

        EXPECT_EQ(rw->Text6->text().toStdString(), c.hexAfter);
        EXPECT_EQ(rw->Text7->text().toStdString(), c.decAfter);
        if (c.written) {
            EXPECT_EQ(chipWriteTransfers(), (Transfers{writeOf(kTest1, c.value)}));
            EXPECT_EQ(chip().peek(kTest1), c.value);
            EXPECT_EQ(busTransfers().back(), readOf(kTest1, c.value));
            EXPECT_EQ(text(rw->lblRegValHex), hexText(c.value));
            EXPECT_EQ(buttonColour(*rw->Command4), kColourGreen);
            EXPECT_EQ(buttonColour(*rw->Command5), kColourGreen);
        } else {
            EXPECT_TRUE(busTransfers().empty());
            EXPECT_EQ(chip().peek(kTest1), 0xA5);
            EXPECT_EQ(buttonColour(*rw->Command4), kColourRed);
        }
    }

    // "0" refused leaves "00", which the next press writes.
    rw->Text6->setText("0");
    rw->Command4->click();
    EXPECT_TRUE(chipWriteTransfers().empty());
    rw->Command4->click();
    EXPECT_EQ(chipWriteTransfers(), (Transfers{writeOf(kTest1, 0x00)}));
}

// Typed decimal entries: 1 to 3 decimal digits up to 255 are written and the hexadecimal box
// shows the value; anything else, and "0", is refused with "00" in both boxes.
TEST_F(ReadWriteTabTest, DecimalEntryWritesOrRefuses)
{
    struct Case {
        const char* typed;
        bool written;
        uint8_t value;
        const char* hexAfter;
    } cases[] = {
        {"255", true, 0xFF, "FF"}, {"12", true, 0x0C, "C"}, {"012", true, 0x0C, "C"}, {"00", true, 0x00, "0"},
        {"7", true, 0x07, "7"},    {"256", false, 0, "00"}, {"999", false, 0, "00"},  {"0", false, 0, "00"},
        {"", false, 0, "00"},      {"1a", false, 0, "00"},  {"1e2", false, 0, "00"},  {"-1", false, 0, "00"},
        {"1.5", false, 0, "00"},   {" 12", false, 0, "00"}, {"+5", false, 0, "00"},
    };
    select(kTest1Position);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        chip().poke(kTest1, 0xA5);
        rw->Text6->setText("99");
        rw->Text7->setText(c.typed);
        clearBus();

        rw->Command5->click();

        EXPECT_EQ(rw->Text6->text().toStdString(), c.hexAfter);
        if (c.written) {
            EXPECT_EQ(rw->Text7->text().toStdString(), c.typed);
            EXPECT_EQ(chipWriteTransfers(), (Transfers{writeOf(kTest1, c.value)}));
            EXPECT_EQ(busTransfers().back(), readOf(kTest1, c.value));
            EXPECT_EQ(buttonColour(*rw->Command4), kColourGreen);
            EXPECT_EQ(buttonColour(*rw->Command5), kColourGreen);
        } else {
            EXPECT_EQ(rw->Text7->text().toStdString(), "00");
            EXPECT_TRUE(busTransfers().empty());
            EXPECT_EQ(chip().peek(kTest1), 0xA5);
            EXPECT_EQ(buttonColour(*rw->Command5), kColourRed);
        }
    }
}

// After a typed write the digits show the value written and the value labels what the chip
// holds, read again after the write (not what the write's hooks read last).
TEST_F(ReadWriteTabTest, TypedWriteShowsTheValueWrittenAndTheValueReadBack)
{
    struct Case {
        int position;
        uint8_t reg;
        const char* typed;
        uint8_t kept;  // what the chip holds after
    } cases[] = {
        {75, 0x5D, "E2", 0xE2},                // "PWM2 Config.": its hooks read the behaviour field
        {kTest1Position, kTest1, "FF", 0xF0},  // a chip that keeps only the high four bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        start();
        chip().afterWrite = [this](uint8_t reg, uint8_t value) {
            if (reg == kTest1) chip().poke(kTest1, value & 0xF0);
        };
        select(c.position);
        rw->Text6->setText(c.typed);
        rw->Command4->click();

        EXPECT_EQ(chip().peek(c.reg), c.kept);
        EXPECT_EQ(busTransfers().back(), readOf(c.reg, c.kept));
        EXPECT_EQ(digits(), binary(std::stoi(c.typed, nullptr, 16)));
        EXPECT_EQ(text(rw->lblRegValHex), hexText(c.kept));
        EXPECT_EQ(text(rw->lblRegValDec), " " + std::to_string(c.kept));
        EXPECT_EQ(text(rw->current_reg_address_label), hexText(c.reg));
        EXPECT_FALSE(state().Show_Write_Value);
        if (c.reg == 0x5D) {
            EXPECT_TRUE(state().PWM_Manual[1]);  // the write's hooks ran
        }
        chip().afterWrite = nullptr;
    }
}

// The tab keeps the register it shows: reads and writes other code makes through the link (the
// poll, a dialog) change neither its address label nor its value labels.
TEST_F(ReadWriteTabTest, OtherUsesOfTheLinkLeaveTheShownRegisterAlone)
{
    chip().poke(kTest1, 0x3C);
    select(kTest1Position);
    program().link.read(0x40);
    program().link.write(0x5D, 0xE2);  // its hooks read 0x5D again
    rw->UpdateRegisterInfo();
    rw->Show_Register_Bits();
    EXPECT_EQ(text(rw->current_reg_address_label), hexText(kTest1));
    EXPECT_EQ(text(rw->lblRegValHex), hexText(0x3C));
    EXPECT_EQ(digits(), binary(0x3C));
}

// A failure of the link during a typed write is shown as a refusal: no box, "00" in both boxes,
// the pressed button red.
TEST_F(ReadWriteTabTest, LinkFailureDuringATypedWriteIsShownAsARefusal)
{
    for (bool hex : {true, false}) {
        SCOPED_TRACE(hex ? "hex" : "dec");
        start();
        select(kTest1Position);
        QLineEdit* box = hex ? rw->Text6 : rw->Text7;
        QPushButton* button = hex ? rw->Command4 : rw->Command5;
        box->setText("12");
        state().Dev_Address = 0x1FF;  // the link fails before it sends

        button->click();

        EXPECT_TRUE(takeBoxes().empty());
        EXPECT_EQ(rw->Text6->text(), "00");
        EXPECT_EQ(rw->Text7->text(), "00");
        EXPECT_EQ(buttonColour(*button), kColourRed);
        EXPECT_FALSE(state().Show_Write_Value);
        EXPECT_TRUE(busTransfers().empty());
    }
}

// Without a writable selected register the digits, the write buttons and the continuous read
// touch nothing: before the tab is first shown nothing is selected, and a read-only register
// takes no typed value.
TEST_F(ReadWriteTabTest, NothingIsWrittenWithoutAWritableSelectedRegister)
{
    // Nothing selected yet (the boxes start enabled).
    rw->Text6->setText("12");
    rw->Command4->click();
    rw->Text7->setText("34");
    rw->Command5->click();
    clickBit(3);
    rw->SSRibbon5->click();
    tick();
    EXPECT_TRUE(busTransfers().empty());
    EXPECT_EQ(rw->selection().selected(), 0);
    rw->SSRibbon5->click();

    // "Company ID" selected: its boxes are disabled, and text put there is not written.
    select(1);
    rw->Text6->setText("12");
    rw->Command4->click();
    rw->Text7->setText("34");
    rw->Command5->click();
    EXPECT_TRUE(busTransfers().empty());
    EXPECT_EQ(buttonColour(*rw->Command4), kColourRed);
    EXPECT_EQ(buttonColour(*rw->Command5), kColourRed);
}

// A changed box turns its button red; while the user types in the box the box keeps the focus,
// and a change made by the program gives the focus to the button.
TEST_F(ReadWriteTabTest, ChangedBoxTurnsItsButtonRed)
{
    select(kTest1Position);
    rw->Text6->setText("11");
    rw->Command4->click();
    ASSERT_EQ(buttonColour(*rw->Command4), kColourGreen);
    ASSERT_EQ(buttonColour(*rw->Command5), kColourGreen);

    QApplication::setActiveWindow(main);
    rw->Text6->setFocus();
    ASSERT_TRUE(rw->Text6->hasFocus());
    rw->Text6->clear();
    rw->Text6->insert("a");
    rw->Text6->insert("b");
    EXPECT_EQ(rw->Text6->text(), "ab");
    EXPECT_TRUE(rw->Text6->hasFocus());
    EXPECT_EQ(buttonColour(*rw->Command4), kColourRed);
    EXPECT_EQ(buttonColour(*rw->Command5), kColourGreen);

    rw->Text7->setText("7");  // by the program
    EXPECT_TRUE(rw->Command5->hasFocus());
    EXPECT_EQ(buttonColour(*rw->Command5), kColourRed);
}

// The key the user presses on the widget with the focus, and lets go.
void pressKey(QWidget& window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = window.focusWidget();
    ASSERT_NE(focus, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(focus, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(focus, &release);
}

// A change the program makes in an entry box gives the focus to its write button; Enter and
// Return then press it, as Space does: the value is written once.
TEST_F(ReadWriteTabTest, EnterAndReturnPressTheFocusedWriteButton)
{
    const struct {
        bool hex;
        const char* text;
        int key;
        Qt::KeyboardModifiers modifiers;
        uint8_t written;
    } cases[] = {
        // clang-format off
        {true, "3C", Qt::Key_Return, Qt::NoModifier, 0x3C},
        {true, "A5", Qt::Key_Enter, Qt::KeypadModifier, 0xA5},
        {false, "17", Qt::Key_Return, Qt::NoModifier, 17},
        {false, "200", Qt::Key_Enter, Qt::KeypadModifier, 200},
        {true, "5A", Qt::Key_Space, Qt::NoModifier, 0x5A},
        // clang-format on
    };
    select(kTest1Position);
    QApplication::setActiveWindow(main);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.hex ? "Hex " : "Dec ") + c.text);
        QLineEdit* box = c.hex ? rw->Text6 : rw->Text7;
        QPushButton* button = c.hex ? rw->Command4 : rw->Command5;
        box->setText(c.text);
        ASSERT_EQ(main->focusWidget(), button);
        clearBus();
        pressKey(*main, c.key, c.modifiers);
        EXPECT_EQ(chipWriteTransfers(), Transfers{writeOf(kTest1, c.written)});
        EXPECT_EQ(chip().peek(kTest1), c.written);
        EXPECT_EQ(buttonColour(*button), kColourGreen);
    }

    // In the box the user types in, Enter writes nothing: only its button writes.
    rw->Text6->setFocus();
    rw->Text6->clear();
    rw->Text6->insert("66");
    ASSERT_EQ(main->focusWidget(), rw->Text6);
    clearBus();
    pressKey(*main, Qt::Key_Return);
    EXPECT_TRUE(chipWriteTransfers().empty());
    EXPECT_EQ(buttonColour(*rw->Command4), kColourRed);
}

// Continuous reading: the toggle starts Timer3 at 10 ms and the monitoring poll; each tick reads
// the selected register and shows it, so the digits follow a changing status register within a
// tick. The "Visual Display" tab stops it; coming back starts it again only when the toggle is on.
TEST_F(ReadWriteTabTest, ContinuousReadingFollowsAStatusRegisterAndTheTabs)
{
    chip().writeRegister(0x40, 0x01);  // monitoring started
    select(4);                         // "Interrupt Status 1"
    ASSERT_FALSE(main->Timer3->running());

    rw->SSRibbon5->click();
    EXPECT_TRUE(rw->SSRibbon5->Value());
    EXPECT_EQ(text(rw->continuous_reading_label), "Continuous Reading is On");
    EXPECT_EQ(main->Timer3->Interval(), 10);
    EXPECT_TRUE(main->Timer3->running());
    EXPECT_TRUE(main->visual_timer->Enabled());

    constexpr int kLocalHigh = 5;  // bit 5 of 0x41: local temperature outside its limits
    host.clock.advance(0.1);
    tick();
    EXPECT_EQ(digits()[7 - kLocalHigh], '0');

    chip().writeRegister(0x51, 0x05);  // local high limit 5 degrees: the next conversion trips it
    host.clock.advance(0.1);
    clearBus();
    tick();
    const Transfers bus = busTransfers();
    ASSERT_EQ(bus.size(), 1u);
    EXPECT_EQ(bus[0].substr(0, 8), "5C[41]->");
    const int value = std::stoi(bus[0].substr(8), nullptr, 16);
    EXPECT_NE(value & 0x20, 0);
    EXPECT_EQ(digits(), binary(value));
    EXPECT_EQ(text(rw->lblRegValHex), hexText(value));
    EXPECT_EQ(text(rw->current_reg_address_label), "41");
    // The tick leaves the name, the bit names, the boxes and the list as they were.
    EXPECT_EQ(text(rw->current_reg_type_label), "Interrupt Status 1");
    EXPECT_EQ(bitNames()[7], "OOL");
    EXPECT_FALSE(rw->Text6->isEnabled());
    EXPECT_EQ(colouredEntries(), (std::map<int, uint32_t>{{4, kColourYellow}}));

    chip().writeRegister(0x51, 0x7F);
    host.clock.advance(0.1);
    tick();
    EXPECT_EQ(digits()[7 - kLocalHigh], '0');

    // A tick while a link call is in progress is skipped.
    clearBus();
    program().calls.callBegins();  // a link call in progress
    tick();
    program().calls.callEnds();
    EXPECT_TRUE(busTransfers().empty());

    struct Visit {
        int tab;
        bool toggle;  // the toggle's state set before the visit
        bool timer3;  // Timer3 running after it
    } visits[] = {
        {MainForm::kMainTab, true, true},        {MainForm::kReadWriteTab, true, true},
        {MainForm::kControlTab, true, true},     {MainForm::kVisualDisplayTab, true, false},
        {MainForm::kReadWriteTab, true, true},   {MainForm::kVisualDisplayTab, true, false},
        {MainForm::kMainTab, true, false},       {MainForm::kReadWriteTab, true, true},
        {MainForm::kReadWriteTab, false, false}, {MainForm::kMainTab, false, false},
        {MainForm::kReadWriteTab, false, false}, {MainForm::kVisualDisplayTab, false, false},
        {MainForm::kReadWriteTab, false, false},
    };
    for (const Visit& v : visits) {
        SCOPED_TRACE(::testing::Message() << "tab " << v.tab << " toggle " << v.toggle);
        if (rw->SSRibbon5->Value() != v.toggle) {
            rw->SSRibbon5->click();
            EXPECT_EQ(text(rw->continuous_reading_label),
                      v.toggle ? "Continuous Reading is On" : "Continuous Reading is Off");
            EXPECT_EQ(main->visual_timer->Enabled(), v.toggle);
        }
        showTab(v.tab);
        EXPECT_EQ(main->Timer3->running(), v.timer3);
        EXPECT_EQ(main->Timer3->Enabled(), v.timer3);
    }
}

// A tick that fails shows one box and stops the continuous read.
TEST_F(ReadWriteTabTest, FailingTickStopsTheContinuousRead)
{
    select(4);
    rw->SSRibbon5->click();
    state().Dev_Address = 0x1FF;
    tick();
    tick();
    EXPECT_EQ(takeBoxes(), (std::vector<host::RecordedBox>{{"Error: 6, Overflow", "QX3350 Evaluation Software"}}));
    EXPECT_FALSE(main->Timer3->running());
}

}  // namespace
}  // namespace qx::app

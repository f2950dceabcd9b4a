// The "Read/Write" tab: the register list (grouped on inner tabs), the selected register's name,
// address and value, its eight bit digits with the bits' names, the hexadecimal and decimal
// entries with their write buttons, and the continuous-reading toggle.
//
// Every read and write goes through the register link, so a write here runs the same after-write
// hooks as any other write of the program. The selected register is the selected entry of the
// list (RegisterListSelection): a click always selects the clicked entry, and until an entry is
// selected the bit digits, the write buttons and the continuous read do nothing.
//
// Bit digits: a click on a digit of a writable register reads the register, writes it with that
// digit's bit flipped (the digit as shown decides set or clear; the other bits come from the
// read), reads it again and shows what the chip kept. A read-only register's digits do nothing.
//
// Entry boxes: the hexadecimal box takes 1 or 2 hexadecimal digits, the decimal box 1 to 3
// decimal digits up to 255. Anything else, and the text "0" (type "00" to write 0), is refused:
// both boxes show "00" and the pressed button turns red; nothing is written. A box whose text
// changed has its button red until the text is written; a write turns both buttons green, puts
// the value into the other box and reads the register again, so the value labels show what the
// chip holds while the digits show the value written. A failure during a typed write is shown as
// a refusal.
//
// Continuous reading (SSRibbon5): on, Timer3 reads the selected register every 10 ms and the
// monitoring poll (visual_timer) runs; off, both stop. Entering the "Visual Display" tab stops
// Timer3; entering this tab again starts it when the toggle is on.
//
// Control arrays are indexed as the window indexes them: read_writedisplaytext by list position
// 1..90 (index 0 unused), bit digits and bit names by bit 0..7; each control's objectName is the
// array name with the index in brackets ("read_writedisplaytext(12)", "bitname(3)").
#pragma once

#include <array>

#include <QWidget>

#include "evalapp/link/register_catalogue.h"
#include "evalapp/mainwindow/register_list_selection.h"
#include "evalapp/ui/handler_boundary.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace qx::controls {
class Panel;
class RibbonButton;
class TabControl;
}  // namespace qx::controls

namespace qx::app {

class ClickLabel;
class MainWindowParts;
class Program;
struct ProgramState;

class ReadWriteTab : public QWidget, public Handlers {
    Q_OBJECT
public:
    static constexpr int kListEntries = 90;

    explicit ReadWriteTab(MainWindowParts& form);

    // Set-up when the tab comes to the front: Timer3 runs as the continuous-reading toggle says;
    // the first time entry 1 is selected, later the entry last clicked; either way it is read.
    void Tab_SetUp();
    // Shows or hides a list entry (positions 1..90).
    void showEntry(int position, bool visible);

    // Event handlers.
    void read_writedisplaytext_MouseMove(int Index);
    void read_writedisplaytext_Click(int Index);
    void bit_Click(int Index);  // bit0_Click .. bit7_Click
    void bit_MouseMove();       // bit6_MouseMove, bit7_MouseMove
    void Text6_Change();
    void Text7_Change();
    void Command4_Click();
    void Command5_Click();
    void SSRibbon5_Click();
    void Timer3_Timer();

    // The entry at Reg_List_Index becomes the current register: its bit names, the access of the
    // entry boxes, its name and address; then it is read and shown.
    void Select_Register();
    // The register of the selected entry becomes the current register; false (and nothing
    // changed) while no entry is selected.
    bool Find_Selected_Register();
    // The bit digits (the value written while Show_Write_Value, else the value read), the address
    // and the value labels.
    void Show_Register_Bits();
    // The address label and the value labels (the value read in hexadecimal and in decimal).
    void UpdateRegisterInfo();
    // The pointer left the list for the panels around it: the default pointer, and entry
    // Hover_Reg_Index loses its hover colour.
    void move_mouse_away_readwrite();

    const RegisterListSelection& selection() const { return selection_; }

    std::array<ClickLabel*, kListEntries + 1> read_writedisplaytext{};
    controls::RibbonButton* SSRibbon5 = nullptr;
    QLabel* continuous_reading_label = nullptr;
    std::array<ClickLabel*, 8> bit{};  // bit0 .. bit7
    std::array<QLabel*, 8> bitname{};
    QLabel* current_reg_type_label = nullptr;
    QLabel* current_reg_address_label = nullptr;
    QLabel* lblRegValHex = nullptr;
    QLabel* lblRegValDec = nullptr;
    QLineEdit* Text6 = nullptr;
    QPushButton* Command4 = nullptr;
    QLineEdit* Text7 = nullptr;
    QPushButton* Command5 = nullptr;

    // Panels whose pointer-over (click, for SSPanel7) takes the hover colour off the list.
    controls::Panel* SSPanel4 = nullptr;   // "Read/Write"
    controls::Panel* SSPanel5 = nullptr;   // "Register Information"
    controls::Panel* SSPanel7 = nullptr;   // the bit digits
    controls::Panel* SSPanel8 = nullptr;   // "Write"
    controls::Panel* SSPanel9 = nullptr;   // the "General" page
    controls::Panel* SSPanel10 = nullptr;  // the "Temperature" page
    controls::Panel* SSPanel13 = nullptr;  // the "Fan " page
    controls::Panel* SSPanel37 = nullptr;  // the "Voltage " page
    controls::Panel* SSPanel38 = nullptr;  // around the register list
    controls::TabControl* registerListTab = nullptr;
    controls::TabControl* fanRegisterTab = nullptr;

private:
    QWidget* buildBitPanel();
    QWidget* buildRegisterList();
    void connectHandlers();

    ProgramState& state();
    void paintEntry(int position);
    void paintList();
    void applyBitNames(BitNameSet set);
    void setCustomPointer();
    // A changed box: its button turns red and takes the focus, unless the user is typing in the box.
    void markPending(QLineEdit& box, QPushButton& button);
    // A refused entry: both boxes "00", the pressed button red.
    void refuseEntry(QPushButton& pressed);
    // Writes value to the current register and reads it back.
    void writeAndReadBack(int16_t value);
    void entryWritten();

    // The register the tab shows: its address, the value last read from it, the value last
    // written to it (shown by the digits while Show_Write_Value).
    struct CurrentRegister {
        uint8_t address = 0;
        int16_t read = 0;
        int16_t written = 0;
    };

    MainWindowParts& form_;
    Program& program_;
    RegisterListSelection selection_;
    CurrentRegister current_;
};

}  // namespace qx::app

// The "Read/Write" tab: the register list (grouped on inner tabs), the selected register's name,
// address and value, its eight bit digits with the bits' names, the hexadecimal and decimal
// entries with their write buttons, and the continuous-reading toggle.
//
// Control arrays are indexed as the window indexes them: read_writedisplaytext by list position
// 1..90 (index 0 unused), bit digits and bit names by bit 0..7; each control's objectName is the
// array name with the index in brackets ("read_writedisplaytext(12)", "bitname(3)").
#pragma once

#include <array>

#include <QWidget>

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
class MainForm;

class ReadWriteTab : public QWidget {
    Q_OBJECT
public:
    static constexpr int kListEntries = 90;

    explicit ReadWriteTab(MainForm& form);

    // Set-up when the tab comes to the front.
    void Tab_SetUp() {}

    // Shows or hides a list entry (positions 1..90).
    void showEntry(int position, bool visible);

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

    MainForm& form_;
};

}  // namespace qx::app

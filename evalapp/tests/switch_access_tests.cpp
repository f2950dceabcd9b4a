// The "Switch Control" window opened from the main window's "Switch Access...": its lamps painted
// from the devices, "ReadAll", and a button that flips one switch.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

#include "evalapp/link/tests/program_on_board.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/switch_access.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"

namespace qx::app {
namespace {

using Transfers = std::vector<std::string>;
using testing::AppTest;

constexpr uint8_t U3 = 0x96, U4 = 0x94, U5 = 0x90, U6 = 0x92;
constexpr uint32_t kGreen = 0x00FF00, kRed = 0x0000FF;

class SwitchAccessTest : public AppTest {
public:
    void SetUp() override { main = &startUp(); }
    frmSwitchAccess& openFromMainWindow()
    {
        click(*main, "cmdManual");
        auto* w = program().windows.find<frmSwitchAccess>();
        if (!w) throw std::logic_error("frmSwitchAccess not open");
        return *w;
    }
    void setDevice(uint8_t address, uint8_t state) { board().switchAt(address)->setState(state); }
    MainForm* main = nullptr;
};

TEST_F(SwitchAccessTest, OpeningLightsTheLampsOfTheDevicesFromFreshReads)
{
    setDevice(U5, 0x05);
    clearBus();
    frmSwitchAccess& w = openFromMainWindow();
    // The load reads U3, U4, U5, U6; the main window's refresh then U5, U6, U4, U3.
    const Transfers reads = switchTransfers();
    ASSERT_EQ(reads.size(), 8u);
    EXPECT_EQ(reads[2], "90->05");
    EXPECT_EQ(reads[4], "90->05");
    EXPECT_EQ(w.windowTitle(), "Switch Control");
    for (int i : {0, 1, 2, 3, 4, 5, 24, 25}) {
        EXPECT_EQ(w.shpSwitch[static_cast<size_t>(i)]->FillColor(), (i == 0 || i == 2) ? kGreen : kRed) << i;
        EXPECT_EQ(control<LampShape>(w, indexed("shpSwitch", i)), w.shpSwitch[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(control<QPushButton>(w, "cmdSwitch(28)")->text(), "U4G");
    EXPECT_EQ(control<QPushButton>(w, "ReadAllCMD")->text(), "ReadAll");
    ASSERT_EQ(w.SSTab1->count(), 4);
    EXPECT_EQ(w.SSTab1->tabText(3), "PWM/Tach");
}

TEST_F(SwitchAccessTest, AClickFlipsOnlyItsSwitchEvenAfterAnotherWindowChangedADevice)
{
    setDevice(U4, 0xFF);
    frmSwitchAccess& w = openFromMainWindow();
    const uint8_t u3 = board().switchState(U3), u5 = board().switchState(U5);
    setDevice(U6, 0x5A);  // changed since the lamps were painted
    clearBus();
    click(w, "cmdSwitch(28)");  // "U4G"
    const Transfers t = switchTransfers();
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(Transfers(t.begin() + 4, t.end()),
              (Transfers{"96<-" + testing::hexByte(u3), "94<-BF", "90<-" + testing::hexByte(u5), "92<-5A"}));
    EXPECT_EQ(w.shpSwitch[28]->FillColor(), kRed);
    EXPECT_EQ(board().switchState(U6), 0x5A);

    setDevice(U4, 0x3F);
    click(w, "ReadAllCMD");
    EXPECT_EQ(w.shpSwitch[28]->FillColor(), kRed);
    EXPECT_EQ(w.shpSwitch[29]->FillColor(), kRed);    // U4H
    EXPECT_EQ(w.shpSwitch[14]->FillColor(), kGreen);  // U4A
    EXPECT_TRUE(takeBoxes().empty());
}

// Enter and Return press the focused command button of any window, as Space does.
TEST_F(SwitchAccessTest, EnterAndReturnPressTheFocusedButton)
{
    frmSwitchAccess& w = openFromMainWindow();
    QApplication::setActiveWindow(&w);
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(key);
        w.ReadAllCMD->setFocus();
        ASSERT_EQ(w.focusWidget(), w.ReadAllCMD);
        clearBus();
        QKeyEvent press(QEvent::KeyPress, key, key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QApplication::sendEvent(w.ReadAllCMD, &press);
        // "ReadAll" reads the four devices.
        EXPECT_EQ(switchTransfers().size(), 4u);
    }
}

}  // namespace
}  // namespace qx::app

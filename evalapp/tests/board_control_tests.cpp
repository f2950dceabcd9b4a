// The board control on the "Control " tab: the pin-function options, the diode sensors, the
// heaters and the VID bits change the switch device or chip register they name; entering the tab
// refreshes the controls from the devices, each set acting as the user's own click; the default
// switch set-up and the Configuration 4 fix-up of the start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <QLineEdit>

#include "evalapp/link/tests/program_on_board.h"
#include "evalapp/mainwindow/control_tab.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "platform/controls/lamp.h"
#include "platform/controls/strip_chart.h"
#include "platform/controls/tab_control.h"

namespace qx::app {
namespace {

using Transfers = std::vector<std::string>;
using testing::AppTest;

constexpr uint8_t U3 = 0x96, U4 = 0x94, U5 = 0x90, U6 = 0x92;

class BoardControlTest : public AppTest {
public:
    void SetUp() override { main = &startUp(); }

    OptionButton* option(const char* name) { return control<OptionButton>(*main, name); }
    CheckBox* check(const QString& name) { return control<CheckBox>(*main, name); }
    VisualDisplayTab& visual() { return main->visualDisplayTab(); }
    bool item25VShown() { return !visual().visualdisplaytext[11]->isHidden(); }
    bool lamp25VShown() { return !visual().SSPanel11[11]->isHidden(); }
    bool strip2Shown() { return !visual().Strip2->isHidden(); }
    bool strip3Shown() { return !visual().Strip3->isHidden(); }
    uint8_t device(uint8_t address) { return board().switchState(address); }
    bool closed(uint8_t address, int letter) { return (device(address) >> letter & 1) != 0; }
    int sendsTo(uint8_t address)
    {
        int n = 0;
        const std::string prefix = testing::hexByte(address) + "<-";
        for (const std::string& t : busTransfers()) n += t.rfind(prefix, 0) == 0;
        return n;
    }
    // The user brings the "Control " tab to the front.
    void enterControlTab()
    {
        main->Main_Form_Tab->setCurrentIndex(MainForm::kMainTab);
        main->Main_Form_Tab->setCurrentIndex(MainForm::kControlTab);
    }
    void showVoltageChart()
    {
        visual().Strip2->hide();
        visual().Strip3->show();
    }

    MainForm* main = nullptr;
};

enum Letter : int { A = 0, B, C, D, E, F, G, H };

// A user's click on each pin-function option: the register bit first (its hook moves the
// switches), then the handler's own write of the device; the 2.5V display follows 0x7D.
TEST_F(BoardControlTest, PinFunctionOptionsSetTheChipBitAndTheSwitches)
{
    struct Case {
        const char* option;
        uint8_t reg;
        uint8_t before;
        uint8_t after;
        uint8_t device;
        int closedLetter;
        int openLetter;
        bool shows25V;  // the 2.5V item and lamp after
        bool strip2;    // Strip2 shown after (the voltage chart was in front before)
    } cases[] = {
        {"optPWM2", 0x78, 0x01, 0x00, U5, E, D, true, false},
        {"optSMBAlert", 0x78, 0x00, 0x01, U5, D, E, true, false},
        {"optPROCHOT", 0x7D, 0x04, 0x05, U4, G, H, false, true},
        {"optTach4", 0x7D, 0x05, 0x04, U4, H, G, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        main = &startUp();
        board().chip().poke(c.reg, c.before);
        main->visualDisplayTab().Show_25V_Item(!c.shows25V);
        showVoltageChart();
        clearBus();

        option(c.option)->click();

        EXPECT_TRUE(option(c.option)->Value());
        EXPECT_EQ(board().chip().peek(c.reg), c.after);
        EXPECT_TRUE(closed(c.device, c.closedLetter));
        EXPECT_FALSE(closed(c.device, c.openLetter));
        EXPECT_EQ(sendsTo(c.device), 2);  // the register hook's and the handler's
        if (c.reg == 0x7D) {
            EXPECT_EQ(item25VShown(), c.shows25V);
            EXPECT_EQ(lamp25VShown(), c.shows25V);
        }
        EXPECT_EQ(strip2Shown(), c.strip2);
        EXPECT_EQ(strip3Shown(), !c.strip2);
        // A second click on the selected option changes nothing.
        clearBus();
        option(c.option)->click();
        EXPECT_TRUE(busTransfers().empty());
    }
}

// The operating-point demo calls the handler itself, whichever option is selected.
TEST_F(BoardControlTest, HandlerCalledWhileTheOtherOptionIsSelected)
{
    option("optTach4")->click();
    ASSERT_TRUE(item25VShown());
    clearBus();
    main->controlTab().optPROCHOT_Click();
    EXPECT_EQ(board().chip().peek(0x7D) & 0x01, 0x01);
    EXPECT_TRUE(closed(U4, G));  // by the register hook
    EXPECT_FALSE(closed(U4, H));
    EXPECT_FALSE(item25VShown());
    EXPECT_FALSE(lamp25VShown());
    EXPECT_TRUE(option("optTach4")->Value());
    EXPECT_FALSE(option("optPROCHOT")->Value());
}

TEST_F(BoardControlTest, SensorVidAndHeaterBoxesWorkTheirSwitchesAndLines)
{
    ASSERT_EQ(device(U4) & 0x3F, 0x3F);  // both diodes on after the start-up
    check("chkSensor2")->Value(1);
    check("chkSensor2")->Value(0);
    EXPECT_EQ(device(U4) & 0x3F, 0x07);
    check("chkSensor1")->Value(1);
    check("chkSensor1")->Value(2);  // grey counts as clear
    EXPECT_EQ(device(U4) & 0x3F, 0x00);
    check("chkSensor2")->click();
    EXPECT_EQ(device(U4) & 0x3F, 0x38);
    check("chkSensor1")->click();
    EXPECT_EQ(device(U4) & 0x3F, 0x3F);

    // A ticked VID box closes its switch (a 0 on its line); U3 F, G, H keep their states.
    const uint8_t u3 = device(U3);
    check("chkVID(0)")->click();
    EXPECT_EQ(device(U3), u3 | 0x01);
    check("chkVID(3)")->click();
    check("chkVID(3)")->click();
    EXPECT_EQ(device(U3), (u3 | 0x01) & ~0x08);

    EXPECT_FALSE(board().heaterOn(1));
    check("chkHeat1")->click();
    EXPECT_TRUE(board().heaterOn(1));
    EXPECT_FALSE(board().heaterOn(2));
    check("chkHeat2")->Value(1);
    EXPECT_TRUE(board().heaterOn(2));
    check("chkHeat1")->Value(2);  // grey switches the heater off
    EXPECT_FALSE(board().heaterOn(1));
    EXPECT_TRUE(board().heaterOn(2));
    check("chkHeat2")->click();
    EXPECT_FALSE(board().heaterOn(2));
}

// Entering the tab sets each control from the devices as the user would: a handler run by one
// control can change what the next one shows.
TEST_F(BoardControlTest, EnteringTheTabRefreshesTheControlsFromTheDevices)
{
    struct Case {
        const char* name;
        std::function<void(BoardControlTest&)> before;
        std::function<void(BoardControlTest&)> check;
    };
    const Case cases[] = {
        {"U5 D and E closed: PWM2 selected, its handler opens D",
         [](BoardControlTest& t) {
             t.board().chip().poke(0x78, 0x01);
             t.board().switchDevice(0).setState(0x18);
         },
         [](BoardControlTest& t) {
             EXPECT_TRUE(t.option("optPWM2")->Value());
             EXPECT_FALSE(t.option("optSMBAlert")->Value());
             EXPECT_EQ(t.board().chip().peek(0x78) & 0x01, 0);
             EXPECT_EQ(t.device(U5) & 0x18, 0x10);
         }},
        {"U5 D closed: SMBAlert selected, 0x78 bit 0 set",
         [](BoardControlTest& t) { t.board().switchDevice(0).setState(0x08); },
         [](BoardControlTest& t) {
             EXPECT_TRUE(t.option("optSMBAlert")->Value());
             EXPECT_FALSE(t.option("optPWM2")->Value());
             EXPECT_EQ(t.board().chip().peek(0x78) & 0x01, 1);
         }},
        {"U4 A, B closed, C open: Diode1 cleared and its handler opens A, B, C",
         [](BoardControlTest& t) {
             t.check("chkSensor1")->Value(1);
             t.board().switchDevice(2).setState(0x03);
         },
         [](BoardControlTest& t) {
             EXPECT_EQ(t.check("chkSensor1")->Value(), 0);
             EXPECT_EQ(t.device(U4) & 0x07, 0);
         }},
        {"U4 G and H closed: the 2.5V pin's SMBAlert wins",
         [](BoardControlTest& t) { t.board().switchDevice(2).setState(0xC0); },
         [](BoardControlTest& t) {
             EXPECT_TRUE(t.option("optPROCHOT")->Value());
             EXPECT_FALSE(t.option("optTach4")->Value());
             EXPECT_EQ(t.board().chip().peek(0x7D) & 0x01, 1);
             EXPECT_EQ(t.device(U4) & 0xC0, 0x40);
             EXPECT_FALSE(t.item25VShown());
         }},
        {"U3 0x15: VID boxes 1, 0, 1, 0, 1", [](BoardControlTest& t) { t.board().switchDevice(3).setState(0x15); },
         [](BoardControlTest& t) {
             const int expected[5] = {1, 0, 1, 0, 1};
             for (int i = 0; i < 5; ++i) EXPECT_EQ(t.check(QString("chkVID(%1)").arg(i))->Value(), expected[i]) << i;
             EXPECT_EQ(t.device(U3), 0x15);
         }},
        {"heater 1 on: its box ticked, heater 2's clear",
         [](BoardControlTest& t) { t.program().Heater_1.HeaterOn(true); },
         [](BoardControlTest& t) {
             EXPECT_EQ(t.check("chkHeat1")->Value(), 1);
             EXPECT_EQ(t.check("chkHeat2")->Value(), 0);
             EXPECT_TRUE(t.board().heaterOn(1));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        main = &startUp();
        c.before(*this);
        enterControlTab();
        c.check(*this);
        EXPECT_TRUE(takeBoxes().empty());
    }
}

TEST_F(BoardControlTest, EnteringTheTabShowsTheThermPeriod)
{
    state().Therm_Read_Time = 2.5f;
    enterControlTab();
    EXPECT_EQ(control<QLineEdit>(*main, "txtProcTime")->text(), " 2.5");
    control<QLineEdit>(*main, "txtProcTime")->setText(".25");
    EXPECT_EQ(state().Therm_Read_Time, 0.25f);
}

// The default switch set-up: U3 A open, B-E closed, F open (G, H kept); U4 A-F closed, G and H
// open; U6 D closed, E open; then U4's G or H from 0x7D bit 0, with the 2.5V display.
TEST_F(BoardControlTest, DefaultSwitchSetUp)
{
    struct Case {
        uint8_t config4;
        bool u3GhClosed;
        Transfers sends;
        bool shows25V;
    } cases[] = {
        {0x00, false, {"96<-1E", "94<-3F", "92<-EF", "94<-BF"}, true},
        {0x01, false, {"96<-1E", "94<-3F", "92<-EF", "94<-7F"}, false},
        {0x00, true, {"96<-DE", "94<-3F", "92<-EF", "94<-BF"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.config4) * 10 + c.u3GhClosed);
        main = &startUp();
        board().chip().poke(0x7D, c.config4);
        for (int letter : {G, H}) program().Switch_U3.Status(letter, c.u3GhClosed);
        for (int letter = A; letter <= H; ++letter) program().Switch_U6.Status(letter, true);  // U6 keeps all but D, E
        main->visualDisplayTab().Show_25V_Item(!c.shows25V);
        showVoltageChart();
        clearBus();
        main->Set_Up_Board_Switches();
        EXPECT_EQ(switchTransfers(), c.sends);
        EXPECT_EQ(item25VShown(), c.shows25V);
        EXPECT_EQ(lamp25VShown(), c.shows25V);
        // The chart changes only when the 2.5V pin serves SMBALERT.
        EXPECT_EQ(strip2Shown(), !c.shows25V);
    }
}

TEST_F(BoardControlTest, ConfigurationFourFixUpClearsBit1WithItsHooks)
{
    board().chip().poke(0x7D, 0x07);
    main->visualDisplayTab().Show_25V_Item(true);
    clearBus();
    main->SetUp_TH5V_Bit();
    EXPECT_EQ(board().chip().peek(0x7D), 0x05);
    const Transfers t = busTransfers();
    EXPECT_NE(std::find(t.begin(), t.end(), "5C[7D]<-05"), t.end());
    EXPECT_EQ(sendsTo(U4), 1);  // the hook of 0x7D
    EXPECT_FALSE(item25VShown());
}

}  // namespace
}  // namespace qx::app

// Easy Setup on the simulated board: its register writes in order, the board switches, the poll
// it starts and the alarm lamps that then follow the chip's status bits; its log window; the
// About dialog.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QListWidget>

#include "evalapp/link/tests/program_on_board.h"
#include "evalapp/mainwindow/about_form.h"
#include "evalapp/mainwindow/easy_setup.h"
#include "evalapp/tests/monitor_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "platform/controls/lamp.h"

namespace qx::app {
namespace {

using Writes = std::vector<std::string>;

class EasySetupTest : public testing::MonitorTest {};

TEST_F(EasySetupTest, WritesItsStepsInOrderAndStartsThePoll)
{
    for (uint8_t config1 : {0x00, 0x41}) {
        SCOPED_TRACE(config1);
        restart();
        chip().poke(0x40, config1);
        clearBus();
        click(main(), "Command1");

        const std::string start = config1 == 0x00 ? "40<-01" : "40<-41";
        EXPECT_EQ(chipWrites(), (Writes{start, "50<-0A", "4E<-0A", "52<-0A", "51<-50", "4F<-50", "53<-50", "68<-28",
                                        "67<-28", "69<-28", "34<-3C", "33<-3C", "35<-3C"}));
        // The board switches at their defaults: diodes in, VID lines B-E, the 2.5V input.
        EXPECT_EQ(board().switchState(0x96), 0x1E);
        EXPECT_EQ(board().switchState(0x94), 0xBF);
        EXPECT_TRUE(state().Easy_Setup_Done);
        // Item 0 selected as by a click: the poll every 10 ms, the gauge on the new limits.
        EXPECT_TRUE(main().visual_timer->Enabled());
        EXPECT_EQ(main().visual_timer->Interval(), 10);
        EXPECT_EQ(state().Visual_Item, 0);
        EXPECT_EQ(backColour(*tab().visualdisplaytext[0]), kColourGreen);
        EXPECT_FALSE(tab().Strip2->isHidden());
        EXPECT_EQ(gauge().Min(), -55);
        EXPECT_EQ(gauge().Max(), 127);
        EXPECT_EQ(pointer(controls::Gauge::kLowPointer), 10);
        EXPECT_EQ(pointer(controls::Gauge::kHighPointer), 80);
    }
}

// A step that fails leaves the steps before it done and nothing after; the poll is not started.
TEST_F(EasySetupTest, AFailingStepStopsTheRest)
{
    chip().afterWrite = [this](uint8_t reg, uint8_t) {
        if (reg == 0x52) state().Dev_Address = 0x1FF;  // the link fails from the next call on
    };
    click(main(), "Command1");
    chip().afterWrite = nullptr;
    EXPECT_EQ(chipWrites(), (Writes{"40<-01", "50<-0A", "4E<-0A", "52<-0A"}));
    EXPECT_EQ(takeBoxes(), (std::vector<host::RecordedBox>{{"Error: 6, Overflow", "QX3350 Evaluation Software"}}));
    EXPECT_FALSE(state().Easy_Setup_Done);
    EXPECT_FALSE(main().visual_timer->Enabled());
}

// After Easy Setup the poll reads the status registers on every tick and each lamp shows its
// bit: on is the alarm. The diode-fault bits light the remote zones' lamps as well and never put
// one out; the out-of-limit summary and THERM# bits light none.
TEST_F(EasySetupTest, LampsFollowTheInterruptStatusBits)
{
    click(main(), "Command1");
    uint8_t status1 = 0, status2 = 0;
    chip().beforeAccess = [&](uint8_t reg, sim::Qx3350::Access) {
        if (reg == 0x41) chip().poke(0x41, status1);
        if (reg == 0x42) chip().poke(0x42, status2);
    };
    const struct {
        uint8_t status1, status2;
        std::set<int> on;
    } cases[] = {
        {0x30, 0x00, {0, 1}}, {0x00, 0xC0, {1, 2}},
        {0x80, 0x02, {}},     {0x10, 0x40, {1}},
        {0x00, 0x00, {}},     {0x01, 0x00, {11}},
        {0x02, 0x00, {9}},    {0x04, 0x00, {10}},
        {0x08, 0x00, {7}},    {0x10, 0x00, {1}},
        {0x20, 0x00, {0}},    {0x40, 0x00, {2}},
        {0x00, 0x01, {8}},    {0x00, 0x04, {3}},
        {0x00, 0x08, {4}},    {0x00, 0x10, {5}},
        {0x00, 0x20, {6}},    {0x00, 0x40, {1}},
        {0x00, 0x80, {2}},    {0x7F, 0x3D, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::hexByte(c.status1) + " " + testing::hexByte(c.status2));
        status1 = c.status1;
        status2 = c.status2;
        host.clock.advance(0.01);
        tick();
        for (int lamp = 0; lamp < VisualDisplayTab::kItems; ++lamp)
            EXPECT_EQ(tab().SSPanel11[static_cast<size_t>(lamp)]->Value(), c.on.count(lamp) == 1) << "lamp " << lamp;
    }
    chip().beforeAccess = nullptr;
}

TEST_F(EasySetupTest, SetupLogListsTheSteps)
{
    click(main(), "cmdViewEasy");
    auto* log = program().windows.find<frmEasySetup>();
    ASSERT_NE(log, nullptr);
    EXPECT_EQ(log->windowTitle(), "Easy Setup Log");
    EXPECT_EQ(log->heading->text(), "     Register                              Action");
    const char* lines[] = {
        "Configuration1 (40h)\t           Set Start Bit (Bit 0 =1)",
        "Local Temp Low Limit (50h)               Set to 10°C",
        "Remote1 Temp Low Limit (4Eh)         Set to 10°C",
        "Remote2 Temp Low Limit (52h)         Set to 10°C",
        "Local Temp High Limit (51h)              Set to 80°C",
        "Remote1 Temp High Limit (4Fh)        Set to 80°C",
        "Remote2 Temp High Limit (53h)        Set to 80°C",
        "Local Tmin (68h)                               Set to 40°C",
        "Remote1 Tmin (67h)\t          Set to 40°C",
        "Remote2 Tmin (69h)\t          Set to 40°C",
        "Local Operating Point (34h)\t          Set to 60°C",
        "Remote1 Operating Point (33h)         Set to 60°C",
        "Remote2 Operating Point (35h)         Set to 60°C",
    };
    ASSERT_EQ(log->lstEasySetup->count(), static_cast<int>(std::size(lines)));
    for (int i = 0; i < log->lstEasySetup->count(); ++i)
        EXPECT_EQ(log->lstEasySetup->item(i)->text().toStdString(), lines[i]) << i;

    // A second click brings the same window forward; Close unloads it.
    click(main(), "cmdViewEasy");
    EXPECT_EQ(program().windows.find<frmEasySetup>(), log);
    click(*log, "cmdClose");
    EXPECT_EQ(program().windows.find<frmEasySetup>(), nullptr);
}

TEST_F(EasySetupTest, AboutOpensOnceAndOkClosesIt)
{
    click(main(), "Command3");
    auto* about = program().windows.find<frmAbout>();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), "About the QX2280 Evaluation Software");
    EXPECT_EQ(about->lblDescription->text(),
              "This software allows the user to read and write to an QX350 connected to the SMBus or alternatively, "
              "an QX3350 Evaluation Board connected to the parallel port.");
    EXPECT_EQ(about->lblWarning->text(), "Warning: ");
    EXPECT_FALSE(about->isHidden());
    click(main(), "Command3");
    EXPECT_EQ(program().windows.find<frmAbout>(), about);
    click(*about, "cmdOK");
    EXPECT_EQ(program().windows.find<frmAbout>(), nullptr);
    EXPECT_TRUE(busTransfers().empty());
}

}  // namespace
}  // namespace qx::app

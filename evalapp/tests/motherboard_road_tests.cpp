// The program on the motherboard's SMBus of the simulated PC: the wizard's SMBus row, Easy Setup,
// then the poll reading the motherboard's own chip (its diodes and fans wired straight to it).
#include <gtest/gtest.h>

#include <QListWidget>

#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/visual_display_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/wizard/init_form.h"
#include "platform/controls/lamp.h"

namespace qx::app {
namespace {

class MotherboardRoadTest : public testing::AppTest {};

TEST_F(MotherboardRoadTest, AfterEasySetupTheZonesReadTheCaseAmbientTheFansTurnAndNoLampIsRed)
{
    startMachine("mbambient=32,ambient=20");
    InitForm& w = openWizard();
    click(w, "NextCMD");
    control<CheckBox>(w, "PPCheck")->Value(0);
    control<CheckBox>(w, "SMBusCheck")->Value(1);
    click(w, "NextCMD");
    ASSERT_EQ(control<QListWidget>(w, "SearchResultsLIST")->count(), 1);
    MainForm& main = finishOnFirstRow(w);
    ASSERT_EQ(state().Link_Is_Printer_Port, 0);
    takeBoxes();

    click(main, "Command1");  // Easy Setup
    for (int t = 0; t < 300; ++t) {
        host.clock.advance(0.1);
        emit main.visual_timer->Timer();
    }
    EXPECT_TRUE(takeBoxes().empty());
    for (int zone = 0; zone < 3; ++zone) {
        SCOPED_TRACE(zone);  // Local, Remote1, Remote2
        EXPECT_NEAR(state().Temp_Reading[static_cast<size_t>(zone)], 32.0, 5.0);
    }
    for (int fan = 0; fan < 4; ++fan) {
        SCOPED_TRACE(fan);
        EXPECT_GT(state().Fan_RPM[static_cast<size_t>(fan)], 500.0f);
    }
    VisualDisplayTab& tab = main.visualDisplayTab();
    for (int item = 0; item < VisualDisplayTab::kItems; ++item) {
        SCOPED_TRACE(item);
        EXPECT_FALSE(tab.SSPanel11[static_cast<size_t>(item)]->Value());  // on is the red alarm
    }
}

}  // namespace
}  // namespace qx::app

// Every window and tab rendered offscreen at its default size, checked against the layout rules
// (layout_rules.h), and kept as an image under the build folder (screenshots/) for a person to
// look at.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

#include "evalapp/mainwindow/about_form.h"
#include "evalapp/mainwindow/easy_setup.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/main_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/tests/layout_rules.h"
#include "evalapp/tests/window_tour.h"
#include "evalapp/wizard/init_form.h"
#include "platform/controls/tab_control.h"

#ifndef QX_SCREENSHOT_DIR
// Used when the build does not define the folder; the path is relative to the working directory.
#define QX_SCREENSHOT_DIR "screenshots"
#endif

namespace qx::app {
namespace {

using testing::layoutFaults;

// Tests that render windows to images and, through check, also run the layout rules on them.
class ScreenshotTest : public testing::AppTest {
protected:
    // The folder is created on each call; mkpath succeeds when it already exists. A failed save
    // reports the file name.
    static void save(QWidget& window, const std::string& name)
    {
        QDir().mkpath(QX_SCREENSHOT_DIR);
        const QString file = QString(QX_SCREENSHOT_DIR) + "/" + QString::fromStdString(name) + ".png";
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
    }
    // Showing the window and processing events lets its geometry settle before the grab and the
    // layout check. An empty fault list passes.
    void check(QWidget& window, const std::string& name)
    {
        window.show();
        QApplication::processEvents();
        save(window, name);
        EXPECT_EQ(layoutFaults(window), std::vector<std::string>{}) << name;
    }
    // The handler is called by hand with the index that was current before the change, as the tab
    // control's click passes it.
    void showTab(MainForm& main, int tab)
    {
        const int before = main.Main_Form_Tab->Tab();
        main.Main_Form_Tab->Tab(tab);
        main.Main_Form_Tab_Click(before);
    }
};

// The rules themselves, on a window made to break them.
TEST(LayoutRules, CatchOverlapsControlsOutsideTheWindowAndCutCaptions)
{
    QWidget window;
    window.setObjectName("window");
    window.resize(200, 100);
    auto place = [&window](const char* name, const QString& text, QRect r) {
        auto* l = new QLabel(text, &window);
        l->setObjectName(name);
        l->setGeometry(r);
    };
    place("a", "A", QRect(10, 10, 40, 20));
    place("b", "B", QRect(30, 15, 40, 20));                       // over a
    // Its 40 px width from x 180 goes past the window's 200 px edge.
    place("c", "C", QRect(180, 70, 40, 20));                      // past the right edge
    place("d", "a caption far too long", QRect(10, 60, 30, 20));  // cut
    place("e", "E", QRect(100, 10, 40, 20));                      // fine
    window.show();
    // The expected order is fixed: controls out of the window, then cut captions, then overlaps.
    // The cut caption reports its 30 px width against the label's size hint.
    EXPECT_EQ(layoutFaults(window),
              (std::vector<std::string>{"c reaches out of window",
                                        "d's caption is cut (30 of " +
                                            std::to_string(window.findChild<QLabel*>("d")->sizeHint().width()) + " px)",
                                        "a overlaps b"}));
}

TEST_F(ScreenshotTest, WizardPages)
{
    startMachine("bridge=ich4,chip=0x5A,mbchip=0x5A");
    InitForm& w = openWizard();
    check(w, "wizard-1-welcome");
    // Each NextCMD click moves the wizard one page on.
    click(w, "NextCMD");
    check(w, "wizard-2-medium");
    click(w, "NextCMD");
    check(w, "wizard-3-results");
}

TEST_F(ScreenshotTest, MainWindowTabs)
{
    MainForm& main = startUp();
    const struct {
        int tab;
        const char* name;
    } tabs[] = {
        {MainForm::kMainTab, "main-1-main"},
        {MainForm::kReadWriteTab, "main-2-read-write"},
        {MainForm::kVisualDisplayTab, "main-3-visual-display"},
        {MainForm::kControlTab, "main-4-control"},
    };
    for (const auto& t : tabs) {
        // Names the tab in any failure raised inside this iteration.
        SCOPED_TRACE(t.name);
        showTab(main, t.tab);
        check(main, t.name);
    }
}

TEST_F(ScreenshotTest, SmallDialogs)
{
    MainForm& main = startUp();
    showTab(main, MainForm::kVisualDisplayTab);
    click(main, "cmdViewEasy");
    check(*program().windows.find<frmEasySetup>(), "easy-setup-log");
    // The About window is opened from the Main tab's Command3.
    main.mainTab().Command3->click();
    check(*program().windows.find<frmAbout>(), "about");
}

// An image of every window and tab (the layout test checks each against the rules).
TEST_F(ScreenshotTest, EveryWindowAndTab)
{
    // Only the images are kept here. save is static, so the lambda needs no capture.
    testing::tourEveryWindow(*this, [](QWidget& window, const std::string& name) { save(window, name); });
}

}  // namespace
}  // namespace qx::app

// Every window and tab rendered offscreen at its default size, checked against the layout rules
// (each named control whole inside its window, no two named controls side by side overlapping),
// and kept as an image under the build folder (screenshots/) for a person to look at.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QPushButton>

#include "evalapp/mainwindow/about_form.h"
#include "evalapp/mainwindow/easy_setup.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/main_tab.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/wizard/init_form.h"
#include "platform/controls/tab_control.h"

#ifndef QX_SCREENSHOT_DIR
#define QX_SCREENSHOT_DIR "screenshots"
#endif

namespace qx::app {
namespace {

// The named controls a user can see.
std::vector<QWidget*> shownControls(QWidget& window)
{
    std::vector<QWidget*> out;
    for (QWidget* w : window.findChildren<QWidget*>())
        if (!w->objectName().isEmpty() && !w->objectName().startsWith("qt_") && w->isVisibleTo(&window))
            out.push_back(w);
    return out;
}

// What breaks the rules: a control reaching out of a parent, two sibling controls overlapping.
std::vector<std::string> layoutFaults(QWidget& window)
{
    std::vector<std::string> faults;
    const std::vector<QWidget*> controls = shownControls(window);
    for (QWidget* w : controls) {
        QRect r(QPoint(0, 0), w->size());
        for (QWidget* p = w; p != &window; p = p->parentWidget()) {
            r.translate(p->pos());
            if (!p->parentWidget()->rect().contains(r)) {
                faults.push_back(w->objectName().toStdString() + " reaches out of " +
                                 (p->parentWidget()->objectName().isEmpty()
                                      ? std::string("its parent")
                                      : p->parentWidget()->objectName().toStdString()));
                break;
            }
            r = r.intersected(p->parentWidget()->rect());
        }
    }
    for (size_t i = 0; i < controls.size(); ++i)
        for (size_t j = i + 1; j < controls.size(); ++j) {
            QWidget* a = controls[i];
            QWidget* b = controls[j];
            if (a->parentWidget() != b->parentWidget()) continue;
            if (a->geometry().adjusted(1, 1, -1, -1).intersects(b->geometry().adjusted(1, 1, -1, -1)))
                faults.push_back(a->objectName().toStdString() + " overlaps " + b->objectName().toStdString());
        }
    return faults;
}

class ScreenshotTest : public testing::AppTest {
protected:
    void check(QWidget& window, const std::string& name)
    {
        window.show();
        QApplication::processEvents();
        QDir().mkpath(QX_SCREENSHOT_DIR);
        const QString file = QString(QX_SCREENSHOT_DIR) + "/" + QString::fromStdString(name) + ".png";
        EXPECT_TRUE(window.grab().save(file)) << file.toStdString();
        EXPECT_EQ(layoutFaults(window), std::vector<std::string>{}) << name;
    }
    void showTab(MainForm& main, int tab)
    {
        const int before = main.Main_Form_Tab->Tab();
        main.Main_Form_Tab->Tab(tab);
        main.Main_Form_Tab_Click(before);
    }
};

TEST_F(ScreenshotTest, WizardPages)
{
    startMachine("bridge=ich4,chip=0x5A,mbchip=0x5A");
    InitForm& w = openWizard();
    check(w, "wizard-1-welcome");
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
    main.mainTab().Command3->click();
    check(*program().windows.find<frmAbout>(), "about");
}

}  // namespace
}  // namespace qx::app

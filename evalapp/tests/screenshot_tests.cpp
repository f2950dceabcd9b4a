// Every window and tab rendered offscreen at its default size, checked against the layout rules
// (each named control whole inside its window, no two named controls side by side overlapping),
// and kept as an image under the build folder (screenshots/) for a person to look at.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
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

// What breaks the rules: a control reaching out of a parent, two sibling controls overlapping, a
// caption cut short by its control's width.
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
    for (QWidget* w : controls) {
        auto* label = qobject_cast<QLabel*>(w);
        auto* button = qobject_cast<QAbstractButton*>(w);
        const bool captioned =
            (label && !label->wordWrap() && !label->text().isEmpty()) || (button && !button->text().isEmpty());
        if (captioned && w->sizeHint().width() > w->width())
            faults.push_back(w->objectName().toStdString() + "'s caption is cut (" + std::to_string(w->width()) +
                             " of " + std::to_string(w->sizeHint().width()) + " px)");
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
    place("c", "C", QRect(180, 70, 40, 20));                      // past the right edge
    place("d", "a caption far too long", QRect(10, 60, 30, 20));  // cut
    place("e", "E", QRect(100, 10, 40, 20));                      // fine
    window.show();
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

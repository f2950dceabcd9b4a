// Who owns the program's windows: every dialog is a transient window of the main window (the window
// manager keeps it above the main window) and stays a window of its own for Qt, which the registry
// alone deletes; a box belongs to the window whose handler or tick shows it, else to the main
// window, and before the main window is shown to the wizard. (Under a real window manager:
// window_stacking_tests.cpp.)
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QWidget>
#include <QWindow>

#include "common/errors.h"
#include "evalapp/fantools/auto_detect_form.h"
#include "evalapp/fantools/auto_wiz.h"
#include "evalapp/fantools/fan_config_form.h"
#include "evalapp/fantools/op_point_form.h"
#include "evalapp/mainwindow/about_form.h"
#include "evalapp/mainwindow/easy_setup.h"
#include "evalapp/mainwindow/log_select_form.h"
#include "evalapp/mainwindow/main_form.h"
#include "evalapp/mainwindow/power_vars_form.h"
#include "evalapp/mainwindow/read_write_tab.h"
#include "evalapp/mainwindow/save_registers_form.h"
#include "evalapp/mainwindow/switch_access.h"
#include "evalapp/tests/app_fixture.h"
#include "evalapp/ui/window_owner.h"
#include "evalapp/wizard/init_form.h"
#include "platform/host/host.h"

namespace qx::app {
namespace {

using testing::AppTest;

class WindowOwnerTest : public AppTest {};

TEST_F(WindowOwnerTest, EveryDialogIsATransientWindowOfTheMainWindow)
{
    InitForm& wizard = searchPrinterPort();
    // The wizard, alone on the screen, is a window like any other.
    EXPECT_EQ(wizard.windowType(), Qt::Window);
    EXPECT_EQ(wizard.windowHandle()->transientParent(), nullptr);
    MainForm& main = finishOnFirstRow(wizard);
    EXPECT_EQ(main.windowType(), Qt::Window);
    EXPECT_EQ(main.windowHandle()->transientParent(), nullptr);

    const struct {
        const char* name;
        std::function<QWidget&()> open;
    } dialogs[] = {
        {"frmAbout", [&]() -> QWidget& { return program().windows.open<frmAbout>(); }},
        {"frmPowerVars", [&]() -> QWidget& { return program().windows.open<frmPowerVars>(); }},
        {"frmLogSelect", [&]() -> QWidget& { return program().windows.open<frmLogSelect>(); }},
        {"frmEasySetup", [&]() -> QWidget& { return program().windows.open<frmEasySetup>(); }},
        {"frmSwitchAccess", [&]() -> QWidget& { return program().windows.open<frmSwitchAccess>(); }},
        {"frmSaveReg", [&]() -> QWidget& { return program().windows.open<frmSaveReg>(); }},
        {"frmAutoWiz", [&]() -> QWidget& { return program().windows.open<frmAutoWiz>(); }},
        {"frmFanConfig", [&]() -> QWidget& { return program().windows.open<frmFanConfig>(); }},
        {"frmOpPoint", [&]() -> QWidget& { return program().windows.open<frmOpPoint>(); }},
        {"frmAutoDetect", [&]() -> QWidget& { return program().windows.open<frmAutoDetect>(); }},
    };
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.name);
        QWidget& dialog = d.open();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.windowType(), Qt::Dialog);
        ASSERT_NE(dialog.windowHandle(), nullptr);
        EXPECT_EQ(dialog.windowHandle()->transientParent(), main.windowHandle());
        // Its title bar keeps its buttons, and Qt holds it as a window of its own: only the
        // registry deletes it.
        EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_EQ(dialog.parent(), nullptr);
    }
    EXPECT_EQ(program().windows.loaded().size(), 11u);
}

// A message service that notes the owner the program gives each box as it is shown.
class OwnerAtShow final : public host::MessageBoxService {
public:
    explicit OwnerAtShow(const WindowRegistry& windows) : windows_(windows) {}
    void show(const std::string&, const std::string&, host::MsgIcon) override
    {
        const QWidget* owner = boxOwner(windows_);
        owners.push_back(owner ? owner->objectName().toStdString() : "none");
    }
    std::vector<std::string> owners;

private:
    const WindowRegistry& windows_;
};

void showBox() { host::messageBox("A box"); }
void fail() { throw AutomationError(ErrorCode::Overflow); }

TEST_F(WindowOwnerTest, ABoxBelongsToTheWindowWhoseHandlerOrTickShowsIt)
{
    MainForm& main = startUp();
    frmSwitchAccess& switches = program().windows.open<frmSwitchAccess>();
    auto* button = new QPushButton(switches.SSTab1);
    QObject::connect(button, &QPushButton::clicked, &switches, switches.handler(showBox));
    OwnerAtShow boxes(program().windows);
    host::services().messageBox = &boxes;

    const struct {
        const char* what;
        std::function<void()> show;
        const char* owner;
    } cases[] = {
        // clang-format off
        {"no window's handler runs",                  [] { showBox(); },                                      "MainForm"},
        {"a handler of the dialog",                   [&] { switches.runHandler(showBox); },                  "frmSwitchAccess"},
        {"the error box of a failing dialog handler", [&] { switches.runHandler(fail); },                     "frmSwitchAccess"},
        {"a handler wired to a button of the dialog", [&] { button->click(); },                               "frmSwitchAccess"},
        {"a tab's handler",                           [&] { main.readWriteTab().runHandler(showBox); },      "MainForm"},
        {"the main window's failing tick inside a dialog handler",
                                                      [&] { switches.runHandler([&] {
                                                                main.runTick(*main.visual_timer, fail); }); }, "MainForm"},
        {"the dialog's handler after the tick's box", [&] { switches.runHandler([&] {
                                                                main.runTick(*main.visual_timer, fail);
                                                                showBox(); }); },                             "MainForm,frmSwitchAccess"},
        {"a handler of a dialog gone off the screen", [&] { switches.runHandler([&] {
                                                                switches.hide();
                                                                showBox(); }); },                             "MainForm"},
        {"a dialog handler that waited for a link call",
                                                      [&] { program().calls.callBegins();
                                                            switches.runHandler(showBox);
                                                            program().calls.callEnds();
                                                            QCoreApplication::sendPostedEvents(); },         "frmSwitchAccess"},
        // clang-format on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        switches.showModeless();
        boxes.owners.clear();
        c.show();
        std::string owners;
        for (const std::string& o : boxes.owners) owners += (owners.empty() ? "" : ",") + o;
        EXPECT_EQ(owners, c.owner);
    }
}

TEST_F(WindowOwnerTest, BeforeTheMainWindowTheWizardOwnsTheBoxes)
{
    InitForm& wizard = openWizard();
    OwnerAtShow boxes(program().windows);
    host::services().messageBox = &boxes;
    showBox();
    wizard.runHandler(showBox);
    // Next on the medium page with no medium ticked.
    click(wizard, "NextCMD");
    wizard.PPCheck->Value(0);
    wizard.SMBusCheck->Value(0);
    click(wizard, "NextCMD");
    EXPECT_EQ(boxes.owners, (std::vector<std::string>{"InitForm", "InitForm", "InitForm"}));
}

}  // namespace
}  // namespace qx::app

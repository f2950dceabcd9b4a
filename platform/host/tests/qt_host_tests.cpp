// The Qt message box: wide enough for its frame to show the whole title, whatever its text. The Qt
// file dialog: the title, name, kind and filters of the request, each filter shown once. Both are
// owned by the window the program names, else by the active window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include "platform/host/host.h"
#include "platform/host/qt/qt_host.h"

namespace qx::host {
namespace {

TEST(QtMessageBox, IsWideEnoughForItsTitle)
{
    const struct {
        const char* text;
        const char* title;
    } cases[] = {
        {"Error: 6, Overflow", "A problem was detected with the communications"},
        {"Invalid Scale Value", "QX3350 Evaluation Software"},
        {"x", "InitFrm, PPort Search"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        auto box = makeMessageBox(c.text, c.title, MsgIcon::Critical, nullptr);
        box->show();  // the box fixes its size as it is shown
        QApplication::processEvents();
        // The frame's title in a bold face a fifth larger than the text, beside 150 px of icon
        // and buttons.
        QFont font = QApplication::font();
        font.setBold(true);
        font.setPointSizeF(font.pointSizeF() * 1.2);
        EXPECT_GE(box->width(), QFontMetrics(font).horizontalAdvance(c.title) + 150);
        EXPECT_EQ(box->text(), c.text);
        box->hide();
    }
}

TEST(QtFileDialog, ShowsEachFilterOnceWithItsPatterns)
{
    const struct {
        const char* filter;
        std::vector<const char*> shown;
    } cases[] = {
        {"Text Files (*.sav)|*.sav", {"Text Files (*.sav)"}},    // the register files
        {"Excel Files (*.xls)|*.xls", {"Excel Files (*.xls)"}},  // the logs
        {"Text files|*.txt;*.log|All|*.*", {"Text files (*.txt *.log)", "All (*.*)"}},
        {"Logs (*.txt)|*.log", {"Logs (*.txt) (*.log)"}},  // other patterns than the description's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        auto dialog = makeFileDialog({FileDialogRequest::Kind::Open, "", c.filter, "Open"}, nullptr);
        const std::vector<std::string> expected(c.shown.begin(), c.shown.end());
        std::vector<std::string> filters;
        for (const QString& f : dialog->nameFilters()) filters.push_back(f.toStdString());
        EXPECT_EQ(filters, expected);
        // What the dialog's own list of file types shows.
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
        ASSERT_NE(types, nullptr);
        std::vector<std::string> items;
        for (int i = 0; i < types->count(); ++i) items.push_back(types->itemText(i).toStdString());
        EXPECT_EQ(items, expected);
    }
}

TEST(QtFileDialog, OpensOrSavesWithTheRequestsTitleAndName)
{
    for (auto kind : {FileDialogRequest::Kind::Open, FileDialogRequest::Kind::Save}) {
        const bool save = kind == FileDialogRequest::Kind::Save;
        SCOPED_TRACE(save ? "save" : "open");
        const std::string name = QDir::temp().filePath("QX3350_Registers.sav").toStdString();
        auto dialog = makeFileDialog({kind, name, "Text Files (*.sav)|*.sav", "Save Register Values"}, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Save Register Values");
        EXPECT_EQ(dialog->acceptMode(), save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        EXPECT_EQ(dialog->fileMode(), save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir::temp().canonicalPath());
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        auto* nameBox = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_NE(nameBox, nullptr);
        EXPECT_EQ(nameBox->text(), "QX3350_Registers.sav");
    }
}

// The window that owns the box or file dialog up when the next turn of the loop comes; the box is
// closed then.
const QWidget* ownerOfNextDialog(const std::function<void()>& show)
{
    const QWidget* owner = nullptr;
    QTimer::singleShot(0, [&] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog) return;
        owner = dialog->parentWidget();
        dialog->close();
    });
    show();
    return owner;
}

TEST(QtServices, BoxesAndFileDialogsAreOwnedByTheWindowTheProgramNames)
{
    const Services saved = services();
    QWidget named, active;
    named.show();
    active.show();
    const struct {
        const char* what;
        OwnerWindow owner;
        const QWidget* expected;
    } cases[] = {
        {"the program names a window", [&] { return &named; }, &named},
        {"the program names none", [] { return nullptr; }, &active},
        {"no owner given", {}, &active},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        installQtServices(c.owner);
        QApplication::setActiveWindow(&active);
        EXPECT_EQ(ownerOfNextDialog([] { messageBox("A box"); }), c.expected);
        QApplication::setActiveWindow(&active);
        const FileDialogRequest open{FileDialogRequest::Kind::Open, "", "All|*.*", "Open"};
        EXPECT_EQ(ownerOfNextDialog([&] { fileDialog(open); }), c.expected);
    }
    services() = saved;
}

}  // namespace
}  // namespace qx::host

// The About dialog: what the program is for, with the maker's logo and an "OK" that closes it.
#pragma once

#include <QWidget>

#include "evalapp/link/window_registry.h"

class QLabel;
class QPushButton;

namespace qx::app {

class Program;

class frmAbout : public QWidget, public ProgramWindow {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmAbout";

    explicit frmAbout(Program& program);

    // ProgramWindow
    void showModeless() override;
    void hideWindow() override;
    void disposeLater() override;

    void cmdOk_Click();

    QLabel* Image1 = nullptr;  // the logo
    QLabel* lblDescription = nullptr;
    QLabel* lblWarning = nullptr;
    QPushButton* cmdOK = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    Program& program_;
};

}  // namespace qx::app

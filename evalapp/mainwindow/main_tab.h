// The "Main" tab: the program's picture, name and version, and the About button.
#pragma once

#include <QWidget>
#include "evalapp/ui/handler_boundary.h"

class QLabel;
class QPushButton;

namespace qx::app {

class ClickLabel;
class MainWindowParts;

class MainTab : public QWidget, public Handlers {
    Q_OBJECT
public:
    explicit MainTab(MainWindowParts& form);

    // Set-up when the tab comes to the front: nothing.
    void Tab_SetUp() {}

    // "About": opens the About dialog.
    void Command3_Click();

    QLabel* Picture1 = nullptr;       // 160 by 229 pixels
    ClickLabel* Label7 = nullptr;     // "Evaluation "
    ClickLabel* Label8 = nullptr;     // "Software"
    ClickLabel* Label9 = nullptr;     // "QX3350"
    ClickLabel* Label10 = nullptr;    // "Version:"
    ClickLabel* Label11 = nullptr;    // "1.03"
    ClickLabel* Label12 = nullptr;    // "Press F1 for Help."
    QPushButton* Command3 = nullptr;  // "About"

private:
    MainWindowParts& form_;
};

}  // namespace qx::app

// The command buttons of a dialog (OK, Apply, Cancel, ...): each made with its objectName and
// caption, kept in the dialog's member and its click wired to the dialog's handler, in the order
// given (the order the focus moves through them). A dialog with the usual row under its body lays
// itself out with layOutAboveButtonRow; one that lines them up with its own columns places them
// itself.
#pragma once

#include <functional>
#include <initializer_list>

class QPushButton;
class QWidget;

namespace qx::app {

struct DialogButton {
    QPushButton*& button;  // the dialog's member, set to the button
    const char* name;
    const char* caption;
    std::function<void()> click;  // the dialog's handler (Handlers::handler) of the click
};

// The buttons, children of dialog; their clicks are connected with the dialog as the context.
void makeDialogButtons(QWidget& dialog, std::initializer_list<DialogButton> buttons);

// The dialog's layout: its body above a row of its buttons (makeDialogButtons), side by side at
// the row's right.
void layOutAboveButtonRow(QWidget& dialog, QWidget* body, std::initializer_list<DialogButton> buttons);

}  // namespace qx::app

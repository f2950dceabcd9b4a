/*
 * Creates a dialog's command buttons and can stack them under a body; layOutAboveButtonRow makes
 * the buttons first, since the row reads each one through the member that makeDialogButtons
 * filled.
 */
#include "evalapp/ui/dialog_buttons.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qx::app {

void makeDialogButtons(QWidget& dialog, std::initializer_list<DialogButton> buttons)
{
    for (const DialogButton& b : buttons) {
        b.button = new QPushButton(b.caption, &dialog);
        b.button->setObjectName(b.name);
        QObject::connect(b.button, &QPushButton::clicked, &dialog, b.click);
    }
}

void layOutAboveButtonRow(QWidget& dialog, QWidget* body, std::initializer_list<DialogButton> buttons)
{
    makeDialogButtons(dialog, buttons);
    auto* row = new QHBoxLayout;
    // The stretch pushes the buttons to the row's right end.
    row->addStretch();
    for (const DialogButton& b : buttons) row->addWidget(b.button);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(body);
    layout->addLayout(row);
}

}  // namespace qx::app

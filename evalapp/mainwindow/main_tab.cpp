/*
 * Builds the Main tab: a fixed-size board picture beside a grid of title, version and help labels,
 * plus an About button. The only handler is the About button's, and it opens the About dialog
 * through the window registry.
 */
#include "evalapp/mainwindow/main_tab.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "evalapp/link/program.h"
#include "evalapp/mainwindow/about_form.h"
#include "evalapp/mainwindow/main_window_parts.h"
#include "evalapp/ui/chip_picture.h"
#include "evalapp/ui/form_controls.h"
#include "evalapp/ui/handler_boundary.h"

namespace qx::app {

MainTab::MainTab(MainWindowParts& form) : Handlers(form.program().calls), form_(form)
{
    setObjectName("MainTab");
    Picture1 = new QLabel(this);
    Picture1->setObjectName("Picture1");
    Picture1->setPixmap(chipPicture(ChipPicture::Board));
    // The label is fixed to the pixmap's size, so the layout never stretches or squeezes the
    // picture.
    Picture1->setFixedSize(Picture1->pixmap().size());

    // Each label gets its object name, and a mouse move over it puts back the arrow pointer on the
    // main window.
    auto label = [this](const char* name, const QString& text) {
        auto* l = new ClickLabel(text, this);
        l->setObjectName(name);
        connect(l, &ClickLabel::MouseMove, this, [this] { form_.move_mouse_away(); });
        return l;
    };
    Label7 = label("Label7", "Evaluation ");
    Label8 = label("Label8", "Software");
    Label9 = label("Label9", "QX3350");
    Label10 = label("Label10", "Version:");
    Label11 = label("Label11", "1.03");
    Label12 = label("Label12", "Press F1 for Help.");
    // The three title lines use the tab's font, 10 points larger and bold.
    QFont big = font();
    big.setPointSize(big.pointSize() + 10);
    big.setBold(true);
    for (QLabel* l : {Label7, Label8, Label9}) l->setFont(big);

    Command3 = new QPushButton("About", this);
    Command3->setObjectName("Command3");
    connect(Command3, &QPushButton::clicked, this, handler([this] { Command3_Click(); }));

    auto* texts = new QGridLayout;
    texts->addWidget(Label9, 0, 0, 1, 2);
    texts->addWidget(Label7, 1, 0, 1, 2);
    texts->addWidget(Label8, 2, 0, 1, 2);
    texts->addWidget(Label10, 3, 0);
    texts->addWidget(Label11, 3, 1);
    texts->addWidget(Label12, 4, 0, 1, 2);
    texts->addWidget(Command3, 5, 0);
    // The empty row 6 and column 2 absorb any extra space, which keeps the texts and the button
    // packed at the top left.
    texts->setRowStretch(6, 1);
    texts->setColumnStretch(2, 1);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Picture1, 0, Qt::AlignTop);
    layout->addSpacing(30);
    layout->addLayout(texts, 1);
}

void MainTab::Command3_Click() { form_.program().windows.open<frmAbout>(); }

}  // namespace qx::app

/*
 * Builds the About window: the logo, a description and a warning label in a grid, with an OK
 * button at the bottom right. OK unloads the window through the program's registry.
 */
#include "evalapp/mainwindow/about_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "evalapp/link/program.h"
#include "evalapp/ui/chip_picture.h"
#include "evalapp/ui/handler_boundary.h"

namespace qx::app {

// The window registers itself under kName, which is the name the registry and its OK handler use.
frmAbout::frmAbout(Program& program) : QtProgramWindow(program.calls), program_(program)
{
    setObjectName(kName);
    setWindowTitle("About the QX2280 Evaluation Software");

    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(chipPicture(ChipPicture::Logo));
    lblDescription = new QLabel(
        "This software allows the user to read and write to an QX350 connected to the SMBus or alternatively, an "
        "QX3350 Evaluation Board connected to the parallel port.",
        this);
    lblDescription->setObjectName("lblDescription");
    lblDescription->setWordWrap(true);
    lblWarning = new QLabel("Warning: ", this);
    lblWarning->setObjectName("lblWarning");
    cmdOK = new QPushButton("OK", this);
    cmdOK->setObjectName("cmdOK");
    connect(cmdOK, &QPushButton::clicked, this, handler([this] { cmdOk_Click(); }));

    auto* grid = new QGridLayout(this);
    grid->addWidget(Image1, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(lblDescription, 0, 1);
    grid->addWidget(lblWarning, 1, 1);
    grid->addWidget(cmdOK, 2, 1, Qt::AlignRight);
    grid->setColumnStretch(1, 1);
    resize(420, 180);
}

// Unloading runs Form_Unload, hides the window, stops its timers and disposes of it. The registry
// forgets it first, so the next open builds a new window.
void frmAbout::cmdOk_Click() { program_.windows.unload(kName); }

}  // namespace qx::app

/*
 * Runs the power conversion dialog. Form_Load shows the scale and offset currently in
 * ProgramState, and any edit enables Apply. Apply parses both texts together and stores both
 * factors only if both are accepted; otherwise it shows the refusal in a box. Close unloads the
 * dialog by name and stores nothing.
 */
#include "evalapp/mainwindow/power_vars_form.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "evalapp/link/power_conversion.h"
#include "evalapp/link/program.h"
#include "evalapp/ui/dialog_buttons.h"
#include "evalapp/ui/handler_boundary.h"
#include "platform/host/host.h"

namespace qx::app {

frmPowerVars::frmPowerVars(Program& program) : QtProgramWindow(program.calls), program_(program)
{
    setObjectName(kName);
    setWindowTitle("Power Conversion Parameters");

    txtScale = new QLineEdit(this);
    txtScale->setObjectName("txtScale");
    txtOffSet = new QLineEdit(this);
    txtOffSet->setObjectName("txtOffSet");
    makeDialogButtons(*this, {{cmdApply, "cmdApply", "Apply", handler([this] { cmdApply_Click(); })},
                              {cmdCancel, "cmdCancel", "Close", handler([this] { cmdCancel_Click(); })}});
    // Each text change, including one made by setText, enables Apply.
    connect(txtScale, &QLineEdit::textChanged, this, handler([this] { txtScale_Change(); }));
    connect(txtOffSet, &QLineEdit::textChanged, this, handler([this] { txtOffSet_Change(); }));

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel("Scale", this), 0, 0);
    grid->addWidget(txtScale, 0, 1);
    grid->addWidget(new QLabel("Offset", this), 1, 0);
    grid->addWidget(txtOffSet, 1, 1);
    grid->addWidget(cmdApply, 2, 0);
    grid->addWidget(cmdCancel, 2, 1, Qt::AlignRight);
}

// The factors in force; Apply waits for a change.
void frmPowerVars::Form_Load()
{
    txtScale->setText(QString::fromStdString(powerFactorText(program_.state.Power_Scale)));
    txtOffSet->setText(QString::fromStdString(powerFactorText(program_.state.Power_Offset)));
    // This must come after the two setText calls, whose change handlers would otherwise leave
    // Apply enabled.
    cmdApply->setEnabled(false);
}

void frmPowerVars::txtScale_Change() { cmdApply->setEnabled(true); }

void frmPowerVars::txtOffSet_Change() { cmdApply->setEnabled(true); }

// Both factors, or neither; the dialog stays open.
void frmPowerVars::cmdApply_Click()
{
    // powerFactorsOf returns either a refusal text or both factors, so nothing is stored until
    // both texts parse.
    const auto factors = powerFactorsOf(txtScale->text().toStdString(), txtOffSet->text().toStdString());
    if (const auto* refusal = std::get_if<std::string>(&factors)) {
        host::messageBox(*refusal, host::MsgIcon::Critical);
        // After a refusal Apply stays enabled, so the user can correct the texts and try again.
        return;
    }
    const auto& f = std::get<PowerFactors>(factors);
    program_.state.Power_Scale = f.scale;
    program_.state.Power_Offset = f.offset;
    // Apply stays disabled until the next edit.
    cmdApply->setEnabled(false);
}

void frmPowerVars::cmdCancel_Click() { program_.windows.unload(kName); }

}  // namespace qx::app

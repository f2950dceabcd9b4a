/*
 * Makes a checkable push button whose user clicks, not setChecked, emit Click.
 */
#include "platform/controls/ribbon_button.h"

namespace qx::controls {

RibbonButton::RibbonButton(QWidget* parent) : QPushButton(parent)
{
    setCheckable(true);
    connect(this, &QAbstractButton::clicked, this, [this] { emit Click(); });
}

}  // namespace qx::controls

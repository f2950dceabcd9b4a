// Ribbon toggle button: a button that stays pressed in or out. The program reads and sets its
// value and hears Click when the user toggles it.
#pragma once

#include <QPushButton>

namespace qx::controls {

class RibbonButton : public QPushButton {
    Q_OBJECT
public:
    explicit RibbonButton(QWidget* parent = nullptr);

    // True while pressed in.
    bool Value() const { return isChecked(); }
    // Sets the value without a Click.
    void Value(bool pressedIn) { setChecked(pressedIn); }

signals:
    // The user toggled the button (mouse or keyboard); Value() is already the new value.
    void Click();
};

}  // namespace qx::controls

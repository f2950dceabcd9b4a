// Small controls of the program's windows: a label that hears clicks and the pointer, a check
// box with the three values 0 (clear), 1 (ticked) and 2 (grey), a pair of option buttons that
// can also show neither selected, and the colour form the program uses (0x00BBGGRR).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <QCheckBox>
#include <QColor>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QString>
#include <QValidator>

namespace qx::app {

// 0x00BBGGRR (red in the low byte) as a colour; the system colours (0x80000000 | index) as the
// palette's nearest role.
QColor colourOf(uint32_t bgr);
// The text colour of a label, as 0x00BBGGRR.
void setTextColour(QLabel& label, uint32_t bgr);
uint32_t textColour(const QLabel& label);
// The background colour of a label (display items and register-list entries).
void setBackColour(QWidget& widget, uint32_t bgr);
uint32_t backColour(const QWidget& widget);

// The face colour of a button without caption (the write buttons).
void setButtonColour(QPushButton& button, uint32_t bgr);
uint32_t buttonColour(const QPushButton& button);

// Enter and Return press the command button of the window that has the focus, as Space does: once
// for a key held down. The window calls it with the key presses its controls leave to it; true when
// the key was such a press.
bool pressFocusedButton(QWidget& window, QKeyEvent& key);

// The object name of element index of a control array: "name(index)".
inline QString indexed(const char* name, int index) { return QString("%1(%2)").arg(name).arg(index); }

// Limits an entry box to a number of characters the way the box's own length limit would, except
// that a paste of a longer text is refused whole instead of being cut to fit.
class EntryLengthLimit final : public QValidator {
    Q_OBJECT
public:
    EntryLengthLimit(int maxLength, QObject* parent) : QValidator(parent), max_(maxLength) {}
    State validate(QString& text, int&) const override { return text.size() <= max_ ? Acceptable : Invalid; }
    int maxLength() const { return max_; }

private:
    int max_;
};
// Sets the limit on the box.
inline void limitEntryLength(QLineEdit& box, int maxLength) { box.setValidator(new EntryLengthLimit(maxLength, &box)); }
// The box's length limit, whichever way it is set.
inline int entryLengthLimit(const QLineEdit& box)
{
    const auto* limit = qobject_cast<const EntryLengthLimit*>(box.validator());
    return limit ? limit->maxLength() : box.maxLength();
}

inline constexpr uint32_t kColourRed = 0x0000FF;
inline constexpr uint32_t kColourGreen = 0x00FF00;
inline constexpr uint32_t kColourDarkGreen = 0x008000;
inline constexpr uint32_t kColourYellow = 0x00FFFF;
inline constexpr uint32_t kColourWorkspace = 0x8000000C;  // the application-workspace colour

class ClickLabel : public QLabel {
    Q_OBJECT
public:
    explicit ClickLabel(const QString& text = {}, QWidget* parent = nullptr);

signals:
    void Click();
    void MouseMove();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// A check box whose value the program reads and sets as 0, 1 or 2. A click of the user ticks a
// clear or grey box and clears a ticked one. Click is raised whenever the value changes, by the
// user or by the program.
class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString& text = {}, QWidget* parent = nullptr);

    int Value() const;
    void Value(int value);  // 0, 1 or 2; any other value fails with an invalid-argument error

signals:
    void Click();

protected:
    void nextCheckState() override;

private:
    // The value last taken: set by the program, or by a click of the user once it has run. A click
    // that waited and was dropped puts the box back to it.
    int shown_ = 0;
};

// Option buttons of one frame: at most one is selected. Selecting one, by the user or by the
// program, clears the others and then raises that button's Click; clearing one raises nothing.
class OptionButton : public QRadioButton {
    Q_OBJECT
public:
    explicit OptionButton(const QString& text = {}, QWidget* parent = nullptr);

    bool Value() const { return isChecked(); }
    // True selects the button (Click when it was not selected); false clears it.
    void Value(bool selected);

    // Joins the buttons into one group.
    static void group(std::initializer_list<OptionButton*> buttons);

signals:
    void Click();

protected:
    void nextCheckState() override;

private:
    std::vector<OptionButton*> others_;
};

}  // namespace qx::app

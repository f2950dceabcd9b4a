#include "evalapp/ui/form_controls.h"

#include <QMouseEvent>
#include <QPalette>
#include <QPointer>
#include <QSignalBlocker>

#include "common/errors.h"
#include "evalapp/link/link_calls.h"
#include "evalapp/ui/handler_boundary.h"

namespace qx::app {

namespace {
constexpr const char* kTextColourProperty = "qxTextColour";
constexpr const char* kBackColourProperty = "qxBackColour";
}  // namespace

QColor colourOf(uint32_t bgr)
{
    if (bgr & 0x80000000u) {
        switch (bgr & 0xFF) {
        case 12: return QColor(171, 171, 171);  // application workspace
        case 15: return QColor(212, 208, 200);  // button face
        case 18: return QColor(0, 0, 0);        // button text
        default: return QColor(255, 255, 255);
        }
    }
    return QColor(static_cast<int>(bgr & 0xFF), static_cast<int>((bgr >> 8) & 0xFF),
                  static_cast<int>((bgr >> 16) & 0xFF));
}

void setTextColour(QLabel& label, uint32_t bgr)
{
    label.setProperty(kTextColourProperty, static_cast<qulonglong>(bgr));
    QPalette p = label.palette();
    p.setColor(QPalette::WindowText, colourOf(bgr));
    label.setPalette(p);
}

uint32_t textColour(const QLabel& label)
{
    const QVariant v = label.property(kTextColourProperty);
    return v.isValid() ? static_cast<uint32_t>(v.toULongLong()) : 0x80000012u;  // button text
}

void setBackColour(QWidget& widget, uint32_t bgr)
{
    widget.setProperty(kBackColourProperty, static_cast<qulonglong>(bgr));
    QPalette p = widget.palette();
    p.setColor(QPalette::Window, colourOf(bgr));
    widget.setPalette(p);
    widget.setAutoFillBackground(true);
}

uint32_t backColour(const QWidget& widget)
{
    const QVariant v = widget.property(kBackColourProperty);
    return v.isValid() ? static_cast<uint32_t>(v.toULongLong()) : 0x8000000Fu;  // button face
}

void setButtonColour(QPushButton& button, uint32_t bgr)
{
    button.setProperty(kBackColourProperty, static_cast<qulonglong>(bgr));
    button.setStyleSheet(
        QString("QPushButton { background-color: %1; border: 1px solid gray; }").arg(colourOf(bgr).name()));
}

uint32_t buttonColour(const QPushButton& button) { return backColour(button); }

// ---- Command buttons ---------------------------------------------------------------------------

bool pressFocusedButton(QWidget& window, QKeyEvent& key)
{
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    if (key.modifiers() & ~Qt::KeypadModifier) return false;
    auto* button = qobject_cast<QPushButton*>(window.focusWidget());
    if (!button || !button->isEnabled()) return false;
    key.accept();
    if (!key.isAutoRepeat()) button->click();
    return true;
}

// ---- ClickLabel --------------------------------------------------------------------------------

ClickLabel::ClickLabel(const QString& text, QWidget* parent) : QLabel(text, parent) { setMouseTracking(true); }

void ClickLabel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) emit Click();
}

void ClickLabel::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    emit MouseMove();
}

// ---- CheckBox ----------------------------------------------------------------------------------

CheckBox::CheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent)
{
    setTristate(true);
    connect(this, &QCheckBox::stateChanged, this, [this](int) {
        // A click while a link call is in progress takes effect after it, in its turn among the
        // window's other actions: the box then shows the value it was given again (a set-up that
        // ran first may have changed it) and its click runs. The link calls are those of the
        // window (or tab) the box is on. A click that can no longer be taken when its turn comes
        // (the box disabled or hidden meanwhile, its window blocked, a box open) is dropped, and
        // the box shows the value last taken again.
        const Handlers* handlers = handlersOf(this);
        if (handlers && handlers->linkCalls().mustWait()) {
            QPointer<CheckBox> box(this);
            handlers->runClick(
                this,
                [box, value = Value()] {
                    if (!box) return;
                    {
                        const QSignalBlocker quiet(box.data());
                        box->Value(value);
                    }
                    emit box->Click();
                },
                [box] {
                    if (!box) return;
                    const QSignalBlocker quiet(box.data());
                    box->Value(box->shown_);
                });
            return;
        }
        shown_ = Value();
        emit Click();
    });
}

int CheckBox::Value() const
{
    switch (checkState()) {
    case Qt::Checked: return 1;
    case Qt::PartiallyChecked: return 2;
    default: return 0;
    }
}

void CheckBox::Value(int value)
{
    switch (value) {
    case 0: setCheckState(Qt::Unchecked); break;
    case 1: setCheckState(Qt::Checked); break;
    case 2: setCheckState(Qt::PartiallyChecked); break;
    default: throw AutomationError(ErrorCode::InvalidArgument, "check box value");
    }
    shown_ = value;  // also when set quietly
}

void CheckBox::nextCheckState() { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }

// ---- OptionButton ------------------------------------------------------------------------------

OptionButton::OptionButton(const QString& text, QWidget* parent) : QRadioButton(text, parent)
{
    setAutoExclusive(false);
    connect(this, &QAbstractButton::toggled, this, [this](bool on) {
        if (on) emit Click();
    });
}

void OptionButton::Value(bool selected)
{
    if (!selected) {
        setChecked(false);
        return;
    }
    if (isChecked()) return;
    for (OptionButton* other : others_) other->setChecked(false);
    setChecked(true);
}

void OptionButton::nextCheckState()
{
    // The user selects an option; a click on the selected one leaves it selected.
    Value(true);
}

void OptionButton::group(std::initializer_list<OptionButton*> buttons)
{
    for (OptionButton* b : buttons)
        for (OptionButton* other : buttons)
            if (other != b) b->others_.push_back(other);
}

}  // namespace qx::app

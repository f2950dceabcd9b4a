// Spin button: up and down arrows bound to a text box. An arrow takes the number the box's
// text starts with, steps it by the increment within the range and writes it back as the box's
// text, so the box raises its own text-change notification.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

class QToolButton;

namespace qx::controls {

class SpinButton : public QWidget {
    Q_OBJECT
public:
    explicit SpinButton(QWidget* parent = nullptr);

    // The text box the arrows change; none at first (the arrows then do nothing).
    QLineEdit* Buddy() const { return buddy_; }
    void Buddy(QLineEdit* box) { buddy_ = box; }

    // The range (0..100 for a new spin button) and the step (1).
    int Min() const { return min_; }
    void Min(int min) { min_ = min; }
    int Max() const { return max_; }
    void Max(int max) { max_ = max; }
    int Increment() const { return increment_; }
    void Increment(int increment) { increment_ = increment; }

    // What a click on the up (+1) or down (-1) arrow does.
    void step(int direction);

    QSize sizeHint() const override { return {18, 30}; }

    QToolButton* upArrow() const { return up_; }
    QToolButton* downArrow() const { return down_; }

private:
    QPointer<QLineEdit> buddy_;
    QToolButton* up_;
    QToolButton* down_;
    int min_ = 0;
    int max_ = 100;
    int increment_ = 1;
};

}  // namespace qx::controls

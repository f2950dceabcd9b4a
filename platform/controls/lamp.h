// Lamp: one round light with an on and an off state; on is the alarm state (red), off is
// OK (green).
#pragma once

#include <QColor>
#include <QWidget>

namespace qx::controls {

class Lamp : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kOnColour{255, 0, 0};
    static inline const QColor kOffColour{0, 200, 0};

    explicit Lamp(QWidget* parent = nullptr);

    bool Value() const { return on_; }
    void Value(bool on);

    QSize sizeHint() const override { return {16, 16}; }

signals:
    // The pointer moved over the lamp.
    void MouseMove();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    bool on_ = false;
};

}  // namespace qx::controls

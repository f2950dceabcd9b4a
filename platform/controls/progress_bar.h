// Progress bar: a bar filled from the left in proportion to its value over its maximum. Both
// are numbers with fractions (steps of 12.5 fill eight steps to 100).
#pragma once

#include <QColor>
#include <QWidget>

namespace qx::controls {

class ProgressBar : public QWidget {
    Q_OBJECT
public:
    static inline const QColor kFillColour{0, 0, 160};

    explicit ProgressBar(QWidget* parent = nullptr);

    // The value runs from 0 to the maximum; a value outside that range is held at its end.
    double Value() const { return value_; }
    void Value(double value);

    // The maximum (100 for a new bar); one below 0 counts as 0. A maximum of 0 shows an empty
    // bar. Lowering the maximum below the value lowers the value with it.
    double Max() const { return max_; }
    void Max(double max);

    QSize sizeHint() const override { return {200, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double value_ = 0;
    double max_ = 100;
};

}  // namespace qx::controls

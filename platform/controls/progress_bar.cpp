/*
 * Keeps a value and a maximum, held in range by their setters, and paints a bordered box whose
 * inner area fills from the left by value over maximum.
 */
#include "platform/controls/progress_bar.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

#include "common/rounding.h"

namespace qx::controls {

ProgressBar::ProgressBar(QWidget* parent) : QWidget(parent) {}

void ProgressBar::Value(double value)
{
    if (std::isnan(value)) value = 0;
    value = std::clamp(value, 0.0, max_);
    // An unchanged value skips the repaint.
    if (value == value_) return;
    value_ = value;
    update();
}

void ProgressBar::Max(double max)
{
    if (std::isnan(max) || max < 0) max = 0;
    max_ = max;
    value_ = std::min(value_, max_);
    update();
}

void ProgressBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    // A zero maximum or value leaves only the empty box, so no division by zero is reached.
    if (max_ <= 0 || value_ <= 0) return;
    // An infinite value or maximum gives no integer: full when both are, empty when only max_ is.
    double ratio = value_ / max_;
    if (std::isnan(ratio)) ratio = 1.0;
    ratio = std::clamp(ratio, 0.0, 1.0);
    // A 200-pixel bar has a 198-pixel inner area; 12.5 of 100 gives 24.75, rounded to 25 pixels.
    const int filled = static_cast<int>(roundHalfEven(inner.width() * ratio));
    painter.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), kFillColour);
}

}  // namespace qx::controls

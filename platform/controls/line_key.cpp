/*
 * Draws one fixed-size stroke per colour, left to right, and shows the widget only while it has
 * colours. A new colour list calls updateGeometry, so layouts pick up the new width from sizeHint;
 * an identical list changes nothing.
 */
#include "platform/controls/line_key.h"

#include <QPainter>

namespace qx::controls {

LineKey::LineKey(QWidget* parent) : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    hide();
}

void LineKey::Colours(const std::vector<QColor>& colours)
{
    if (colours == colours_) return;
    colours_ = colours;
    setVisible(!colours_.empty());
    updateGeometry();
    update();
}

QSize LineKey::sizeHint() const
{
    const int n = static_cast<int>(colours_.size());
    // Example: three colours give 3*16 + 2*4 = 56 pixels wide, and the height is one font height.
    return {n == 0 ? 0 : n * kLineLength + (n - 1) * kGap, fontMetrics().height()};
}

void LineKey::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The strokes are centred vertically.
    const int y = height() / 2;
    for (size_t i = 0; i < colours_.size(); ++i) {
        const int x = static_cast<int>(i) * (kLineLength + kGap);
        painter.fillRect(x, y - kLineWidth / 2, kLineLength, kLineWidth, colours_[i]);
    }
}

}  // namespace qx::controls

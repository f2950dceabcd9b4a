/*
 * Maps the value onto a vertical track between the caption and the bottom edge, with the thumb
 * centred on the mapped row. A press grabs the thumb or jumps it to the pointer, moves set the
 * value through Value so its clamping applies, and the release compares with the value at the
 * press to decide on Change.
 */
#include "platform/controls/slider.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "common/rounding.h"

namespace qx::controls {

namespace {
constexpr int kThumbHalfHeight = 5;
constexpr int kTrackWidth = 4;
}  // namespace

Slider::Slider(QWidget* parent) : QWidget(parent) {}

void Slider::Value(double value)
{
    if (std::isnan(value)) value = kMinimum;
    value = std::clamp(value, kMinimum, kMaximum);
    if (value == value_) return;
    value_ = value;
    update();
}

void Slider::Caption(const QString& caption)
{
    caption_ = caption;
    update();
}

int Slider::captionHeight() const { return fontMetrics().height() + 4; }
int Slider::trackTop() const { return captionHeight() + kThumbHalfHeight + 2; }
// The track is at least one pixel long, so the span that valueAt divides by is never zero in a
// short widget.
int Slider::trackBottom() const { return std::max(trackTop() + 1, height() - kThumbHalfHeight - 2); }

int Slider::positionOf(double value) const
{
    const double span = trackBottom() - trackTop();
    // Value 0 lies at trackBottom and 255 at trackTop; with rows 25 to 125, 127.5 lands at 125 -
    // 0.5 * 100 = 75.
    return static_cast<int>(roundHalfEven(trackBottom() - (value - kMinimum) / (kMaximum - kMinimum) * span));
}

double Slider::valueAt(double y) const
{
    const double span = trackBottom() - trackTop();
    return std::clamp(kMinimum + (trackBottom() - y) / span * (kMaximum - kMinimum), kMinimum, kMaximum);
}

void Slider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(0, 0, width(), captionHeight()), Qt::AlignCenter, caption_);

    const int cx = width() / 2;
    const QRect track(cx - kTrackWidth / 2, trackTop(), kTrackWidth, trackBottom() - trackTop());
    painter.fillRect(track, palette().color(QPalette::Dark));

    const int thumbY = positionOf(value_);
    // The thumb is 28 wide when there is room, narrower in a thin widget, but never under 8.
    const int thumbWidth = std::max(8, std::min(width() - 4, 28));
    const QRect thumb(cx - thumbWidth / 2, thumbY - kThumbHalfHeight, thumbWidth, 2 * kThumbHalfHeight);
    painter.fillRect(thumb, palette().color(QPalette::Button));
    painter.setPen(palette().color(QPalette::Shadow));
    painter.drawRect(thumb.adjusted(0, 0, -1, -1));
}

void Slider::dragTo(double y)
{
    const double before = value_;
    // Taking off the grab offset keeps the thumb's centre as far from the pointer as it was at the
    // press.
    Value(valueAt(y - grabOffset_));
    // No Scroll when the clamped value stays the same, such as when dragging past an end.
    if (value_ != before) emit Scroll();
}

void Slider::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    emit MouseDown();
    // MouseDown comes for any button; only a left press starts a drag, and a press during a drag
    // starts none.
    if (event->button() != Qt::LeftButton || dragging_) return;
    dragging_ = true;
    valueAtPress_ = value_;
    const double y = event->position().y();
    const double thumbY = positionOf(value_);
    // A press on the thumb takes it where it is; a press elsewhere on the track moves it there.
    if (std::abs(y - thumbY) <= kThumbHalfHeight) {
        grabOffset_ = y - thumbY;
    } else {
        grabOffset_ = 0;
        dragTo(y);
    }
}

void Slider::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (dragging_) dragTo(event->position().y());
}

void Slider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && dragging_) {
        dragging_ = false;
        if (value_ != valueAtPress_) emit Change();
    }
    emit MouseUp();
}

}  // namespace qx::controls

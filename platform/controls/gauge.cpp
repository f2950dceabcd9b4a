/*
 * Paints and drives the linear gauge. All geometry goes through low() and high(), the smaller and
 * larger of Min and Max, so a reversed scale still runs from low at the bottom to high at the top.
 * positionOf maps a value to a pixel row between scaleTop and scaleBottom, and rawValueAt maps a
 * row back. columns() lays out the label, tick, bar, zone and pointer columns afresh from the
 * width and label text, so painting and hit testing always agree. A drag runs press, move,
 * release: press records the element's state, each move recomputes from that record, and release
 * compares against it.
 */
#include "platform/controls/gauge.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>

#include "common/errors.h"
#include "common/number_text.h"
#include "common/rounding.h"
#include "platform/controls/checks.h"

namespace qx::controls {

namespace {

constexpr int kMargin = 2;
constexpr int kTickLength = 4;
constexpr int kZoneWidth = 6;
constexpr int kPointerWidth = 12;
constexpr int kGrabRadius = 6;
// This is the target number of steps, and it also bounds the tick loop in paintEvent at four times
// its value.
constexpr int kTickCount = 5;

// Indexed by zone number.
const QColor kZoneColours[2] = {QColor(0, 170, 0), QColor(230, 190, 0)};

// A step of 1, 2 or 5 times a power of ten that cuts the span into about kTickCount parts.
double tickStep(double span)
{
    // A zero, negative, NaN or infinite span falls back to a step of 1, so log10 only ever sees a
    // positive finite value.
    if (!(span > 0) || !std::isfinite(span)) return 1;
    const double rough = span / kTickCount;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    // Example: span 100 gives rough 20 and power 10, so the step is 2*10 = 20.
    for (double factor : {1.0, 2.0, 5.0})
        if (rough <= factor * power) return factor * power;
    // This is reached when rough exceeds five times its power: span 37 gives rough 7.4 and power
    // 1, so the step is 10.
    return 10 * power;
}

QString scaleText(double value) { return QString::fromStdString(plainNumberText(value)); }

}  // namespace

// Mouse tracking lets MouseMove fire without a button held.
Gauge::Gauge(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void Gauge::Min(double min)
{
    // A change of scale moves every row, so the whole widget is repainted; an equal value skips
    // the repaint.
    if (min == min_) return;
    min_ = min;
    update();
}

void Gauge::Max(double max)
{
    if (max == max_) return;
    max_ = max;
    update();
}

// Only the bar is drawn again, and only when its top moves to another pixel row.
void Gauge::Value(double value)
{
    // Both rows are computed from held values, so a move between two readings beyond the same end
    // of the scale repaints nothing.
    const int before = positionOf(value_);
    value_ = value;
    if (positionOf(value_) != before) update(barRect());
}

void Gauge::Caption(const QString& caption)
{
    if (caption == caption_) return;
    caption_ = caption;
    // The caption sits above scaleTop, so only that strip is repainted.
    update(0, 0, width(), scaleTop());
}

void Gauge::Element(int element)
{
    // Only the index is checked here; the mode and style accessors index elements_ with selected_
    // directly.
    checkIndex(element, 4, "gauge element");
    selected_ = element;
}

double Gauge::ZoneStart() const
{
    // A zone's start and end are stored unordered, so start may exceed end; drawing and hit
    // testing take the min and max.
    if (!isZone(selected_)) throw AutomationError(ErrorCode::InvalidArgument, "the selected element is a pointer");
    return elements_[selected_].start;
}

void Gauge::ZoneStart(double value)
{
    if (!isZone(selected_)) throw AutomationError(ErrorCode::InvalidArgument, "the selected element is a pointer");
    // The value is held within the scale only when set; a later Min or Max change does not re-hold
    // stored element values.
    element(selected_).start = held(value);
    update();
}

double Gauge::ZoneEnd() const
{
    if (!isZone(selected_)) throw AutomationError(ErrorCode::InvalidArgument, "the selected element is a pointer");
    return elements_[selected_].end;
}

void Gauge::ZoneEnd(double value)
{
    if (!isZone(selected_)) throw AutomationError(ErrorCode::InvalidArgument, "the selected element is a pointer");
    element(selected_).end = held(value);
    update();
}

double Gauge::PointerValue() const
{
    if (isZone(selected_)) throw AutomationError(ErrorCode::InvalidArgument, "the selected element is a zone");
    // A pointer keeps its value in start; nothing reads a pointer's end.
    return elements_[selected_].start;
}

void Gauge::PointerValue(double value)
{
    if (isZone(selected_)) throw AutomationError(ErrorCode::InvalidArgument, "the selected element is a zone");
    element(selected_).start = held(value);
    update();
}

void Gauge::PointerStyle(int style)
{
    // No range check is made on the style; painting reacts only to 3.
    elements_[selected_].style = style;
    update();
}

double Gauge::low() const { return std::min(min_, max_); }
double Gauge::high() const { return std::max(min_, max_); }

double Gauge::held(double value) const
{
    // std::clamp returns NaN unchanged, so NaN is sent to the low end first.
    if (std::isnan(value)) return low();
    return std::clamp(value, low(), high());
}

// Reserves two font heights plus the margin above the scale; the caption is drawn in this strip.
int Gauge::scaleTop() const { return fontMetrics().height() * 2 + kMargin; }
// Half a font height stays free below the scale, and the max keeps the scale at least one pixel
// tall in a short widget, so rawValueAt never divides by zero.
int Gauge::scaleBottom() const { return std::max(scaleTop() + 1, height() - fontMetrics().height() / 2 - kMargin - 1); }

int Gauge::positionOf(double value) const
{
    const double span = high() - low();
    // A zero span (Min equal to Max) puts every value on the bottom row.
    double fraction = span > 0 ? (held(value) - low()) / span : 0.0;
    if (!std::isfinite(fraction)) fraction = 0.0;  // an infinite scale or reading: no integer from it
    // Example: scale 0..100, top 30, bottom 230, value 25 gives fraction 0.25 and row 230 - 50 =
    // 180; half-even rounding settles values that land exactly midway between rows.
    return static_cast<int>(roundHalfEven(scaleBottom() - fraction * (scaleBottom() - scaleTop())));
}

// The scale value at a pixel row, not held within the scale.
double Gauge::rawValueAt(double y) const
{
    const double pixels = scaleBottom() - scaleTop();
    // This is the inverse of positionOf without rounding or holding, so drags past the ends yield
    // values beyond the scale, which callers clamp.
    return low() + (scaleBottom() - y) / pixels * (high() - low());
}

Gauge::Columns Gauge::columns() const
{
    const QFontMetrics fm = fontMetrics();
    // The label column is as wide as the wider of the two end labels.
    const int labelWidth = std::max(fm.horizontalAdvance(scaleText(low())), fm.horizontalAdvance(scaleText(high())));
    Columns c{};
    c.labelsRight = kMargin + labelWidth + 2;
    c.barLeft = c.labelsRight + kTickLength + 2;
    // The width to the right of the bar is a 3-pixel gap, two zone strips 1 apart, a 2-pixel gap,
    // the pointer and the margin.
    const int fixedRight = 3 + 2 * kZoneWidth + 1 + 2 + kPointerWidth + kMargin;
    // The bar is kept at least 10 pixels wide; in a narrow widget the right-hand columns run past
    // the edge instead.
    c.barRight = std::max(c.barLeft + 10, width() - fixedRight);
    c.zoneWidth = kZoneWidth;
    c.zoneLeft[0] = c.barRight + 3;
    c.zoneLeft[1] = c.zoneLeft[0] + kZoneWidth + 1;
    c.pointerLeft = c.zoneLeft[1] + kZoneWidth + 2;
    c.pointerRight = c.pointerLeft + kPointerWidth;
    return c;
}

QRect Gauge::barRect() const
{
    const Columns c = columns();
    return {c.barLeft, scaleTop(), c.barRight - c.barLeft, scaleBottom() - scaleTop()};
}

QPoint Gauge::elementPoint(int element) const
{
    checkIndex(element, 4, "gauge element");
    const Columns c = columns();
    const ElementState& e = elements_[element];
    // A zone is taken hold of at the middle of its band, and a pointer at its own row in the
    // middle of the pointer column.
    if (isZone(element)) return {c.zoneLeft[element] + c.zoneWidth / 2, positionOf((e.start + e.end) / 2)};
    return {(c.pointerLeft + c.pointerRight) / 2, positionOf(e.start)};
}

// The element under a point, or -1. Pointers lie above the zones; of two pointers the nearer
// one is taken, and where they meet the high pointer above them and the low one below.
int Gauge::hitTest(QPoint p) const
{
    const Columns c = columns();
    // The pointer column accepts 2 pixels of slack on either side.
    if (p.x() >= c.pointerLeft - 2 && p.x() <= c.pointerRight + 2) {
        const int lowY = positionOf(elements_[kLowPointer].start);
        const int highY = positionOf(elements_[kHighPointer].start);
        const int lowDistance = std::abs(p.y() - lowY);
        const int highDistance = std::abs(p.y() - highY);
        // Example: both pointers on row 100 and a press on row 98 gives a tie, and 98 <= 100 takes
        // the high pointer; a press on row 103 takes the low one.
        if (std::min(lowDistance, highDistance) <= kGrabRadius) {
            if (highDistance < lowDistance) return kHighPointer;
            if (lowDistance < highDistance) return kLowPointer;
            return p.y() <= highY ? kHighPointer : kLowPointer;
        }
    }
    // Zone 1 is tested first, so it takes the single column where the two strips' hit ranges
    // touch.
    for (int zone : {kZone1, kZone0}) {
        if (p.x() < c.zoneLeft[zone] - 1 || p.x() > c.zoneLeft[zone] + c.zoneWidth) continue;
        const int y1 = positionOf(elements_[zone].start);
        const int y2 = positionOf(elements_[zone].end);
        // The band spans either order of start and end, with 2 pixels of slack.
        if (p.y() >= std::min(y1, y2) - 2 && p.y() <= std::max(y1, y2) + 2) return zone;
    }
    return -1;
}

void Gauge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QFontMetrics fm = fontMetrics();
    const Columns c = columns();
    const QColor text = palette().color(QPalette::WindowText);

    painter.setPen(text);
    painter.drawText(QRect(0, kMargin, width(), fm.height()), Qt::AlignCenter, caption_);

    // Scale: the two ends and the round steps between them.
    const double step = tickStep(high() - low());
    std::vector<double> ticks{low()};
    // Only a finite scale has steps between its ends; the step cuts it into about kTickCount
    // parts, and the bound stops a step too small to move t on a very wide scale.
    if (std::isfinite(low()) && std::isfinite(high())) {
        int steps = 0;
        // Steps start at the first multiple of step at or above low; the t > low test drops a step
        // equal to low, so that end is not listed twice.
        for (double t = std::ceil(low() / step) * step; t < high() && steps < 4 * kTickCount; t += step, ++steps)
            if (t > low()) ticks.push_back(t);
    }
    ticks.push_back(high());
    for (double t : ticks) {
        const int y = positionOf(t);
        painter.drawLine(c.labelsRight + 1, y, c.labelsRight + kTickLength, y);
        // End labels are always drawn; an inner label is drawn only when it is more than a font
        // height from both ends, so it cannot overlap them.
        const bool end = t == low() || t == high();
        const bool clearOfEnds =
            std::abs(y - positionOf(low())) > fm.height() && std::abs(y - positionOf(high())) > fm.height();
        if (end || clearOfEnds)
            painter.drawText(QRect(kMargin, y - fm.height() / 2, c.labelsRight - kMargin - 1, fm.height()),
                             Qt::AlignRight | Qt::AlignVCenter, scaleText(t));
    }

    // Value bar from the bottom of the scale.
    const QRect bar = barRect();
    painter.fillRect(bar, palette().color(QPalette::Base));
    const int valueY = positionOf(value_);
    // The fill runs from the value row down to the bottom, and a value beyond the scale is held by
    // positionOf, so it fills to that end.
    painter.fillRect(QRect(QPoint(bar.left(), valueY), QPoint(bar.right(), bar.bottom())), kBarColour);
    painter.setPen(palette().color(QPalette::Dark));
    painter.drawRect(bar.adjusted(0, 0, -1, -1));

    for (int zone : {kZone0, kZone1}) {
        const int y1 = positionOf(elements_[zone].start);
        const int y2 = positionOf(elements_[zone].end);
        // The extra row keeps a zone with equal start and end visible as one row.
        painter.fillRect(QRect(c.zoneLeft[zone], std::min(y1, y2), c.zoneWidth, std::abs(y2 - y1) + 1),
                         kZoneColours[zone]);
    }

    painter.setRenderHint(QPainter::Antialiasing);
    for (int pointer : {kLowPointer, kHighPointer}) {
        const ElementState& e = elements_[pointer];
        const QColor colour = pointer == kLowPointer ? kLowPointerColour : kHighPointerColour;
        const int y = positionOf(e.start);
        if (e.style == 3) {
            painter.setPen(QPen(colour, 1, Qt::DashLine));
            painter.drawLine(bar.left(), y, bar.right(), y);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        const int half = kPointerWidth / 2;
        // A triangle with its tip on the pointer column's left edge, facing the zones and the bar.
        painter.drawPolygon(
            QPolygon({QPoint(c.pointerLeft, y), QPoint(c.pointerRight, y - half), QPoint(c.pointerRight, y + half)}));
    }
}

void Gauge::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // A second press during a drag is ignored, so the first drag keeps its record.
    if (event->button() != Qt::LeftButton || dragged_ >= 0) return;
    const QPoint p = event->position().toPoint();
    const int hit = hitTest(p);
    if (hit < 0) return;
    dragged_ = hit;
    atPress_ = elements_[hit];
    pressY_ = event->position().y();
    // For a pointer, the gap between the press row and the pointer row is kept so the pointer does
    // not jump to the cursor; a zone moves by the difference in value and needs no such gap.
    grabOffset_ = isZone(hit) ? 0.0 : pressY_ - positionOf(atPress_.start);
}

void Gauge::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // MouseMove is emitted on every move, whether or not a drag is under way.
    emit MouseMove();
    if (dragged_ < 0) return;
    ElementState& e = element(dragged_);
    const double y = event->position().y();
    const double beforeStart = e.start;
    const double beforeEnd = e.end;
    if (isZone(dragged_)) {
        // The band keeps its width: the shift stops where either end meets the end of the scale.
        const double shift =
            std::clamp(rawValueAt(y) - rawValueAt(pressY_), low() - std::min(atPress_.start, atPress_.end),
                       high() - std::max(atPress_.start, atPress_.end));
        // Example: scale 0..100 and a band of 20..50 at press; a move asking for +60 is clamped to
        // 100 - 50 = 50, so the band becomes 70..100.
        e.start = atPress_.start + shift;
        e.end = atPress_.end + shift;
    } else {
        // The grab offset is removed before the row is mapped back to a value, and the result is
        // held within the scale.
        e.start = held(rawValueAt(y - grabOffset_));
    }
    // An unchanged state means no repaint and no Scroll.
    if (e.start == beforeStart && e.end == beforeEnd) return;
    update();
    // The selection moves first, so Scroll handlers that read the selected element see the dragged
    // one.
    selected_ = dragged_;
    emit Scroll();
}

void Gauge::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || dragged_ < 0) return;
    const int released = dragged_;
    dragged_ = -1;
    const ElementState& e = elements_[released];
    // The comparison is with the state at press, so a drag that returns to its start raises no
    // Change even after Scroll events.
    if (e.start == atPress_.start && e.end == atPress_.end) return;
    selected_ = released;
    emit Change();
}

}  // namespace qx::controls

#include "platform/controls/strip_chart.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QShowEvent>

#include "platform/controls/checks.h"

namespace qx::controls {

namespace {

// Old points are dropped in batches, so that each append stays cheap.
constexpr int kTrimBatch = StripChart::kHistoryPoints / 8;
constexpr int kArrowWidth = 11;
constexpr int kArrowHeight = 12;
constexpr int kArrowSlack = 3;
// A zoom keeps at least this share of the range it started from.
constexpr double kSmallestZoom = 0.01;

void checkAxis(int axis) { checkIndex(axis, 2, "axis"); }

}  // namespace

StripChart::StripChart(QWidget* parent) : QCustomPlot(parent)
{
    setMouseTracking(true);
    xAxis->setTickLabels(false);
    yAxis2->setVisible(false);
    for (int axis : {0, 1}) {
        applyRange(axis);
        connect(valueAxis(axis), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
            if (userZooming_) emit RangeChanged();
        });
    }
    scroll();
    redrawTimer_.setSingleShot(true);
    redrawTimer_.setInterval(kRedrawMs);
    connect(&redrawTimer_, &QTimer::timeout, this, &StripChart::redraw);
}

QCPAxis* StripChart::valueAxis(int axis) const { return axis == 0 ? yAxis : yAxis2; }

int StripChart::AddTrace(int axis, const QColor& colour)
{
    checkAxis(axis);
    Trace trace{};
    trace.graph = addGraph(xAxis, valueAxis(axis));
    trace.curve = new QCPCurve(xAxis, valueAxis(axis));
    for (QCPAbstractPlottable* plottable :
         {static_cast<QCPAbstractPlottable*>(trace.graph), static_cast<QCPAbstractPlottable*>(trace.curve)}) {
        plottable->setPen(QPen(colour, 1));
        plottable->setAntialiased(false);
        plottable->setSelectable(QCP::stNone);
    }
    if (axis == 1) yAxis2->setVisible(true);
    traces_.push_back(trace);
    scheduleRedraw();
    return static_cast<int>(traces_.size()) - 1;
}

int StripChart::AddLabel(const QString& text, int axis, double position, const QColor& colour)
{
    checkAxis(axis);
    auto* item = new QCPItemText(this);
    item->setText(text);
    item->setColor(colour);
    item->setSelectable(false);
    item->position->setAxes(xAxis, valueAxis(axis));
    item->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
    item->position->setTypeY(QCPItemPosition::ptPlotCoords);
    // Beside its axis: inside the left edge for axis 0, inside the right edge for axis 1.
    item->position->setCoords(axis == 0 ? 0.01 : 0.99, position);
    item->setPositionAlignment((axis == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (axis == 1) yAxis2->setVisible(true);
    labels_.push_back({item, axis});
    scheduleRedraw();
    return static_cast<int>(labels_.size()) - 1;
}

void StripChart::VisiblePoints(int count)
{
    visiblePoints_ = std::clamp(count, 2, kHistoryPoints);
    scroll();
}

void StripChart::XRange(double lower, double upper)
{
    fixedX_ = true;
    xAxis->setTickLabels(true);
    xAxis->setRange(lower, upper);
    scheduleRedraw();
}

void StripChart::AddPoint(int trace, double value)
{
    checkIndex(trace, static_cast<int>(traces_.size()), "trace");
    Trace& t = traces_[trace];
    const double x = t.steps;
    t.steps += 1;
    t.graph->addData(x, value);
    if (t.graph->dataCount() >= kHistoryPoints + kTrimBatch)
        t.graph->data()->removeBefore(x - kHistoryPoints + 1);  // drops the keys below
    if (x > newestStep_) {
        newestStep_ = x;
        scroll();
    }
    scheduleRedraw();
}

void StripChart::AddPoint(int trace, double x, double y)
{
    checkIndex(trace, static_cast<int>(traces_.size()), "trace");
    QCPCurve* curve = traces_[trace].curve;
    curve->addData(x, y);
    if (curve->dataCount() >= kHistoryPoints + kTrimBatch) {
        const double newestT = (curve->data()->constEnd() - 1)->t;
        curve->data()->removeBefore(newestT - kHistoryPoints + 1);
    }
    scheduleRedraw();
}

void StripChart::ClearAll()
{
    for (Trace& t : traces_) {
        t.graph->data()->clear();
        t.curve->data()->clear();
        t.steps = 0;
    }
    newestStep_ = -1;
    scroll();
    scheduleRedraw();
}

bool StripChart::TraceVisible(int trace) const
{
    checkIndex(trace, static_cast<int>(traces_.size()), "trace");
    return traces_[trace].graph->visible();
}

void StripChart::TraceVisible(int trace, bool visible)
{
    checkIndex(trace, static_cast<int>(traces_.size()), "trace");
    if (traces_[trace].graph->visible() == visible) return;
    traces_[trace].graph->setVisible(visible);
    traces_[trace].curve->setVisible(visible);
    scheduleRedraw();
}

double StripChart::AxisMin(int axis) const
{
    checkAxis(axis);
    return axisMin_[axis];
}

void StripChart::AxisMin(int axis, double value)
{
    checkAxis(axis);
    axisMin_[axis] = value;
    applyRange(axis);
}

double StripChart::AxisMax(int axis) const
{
    checkAxis(axis);
    return axisMax_[axis];
}

void StripChart::AxisMax(int axis, double value)
{
    checkAxis(axis);
    axisMax_[axis] = value;
    applyRange(axis);
}

// The minimum and maximum are kept as set, one at a time; the axis shows them once the minimum
// lies below the maximum.
void StripChart::applyRange(int axis)
{
    if (axisMin_[axis] < axisMax_[axis]) valueAxis(axis)->setRange(axisMin_[axis], axisMax_[axis]);
    scheduleRedraw();
}

void StripChart::scroll()
{
    if (fixedX_) return;
    const double upper = std::max<double>(newestStep_, visiblePoints_ - 1);
    xAxis->setRange(upper - (visiblePoints_ - 1), upper);
}

const StripChart::Label& StripChart::label(int index) const
{
    checkIndex(index, LabelCount(), "label");
    return labels_[index];
}

QString StripChart::LabelText(int index) const { return label(index).item->text(); }

void StripChart::LabelText(int index, const QString& text)
{
    label(index).item->setText(text);
    scheduleRedraw();
}

double StripChart::LabelPosition(int index) const
{
    const Label& l = label(index);
    const QCPItemPosition* p = l.item->position;
    if (p->typeY() == QCPItemPosition::ptPlotCoords) return p->coords().y();
    return axisMax_[l.axis] - p->coords().y() * (axisMax_[l.axis] - axisMin_[l.axis]);
}

void StripChart::LabelPosition(int index, double position)
{
    QCPItemPosition* p = label(index).item->position;
    p->setTypeY(QCPItemPosition::ptPlotCoords);
    p->setCoords(p->coords().x(), position);
    scheduleRedraw();
}

void StripChart::LabelTopFraction(int index, double fraction)
{
    QCPItemPosition* p = label(index).item->position;
    p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    p->setCoords(p->coords().x(), fraction);
    scheduleRedraw();
}

void StripChart::LabelLeftFraction(int index, double fraction)
{
    QCPItemText* item = label(index).item;
    item->position->setTypeX(QCPItemPosition::ptViewportRatio);
    item->position->setCoords(fraction, item->position->coords().y());
    item->setPositionAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    item->setClipToAxisRect(false);
    scheduleRedraw();
}

QCPGraph* StripChart::traceGraph(int trace) const
{
    checkIndex(trace, static_cast<int>(traces_.size()), "trace");
    return traces_[trace].graph;
}

QCPCurve* StripChart::traceCurve(int trace) const
{
    checkIndex(trace, static_cast<int>(traces_.size()), "trace");
    return traces_[trace].curve;
}

QRect StripChart::zoomArrowRect(int axis, bool upperEnd) const
{
    checkAxis(axis);
    const QRect plot = axisRect()->rect();
    const int x = (axis == 0 ? plot.left() : plot.right()) - kArrowWidth / 2;
    const int y = upperEnd ? plot.top() : plot.bottom() - kArrowHeight + 1;
    return {x, y, kArrowWidth, kArrowHeight};
}

void StripChart::scheduleRedraw()
{
    if (!isVisible()) {
        redrawWhenShown_ = true;
        return;
    }
    if (!redrawTimer_.isActive()) redrawTimer_.start();
}

void StripChart::redraw()
{
    if (!isVisible()) {
        redrawWhenShown_ = true;
        return;
    }
    replot();
}

void StripChart::showEvent(QShowEvent* event)
{
    QCustomPlot::showEvent(event);
    if (redrawWhenShown_) {
        redrawWhenShown_ = false;
        replot(rpQueuedReplot);
    }
}

void StripChart::paintEvent(QPaintEvent* event)
{
    QCustomPlot::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(palette().color(QPalette::Dark));
    for (int axis : {0, 1}) {
        if (!valueAxis(axis)->visible()) continue;
        for (bool upper : {true, false}) {
            const QRect r = zoomArrowRect(axis, upper);
            const int cx = r.center().x();
            const QPolygon arrow =
                upper ? QPolygon({QPoint(cx, r.top()), QPoint(r.left(), r.bottom()), QPoint(r.right(), r.bottom())})
                      : QPolygon({QPoint(cx, r.bottom()), QPoint(r.left(), r.top()), QPoint(r.right(), r.top())});
            painter.drawPolygon(arrow);
        }
    }
}

void StripChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        for (int axis : {0, 1}) {
            if (!valueAxis(axis)->visible()) continue;
            for (bool upper : {true, false}) {
                if (!zoomArrowRect(axis, upper)
                         .adjusted(-kArrowSlack, -kArrowSlack, kArrowSlack, kArrowSlack)
                         .contains(p))
                    continue;
                zoomAxis_ = axis;
                zoomUpper_ = upper;
                zoomPressY_ = event->position().y();
                zoomMin0_ = axisMin_[axis];
                zoomMax0_ = axisMax_[axis];
                event->accept();
                return;
            }
        }
    }
    QCustomPlot::mousePressEvent(event);
}

void StripChart::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove();
    if (zoomAxis_ < 0) {
        QCustomPlot::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const double span0 = zoomMax0_ - zoomMin0_;
    const double perPixel = span0 / std::max(1, axisRect()->rect().height());
    const double shift = (event->position().y() - zoomPressY_) * perPixel;  // down the screen is down the scale
    const double smallest = span0 * kSmallestZoom;
    if (zoomUpper_) axisMax_[zoomAxis_] = std::max(zoomMax0_ - shift, zoomMin0_ + smallest);
    else axisMin_[zoomAxis_] = std::min(zoomMin0_ - shift, zoomMax0_ - smallest);
    userZooming_ = true;
    applyRange(zoomAxis_);
    userZooming_ = false;
}

void StripChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (zoomAxis_ >= 0 && event->button() == Qt::LeftButton) {
        zoomAxis_ = -1;
        event->accept();
        return;
    }
    QCustomPlot::mouseReleaseEvent(event);
}

}  // namespace qx::controls

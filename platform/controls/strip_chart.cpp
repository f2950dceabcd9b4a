#include "platform/controls/strip_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTimer>
#include <QWheelEvent>
#include <qcustomplot.h>

#include "platform/controls/checks.h"

namespace qx::controls {

namespace {

// A trace's block holds its history and one batch more; the oldest points go a batch at a time,
// so that each append stays cheap.
constexpr int kBlockPoints = StripChart::kHistoryPoints + StripChart::kHistoryBatch;
// The colour the chart is drawn on, under the traces and the labels' boxes.
const QColor kBackground = Qt::white;
constexpr int kArrowWidth = 11;
constexpr int kArrowHeight = 12;
constexpr int kArrowSlack = 3;
// A zoom keeps at least this share of the range it started from.
constexpr double kSmallestZoom = 0.01;
// Steps of AddPoint(trace, value) that fill the width of a new chart.
constexpr int kDefaultVisiblePoints = 500;
// The wheel's turn of one notch.
constexpr int kWheelNotch = 120;
// The vertical grid lines of a scrolling chart divide its width in this many parts.
constexpr int kXDivisions = 10;

// Ticks at fixed fractions of the shown range: while the chart scrolls, its vertical grid lines
// and the axis stay where they are, so they need not be drawn again.
class ViewTicker final : public QCPAxisTicker {
protected:
    QVector<double> createTickVector(double, const QCPRange& range) override
    {
        QVector<double> ticks;
        for (int i = 0; i <= kXDivisions; ++i) ticks.push_back(range.lower + range.size() * i / kXDivisions);
        return ticks;
    }
};

void checkAxis(int axis) { checkIndex(axis, 2, "axis"); }

// A blank label's box would hide the traces behind it and show nothing: it is not drawn.
// A label's text; a blank one hides the label, so that no empty box stands over the traces.
void showText(QCPItemText& label, const QString& text)
{
    label.setText(text);
    label.setVisible(!text.trimmed().isEmpty());
}

// A trace's points (stepped or (x, y)), as the plot draws them, in one block of kBlockPoints
// taken at the first point. Appends fill the block and never move the points to a larger one:
// such growth would take twice the memory and leave the old blocks behind on the heap. When the
// block is full, the oldest batch is dropped by moving the newest kHistoryPoints to its front.
// The points' keys only grow (steps, or the order of (x, y) points), so each point is appended.
template <class Data>
class History final : public QCPDataContainer<Data> {
public:
    History() { this->setAutoSqueeze(false); }  // the plot never gives the block back

    void append(const Data& point)
    {
        QVector<Data>& block = this->mData;
        if (block.capacity() < kBlockPoints) block.reserve(kBlockPoints);
        this->add(point);
        if (this->size() < kBlockPoints) return;
        std::copy(this->end() - StripChart::kHistoryPoints, this->end(), block.begin());
        block.resize(StripChart::kHistoryPoints);
        this->mPreallocSize = 0;
    }
};

// The plot fills the chart; the chart takes its mouse and draws the zoom arrows over it.
class Plot final : public QCustomPlot {
public:
    Plot(QWidget* parent, std::function<void(QPainter&)> drawOver) : QCustomPlot(parent), drawOver_(std::move(drawOver))
    {
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QCustomPlot::paintEvent(event);
        QPainter painter(this);
        drawOver_(painter);
    }

private:
    std::function<void(QPainter&)> drawOver_;
};

}  // namespace

struct StripChart::Impl {
    struct Trace {
        QCPGraph* graph;
        QCPCurve* curve;
        QSharedPointer<History<QCPGraphData>> steps;  // the graph's points
        QSharedPointer<History<QCPCurveData>> xy;     // the curve's points
        double stepCount = 0;                         // points appended by step since the last clear
    };
    struct Label {
        QCPItemText* item;
        int axis;
    };

    explicit Impl(StripChart& chart) : self(chart) {}

    QCPAxis* valueAxis(int axis) const { return axis == 0 ? plot->yAxis : plot->yAxis2; }
    const Label& label(int index) const
    {
        checkIndex(index, static_cast<int>(labels.size()), "label");
        return labels[index];
    }
    const Trace& trace(int index) const
    {
        checkIndex(index, static_cast<int>(traces.size()), "trace");
        return traces[index];
    }

    // The minimum and maximum are kept as set, one at a time; the axis shows them once the
    // minimum lies below the maximum.
    void applyRange(int axis)
    {
        if (axisMin[axis] < axisMax[axis]) valueAxis(axis)->setRange(axisMin[axis], axisMax[axis]);
        marginsFollowAxes();
        scheduleRedraw();
    }

    // The plot's margins make room for the axes' numbers at the next drawing; a drawing then
    // keeps them, so that the frames of a scrolling chart do not measure the same numbers again.
    void marginsFollowAxes() { plot->axisRect()->setAutoMargins(QCP::msAll); }

    void scroll()
    {
        if (fixedX) return;
        const double upper = std::max<double>(newestStep, visiblePoints - 1);
        plot->xAxis->setRange(upper - (visiblePoints - 1), upper);
    }

    // Changes are drawn together once the redraw interval has passed, and only while shown. New
    // points and scrolling change only the traces' layer; anything else is drawn whole.
    enum class Change { Everything, Traces };
    void scheduleRedraw(Change change = Change::Everything)
    {
        if (change == Change::Everything) redrawAll = true;
        if (!self.isVisible()) {
            redrawWhenShown = true;
            return;
        }
        if (!redrawTimer.isActive()) redrawTimer.start();
    }

    void redraw()
    {
        if (!self.isVisible()) {
            redrawWhenShown = true;
            return;
        }
        if (!redrawAll && !fixedX) {
            tracesLayer->replot();
            return;
        }
        redrawAll = false;
        plot->replot(QCustomPlot::rpQueuedRefresh);
        plot->axisRect()->setAutoMargins(QCP::msNone);
    }

    void drawArrows(QPainter& painter) const
    {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(self.palette().color(QPalette::Dark));
        for (int axis : {0, 1}) {
            if (!valueAxis(axis)->visible()) continue;
            for (bool upper : {true, false}) {
                // In the pixels' edges: the rectangle's pixels whole, the point in the middle of
                // its middle column, the column the axis line is drawn in.
                const QRectF r = QRectF(self.zoomArrowRect(axis, upper));
                const double cx = r.center().x();
                const double tip = upper ? r.top() : r.bottom(), base = upper ? r.bottom() : r.top();
                const QPolygonF arrow({QPointF(cx, tip), QPointF(r.left(), base), QPointF(r.right(), base)});
                painter.drawPolygon(arrow);
            }
        }
    }

    StripChart& self;
    Plot* plot = nullptr;
    QCPLayer* tracesLayer = nullptr;
    bool redrawAll = true;
    std::vector<Trace> traces;
    std::vector<Label> labels;
    std::array<double, 2> axisMin{0, 0};
    std::array<double, 2> axisMax{100, 100};
    int visiblePoints = kDefaultVisiblePoints;
    bool fixedX = false;
    double newestStep = -1;
    QTimer redrawTimer;
    bool redrawWhenShown = false;
    int wheelTurn = 0;  // the wheel's turn not yet taken as a whole notch

    bool userZooming = false;
    int zoomAxis = -1;
    bool zoomUpper = false;
    double zoomPressY = 0;
    double zoomMin0 = 0;
    double zoomMax0 = 0;
};

StripChart::StripChart(QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>(*this))
{
    setMouseTracking(true);
    d_->plot = new Plot(this, [this](QPainter& painter) { d_->drawArrows(painter); });
    QCustomPlot& plot = *d_->plot;
    plot.setAttribute(Qt::WA_TransparentForMouseEvents);
    // The plot paints every pixel of its buffer: what lies below it is never drawn for it.
    plot.setAttribute(Qt::WA_OpaquePaintEvent);
    // Real-time drawing: polylines drawn the fast way, axis labels drawn once and kept, no
    // antialiasing of the traces, the grid or the axes.
    plot.setPlottingHints(QCP::phCacheLabels);
    // The traces on a layer with its own buffer, between the grid and the labels and axes.
    plot.addLayer("traces", plot.layer("main"), QCustomPlot::limAbove);
    plot.addLayer("labels", plot.layer("traces"), QCustomPlot::limAbove);
    d_->tracesLayer = plot.layer("traces");
    d_->tracesLayer->setMode(QCPLayer::lmBuffered);
    plot.xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new ViewTicker));
    plot.setNotAntialiasedElements(QCP::aePlottables | QCP::aeGrid | QCP::aeSubGrid | QCP::aeAxes);
    plot.xAxis->setTickLabels(false);
    plot.yAxis2->setVisible(false);
    plot.setBackground(QBrush(kBackground));
    // The ticks of the value axes point out of the plot: inside it, the tick at an end of the
    // range would stand beside the zoom arrow there, like a stray character.
    for (QCPAxis* axis : {plot.yAxis, plot.yAxis2}) {
        axis->setTickLength(0, 5);
        axis->setSubTickLength(0, 2);
    }
    for (int axis : {0, 1}) {
        d_->applyRange(axis);
        connect(d_->valueAxis(axis), qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
            if (d_->userZooming) emit RangeChanged();
        });
    }
    d_->scroll();
    d_->redrawTimer.setSingleShot(true);
    d_->redrawTimer.setInterval(kRedrawMs);
    connect(&d_->redrawTimer, &QTimer::timeout, this, [this] { d_->redraw(); });
}

StripChart::~StripChart() = default;

QCustomPlot* StripChart::plot() const { return d_->plot; }

int StripChart::AddTrace(int axis, const QColor& colour)
{
    checkAxis(axis);
    Impl::Trace trace{};
    trace.graph = d_->plot->addGraph(d_->plot->xAxis, d_->valueAxis(axis));
    trace.curve = new QCPCurve(d_->plot->xAxis, d_->valueAxis(axis));
    trace.steps.reset(new History<QCPGraphData>);
    trace.xy.reset(new History<QCPCurveData>);
    trace.graph->setData(trace.steps);
    trace.curve->setData(trace.xy);
    trace.graph->setLayer(d_->tracesLayer);
    trace.curve->setLayer(d_->tracesLayer);
    for (QCPAbstractPlottable* plottable :
         {static_cast<QCPAbstractPlottable*>(trace.graph), static_cast<QCPAbstractPlottable*>(trace.curve)}) {
        plottable->setPen(QPen(colour, 1));
        plottable->setAntialiased(false);
        plottable->setSelectable(QCP::stNone);
    }
    if (axis == 1) d_->plot->yAxis2->setVisible(true);
    d_->marginsFollowAxes();
    d_->traces.push_back(trace);
    d_->scheduleRedraw();
    return static_cast<int>(d_->traces.size()) - 1;
}

int StripChart::AddLabel(const QString& text, int axis, double position, const QColor& colour)
{
    checkAxis(axis);
    auto* item = new QCPItemText(d_->plot);
    item->setLayer("labels");  // over the traces
    showText(*item, text);
    item->setColor(colour);
    item->setBrush(QBrush(kBackground));
    item->setPadding(QMargins(kLabelPadding, 0, kLabelPadding, 0));
    item->setSelectable(false);
    item->position->setAxes(d_->plot->xAxis, d_->valueAxis(axis));
    item->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
    item->position->setTypeY(QCPItemPosition::ptPlotCoords);
    // Beside its axis: inside the left edge for axis 0, inside the right edge for axis 1.
    item->position->setCoords(axis == 0 ? 0.01 : 0.99, position);
    item->setPositionAlignment((axis == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    if (axis == 1) d_->plot->yAxis2->setVisible(true);
    d_->marginsFollowAxes();
    d_->labels.push_back({item, axis});
    d_->scheduleRedraw();
    return static_cast<int>(d_->labels.size()) - 1;
}

int StripChart::VisiblePoints() const { return d_->visiblePoints; }

void StripChart::VisiblePoints(int count)
{
    const int visible = std::clamp(count, kFewestVisiblePoints, kHistoryPoints);
    if (visible == d_->visiblePoints) return;
    d_->visiblePoints = visible;
    d_->scroll();
    d_->scheduleRedraw();
}

void StripChart::XRange(double lower, double upper)
{
    d_->fixedX = true;
    d_->plot->xAxis->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
    d_->plot->xAxis->setTickLabels(true);
    d_->plot->xAxis->setRange(lower, upper);
    d_->marginsFollowAxes();
    d_->scheduleRedraw();
}

void StripChart::AddPoint(int trace, double value)
{
    checkIndex(trace, static_cast<int>(d_->traces.size()), "trace");
    Impl::Trace& t = d_->traces[trace];
    const double x = t.stepCount;
    t.stepCount += 1;
    t.steps->append(QCPGraphData(x, value));
    if (x > d_->newestStep) {
        d_->newestStep = x;
        d_->scroll();
    }
    d_->scheduleRedraw(Impl::Change::Traces);
}

void StripChart::AddPoint(int trace, double x, double y)
{
    History<QCPCurveData>& points = *d_->trace(trace).xy;
    const double t = points.isEmpty() ? 0 : (points.constEnd() - 1)->t + 1;
    points.append(QCPCurveData(t, x, y));
    d_->scheduleRedraw(Impl::Change::Traces);
}

void StripChart::ClearAll()
{
    for (Impl::Trace& t : d_->traces) {
        t.steps->clear();  // the blocks stay, for the points to come
        t.xy->clear();
        t.stepCount = 0;
    }
    d_->newestStep = -1;
    d_->scroll();
    d_->scheduleRedraw(Impl::Change::Traces);
}

bool StripChart::TraceVisible(int trace) const { return d_->trace(trace).graph->visible(); }

void StripChart::TraceVisible(int trace, bool visible)
{
    const Impl::Trace& t = d_->trace(trace);
    if (t.graph->visible() == visible) return;
    t.graph->setVisible(visible);
    t.curve->setVisible(visible);
    d_->scheduleRedraw();
}

double StripChart::AxisMin(int axis) const
{
    checkAxis(axis);
    return d_->axisMin[axis];
}

void StripChart::AxisMin(int axis, double value)
{
    checkAxis(axis);
    d_->axisMin[axis] = value;
    d_->applyRange(axis);
}

double StripChart::AxisMax(int axis) const
{
    checkAxis(axis);
    return d_->axisMax[axis];
}

void StripChart::AxisMax(int axis, double value)
{
    checkAxis(axis);
    d_->axisMax[axis] = value;
    d_->applyRange(axis);
}

int StripChart::LabelCount() const { return static_cast<int>(d_->labels.size()); }

int StripChart::LabelAxis(int index) const { return d_->label(index).axis; }

QString StripChart::LabelText(int index) const { return d_->label(index).item->text(); }

void StripChart::LabelText(int index, const QString& text)
{
    QCPItemText* item = d_->label(index).item;
    if (item->text() == text) return;
    showText(*item, text);
    d_->scheduleRedraw();
}

double StripChart::LabelPosition(int index) const
{
    const Impl::Label& l = d_->label(index);
    const QCPItemPosition* p = l.item->position;
    if (p->typeY() == QCPItemPosition::ptPlotCoords) return p->coords().y();
    return d_->axisMax[l.axis] - p->coords().y() * (d_->axisMax[l.axis] - d_->axisMin[l.axis]);
}

void StripChart::LabelPosition(int index, double position)
{
    QCPItemPosition* p = d_->label(index).item->position;
    p->setTypeY(QCPItemPosition::ptPlotCoords);
    p->setCoords(p->coords().x(), position);
    d_->scheduleRedraw();
}

void StripChart::LabelTopFraction(int index, double fraction)
{
    QCPItemPosition* p = d_->label(index).item->position;
    p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    p->setCoords(p->coords().x(), fraction);
    d_->scheduleRedraw();
}

void StripChart::LabelLeftFraction(int index, double fraction)
{
    QCPItemText* item = d_->label(index).item;
    item->position->setTypeX(QCPItemPosition::ptViewportRatio);
    item->position->setCoords(fraction, item->position->coords().y());
    item->setPositionAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    item->setClipToAxisRect(false);
    d_->scheduleRedraw();
}

void StripChart::redraw()
{
    d_->redrawTimer.stop();
    d_->redraw();
}

QCPGraph* StripChart::traceGraph(int trace) const { return d_->trace(trace).graph; }

QCPCurve* StripChart::traceCurve(int trace) const { return d_->trace(trace).curve; }

namespace {
constexpr int kUnsizedPlot = 40;  // at most this high before the chart is first drawn

int arrowSpan(const StripChart& chart)
{
    return chart.zoomArrowRect(0, false).bottom() - chart.zoomArrowRect(0, true).top() + 1;
}
}  // namespace

bool StripChart::plotSized() const { return arrowSpan(*this) > kUnsizedPlot; }

int StripChart::plotHeight() const { return plotSized() ? arrowSpan(*this) : height() - kUnsizedPlot; }

QRect StripChart::zoomArrowRect(int axis, bool upperEnd) const
{
    checkAxis(axis);
    const QRect plot = d_->plot->axisRect()->rect();
    // Centred on the axis line: the left one is drawn in the plot's first column, the right one in
    // the column after its last.
    const int x = (axis == 0 ? plot.left() : plot.left() + plot.width()) - kArrowWidth / 2;
    const int y = upperEnd ? plot.top() : plot.bottom() - kArrowHeight + 1;
    return {x, y, kArrowWidth, kArrowHeight};
}

void StripChart::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    d_->marginsFollowAxes();
    d_->plot->setGeometry(rect());
}

void StripChart::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (d_->redrawWhenShown) {
        d_->redrawWhenShown = false;
        d_->plot->replot(QCustomPlot::rpQueuedReplot);
    }
}

void StripChart::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        const QPoint p = event->position().toPoint();
        for (int axis : {0, 1}) {
            if (!d_->valueAxis(axis)->visible()) continue;
            for (bool upper : {true, false}) {
                if (!zoomArrowRect(axis, upper)
                         .adjusted(-kArrowSlack, -kArrowSlack, kArrowSlack, kArrowSlack)
                         .contains(p))
                    continue;
                d_->zoomAxis = axis;
                d_->zoomUpper = upper;
                d_->zoomPressY = event->position().y();
                d_->zoomMin0 = d_->axisMin[axis];
                d_->zoomMax0 = d_->axisMax[axis];
                event->accept();
                return;
            }
        }
    }
    QWidget::mousePressEvent(event);
}

void StripChart::mouseMoveEvent(QMouseEvent* event)
{
    emit MouseMove();
    Impl& d = *d_;
    if (d.zoomAxis < 0) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const double span0 = d.zoomMax0 - d.zoomMin0;
    const double perPixel = span0 / std::max(1, d.plot->axisRect()->rect().height());
    const double shift = (event->position().y() - d.zoomPressY) * perPixel;  // down the screen is down the scale
    const double smallest = span0 * kSmallestZoom;
    if (d.zoomUpper) d.axisMax[d.zoomAxis] = std::max(d.zoomMax0 - shift, d.zoomMin0 + smallest);
    else d.axisMin[d.zoomAxis] = std::min(d.zoomMin0 - shift, d.zoomMax0 - smallest);
    d.userZooming = true;
    d.applyRange(d.zoomAxis);
    d.userZooming = false;
}

void StripChart::mouseReleaseEvent(QMouseEvent* event)
{
    if (d_->zoomAxis >= 0 && event->button() == Qt::LeftButton) {
        d_->zoomAxis = -1;
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void StripChart::wheelEvent(QWheelEvent* event)
{
    event->accept();
    d_->wheelTurn += event->angleDelta().y();
    const int notches = d_->wheelTurn / kWheelNotch;
    d_->wheelTurn -= notches * kWheelNotch;
    if (notches == 0 || d_->fixedX) return;
    // Bounded before the conversion: a long turn outwards must not wrap round to a close zoom.
    const double wanted =
        std::clamp(d_->visiblePoints * std::pow(0.5, notches), double{kFewestVisiblePoints}, double{kHistoryPoints});
    VisiblePoints(static_cast<int>(std::lround(wanted)));
}

}  // namespace qx::controls

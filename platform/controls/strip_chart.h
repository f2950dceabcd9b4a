// Strip chart: numbered traces plotted against two vertical axes (0 on the left, 1 on the right),
// and numbered text labels. It draws through QCustomPlot, which stays inside the chart: users of
// this header do not compile it.
//
// A trace takes points two ways. AddPoint(trace, value) appends the value at the trace's next
// step and the chart scrolls so the newest VisiblePoints() steps fill the width. AddPoint(trace,
// x, y) adds an (x, y) point, joined to the previous one in the order the points come. ClearAll
// empties every trace.
//
// Each trace keeps its newest kHistoryPoints points of either kind: once it holds
// kHistoryPoints + kHistoryBatch, the oldest kHistoryBatch go together. Its points live in one
// block of memory taken at its first point for that many, so a trace fed for hours holds no
// more memory than one whose history has just filled.
//
// The user zooms an axis by dragging the arrows at its two ends: the upper arrow moves the
// axis maximum, the lower one its minimum, and each change raises RangeChanged. Setting a range
// from code raises nothing. The mouse wheel zooms the steps shown: each notch halves them (away
// from the user) or doubles them (towards), from kFewestVisiblePoints up to the whole history.
//
// Points are drawn at most every kRedrawMs (a point every 10 ms on a dozen traces costs one
// append each), and only while the chart is shown.
//
// A label is drawn over the traces on a box of the chart's background colour, so a trace passes
// behind it, never through its text; a blank label draws nothing. The value axes' ticks point out
// of the plot, clear of the zoom arrows at their ends.
#pragma once

#include <memory>

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>

class QCustomPlot;
class QCPGraph;
class QCPCurve;

namespace qx::controls {

class StripChart : public QWidget {
    Q_OBJECT
public:
    // Ten minutes of points at the monitoring poll's 10 ms.
    static constexpr int kHistoryPoints = 60000;
    static constexpr int kHistoryBatch = kHistoryPoints / 8;
    static constexpr int kFewestVisiblePoints = 2;
    static constexpr int kRedrawMs = 200;
    // Blank pixels of the label's box either side of its text.
    static constexpr int kLabelPadding = 2;

    explicit StripChart(QWidget* parent = nullptr);
    ~StripChart() override;

    // Design: a trace drawn against an axis in a colour, and a label measured against an axis at
    // a height in that axis's units. Each returns the new number (0, 1, ...).
    int AddTrace(int axis, const QColor& colour);
    int AddLabel(const QString& text, int axis, double position, const QColor& colour = Qt::black);
    // Design: how many steps of AddPoint(trace, value) fill the width (500 for a new chart).
    int VisiblePoints() const;
    void VisiblePoints(int count);
    // Design: a fixed horizontal range, for charts of (x, y) points; the chart then no longer
    // scrolls.
    void XRange(double lower, double upper);

    void AddPoint(int trace, double value);
    void AddPoint(int trace, double x, double y);
    void ClearAll();
    bool TraceVisible(int trace) const;
    void TraceVisible(int trace, bool visible);

    double AxisMin(int axis) const;
    void AxisMin(int axis, double value);
    double AxisMax(int axis) const;
    void AxisMax(int axis, double value);

    int LabelCount() const;
    // The axis the label was added against (0 left, 1 right).
    int LabelAxis(int label) const;
    QString LabelText(int label) const;
    void LabelText(int label, const QString& text);
    // Height in the units of the label's axis (for a label placed by a fraction of the height,
    // the axis value at that height).
    double LabelPosition(int label) const;
    void LabelPosition(int label, double position);
    // Height as a fraction of the plot's height counted from the top (0 top, 1 bottom).
    void LabelTopFraction(int label, double fraction);
    // Horizontal position as a fraction of the chart's width (0 left edge, 1 right edge).
    void LabelLeftFraction(int label, double fraction);

    // Draws what changed now, as the end of the redraw interval does (the widget repaints at the
    // message loop's next turn).
    void redraw();

    // Where the zoom arrow at the upper or lower end of an axis lies, centred on the axis line.
    QRect zoomArrowRect(int axis, bool upperEnd) const;
    // Whether the plot has its size (it gets it when the chart is first drawn).
    bool plotSized() const;
    // The plot's height in pixels, between the zoom arrows' outer ends; before the plot has its
    // size, nearly all of the chart (its height less 40).
    int plotHeight() const;
    // The plot that draws the chart (it fills the chart), a trace's stepped points and its
    // (x, y) points: for those who look inside, who include <qcustomplot.h> themselves.
    QCustomPlot* plot() const;
    QCPGraph* traceGraph(int trace) const;
    QCPCurve* traceCurve(int trace) const;

signals:
    // The user changed an axis range with a zoom arrow.
    void RangeChanged();
    // The pointer moved over the chart.
    void MouseMove();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace qx::controls

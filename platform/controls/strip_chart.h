// Strip chart on QCustomPlot: numbered traces plotted against two vertical axes (0 on the left,
// 1 on the right), and numbered text labels.
//
// A trace takes points two ways. AddPoint(trace, value) appends the value at the trace's next
// step and the chart scrolls so the newest VisiblePoints() steps fill the width; each trace
// keeps its newest kHistoryPoints points. AddPoint(trace, x, y) adds an (x, y) point, joined to
// the previous one in the order the points come. ClearAll empties every trace.
//
// The user zooms an axis by dragging the arrows at its two ends: the upper arrow moves the
// axis maximum, the lower one its minimum, and each change raises RangeChanged. Setting a range
// from code raises nothing.
//
// Points are drawn at most about 30 times a second (a point every 10 ms on a dozen traces costs
// one append each), and only while the chart is shown.
#pragma once

#include <array>
#include <vector>

#include <QColor>
#include <QRect>
#include <QString>
#include <QTimer>
#include <qcustomplot.h>

namespace qx::controls {

class StripChart : public QCustomPlot {
    Q_OBJECT
public:
    static constexpr int kHistoryPoints = 10000;
    static constexpr int kRedrawMs = 30;

    explicit StripChart(QWidget* parent = nullptr);

    // Design: a trace drawn against an axis in a colour, and a label measured against an axis at
    // a height in that axis's units. Each returns the new number (0, 1, ...).
    int AddTrace(int axis, const QColor& colour);
    int AddLabel(const QString& text, int axis, double position, const QColor& colour = Qt::black);
    // Design: how many steps of AddPoint(trace, value) fill the width (500 for a new chart).
    int VisiblePoints() const { return visiblePoints_; }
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

    int LabelCount() const { return static_cast<int>(labels_.size()); }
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

    // Where the zoom arrow at the upper or lower end of an axis lies.
    QRect zoomArrowRect(int axis, bool upperEnd) const;
    // A trace's stepped points and its (x, y) points.
    QCPGraph* traceGraph(int trace) const;
    QCPCurve* traceCurve(int trace) const;

signals:
    // The user changed an axis range with a zoom arrow.
    void RangeChanged();
    // The pointer moved over the chart.
    void MouseMove();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    struct Trace {
        QCPGraph* graph;
        QCPCurve* curve;
        double steps = 0;  // points appended by step since the last clear
    };
    struct Label {
        QCPItemText* item;
        int axis;
    };

    QCPAxis* valueAxis(int axis) const;
    const Label& label(int index) const;
    void applyRange(int axis);
    void scroll();
    void scheduleRedraw();
    void redraw();

    std::vector<Trace> traces_;
    std::vector<Label> labels_;
    std::array<double, 2> axisMin_{0, 0};
    std::array<double, 2> axisMax_{100, 100};
    int visiblePoints_ = 500;
    bool fixedX_ = false;
    double newestStep_ = -1;
    QTimer redrawTimer_;
    bool redrawWhenShown_ = false;

    bool userZooming_ = false;
    int zoomAxis_ = -1;
    bool zoomUpper_ = false;
    double zoomPressY_ = 0;
    double zoomMin0_ = 0;
    double zoomMax0_ = 0;
};

}  // namespace qx::controls

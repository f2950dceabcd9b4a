// Linear gauge: a vertical scale with a value bar, a caption, two zones (bands with a start and
// an end) and two limit pointers, all of which the user can drag.
//
// The four elements are addressed through one selector, Element(): 0 and 1 the zones, 2 the
// low-limit pointer, 3 the high-limit pointer. The zone, pointer, pointer-mode and pointer-style
// members act on the selected element. Element values are held within the scale when set and
// when dragged. A drag selects the dragged element before each notification: Scroll whenever
// its value changes, Change once when the button is released on a new value. Setting any value
// from code raises nothing.
#pragma once

#include <array>

#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace qx::controls {

class Gauge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kZone0 = 0;
    static constexpr int kZone1 = 1;
    static constexpr int kLowPointer = 2;
    static constexpr int kHighPointer = 3;

    static inline const QColor kBarColour{0, 90, 200};
    static inline const QColor kLowPointerColour{0, 0, 255};
    static inline const QColor kHighPointerColour{220, 0, 0};

    explicit Gauge(QWidget* parent = nullptr);

    // The scale (0..100 for a new gauge).
    double Min() const { return min_; }
    void Min(double min);
    double Max() const { return max_; }
    void Max(double max);

    // The value the bar shows (drawn at the end of the scale when beyond it) and the caption.
    double Value() const { return value_; }
    void Value(double value);
    QString Caption() const { return caption_; }
    void Caption(const QString& caption);

    // The selected element, 0..3 (SubscriptOutOfRange otherwise).
    int Element() const { return selected_; }
    void Element(int element);

    // Start and end of the selected zone (InvalidArgument when a pointer is selected).
    double ZoneStart() const;
    void ZoneStart(double value);
    double ZoneEnd() const;
    void ZoneEnd(double value);

    // Value of the selected pointer (InvalidArgument when a zone is selected).
    double PointerValue() const;
    void PointerValue(double value);

    // Mode and style of the selected element: fixed (true) or sliding (false), and the style
    // number (0 a marker beside the scale; 3 adds a line across the bar). Any element keeps them;
    // every element stays draggable in either mode.
    bool PointerFixed() const { return elements_[selected_].fixed; }
    void PointerFixed(bool fixed) { elements_[selected_].fixed = fixed; }
    int PointerStyle() const { return elements_[selected_].style; }
    void PointerStyle(int style);

    // The pixel row of a scale value, and the point where the user takes hold of an element.
    int positionOf(double value) const;
    QPoint elementPoint(int element) const;

    QSize sizeHint() const override { return {110, 240}; }

signals:
    void Scroll();
    void Change();
    // The pointer moved over the gauge.
    void MouseMove();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct ElementState {
        double start = 0;  // a pointer's value is its start
        double end = 0;
        bool fixed = false;
        int style = 0;
    };
    struct Columns {
        int labelsRight, barLeft, barRight, zoneLeft[2], zoneWidth, pointerLeft, pointerRight;
    };

    static bool isZone(int element) { return element == kZone0 || element == kZone1; }
    double low() const;
    double high() const;
    double held(double value) const;
    double rawValueAt(double y) const;
    int scaleTop() const;
    int scaleBottom() const;
    Columns columns() const;
    QRect barRect() const;
    int hitTest(QPoint p) const;
    ElementState& element(int index) { return elements_[index]; }

    double min_ = 0;
    double max_ = 100;
    double value_ = 0;
    QString caption_;
    int selected_ = 0;
    std::array<ElementState, 4> elements_{};

    int dragged_ = -1;
    double pressY_ = 0;
    double grabOffset_ = 0;
    ElementState atPress_{};
};

}  // namespace qx::controls

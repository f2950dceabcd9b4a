// Slider: a vertical track with a thumb for a value from 0 (bottom) to 255 (top), with
// fractions, and a caption above the track. Setting the value from code raises nothing; the
// user's drag raises MouseDown, Scroll while the value moves, Change once when the button is
// released on a new value, and MouseUp.
#pragma once

#include <QString>
#include <QWidget>

namespace qx::controls {

class Slider : public QWidget {
    Q_OBJECT
public:
    static constexpr double kMinimum = 0;
    static constexpr double kMaximum = 255;

    explicit Slider(QWidget* parent = nullptr);

    // The value; one outside 0..255 is held at the nearer end.
    double Value() const { return value_; }
    void Value(double value);

    QString Caption() const { return caption_; }
    void Caption(const QString& caption);

    // The pixel row of the thumb's centre for a value, and the value at a row.
    int positionOf(double value) const;
    double valueAt(double y) const;

    QSize sizeHint() const override { return {48, 160}; }

signals:
    void MouseDown();
    void Scroll();
    void Change();
    void MouseUp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int captionHeight() const;
    int trackTop() const;
    int trackBottom() const;
    void dragTo(double y);

    double value_ = 0;
    QString caption_;
    bool dragging_ = false;
    double grabOffset_ = 0;  // pointer row minus thumb row at the press
    double valueAtPress_ = 0;
};

}  // namespace qx::controls

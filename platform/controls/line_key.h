// Line key: a legend's mark for a caption beside it, a short line in each of its colours side by
// side, drawn as the chart draws the curves the caption names. With no colour it is hidden.
#pragma once

#include <vector>

#include <QColor>
#include <QWidget>

namespace qx::controls {

class LineKey : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLineLength = 16;
    static constexpr int kLineWidth = 3;
    static constexpr int kGap = 4;

    explicit LineKey(QWidget* parent = nullptr);

    void Colours(const std::vector<QColor>& colours);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<QColor> colours_;
};

}  // namespace qx::controls

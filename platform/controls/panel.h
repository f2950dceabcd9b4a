// Panel: a raised 3-D frame with a caption along its top edge; it holds other controls below
// the caption. The program sets the caption and hears the pointer moving over the panel and
// clicks on it.
#pragma once

#include <QFrame>
#include <QString>

namespace qx::controls {

class Panel : public QFrame {
    Q_OBJECT
public:
    explicit Panel(QWidget* parent = nullptr);

    QString Caption() const { return caption_; }
    void Caption(const QString& caption);

signals:
    // A press and release of the left button, both on the panel itself (not on a control it
    // holds).
    void Click();
    // The pointer moved over the panel itself.
    void MouseMove();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateCaptionSpace();

    QString caption_;
    bool pressed_ = false;
};

}  // namespace qx::controls

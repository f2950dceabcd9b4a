#include "platform/controls/panel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qx::controls {

namespace {
constexpr int kBevel = 2;
}

Panel::Panel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(kBevel);
    setMouseTracking(true);
    updateCaptionSpace();
}

void Panel::Caption(const QString& caption)
{
    if (caption == caption_) return;
    caption_ = caption;
    updateCaptionSpace();
    update();
}

// Controls laid out in the panel sit below the caption.
void Panel::updateCaptionSpace()
{
    const int top = caption_.isEmpty() ? kBevel : kBevel + fontMetrics().height() + 2;
    setContentsMargins(kBevel, top, kBevel, kBevel);
}

void Panel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (caption_.isEmpty()) return;
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    const QRect captionRect(kBevel, kBevel, width() - 2 * kBevel, fontMetrics().height() + 2);
    painter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignVCenter, caption_);
}

void Panel::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void Panel::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click) emit Click();
}

void Panel::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    emit MouseMove();
}

void Panel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange) updateCaptionSpace();
    QFrame::changeEvent(event);
}

}  // namespace qx::controls

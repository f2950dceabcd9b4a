/*
 * A raised frame that draws its caption centred in a strip at the top and reserves that strip as
 * its top content margin, so children laid out inside stay below it. The strip is recomputed
 * whenever the caption or the font changes. Click is emitted only when a left press and release
 * both land on the panel itself rather than on a child, and the release is inside the panel.
 */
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
    // With an empty caption only the bevel is reserved; otherwise one font height plus 2 pixels is
    // added above the content.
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
    // A press on a control the panel holds belongs to that control, also when it passes the
    // press on.
    pressed_ = event->button() == Qt::LeftButton && !childAt(event->position().toPoint());
    event->accept();
}

void Panel::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // pressed_ is cleared on every release, so a later release without a fresh press cannot click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(at) && !childAt(at);
    pressed_ = false;
    event->accept();
    if (click) emit Click();
}

void Panel::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    // Moves over a child do not raise the panel's MouseMove.
    if (!childAt(event->position().toPoint())) emit MouseMove();
}

void Panel::changeEvent(QEvent* event)
{
    // The caption strip depends on the font height, so a font change resizes the margin.
    if (event->type() == QEvent::FontChange) updateCaptionSpace();
    QFrame::changeEvent(event);
}

}  // namespace qx::controls

/*
 * Paints the lamp as an outlined circle in the on or off colour and forwards pointer movement as
 * MouseMove; a repaint happens only when the state actually changes.
 */
#include "platform/controls/lamp.h"

#include <algorithm>

#include <QMouseEvent>
#include <QPainter>

namespace qx::controls {

Lamp::Lamp(QWidget* parent) : QWidget(parent) { setMouseTracking(true); }

void Lamp::Value(bool on)
{
    if (on == on_) return;
    on_ = on;
    update();
}

void Lamp::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The diameter is the shorter side less 2, so the 1-pixel outline fits, with a minimum of 2 in
    // a tiny widget.
    const int d = std::max(2, std::min(width(), height()) - 2);
    const QRectF circle((width() - d) / 2.0, (height() - d) / 2.0, d, d);
    painter.setPen(QPen(palette().color(QPalette::Dark), 1));
    painter.setBrush(on_ ? kOnColour : kOffColour);
    painter.drawEllipse(circle);
}

void Lamp::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    emit MouseMove();
}

}  // namespace qx::controls

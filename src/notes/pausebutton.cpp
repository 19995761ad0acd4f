/*
 * Paints a round button as a ring with two bars or a triangle inside. setLook stores the symbol
 * and tint and schedules a repaint; paintEvent then combines them with the hover, focus and
 * pressed state.
 */
#include "notes/pausebutton.h"

#include <QPainter>
#include <QPainterPath>

PauseButton::PauseButton(QWidget *parent) : NoteButton(parent) { }

void PauseButton::setLook(const PauseLook &look)
{
    symbol_ = look.symbol;
    setAccessibleName(QString::fromStdString(look.accessibleName));
    setToolTip(QString::fromStdString(look.toolTip));
    // Reads back the tool tip, so it has to follow setToolTip.
    setAccessibleDescription(toolTip());
    tint_ = QColor::fromRgbF(float(look.tint.red), float(look.tint.green), float(look.tint.blue));
    update();
}

void PauseButton::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At 20 by 20 this leaves a 15 by 15 circle centred on (10, 10), with room for the pen's outer
    // half.
    const QRectF box = QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5);
    QColor ink = tint_;
    if (isDown())
        ink = ink.darker(130);
    if (isHovered() || hasFocus()) {
        QColor wash = tint_;
        wash.setAlphaF(0.14F);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawEllipse(box);
    }
    painter.setPen(QPen(ink, 1.4));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(box);

    const QPointF c = box.center();
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    if (symbol_ == PauseSymbol::Pause) {
        const double barWidth = 1.8;
        const double barHeight = 6.5;
        painter.drawRoundedRect(
            QRectF(c.x() - 2.6 - barWidth / 2, c.y() - barHeight / 2, barWidth, barHeight), 0.6,
            0.6);
        painter.drawRoundedRect(
            QRectF(c.x() + 2.6 - barWidth / 2, c.y() - barHeight / 2, barWidth, barHeight), 0.6,
            0.6);
    } else {
        // With the centre at x = 10 the triangle spans 7.8 to 13.8, which puts its centroid at
        // 9.8, close to the middle.
        QPainterPath triangle;
        triangle.moveTo(c.x() - 2.2, c.y() - 3.6);
        triangle.lineTo(c.x() + 3.8, c.y());
        triangle.lineTo(c.x() - 2.2, c.y() + 3.6);
        triangle.closeSubpath();
        painter.drawPath(triangle);
    }
}

/*
 * Paints a round button with a cross, its colours following hover, focus and press.
 */
#include "notes/closebutton.h"

#include <QPainter>

CloseButton::CloseButton(QWidget *parent) : NoteButton(parent)
{
    setAccessibleName(tr("Close"));
    setAccessibleDescription(tr("Close this note"));
    setToolTip(tr("Close Note"));
}

void CloseButton::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in on each side leaves room for the outline: at 14 by 14 the disc is 13 across,
    // and the 0.8 wide pen reaches 0.4 beyond it.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool lit = isHovered() || hasFocus() || isDown();
    // Quiet until the pointer comes near, like the window buttons of the desktop it sits on.
    const QColor fill
        = lit ? QColor::fromRgbF(0.86F, 0.36F, 0.31F) : QColor::fromRgbF(0.80F, 0.76F, 0.70F);
    painter.setPen(QPen(fill.darker(115), 0.8));
    painter.setBrush(isDown() ? fill.darker(115) : fill);
    painter.drawEllipse(box);

    const QPointF c = box.center();
    // At that size the centre is (7, 7), so each stroke runs from 4.4 to 9.6, plus 0.65 for the
    // round caps.
    const double arm = 2.6;
    painter.setPen(
        QPen(lit ? QColor::fromRgbF(0.45F, 0.10F, 0.08F) : QColor::fromRgbF(0.52F, 0.48F, 0.43F),
            1.3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(c.x() - arm, c.y() - arm), QPointF(c.x() + arm, c.y() + arm));
    painter.drawLine(QPointF(c.x() - arm, c.y() + arm), QPointF(c.x() + arm, c.y() - arm));
}

/*
 * Keeps a hand-painted warning button hidden from construction on, and passes each problem text to
 * showBandSign; painting reads only the button's current size and its hover, focus and pressed
 * state.
 */
#include "notes/saveproblemmark.h"

#include "notes/bandsign.h"

#include <QPainter>
#include <QPainterPath>

SaveProblemMark::SaveProblemMark(QWidget *parent) : NoteButton(parent)
{
    setAccessibleName(tr("Not saved"));
    // An explicit hide keeps Qt from showing this child together with its parent.
    hide();
}

void SaveProblemMark::setProblem(const QString &problem)
{
    showBandSign(*this, problem);
}

void SaveProblemMark::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // An amber triangle with an exclamation mark, the usual sign of something to look at.
    const QRectF box = QRectF(rect()).adjusted(1, 1.5, -1, -1);
    QPainterPath triangle;
    triangle.moveTo(box.center().x(), box.top());
    triangle.lineTo(box.right(), box.bottom());
    triangle.lineTo(box.left(), box.bottom());
    triangle.closeSubpath();
    painter.setPen(QPen(QColor::fromRgbF(0.62F, 0.40F, 0.05F), 1.0));
    const QColor fill = isHovered() || hasFocus() ? QColor::fromRgbF(0.98F, 0.62F, 0.10F)
                                                  : QColor::fromRgbF(0.96F, 0.70F, 0.20F);
    painter.setBrush(isDown() ? fill.darker(110) : fill);
    painter.drawPath(triangle);
    // The round cap also makes the point below a round dot, 1.6 wide.
    painter.setPen(QPen(QColor::fromRgbF(0.25F, 0.17F, 0.02F), 1.6, Qt::SolidLine, Qt::RoundCap));
    const double x = box.center().x();
    // At the 16 by 16 size hint the box runs from y 1.5 to 15, so the stroke goes from 6 to 10.5
    // and the dot sits at 12.8.
    painter.drawLine(QPointF(x, box.top() + 4.5), QPointF(x, box.bottom() - 4.5));
    painter.drawPoint(QPointF(x, box.bottom() - 2.2));
}

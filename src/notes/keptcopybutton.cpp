/*
 * Paints a blue sign whose visibility follows its notice.
 */
#include "notes/keptcopybutton.h"

#include "notes/bandsign.h"

#include <QPainter>

KeptCopyButton::KeptCopyButton(QWidget *parent) : NoteButton(parent)
{
    setAccessibleName(tr("Other version kept"));
    // An explicit hide outlasts the showing of the parent, so the sign stays away until a notice
    // with text arrives.
    hide();
}

void KeptCopyButton::setNotice(const QString &notice)
{
    showBandSign(*this, notice);
}

void KeptCopyButton::paintEvent(QPaintEvent * /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A blue disc with an "i": something to know, nothing wrong.
    const QRectF box = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const QColor fill = isHovered() || hasFocus() ? QColor::fromRgbF(0.22F, 0.48F, 0.82F)
                                                  : QColor::fromRgbF(0.30F, 0.56F, 0.86F);
    painter.setPen(QPen(fill.darker(130), 0.8));
    painter.setBrush(isDown() ? fill.darker(115) : fill);
    painter.drawEllipse(box);
    const double x = box.center().x();
    painter.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    // The round pen makes this point a dot 1.6 wide. At 16 by 16 the box runs from 1.5 to 14.5, so
    // the dot is at 4.9 and the stem from 7.5 to 11.5.
    painter.drawPoint(QPointF(x, box.top() + 3.4));
    painter.drawLine(QPointF(x, box.top() + 6.0), QPointF(x, box.bottom() - 3.0));
}

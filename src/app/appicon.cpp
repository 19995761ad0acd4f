#include "app/appicon.h"

#include "notes/notebackground.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

QIcon appIcon()
{
    QIcon icon;
    // A few sizes: the window system gets every one of them with each window, 14 KB for these
    // (33 KB with 24 and 64 too), a copy a note in the X server.
    for (const int size : {16, 32, 48}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const double s = size;
        const QRectF note(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
        painter.setPen(QPen(QColor::fromRgbF(0.62F, 0.55F, 0.45F), std::max(1.0, s / 32)));
        painter.setBrush(noteBackgroundColor());
        painter.drawRoundedRect(note, s * 0.08, s * 0.08);
        painter.setPen(QPen(QColor::fromRgbF(0.45F, 0.45F, 0.45F), std::max(1.0, s / 20),
            Qt::SolidLine, Qt::RoundCap));
        for (const double line : {0.42, 0.58, 0.74}) {
            const double right = line == 0.74 ? 0.58 : 0.76;
            painter.drawLine(QPointF(s * 0.24, s * line), QPointF(s * right, s * line));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

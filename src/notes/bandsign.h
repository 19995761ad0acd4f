#pragma once

#include <QString>
#include <QWidget>

// Shows a sign in a note's band with this explanation as its tool tip and accessible
// description, or hides it for an empty one. The tool tip is rich text, which Qt wraps: a long
// path would run off the screen otherwise.
inline void showBandSign(QWidget &sign, const QString &explanation)
{
    sign.setToolTip(explanation.isEmpty()
            ? QString()
            : QStringLiteral("<p>%1</p>").arg(explanation.toHtmlEscaped()));
    sign.setAccessibleDescription(explanation);
    sign.setVisible(!explanation.isEmpty());
}

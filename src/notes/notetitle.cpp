#include "notes/notetitle.h"

#include <QTextBoundaryFinder>

namespace {

bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

std::optional<QString> titleLine(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !endsLine(text[end]))
            ++end;
        QString line = text.sliced(start, end - start).toString().simplified();
        if (!line.isEmpty()) {
            if (line.size() <= noteTitleLength)
                return line;
            // Cut at the last character boundary that leaves room for the ellipsis, so that no
            // surrogate pair or accent is split.
            QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, line);
            boundaries.setPosition(noteTitleLength - 1);
            if (!boundaries.isAtBoundary())
                boundaries.toPreviousBoundary();
            return line.left(boundaries.position()).trimmed() + u'…';
        }
        start = end + 1;
    }
    return std::nullopt;
}

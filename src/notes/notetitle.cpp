#include "notes/notetitle.h"

#include <QCoreApplication>
#include <QTextBoundaryFinder>

namespace {

bool endsLine(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// Left out of a title: control characters other than white space (a NUL would end it where the
// window system reads it) and the explicit embeddings, overrides and isolates of bidirectional
// text, which would turn the task bar's text around (U+202A to U+202E, U+2066 to U+2069).
bool leftOut(QChar c)
{
    const char16_t u = c.unicode();
    return (c.category() == QChar::Other_Control && !c.isSpace()) || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069);
}

} // namespace

std::optional<QString> titleLine(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && !endsLine(text[end]))
            ++end;
        QString line = text.sliced(start, end - start).toString();
        line.removeIf(leftOut);
        line = line.simplified();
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

QString emptyNoteTitle()
{
    return QCoreApplication::translate("NoteTitle", "Empty Note");
}

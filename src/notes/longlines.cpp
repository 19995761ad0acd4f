#include "notes/longlines.h"

#include <QTextBoundaryFinder>

namespace {

// Characters around a cut that decide whether it splits a character; a cluster longer than this
// is cut anyway, which only shows where the pieces meet.
constexpr qsizetype clusterContext = 32;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The last offset in (`from`, `to`] at which `line` may be cut without splitting a character.
qsizetype boundaryAtOrBefore(QStringView line, qsizetype from, qsizetype to)
{
    const qsizetype start = std::max(from, to - clusterContext);
    const qsizetype end = std::min(line.size(), to + clusterContext);
    const QString window = line.sliced(start, end - start).toString();
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, window);
    boundaries.setPosition(to - start);
    if (!boundaries.isAtBoundary())
        boundaries.toPreviousBoundary();
    const qsizetype cut = start + boundaries.position();
    if (cut > from)
        return cut;
    // Never between the halves of a surrogate pair, which no text could hold apart.
    return line[to].isLowSurrogate() && line[to - 1].isHighSurrogate() ? to - 1 : to;
}

} // namespace

std::vector<qsizetype> linePieceStarts(QStringView line)
{
    std::vector<qsizetype> starts;
    if (line.size() <= longestHeldLine)
        return starts;
    qsizetype start = 0;
    while (line.size() - start > longestHeldLine) {
        const qsizetype end = start + linePieceLength;
        qsizetype cut = end;
        while (cut > start + linePieceLength / 2 && !isBlank(line[cut - 1]))
            --cut;
        if (!isBlank(line[cut - 1]))
            cut = boundaryAtOrBefore(line, start, end);
        starts.push_back(cut);
        start = cut;
    }
    return starts;
}

std::vector<HeldStep> heldSteps(
    QStringView held, QStringView lineBefore, QStringView lineAfter, bool lastCarriesAfter)
{
    std::vector<HeldStep> steps;
    qsizetype lineStart = 0;
    bool first = true;
    for (;;) {
        qsizetype lineEnd = held.indexOf(QChar(QChar::ParagraphSeparator), lineStart);
        const bool last = lineEnd < 0;
        if (last)
            lineEnd = held.size();
        const QStringView line = held.sliced(lineStart, lineEnd - lineStart);
        const QStringView before = first ? lineBefore : QStringView();
        const QStringView after = last && lastCarriesAfter ? lineAfter : QStringView();
        // Where the pieces of the whole line begin, counted in `held` from `line`'s start.
        const qsizetype shift = lineStart - before.size();
        qsizetype from = before.size();
        if (before.size() + line.size() + after.size() > longestHeldLine) {
            QString whole;
            whole.reserve(before.size() + line.size() + after.size());
            whole.append(before).append(line).append(after);
            for (const qsizetype cut : linePieceStarts(whole)) {
                if (cut <= from || cut > before.size() + line.size())
                    continue;
                steps.push_back({shift + from, shift + cut, HeldStep::Then::Joint});
                from = cut;
            }
        }
        steps.push_back(
            {shift + from, lineEnd, last ? HeldStep::Then::Nothing : HeldStep::Then::LineBreak});
        if (last)
            break;
        lineStart = lineEnd + 1;
        first = false;
    }
    return steps;
}

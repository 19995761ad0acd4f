/*
 * Rebuilds a note's exact characters from the view's altered reading of them. read() maps every
 * held character back to its offset in the original, so faithfulText can compare in the view's
 * terms yet copy from the original. It keeps the longest common start and end, and fills the
 * middle from a matching inserted text or, failing that, from the edited text with its block
 * breaks replaced by the chosen ending.
 */
#include "notes/faithfultext.h"

#include <algorithm>
#include <array>
#include <vector>

namespace {

constexpr char16_t blockBreak = 0x2029;
constexpr char16_t frameStart = 0xFDD0;
constexpr char16_t frameEnd = 0xFDD1;

bool breaksBlock(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar(blockBreak) || c == QChar(frameStart)
        || c == QChar(frameEnd);
}

// `text` as the text view holds it, and, when `places` is set, where in `text` each of its
// characters begins; one more entry holds the end. Without them a long note costs no more than
// its held text.
struct Reading {
    QString held;
    std::vector<qsizetype> from;
};

Reading read(QStringView text, bool places = true)
{
    Reading reading;
    reading.held.reserve(text.size());
    if (places)
        reading.from.reserve(std::size_t(text.size()) + 1);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (places)
            reading.from.push_back(i);
        if (!breaksBlock(text[i])) {
            reading.held.append(text[i]);
            continue;
        }
        // CR LF becomes one held character, so "a\r\nb" is held as three, with places 0, 1, 3 and
        // the end, 4.
        reading.held.append(QChar(blockBreak));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    if (places)
        reading.from.push_back(text.size());
    return reading;
}

} // namespace

QString asTextViewHolds(QStringView text)
{
    return read(text, false).held;
}

std::array<qsizetype, 3> lineEndingCounts(QStringView text)
{
    // The order of these slots must match `endings` in usualLineEnding.
    std::array<qsizetype, 3> counts{}; // LF, CR LF, CR
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            ++counts[0];
        else if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++counts[1], ++i;
        else if (text[i] == u'\r')
            ++counts[2];
    }
    return counts;
}

QStringView usualLineEnding(const std::array<qsizetype, 3> &counts)
{
    // max_element returns the first of equal maxima, which makes LF win ties and the case of no
    // line endings.
    const auto most = std::max_element(counts.begin(), counts.end()) - counts.begin();
    static constexpr std::array<QStringView, 3> endings{u"\n", u"\r\n", u"\r"};
    return endings.at(std::size_t(most));
}

QString faithfulText(QStringView before, QStringView edited)
{
    return faithfulText(before, edited, usualLineEnding(lineEndingCounts(before)));
}

InsertedText insertedText(QStringView text)
{
    // CR LF is the one sequence that shrinks in the view, so the held length is known without
    // building the held text.
    qsizetype held = text.size();
    for (qsizetype i = 0; i + 1 < text.size(); ++i)
        held -= text[i] == u'\r' && text[i + 1] == u'\n' ? 1 : 0;
    return {text, held};
}

QString faithfulText(QStringView before, QStringView edited, QStringView ending,
    std::span<const InsertedText> inserted)
{
    const Reading old = read(before);
    const QStringView held(old.held);
    const qsizetype shorter = std::min(held.size(), edited.size());
    qsizetype prefix = 0;
    while (prefix < shorter && held[prefix] == edited[prefix])
        ++prefix;
    qsizetype suffix = 0;
    // Stopping at what the prefix left over keeps the two from overlapping: from "aa" to "aaa" the
    // prefix takes 2 and the suffix 0.
    while (suffix < shorter - prefix
        && held[held.size() - 1 - suffix] == edited[edited.size() - 1 - suffix])
        ++suffix;

    QString text;
    text.reserve(edited.size() + 16);
    // With "a\r\nb" edited to hold an x before the b, the prefix is 2 and from[2] is 3, so "a\r\n"
    // is copied whole; the suffix then brings back "b".
    text.append(before.first(old.from[std::size_t(prefix)]));
    const QStringView changed = edited.sliced(prefix, edited.size() - prefix - suffix);
    const auto came = std::find_if(inserted.begin(), inserted.end(), [changed](const auto &one) {
        // Comparing lengths first spares reading every inserted text in full.
        return one.heldLength == changed.size() && read(one.text, false).held == changed;
    });
    if (came != inserted.end()) {
        text.append(came->text);
    } else {
        for (const QChar c : changed) {
            if (c == QChar(blockBreak))
                text.append(ending);
            else
                text.append(c);
        }
    }
    // With no common end this reads the extra last entry of `from`, and nothing is appended.
    text.append(before.sliced(old.from[std::size_t(held.size() - suffix)]));
    return text;
}

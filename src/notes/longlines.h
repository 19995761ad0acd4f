#pragma once

#include <QStringView>

#include <vector>

// Laying out a line costs the text view time in proportion to the whole line at every keystroke
// in it, so the view holds a very long line as pieces, one block each. The note's text never
// holds the cuts: they are the view's own, and every character stays where it was.

// Lines up to this many characters are held whole.
inline constexpr qsizetype longestHeldLine = 16384;
// A longer line is cut into pieces of at most this many characters.
inline constexpr qsizetype linePieceLength = 8192;

// Where `line` (a line without breaks) is cut into pieces: the offsets at which a piece begins,
// in order, the first one excluded; none for a line of at most `longestHeldLine` characters.
// A piece ends after a space or tab where one lies in its second half, as a wrapped line would;
// otherwise it ends where no character is split (a surrogate pair, a base and its marks).
[[nodiscard]] std::vector<qsizetype> linePieceStarts(QStringView line);

// How `held` (text as the view holds it: lines end in U+2029) goes into the view at a place
// where `lineBefore` precedes it in its line and, when `lastCarriesAfter`, `lineAfter` follows
// its last line: in order, a span of `held` to insert, then a joint (a piece of the same line
// follows), a line break or nothing. The pieces count what the line holds around the place.
struct HeldStep {
    enum class Then { Nothing, Joint, LineBreak };
    qsizetype from;
    qsizetype to;
    Then then;
};
[[nodiscard]] std::vector<HeldStep> heldSteps(
    QStringView held, QStringView lineBefore, QStringView lineAfter, bool lastCarriesAfter);

#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <span>

// A note keeps every character it was given until the user edits it, and an edit changes only
// what the user changed. The text view cannot hold that by itself: it turns CR LF, CR, LF, U+2029
// and Qt's frame marks U+FDD0 and U+FDD1 alike into breaks between its blocks, and its plain text
// makes spaces of no-break spaces and LFs of line separators.

// The text view's own reading of `text`: every line break it makes a block of becomes U+2029, as
// in its raw text; every other character stays.
[[nodiscard]] QString asTextViewHolds(QStringView text);

// The text of a note after an edit. `before` is the note's text until now, `edited` the text
// view's raw text (QTextDocument::toRawText: blocks end in U+2029). What the edit left as it was,
// from the start and from the end, keeps its characters from `before`; in what it changed, line
// breaks take the note's most frequent kind of line ending (LF when it has none).
[[nodiscard]] QString faithfulText(QStringView before, QStringView edited);

// How often `text` ends a line in LF, in CR LF and in CR.
[[nodiscard]] std::array<qsizetype, 3> lineEndingCounts(QStringView text);
// The line ending used most by a text with these counts: LF, CR LF or CR, in that order when
// counts are equal.
[[nodiscard]] QStringView usualLineEnding(const std::array<qsizetype, 3> &counts);
// A text that a paste or a drop brought, and its length as the text view holds it.
struct InsertedText {
    QStringView text;
    qsizetype heldLength = 0;
};
[[nodiscard]] InsertedText insertedText(QStringView text);

// `faithfulText` for a part of a note, its line breaks in what the edit changed being `ending`.
// Where what the edit changed reads as one of `inserted` does in the view (a paste, or its redo),
// it goes in as that text came, line endings and all.
[[nodiscard]] QString faithfulText(QStringView before, QStringView edited, QStringView ending,
    std::span<const InsertedText> inserted = {});

#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// What a note's window is called in task bars, window switchers and screen readers when its text
// has nothing to show, in the user's language.
[[nodiscard]] QString emptyNoteTitle();
// The longest title, in characters, the ellipsis included.
inline constexpr qsizetype noteTitleLength = 40;

// The first line of `text` that holds more than white space, with its runs of white space made
// single spaces, shortened to `noteTitleLength` characters with an ellipsis; nothing when every
// line is blank. Lines end at LF, CR, U+2028 and U+2029; a character is never cut in two.
// Control characters and the explicit bidirectional embeddings, overrides and isolates are left
// out.
[[nodiscard]] std::optional<QString> titleLine(QStringView text);

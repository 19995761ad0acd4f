#pragma once

#include <QStringView>

#include <cstddef>
#include <string_view>

// The part of a text that differs between two versions of it: what lies before `from` and after
// `from + removed` in the old text is the same in the new one, where the changed part is `added`
// long. A note that takes the other computer's text replaces just that part, so that the user's
// cursor, selection and view stay where the text around them did not change.
struct ChangedSpan final {
    std::size_t from = 0;
    std::size_t removed = 0;
    std::size_t added = 0;

    friend bool operator==(const ChangedSpan &, const ChangedSpan &) = default;
};

// The smallest span, in UTF-16 code units (the text view's positions), from the longest common
// start and then the longest common end that remains. Its ends never split a surrogate pair or
// a CR LF. Equal texts give an empty span at their end.
[[nodiscard]] ChangedSpan changedSpan(QStringView before, QStringView after);
// The same in bytes of UTF-8 (the note's text as the notes file holds it): its ends never split
// a character's bytes or a CR LF.
[[nodiscard]] ChangedSpan changedSpan(std::string_view before, std::string_view after);

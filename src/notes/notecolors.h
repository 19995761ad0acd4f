#pragma once

#include <span>
#include <string_view>

// A colour as red, green and blue from 0 to 1.
struct NoteRgb final {
    double red = 0;
    double green = 0;
    double blue = 0;
};

// One of the colours a note can have: the word the notes file keeps for it (empty for the
// default, which the file does not name), its name in the Colour menu (the source text, whose
// translation is in the context "NoteColors"), and the colour itself.
struct NoteColorChoice final {
    std::string_view key;
    std::string_view title;
    NoteRgb rgb;
};

// The colours a note can have, the default first. All of them are light, and the notes' dark
// text reads on each of them with a contrast of at least 4.5:1.
[[nodiscard]] std::span<const NoteColorChoice> noteColorChoices();

// The choice the notes file's word names; the default for an empty or unknown word.
[[nodiscard]] const NoteColorChoice &noteColorChoice(std::string_view key);

// The colour of the notes' text and cursor, a dark grey.
inline constexpr NoteRgb noteInk = {0.15, 0.15, 0.15};

// The contrast ratio of two colours as the Web Content Accessibility Guidelines define it, from 1
// (the same) to 21 (black on white).
[[nodiscard]] double contrastRatio(const NoteRgb &a, const NoteRgb &b);

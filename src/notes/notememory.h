#pragma once

// What opening notes takes of the process's memory, reckoned from their text before any window
// is made, so that a start that would run out of memory on the way can say so before it begins.
// The figures are upper bounds measured on Qt 6.4's text view, with room to spare.

#include "platform/rect.h"
#include "storage/savednote.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// What one note's window takes: what it keeps while it is open, and what making it takes besides
// for a moment (copies of its text on the way into the view).
struct NoteMemory final {
    std::uint64_t kept = 0;
    std::uint64_t making = 0;
};

// At most how many blocks the text view holds `text` (UTF-8) in: one per line, its lines ending
// at LF, CR LF, CR, U+2029, U+FDD0 or U+FDD1, and one more per piece of a line too long to be
// held whole.
[[nodiscard]] std::uint64_t mostViewBlocks(std::string_view text);

// What a note of `text` (UTF-8) in a window of `devicePixels` pixels takes; its share of a save of
// the notes file included.
[[nodiscard]] NoteMemory noteMemory(std::string_view text, std::uint64_t devicePixels);

// What opening all of `notes`, one after another, takes at most.
[[nodiscard]] std::uint64_t memoryToOpen(std::span<const NoteMemory> notes);

// What opening these saved notes takes at most, each at the frame a start gives it on these
// screens (restoredFrame), at `devicePixelRatio` device pixels to a point.
[[nodiscard]] std::uint64_t memoryToRestore(std::span<const SavedNote> records,
    const std::vector<Rect> &availableAreas, const std::optional<Rect> &primaryAvailable,
    double devicePixelRatio);

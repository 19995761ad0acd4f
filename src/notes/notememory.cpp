#include "notes/notememory.h"

#include "notes/longlines.h"
#include "notes/placement.h"
#include "storage/framestring.h"

#include <algorithm>
#include <cmath>

namespace {

// Measured on notes of lines of 82 characters, of one line, of empty lines, of CR LF and of CJK
// text, 2 MB to 200 MB, in windows of 240 by 220 and 1400 by 850: a block took at most 530 bytes
// (its place in the document, its layout); a byte of text at most 4.6 while the note is open (the
// text as the view, the note and its record keep it) and 4.6 more while it is made; a window 0.43
// MB and 4 bytes a pixel (its backing store). A save keeps the file's bytes, and up to twice as
// many while it encodes them.
constexpr std::uint64_t perBlock = 640;
constexpr std::uint64_t perByteKept = 6;
constexpr std::uint64_t perByteSaved = 3;
constexpr std::uint64_t perByteMaking = 6;
constexpr std::uint64_t perWindow = std::uint64_t(1) << 20;
constexpr std::uint64_t perPixel = 4;

// A line longer than longestHeldLine is cut into pieces of at least half linePieceLength
// characters, each of one byte at least.
constexpr std::uint64_t leastPieceBytes = linePieceLength / 2;

bool startsWith(std::string_view text, std::size_t at, std::string_view what)
{
    return text.substr(at, what.size()) == what;
}

} // namespace

std::uint64_t mostViewBlocks(std::string_view text)
{
    std::uint64_t breaks = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n')
            ++breaks;
        else if (c == '\r')
            breaks += startsWith(text, i + 1, "\n") ? 0 : 1;
        else if (startsWith(text, i, "\u2029") || startsWith(text, i, "\uFDD0")
            || startsWith(text, i, "\uFDD1"))
            ++breaks, i += 2;
    }
    return breaks + 1 + text.size() / leastPieceBytes;
}

NoteMemory noteMemory(std::string_view text, std::uint64_t devicePixels)
{
    const std::uint64_t bytes = text.size();
    return {perBlock * mostViewBlocks(text) + (perByteKept + perByteSaved) * bytes + perWindow
            + perPixel * devicePixels,
        perByteMaking * bytes};
}

std::uint64_t memoryToOpen(std::span<const NoteMemory> notes)
{
    std::uint64_t kept = 0;
    std::uint64_t making = 0;
    for (const NoteMemory &note : notes) {
        kept += note.kept;
        making = std::max(making, note.making);
    }
    return kept + making;
}

std::uint64_t memoryToRestore(std::span<const SavedNote> records,
    const std::vector<Rect> &availableAreas, const std::optional<Rect> &primaryAvailable,
    double devicePixelRatio)
{
    std::vector<NoteMemory> needs;
    needs.reserve(records.size());
    for (const SavedNote &record : records) {
        const Rect frame
            = restoredFrame(rectFromFrameString(record.frame), availableAreas, primaryAvailable);
        const double pixels = std::ceil(frame.width * devicePixelRatio)
            * std::ceil(frame.height * devicePixelRatio);
        needs.push_back(noteMemory(record.text, std::uint64_t(std::max(0.0, pixels))));
    }
    return memoryToOpen(needs);
}

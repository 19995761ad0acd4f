#pragma once

#include "storage/savednote.h"

#include <QtGlobal>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A note the user closed, kept so that it can come back: its record as it was saved, and when
// it was closed (milliseconds since the epoch).
struct ClosedNote final {
    SavedNote note;
    qint64 closedAt = 0;
    friend bool operator==(const ClosedNote &, const ClosedNote &) = default;
};

// The file of closed notes, beside notes.json.
inline constexpr auto closedNotesFileName = "closed-notes.json";

// How many closed notes are kept at least, and for how long any of them is: of the two, whichever
// keeps more.
inline constexpr std::size_t closedNotesKept = 50;
inline constexpr qint64 closedNotesKeptMs = qint64(30) * 24 * 60 * 60 * 1000;

// `closed` (newest first) with `note` in front, less what is neither among the newest
// closedNotesKept nor closed within closedNotesKeptMs of `now`.
[[nodiscard]] std::vector<ClosedNote> withClosed(
    std::vector<ClosedNote> closed, ClosedNote note, qint64 now);

// The closed notes of both lists (each newest first; another computer's, say) as one, newest first
// and, closed at the same moment, by identifier, so that two computers merging the same lists get
// the same one: a note closed at the same moment in both is there once, as `ours` holds it. What
// neither is among the newest closedNotesKept nor was closed within closedNotesKeptMs of `now` is
// left out.
[[nodiscard]] std::vector<ClosedNote> unionOfClosed(
    std::vector<ClosedNote> ours, const std::vector<ClosedNote> &theirs, qint64 now);

// Whether a closed note is worth keeping: it holds more than white space.
[[nodiscard]] bool worthKeeping(const SavedNote &note);

// The file's JSON text: an array, newest first, of the notes' records as the notes file writes
// them (notescodec.h), each with a member "closed" after its own, the closing time.
[[nodiscard]] std::string encodeClosedNotes(const std::vector<ClosedNote> &closed);
// The closed notes of that text, or nothing when any part of it is refused as a notes file's
// is, or a record lacks its closing time. The members may stand in any order: earlier versions
// wrote them in alphabetical order.
[[nodiscard]] std::optional<std::vector<ClosedNote>> decodeClosedNotes(std::string_view json);

#pragma once

#include "storage/savednote.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Another program's version of the notes file (another computer's, brought by a sync tool)
// merged with the notes open here, note by note, against what this side knows the notes were:
// the base, the notes as they stood after the last merge (or as read at the start), and what this
// side wrote since. Notes are matched by `id`; where an id stands more than once in a list, its
// n-th record matches the n-th of that id in the others.
//
// A field (text, colour) changed there when theirs differs from the base and is none of the
// values this side wrote since: a version of this side's that comes back is no change. It
// changed here when ours differs from the base. Frames are each computer's own layout and never
// count as a change: a note both sides have keeps this side's frame.
//
// - new there (in theirs only): opens here, at theirs' frame;
// - gone there and unchanged here: closes here (to the closed notes, so it can come back);
// - gone there but changed here: stays open, an edit never loses to a close;
// - closed here since the base and changed there: opens again, at the base's frame (where it
//   stood here); unchanged there, it stays closed;
// - in both: a field changed on one side takes that side's value. A text changed on both sides
//   takes theirs when theirs goes on from ours (it keeps what ours changed and changed only
//   beside it, or only a little of a longer text ours typed, which it could not have done
//   without having it); the same change on both sides is no conflict; otherwise this side's
//   text stays in the note and the other side's opens as a note of its own beside it (a
//   conflict copy, with a fresh id). When theirs is the other side's merge of this one, which
//   kept this side's text as such a copy (a note new there with a text this side had for the
//   note), the open note takes that copy's id and the other side's text opens beside it under
//   the note's own id: both sides end with the same notes, and neither window's text changes.
//   Of two colours chosen on both sides neither is known to be the later one: both sides take
//   the one whose word sorts later, and so agree;
// - in ours and theirs but not in the base (new on both sides with the same id, or no base yet):
//   equal texts are one note, different ones give a conflict copy. With an empty base nothing
//   closes.
//
// The result keeps ours' order: the notes open here keep their places (a rise and the next start
// stack them in it), each conflict copy follows its note, and each note that opens goes after the
// note that stands before it in theirs, or first when none does, so that a note made between two
// others on the other computer comes between them here, and one made last comes last.

// The fields of a note that both computers share: its frame is each one's own.
enum class NoteField { Text, Color };

// What this side wrote since the base: whether one of its versions of the note `id` held `value`
// in that field (the text, or the colour's word).
using WrittenHere
    = std::function<bool(std::string_view id, NoteField field, std::string_view value)>;

// One note of the result: its record, and the open note it is (its position in ours), or none
// for a note to open.
struct MergedNote final {
    SavedNote note;
    std::optional<std::size_t> ours;

    friend bool operator==(const MergedNote &, const MergedNote &) = default;
};

// A note of the result to open here.
struct NoteToOpen final {
    std::size_t at = 0; // its place in the result
    // It was closed here since the base and opens again because the other side changed it: the
    // closed notes may hold this side's last version of it, under the same id.
    bool closedHere = false;

    friend bool operator==(const NoteToOpen &, const NoteToOpen &) = default;
};

// An open note that takes the other side's text or colour (its frame stays), or the id under which
// the other side kept its text as a conflict copy.
struct NoteUpdate final {
    std::size_t ours = 0; // the open note, by its position in ours
    std::optional<std::string> id; // its new id, when it takes one
    std::optional<std::string> text; // its new text, when the text changes
    std::optional<std::string> color; // its new colour's word, when the colour changes

    friend bool operator==(const NoteUpdate &, const NoteUpdate &) = default;
};

// The other side's text of a note whose text both sides changed, to open as a note of its own
// beside the note that keeps this side's text (cascaded from it, as a new note is from the
// newest), with a sign saying where it came from. Its record holds the other side's text and
// colour, the frame of the note it stands beside, and a fresh id, or the note's own when the
// note takes another (`NoteUpdate::id`).
struct ConflictCopy final {
    std::size_t at = 0; // the copy's place in the result
    std::size_t beside = 0; // the note both sides changed, by its position in ours

    friend bool operator==(const ConflictCopy &, const ConflictCopy &) = default;
};

struct NotesMerge final {
    // Every note open here after the merge, in order: what to save, and the next base.
    std::vector<MergedNote> notes;
    // Notes of theirs to open (conflict copies apart), in the result's order.
    std::vector<NoteToOpen> toOpen;
    // Open notes to close, by their positions in ours, in order.
    std::vector<std::size_t> toClose;
    // Open notes that change, in ours' order.
    std::vector<NoteUpdate> toUpdate;
    // Conflict copies to open, in the result's order.
    std::vector<ConflictCopy> conflicts;
    // Whether the result holds anything theirs lacks or has otherwise (a note, a text, a colour;
    // order and frames apart): then it is to be saved, so that the other side receives it. When
    // false the other side's version holds it all already; saving would only send the same notes
    // back and forth.
    bool changesTheirs = false;
};

// Merges theirs into ours against base and what this side wrote since (none when `written` is
// empty). `makeId` gives each conflict copy its id: a fresh one, used by no note.
[[nodiscard]] NotesMerge mergeNotes(std::span<const SavedNote> base,
    std::span<const SavedNote> ours, std::span<const SavedNote> theirs, const WrittenHere &written,
    const std::function<std::string()> &makeId);

// `base` with a record for each note made here since (in ours, not in the base) that theirs holds
// too: the note as it was made, empty and of the default colour. The other side had it from this
// one, so what each side typed in it since is a change of that side's, and typing that went on
// there takes the place of ours rather than making a conflict copy.
[[nodiscard]] std::vector<SavedNote> baseWithNotesMadeHere(std::span<const SavedNote> base,
    std::span<const SavedNote> ours, std::span<const SavedNote> theirs);

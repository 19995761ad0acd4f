#pragma once

#include "storage/closednotes.h"
#include "storage/noteswriter.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class NotesStore;

// The notes the user closed, newest first, as the file beside the notes keeps them, and those of
// them reopened whose save is not seen written yet: until then a reopened note stays a closed one
// too, so that a failed save loses nothing. Each change hands the whole list to the store's writer,
// which writes it before any save handed over later: a note closed is in the closed notes' file
// before the notes file goes without it.
class ClosedNotesList final {
public:
    // Whether a note with that identifier is open.
    using IsOpen = std::function<bool(const std::string &id)>;

    // Kept in the file beside `store`'s notes file, which outlives the list.
    explicit ClosedNotesList(NotesStore &store);

    // Reads the closed notes, as the start read them ahead.
    void load();
    [[nodiscard]] const std::vector<ClosedNote> &notes() const { return closed_; }

    // Keeps a note the user closes at `now`, milliseconds since the epoch, unless it holds
    // nothing worth keeping; true when it was kept.
    bool keep(const SavedNote &record, qint64 now);

    // The newest closed note that is not open: a note open already was kept by a close whose
    // removal from the notes file a crash cut short, or is one reopened whose save is not written
    // yet. Nothing when there is none.
    [[nodiscard]] std::optional<ClosedNote> newestNotOpen(const IsOpen &isOpen) const;
    // The note with that identifier closed at that moment, unless it is open.
    [[nodiscard]] std::optional<ClosedNote> find(
        const std::string &id, qint64 closedAt, const IsOpen &isOpen) const;

    // A closed note is open again, from the save with that ticket on, reopened at `now`. Once
    // that save is written, it is forgotten, and with it the other closings of that note with the
    // same text (one from each computer, say) that came before the reopen: its text is open.
    void reopened(const ClosedNote &closed, NotesWriter::Ticket ticket, qint64 now);
    // The closed notes another computer kept too, merged with these (unionOfClosed) and written
    // by the store already: so a note closed there can be brought back here. The closings of a
    // note reopened here that the other computer's older file still holds stay forgotten.
    void merged(const std::vector<ClosedNote> &theirs, qint64 now);
    // A write's outcome: the notes reopened by the saves up to `ticket` are forgotten once it
    // worked, and what is left handed to the writer.
    void written(bool ok, NotesWriter::Ticket ticket);

private:
    // Hands the list to the store's writer.
    void save();

    struct Reopened {
        NotesWriter::Ticket ticket = 0;
        std::string id;
        qint64 closedAt = 0;
        std::string text;
        qint64 reopenedAt = 0;
    };
    // Removes the closings of the notes forgotten; true when there were any.
    bool dropForgotten();

    NotesStore &store_;
    std::vector<ClosedNote> closed_;
    std::vector<Reopened> reopened_;
    // The notes reopened whose save was written, the oldest forgotten first.
    std::deque<Reopened> forgotten_;
};

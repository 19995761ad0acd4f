/*
 * Holds the closed notes in memory and hands whole copies of the list to the store to save. A
 * reopened note leaves in two stages: reopened() only records it with its save's ticket, and
 * written() removes it once a write with that ticket or a later one has worked. From then on its
 * entry in forgotten_ also filters what merged() brings in.
 */
#include "storage/closednoteslist.h"

#include "storage/notesstore.h"

#include <algorithm>
#include <memory>

namespace {

// How many reopened notes are remembered, so that another computer's closings of them stay
// forgotten.
constexpr std::size_t forgottenKept = 200;

} // namespace

ClosedNotesList::ClosedNotesList(NotesStore &store) : store_(store) { }

void ClosedNotesList::load()
{
    closed_ = store_.loadClosed();
}

bool ClosedNotesList::keep(const SavedNote &record, qint64 now)
{
    if (!worthKeeping(record))
        return false;
    closed_ = withClosed(std::move(closed_), {record, now}, now);
    save();
    return true;
}

std::optional<ClosedNote> ClosedNotesList::newestNotOpen(const IsOpen &isOpen) const
{
    // The list is newest first, so the first match is the newest.
    const auto found = std::find_if(closed_.begin(), closed_.end(),
        [&isOpen](const ClosedNote &c) { return !isOpen(c.note.id); });
    if (found == closed_.end())
        return std::nullopt;
    return *found;
}

std::optional<ClosedNote> ClosedNotesList::find(
    const std::string &id, qint64 closedAt, const IsOpen &isOpen) const
{
    // Both values are compared because one note can be in the list several times, once for each
    // closing.
    const auto found = std::find_if(closed_.begin(), closed_.end(),
        [&](const ClosedNote &c) { return c.note.id == id && c.closedAt == closedAt; });
    if (found == closed_.end() || isOpen(id))
        return std::nullopt;
    return *found;
}

void ClosedNotesList::merged(const std::vector<ClosedNote> &theirs, qint64 now)
{
    closed_ = unionOfClosed(std::move(closed_), theirs, now);
    // The other computer's file is older than a reopen here: written again without them.
    if (dropForgotten())
        save();
}

void ClosedNotesList::reopened(const ClosedNote &closed, NotesWriter::Ticket ticket, qint64 now)
{
    reopened_.push_back({ticket, closed.note.id, closed.closedAt, closed.note.text, now});
}

void ClosedNotesList::written(bool ok, NotesWriter::Ticket ticket)
{
    // After a failed write the entries stay in reopened_, so a later write that works still
    // settles them.
    if (!ok || reopened_.empty())
        return;
    bool forgot = false;
    std::erase_if(reopened_, [&](const Reopened &reopened) {
        // A write with ticket 7 settles reopens with tickets 5 and 7; one with ticket 8 goes on
        // waiting.
        if (reopened.ticket > ticket)
            return false;
        forgot |= std::erase_if(closed_, [&](const ClosedNote &c) {
            return c.note.id == reopened.id && c.closedAt == reopened.closedAt;
        }) > 0;
        forgotten_.push_back(reopened);
        if (forgotten_.size() > forgottenKept)
            forgotten_.pop_front();
        return true;
    });
    // Runs even when forgot is already true, as |= does not short-circuit: other closings with the
    // same text must go too.
    forgot |= dropForgotten();
    if (forgot)
        save();
}

bool ClosedNotesList::dropForgotten()
{
    if (forgotten_.empty())
        return false;
    return std::erase_if(closed_, [this](const ClosedNote &c) {
        return std::any_of(forgotten_.begin(), forgotten_.end(), [&c](const Reopened &reopened) {
            // For a reopen at 1000, a closing at 900 with the same text goes, while one at 1100,
            // or one with another text, stays.
            return c.note.id == reopened.id && c.note.text == reopened.text
                && c.closedAt <= reopened.reopenedAt;
        });
    }) > 0;
}

void ClosedNotesList::save()
{
    store_.saveClosed(std::make_shared<const std::vector<ClosedNote>>(closed_));
}

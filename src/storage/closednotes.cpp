/*
 * Keeps a list of closed notes, newest first, and turns it to and from a JSON array. Adding a note
 * and merging two lists end in the same pruning, while encoding and decoding keep the order they
 * are given and prune nothing.
 */
#include "storage/closednotes.h"

#include "storage/notescodec.h"

#include <algorithm>

namespace {

// The member each record of the file adds: when the note was closed.
constexpr std::string_view closedMember = "closed";

} // namespace

std::vector<ClosedNote> withClosed(std::vector<ClosedNote> closed, ClosedNote note, qint64 now)
{
    // No sort follows, so `closed` must already be newest first for the count below to spare the
    // latest.
    closed.insert(closed.begin(), std::move(note));
    std::size_t at = 0;
    std::erase_if(closed, [&](const ClosedNote &entry) {
        // An entry goes only when it is both past the count and too old. The increment stands
        // first so that every entry is counted.
        return at++ >= closedNotesKept && now - entry.closedAt > closedNotesKeptMs;
    });
    return closed;
}

std::vector<ClosedNote> unionOfClosed(
    std::vector<ClosedNote> ours, const std::vector<ClosedNote> &theirs, qint64 now)
{
    for (const ClosedNote &entry : theirs) {
        // The same note closed at two times stays as two entries.
        if (std::none_of(ours.begin(), ours.end(), [&entry](const ClosedNote &own) {
                return own.closedAt == entry.closedAt && own.note.id == entry.note.id;
            }))
            ours.push_back(entry);
    }
    std::stable_sort(ours.begin(), ours.end(), [](const ClosedNote &a, const ClosedNote &b) {
        // Ties fall back to the id, so the order doesn't depend on which list was `ours`.
        return a.closedAt != b.closedAt ? a.closedAt > b.closedAt : a.note.id < b.note.id;
    });
    std::size_t at = 0;
    std::erase_if(ours, [&](const ClosedNote &entry) {
        return at++ >= closedNotesKept && now - entry.closedAt > closedNotesKeptMs;
    });
    return ours;
}

bool worthKeeping(const SavedNote &note)
{
    // Empty text gives false.
    return std::any_of(note.text.begin(), note.text.end(), [](char c) {
        return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v';
    });
}

std::string encodeClosedNotes(const std::vector<ClosedNote> &closed)
{
    std::string out = "[";
    for (const ClosedNote &entry : closed) {
        // Longer than the opening bracket means a record precedes this one.
        if (out.size() > 1)
            out += ',';
        appendNote(out, entry.note, {closedMember, entry.closedAt});
    }
    out += ']';
    return out;
}

std::optional<std::vector<ClosedNote>> decodeClosedNotes(std::string_view json)
{
    std::optional<std::vector<NumberedNote>> records = decodeNumberedNotes(json, closedMember);
    if (!records)
        return std::nullopt;
    std::vector<ClosedNote> closed;
    closed.reserve(records->size());
    for (NumberedNote &record : *records)
        closed.push_back({std::move(record.note), record.number});
    return closed;
}

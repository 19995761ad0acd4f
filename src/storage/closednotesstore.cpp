#include "storage/closednotesstore.h"

#include <QDateTime>

ClosedNotesStore::ClosedNotesStore(const QString &directory, Clock now)
    : file_(directory, {}, {}, QString::fromLatin1(closedNotesFileName)),
      now_(now ? std::move(now) : Clock(&QDateTime::currentMSecsSinceEpoch))
{ }

std::optional<std::vector<ClosedNote>> ClosedNotesStore::read()
{
    const NotesFileContents contents = file_.read();
    switch (contents.status) {
    case NotesFileContents::Status::Missing:
        return std::vector<ClosedNote>();
    case NotesFileContents::Status::Unavailable:
        return std::nullopt;
    case NotesFileContents::Status::Unreadable:
        break;
    case NotesFileContents::Status::Read:
        if (std::optional<std::vector<ClosedNote>> closed = decodeClosedNotes(contents.bytes))
            return closed;
        break;
    }
    // Kept aside, as an unreadable notes file is, and a new one begun.
    file_.setAside();
    return std::vector<ClosedNote>();
}

std::vector<ClosedNote> ClosedNotesStore::list()
{
    return read().value_or(std::vector<ClosedNote>());
}

bool ClosedNotesStore::keep(const SavedNote &note)
{
    std::optional<std::vector<ClosedNote>> closed = read();
    if (!closed)
        return false;
    const qint64 now = now_();
    return file_.write(encodeClosedNotes(withClosed(std::move(*closed), {note, now}, now))).ok;
}

bool ClosedNotesStore::forget(const std::string &id, qint64 closedAt)
{
    std::optional<std::vector<ClosedNote>> closed = read();
    if (!closed)
        return false;
    const auto before = closed->size();
    std::erase_if(*closed,
        [&](const ClosedNote &entry) { return entry.note.id == id && entry.closedAt == closedAt; });
    if (closed->size() == before)
        return true;
    return file_.write(encodeClosedNotes(*closed)).ok;
}

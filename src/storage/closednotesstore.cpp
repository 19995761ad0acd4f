/*
 * Reads and writes the closed notes' file through a NotesFile of its own. The outcome of read()
 * decides what write() may do: after a read that found the file unavailable, writes are refused
 * until a later read() ends otherwise.
 */
#include "storage/closednotesstore.h"

#include "storage/translatedtext.h"

ClosedNotesStore::ClosedNotesStore(const NotesFile &notes, AtomicFile::StepHook hook)
    : file_(notes.beside(QString::fromLatin1(closedNotesFileName), std::move(hook)))
{ }

std::optional<std::vector<ClosedNote>> ClosedNotesStore::read()
{
    const NotesFileContents contents = file_.readPatiently();
    untouchable_ = contents.status == NotesFileContents::Status::Unavailable;
    unavailable_ = untouchable_ ? contents.reason : QString();
    switch (contents.status) {
    case NotesFileContents::Status::Missing:
        return std::vector<ClosedNote>();
    case NotesFileContents::Status::Unavailable:
        return std::nullopt;
    case NotesFileContents::Status::Unreadable:
        break;
    case NotesFileContents::Status::Read:
        // Bytes that were read but do not decode leave the switch as an unreadable file does, and
        // are set aside below.
        if (std::optional<std::vector<ClosedNote>> closed = decodeClosedNotes(contents.bytes))
            return closed;
        break;
    }
    // Kept aside, as an unreadable notes file is, and a new one begun.
    file_.setAside();
    return std::vector<ClosedNote>();
}

NotesFileWrite ClosedNotesStore::write(
    const std::vector<ClosedNote> &closed, const AtomicFile::GoOn &goOn)
{
    if (untouchable_)
        return NotesFileWrite::failure(
            translatedText("ClosedNotesStore", "it could not be read, so it is not replaced"));
    return file_.write(encodeClosedNotes(closed), goOn);
}

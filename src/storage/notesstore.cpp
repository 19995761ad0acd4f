#include "storage/notesstore.h"

#include "storage/notescodec.h"

#include <optional>

NotesStore::NotesStore(NotesFile file) : file_(std::move(file)) { }

void NotesStore::locate()
{
    if (located_)
        return;
    located_ = true;
    file_.ensureDirectory();
}

const QString &NotesStore::path()
{
    locate();
    return file_.path();
}

std::vector<SavedNote> NotesStore::load()
{
    locate();
    const NotesFileContents contents = file_.read();
    if (contents.status == NotesFileContents::Status::Missing)
        return {};
    std::optional<std::vector<SavedNote>> records;
    if (contents.status == NotesFileContents::Status::Read)
        records = decodeNotes(contents.bytes);
    if (!records) {
        // Whatever the user wrote there must not be replaced by the next save.
        file_.setAside();
        return {};
    }
    return std::move(*records);
}

void NotesStore::save(const std::vector<SavedNote> &notes)
{
    locate();
    file_.write(encodeNotes(notes));
}

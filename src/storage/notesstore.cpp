#include "storage/notesstore.h"

#include "storage/notescodec.h"

#include <cstdio>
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

std::optional<std::string> NotesStore::preload()
{
    locate();
    preloaded_ = file_.read();
    if (preloaded_->status != NotesFileContents::Status::Unavailable)
        return std::nullopt;
    untouchable_ = true;
    return "pemblet: cannot read " + file_.path().toStdString() + " ("
        + preloaded_->reason.toStdString() + "); it is left as it is";
}

std::vector<SavedNote> NotesStore::load()
{
    locate();
    const NotesFileContents contents = preloaded_ ? std::move(*preloaded_) : file_.read();
    preloaded_.reset();
    if (contents.status == NotesFileContents::Status::Missing)
        return {};
    if (contents.status == NotesFileContents::Status::Unavailable) {
        // Said already when the file was read ahead.
        if (!untouchable_)
            std::fprintf(stderr,
                "pemblet: warning: cannot read %s (%s); it is left as it is, and nothing is "
                "saved\n",
                qPrintable(file_.path()), qPrintable(contents.reason));
        untouchable_ = true;
        return {};
    }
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

NotesFileWrite NotesStore::save(const std::vector<SavedNote> &notes)
{
    if (untouchable_)
        return {false, QStringLiteral("it could not be read, so it is not replaced"), {}};
    locate();
    return file_.write(encodeNotes(notes));
}

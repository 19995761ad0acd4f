#pragma once

#include "storage/notesfile.h"
#include "storage/noteswriter.h"
#include "storage/savednote.h"
#include "storage/snapshotencoder.h"

#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// The saved notes as the controller keeps them: the one notes file, read at launch and replaced
// whole at every save, on a writer thread of its own. The directory is made the first time the
// file's place is asked for or the file is used; an unreadable file is set aside before anything
// could replace it. The file is used by one thread at a time: reading waits for the writer.
class NotesStore final {
public:
    explicit NotesStore(NotesFile file);
    explicit NotesStore(const QString &directory) : NotesStore(NotesFile(directory)) { }
    // Writes what was handed to save() and not yet written.
    ~NotesStore();
    NotesStore(const NotesStore &) = delete;
    NotesStore &operator=(const NotesStore &) = delete;

    // Makes the notes directory and its missing parents, once; every use of the file does first.
    void locate();
    // Where the notes file lives.
    [[nodiscard]] const QString &path();

    // Reads the notes file now, before the window system is started, for load() to decode later.
    // When the reading failed for a reason that says nothing about the file (no free descriptor,
    // no memory), returns the one line to end the start with: the file is left as it is.
    [[nodiscard]] std::optional<std::string> preload();

    // The notes the last run left, in the file's order; none when there is no file. A file that
    // cannot be read or decoded is set aside, and gives none. One that could not be read for a
    // reason of the moment gives none and is never written.
    [[nodiscard]] std::vector<SavedNote> load();
    // Where load() kept a notes file it could not read; empty when it kept none.
    [[nodiscard]] const QString &setAsideCopy() const { return setAside_; }

    // Hands these notes to the writer thread, which replaces the notes file with them, and
    // returns at once. While a write is in flight the newest notes wait and are written after it.
    // The file reports its own failures (on standard error unless its sink says otherwise, called
    // on the writer thread), once per run of them; each write's outcome goes to `written`.
    // Returns the save's ticket, which its outcome comes with (NotesWriter).
    NotesWriter::Ticket save(SharedSnapshot notes);
    // Where the outcome of each write goes, on the writer thread; set before the first save.
    void setWritten(NotesWriter::Written written);
    // Returns once the notes last handed to save() are written and their outcome given.
    void finishWriting();
    // The same, waiting no longer than `patience`: false when the writing goes on.
    [[nodiscard]] bool finishWriting(std::chrono::milliseconds patience);

    // The file itself, for what comes before the controller: claiming the directory, removing
    // what a killed save left.
    [[nodiscard]] NotesFile &file() { return file_; }

private:
    // Replaces the notes file with these notes now: what the writer thread does.
    NotesFileWrite write(const NotesSnapshot &notes);

    NotesFile file_;
    std::once_flag located_;
    std::optional<NotesFileContents> preloaded_;
    // The file could not be read for a reason of the moment: saving would replace it unread.
    bool untouchable_ = false;
    QString setAside_;
    // Used by the writer thread alone.
    SnapshotEncoder encoder_;
    NotesWriter::Written written_;
    // Last, so that its thread ends before anything it uses goes.
    std::unique_ptr<NotesWriter> writer_;
};

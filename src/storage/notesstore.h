#pragma once

#include "storage/closednotesstore.h"
#include "storage/notesfile.h"
#include "storage/noteswriter.h"
#include "storage/savednote.h"
#include "storage/snapshotencoder.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The saved notes as the controller keeps them: the one notes file, read at launch and replaced
// whole at every save, on a writer thread of its own, and beside it the file of the notes the
// user closed, written on the same thread. The directory is made the first time the file's place
// is asked for or a file is used; an unreadable file is set aside before anything could replace
// it. The files are used by one thread at a time: reading waits for the writer.
class NotesStore final {
public:
    // closedHook stops each save of the closed notes between its steps, for tests.
    explicit NotesStore(NotesFile file, AtomicFile::StepHook closedHook = {});
    explicit NotesStore(const QString &directory) : NotesStore(NotesFile(directory)) { }
    // Writes what was handed to save() and not yet written.
    ~NotesStore();
    NotesStore(const NotesStore &) = delete;
    NotesStore &operator=(const NotesStore &) = delete;

    // Makes the notes directory and its missing parents, once; every use of the file does first.
    void makeDirectory();
    // Where the notes file lives.
    [[nodiscard]] const QString &path();

    // Reads the notes file now, before the window system is started, for load() to decode later,
    // and the closed notes for loadClosed(). When the reading of either failed for a reason that
    // says nothing about the file (no free descriptor or memory, a share that does not answer),
    // even tried again a few times, returns the one line to end the start with: the files are
    // left as they are.
    [[nodiscard]] std::optional<std::string> preload();
    // Decodes what preload() read on a thread of its own, for load(), while the start goes on.
    // After the check that the start has memory for it.
    void decodeAhead();
    // How many bytes preload() read of the notes file.
    [[nodiscard]] std::size_t preloadedSize() const
    {
        return preloaded_ ? preloaded_->bytes.size() : 0;
    }

    // The notes the last run left, in the file's order; none when there is no file. A file that
    // cannot be read or decoded is set aside, and gives none. One that could not be read for a
    // reason of the moment gives none and is never written.
    [[nodiscard]] std::vector<SavedNote> load();
    // Where load() kept a notes file it could not read; empty when it kept none.
    [[nodiscard]] const QString &setAsideCopy() const { return setAside_; }

    // The notes the user closed, newest first, read ahead or now; none when there are none or
    // their file could not be read (ClosedNotesStore::read).
    [[nodiscard]] std::vector<ClosedNote> loadClosed();
    // Hands the closed notes to the writer thread and returns at once: their file is replaced
    // with them before any notes handed to save() later are written, so that a note closed is
    // in it before the notes file goes without it. A failed write is tried again before each
    // later write of the notes; until one works, the notes closed that their file does not hold
    // are written in the notes file after the open ones (a closed note is always in one of the
    // two), and each write's outcome says why the closed notes' file could not be written.
    void saveClosed(std::shared_ptr<const std::vector<ClosedNote>> closed);

    // Hands these notes to the writer thread, which replaces the notes file with them, and
    // returns at once. While a write is in flight the newest notes wait and are written after it.
    // The file reports its own failures (on standard error unless its sink says otherwise, called
    // on the writer thread), once per run of them; each write's outcome goes to `written`.
    // Returns the save's ticket, which its outcome comes with (NotesWriter).
    // `accepted`: digests of other programs' versions these notes were merged with (OtherNotes):
    // from this save on, those versions are this program's own, and a swap removes them.
    NotesWriter::Ticket save(SharedSnapshot notes, std::vector<std::string> accepted = {});

    // From now on, another program's version of either file that decodes is merged rather than
    // only kept beside it. A save that finds such a notes file in its place (or a look that
    // finds one, lookForOtherVersions) does not write: `notesFound` gets the version, on the
    // writer thread (for a save, in its outcome too, NotesFileWrite::other), and the notes merged
    // with it are to be saved, accepting it. A closed notes' file of another program's is merged
    // with this program's closed notes by the writer itself (unionOfClosed), before it writes
    // them; `closedFound` gets the union, on the writer thread.
    using NotesFound = std::function<void(std::shared_ptr<const OtherNotes>)>;
    using ClosedFound = std::function<void(std::vector<ClosedNote>)>;
    void mergeOtherVersions(NotesFound notesFound, ClosedFound closedFound);
    // From now on, other programs' versions are kept beside the files again, as before merging:
    // on the way out, where nothing can be merged any more.
    void stopMerging() { merging_ = false; }
    // Merging again after stopMerging().
    void resumeMerging() { merging_ = bool(notesFound_); }
    // The version of that digest is not to be merged: a save keeps it beside the file, as one
    // that does not decode.
    void keepAsCopy(const std::string &digest);
    // The version of that digest, kept as a copy, is merged after all.
    void mergeAfterAll(const std::string &digest);
    // Looks for another program's version of either file, on the writer thread, once what was
    // handed over before is written; returns at once.
    void lookForOtherVersions();
    // Where the outcome of each write goes, on the writer thread; set before the first save.
    void setWritten(NotesWriter::Written written);
    // Returns once the notes last handed to save() are written and their outcome given.
    void finishWriting();
    // The same, waiting no longer than `patience`: false when the writing goes on.
    [[nodiscard]] bool finishWriting(std::chrono::milliseconds patience);
    // Whether anything handed over, the closed notes included, is still to be written.
    [[nodiscard]] bool hasWritesLeft() { return !writer_->done(); }

    // The file itself, for what comes before the controller: claiming the directory.
    [[nodiscard]] NotesFile &file() { return file_; }
    // Puts in place the saves of either file that a crash cut short after their bytes were whole
    // (NotesFile::finishCutShortSave), before preload(), in the process that holds the directory.
    void finishCutShortSaves();
    // Clears what saves of either file cut short left: removes their temporary files and keeps
    // as conflict copies the versions they had taken aside (NotesFile::clearLeftovers). After
    // preload(), in the process that holds the directory. Returns how many files it removed.
    int clearLeftovers();

private:
    // Replaces the notes file with these notes now: what the writer thread does.
    NotesFileWrite write(const NotesSnapshot &notes, NotesWriter::Ticket ticket);
    // Replaces the closed notes' file now, on the writer thread, merged with another program's
    // version found in its place when merging.
    void writeClosed(std::shared_ptr<const std::vector<ClosedNote>> closed);
    // Another program's notes file in its place that decodes, when merging; on the writer thread.
    [[nodiscard]] std::shared_ptr<const OtherNotes> otherNotes();
    // Another program's closed notes' file, merged with the closed notes and written, when
    // merging; on the writer thread.
    void mergeOtherClosed();
    // `notes` and after them the closed notes that their file does not hold and that are not
    // open again: what the notes file holds while the closed notes' file cannot be written.
    [[nodiscard]] NotesSnapshot withClosedNotKept(const NotesSnapshot &notes) const;
    // What the closed notes' file holds, as far as this store knows: what it read, or last wrote.
    void setClosedOnDisk(const std::optional<std::vector<ClosedNote>> &closed);

    NotesFile file_;
    ClosedNotesStore closed_;
    std::once_flag directoryMade_;
    std::optional<NotesFileContents> preloaded_;
    // decodeAhead()'s work on preloaded_'s bytes, which stay as they are until it is done.
    std::future<std::optional<std::vector<SavedNote>>> decoding_;
    // The file could not be read for a reason of the moment: saving would replace it unread.
    bool untouchable_ = false;
    QString setAside_;
    std::optional<std::optional<std::vector<ClosedNote>>> preloadedClosed_;
    // Used by the writer thread alone.
    SnapshotEncoder encoder_;
    // The closed notes whose write failed, until one succeeds, and why it failed; the records of
    // those of them that their file does not hold.
    std::shared_ptr<const std::vector<ClosedNote>> closedUnwritten_;
    QString closedProblem_;
    NotesSnapshot closedNotKept_;
    // The closed notes their file holds: read at launch, then each list written.
    std::shared_ptr<const std::vector<ClosedNote>> closedOnDisk_;
    NotesWriter::Written written_;
    // What merging takes (mergeOtherVersions), set before the writer uses it.
    NotesFound notesFound_;
    ClosedFound closedFound_;
    std::atomic<bool> merging_ = false;
    // The digests each save accepts, by its ticket, until the writer takes them.
    std::mutex acceptedMutex_;
    std::vector<std::pair<NotesWriter::Ticket, std::vector<std::string>>> accepted_;
    std::vector<std::string> refused_;
    // Last, so that its thread ends before anything it uses goes.
    std::unique_ptr<NotesWriter> writer_;
};

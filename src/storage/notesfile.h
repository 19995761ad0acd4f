#pragma once

#include "storage/atomicfile.h"
#include "storage/helddirectory.h"
#include "storage/messagesink.h"
#include "storage/savednote.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The largest notes file Pemblet reads: far beyond what notes take (50 MB of notes still open),
// and far below what would exhaust the memory. A larger file is unreadable like a damaged one.
inline constexpr qint64 largestNotesFile = qint64(256) * 1024 * 1024;

// More kept copies than this in one run are told together: a sync tool in a loop makes hundreds.
inline constexpr int keptCopiesToldOneByOne = 20;

// What reading the notes file found.
struct NotesFileContents final {
    // Unreadable: the file itself cannot hold notes (not a regular file, not allowed, too large).
    // Unavailable: reading failed for a reason that says nothing about the file (no free file
    // descriptor or memory, an I/O error): it must be left as it is.
    using Status = AtomicFile::Contents::Status;
    Status status = Status::Missing;
    std::string bytes;
    QString reason; // why it could not be read, for Unreadable and Unavailable
};

// Another program's version of the notes file, decoded: its notes and the digest of its bytes
// (versiondigest.h), by which a save that takes it in accepts it.
struct OtherNotes final {
    std::vector<SavedNote> notes;
    std::string digest;
};

// The outcome of one write of the notes file.
struct NotesFileWrite final {
    // A write that failed for `why`.
    static NotesFileWrite failure(QString why)
    {
        NotesFileWrite failed;
        failed.reason = std::move(why);
        return failed;
    }

    bool ok = false;
    QString reason; // why it failed
    // Where another program's version of the file was kept by this write, if it was.
    QString keptCopy;
    // How many versions were kept so in this run, this one included.
    int keptCopies = 0;
    // Set by the notes store when the file of closed notes beside it could not be written: its
    // path and why. The notes closed since it last was stay in the notes file meanwhile.
    QString closedPath;
    QString closedReason;
    // Set when the write was not made because another program's version that decodes was found
    // in the file's place: it is to be merged first, and the merge saved (NotesStore).
    std::shared_ptr<const OtherNotes> other;
};

// The notes file, notes.json in the notes directory, which is held open from the first use on:
// reading it whole, replacing it atomically with owner-only permissions while keeping any other
// program's version beside it, and setting an unreadable one aside so that it is never lost.
// Failures go to the message sink, standard error unless another is given.
class NotesFile final {
public:
    using Clock = std::function<QDateTime()>;

    // The notes file, or another file of the notes directory that is kept the same way. hook
    // stops each save between its steps, and largest is the most it reads and writes, for tests.
    explicit NotesFile(const QString &directory, MessageSink sink = {}, Clock clock = {},
        QString fileName = QStringLiteral("notes.json"), AtomicFile::StepHook hook = {},
        qint64 largest = largestNotesFile);

    // Another file of the same directory kept the same way (the closed notes beside notes.json),
    // with the same sink and clock. It shares this file's hold of the directory: one walk and one
    // check for both, and neither may be used on two threads at once.
    [[nodiscard]] NotesFile beside(QString fileName, AtomicFile::StepHook hook = {}) const;

    [[nodiscard]] const QString &directory() const { return directory_; }
    [[nodiscard]] const QString &path() const { return path_; }

    // Holds the directory, making it and its missing parents with mode 0700. True when it is held
    // afterwards and may hold the notes.
    bool ensureDirectory();

    // Why the notes must not be kept in the directory, or empty when they may. Only a directory of
    // this user's that no one else can write to holds them, reached through directories and links
    // that no one else can change: whoever could change any of them could replace the notes file
    // with a link and have the next save overwrite any file of the user's. A directory that does
    // not exist yet may be made only where the same holds, so that root does not take over a
    // directory in a user's home.
    [[nodiscard]] QString directoryProblem() const;

    [[nodiscard]] NotesFileContents read();
    // The bytes another program put in the file's place since this one last read or wrote it, or
    // nothing (AtomicFile::otherVersion). A save still keeps that version beside the file when it
    // swaps it out, until it is accepted.
    [[nodiscard]] std::optional<std::string> otherVersion();
    // The version of that digest was merged into what this program saves: a save that swaps it
    // out removes it.
    void accept(const std::string &digest) { file_.accept(digest); }
    // The same, but a read that failed for a reason of the moment is tried again a few times, a
    // moment apart, as at a start: a network share that timed out may answer the next time.
    [[nodiscard]] NotesFileContents readPatiently();

    // Renames the notes file to notes.json.unreadable-YYYYMMDD-HHMMSS (local time) beside it,
    // adding -2, -3, ... when that name is taken, and warns with the new path, which it returns.
    // When the file cannot be renamed it warns so, returns an empty path, and from then on the
    // file is protected: write() refuses to replace it. Returns an empty path, silently, when
    // there is no notes file.
    QString setAside();

    // Clears what saves cut short by a crash left, in the notes directory and beside the file the
    // user's link leads to: removes the temporary files, and keeps (as a conflict copy, with a
    // warning) an old version that such a save had swapped out unless it is what read() found.
    // Only for the one process that holds the notes directory, after read(). Returns how many
    // it removed.
    int clearLeftovers();

    // Puts in the file's place a save of this program's that a crash cut short once its bytes
    // were whole, before it took the place of the older version still there, and warns; true
    // when it did (AtomicFile::finishCutShortSave). Only for the one process that holds the
    // notes directory, before read().
    bool finishCutShortSave();

    // True after setAside() failed: the unreadable notes file is still in place.
    [[nodiscard]] bool isProtected() const { return protected_; }

    // Replaces the notes file with bytes, all or nothing, with mode 0600. The first failure after
    // a success (or the first ever) is reported with the path and the reason, later ones not,
    // until a success, which is reported too. What another program put in the file's place since
    // this one last read or wrote it (a sync tool's version, a link, a pipe) is kept beside it as
    // notes.json.conflict-YYYYMMDD-HHMMSS, with a warning, unless the same bytes were kept or
    // written here before. Nothing is written while the directory is refused, nor bytes that
    // a start would not read (more than largestNotesFile): that save fails, saying so.
    // `goOn`: asked just before the new bytes take the file's place (AtomicFile::replace); when
    // it says no, nothing is written, and nothing is said.
    NotesFileWrite write(std::string_view bytes, const AtomicFile::GoOn &goOn = {});
    // A save that could not be made at all, for `reason` (its bytes did not fit in memory),
    // reported as write() reports a failure; the file is left as it is.
    NotesFileWrite failedWrite(QString reason);

private:
    NotesFile(std::shared_ptr<HeldDirectory> held, QString directory, MessageSink sink, Clock clock,
        QString fileName, AtomicFile::StepHook hook, qint64 largest);

    // Holds the directory when it is not, or was removed; empty when it may be written in.
    QString holdDirectory();
    // Reports the outcome of a save, as write() describes, and gives it back.
    NotesFileWrite reported(NotesFileWrite result);
    void tellKept(const AtomicFile::Kept &kept);
    void report(const QString &line) const;

    QString directory_;
    QString fileName_;
    QString path_;
    MessageSink sink_;
    Clock clock_;
    qint64 largest_;
    std::shared_ptr<HeldDirectory> held_;
    AtomicFile file_;
    bool protected_ = false;
    bool failing_ = false;
    // Kept copies in this run, and when the last was made.
    int keptCopies_ = 0;
    QDateTime lastKept_;
};

#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

// Receives one line of text for standard error, without its line break.
using MessageSink = std::function<void(std::string_view)>;

// The notes directory for a value of PEMBLET_DATA_DIR (nullopt when it is not set) and the
// platform's user data location (empty when there is none). A set value is taken as a path,
// resolved against the current directory when relative or empty; otherwise the folder
// "PembletNotes" in the data location, or in the current directory with a warning to warn.
[[nodiscard]] QString notesDirectoryFor(const std::optional<QString> &dataDirVariable,
    const QString &dataLocation, const MessageSink &warn = {});

// The notes directory from this process's environment and the user's generic data location.
[[nodiscard]] QString notesDirectoryFromEnvironment(const MessageSink &warn = {});

// The user's generic data location (~/.local/share, or XDG_DATA_HOME), empty when there is no
// user directory: HOME unset or relative, and XDG_DATA_HOME not absolute.
[[nodiscard]] QString userDataLocation();

// The largest notes file Pemblet reads: far beyond what notes take (50 MB of notes still open),
// and far below what would exhaust the memory. A larger file is unreadable like a damaged one.
inline constexpr qint64 largestNotesFile = qint64(256) * 1024 * 1024;

// What reading the notes file found.
struct NotesFileContents final {
    // Unreadable: the file itself cannot hold notes (not a regular file, not allowed, too large).
    // Unavailable: reading failed for a reason that says nothing about the file (no free file
    // descriptor or memory, an I/O error): it must be left as it is.
    enum class Status { Missing, Unreadable, Unavailable, Read };
    Status status = Status::Missing;
    std::string bytes;
    QString reason; // why it could not be read, for Unreadable and Unavailable
};

// The outcome of one write of the notes file.
struct NotesFileWrite final {
    bool ok = false;
    QString reason; // why it failed
    // Where another program's version of the file was kept before this write, if it was.
    QString keptCopy;
};

// The notes file, notes.json in the notes directory: reading it whole, replacing it atomically
// with owner-only permissions, and setting an unreadable one aside so that it is never lost.
// Failures go to the message sink, standard error unless another is given.
class NotesFile final {
public:
    using Clock = std::function<QDateTime()>;

    // The notes file, or another file of the notes directory that is kept the same way.
    explicit NotesFile(QString directory, MessageSink sink = {}, Clock clock = {},
        QString fileName = QStringLiteral("notes.json"));

    [[nodiscard]] const QString &directory() const { return directory_; }
    [[nodiscard]] const QString &path() const { return path_; }

    // Creates the directory and its missing parents, each of them with mode 0700. True when the
    // directory exists afterwards and may hold the notes.
    bool ensureDirectory() const;

    // Why the notes must not be kept in the directory, or empty when they may. Only a directory of
    // this user's that no one else can write to holds them: whoever else can write there can
    // replace the notes file with a link and have the next save overwrite any file of the user's.
    // A directory that does not exist yet may be made only inside one of the user's or the
    // system's, so that root does not take over a directory in a user's home.
    [[nodiscard]] QString directoryProblem() const;

    [[nodiscard]] NotesFileContents read() const;

    // Renames the notes file to notes.json.unreadable-YYYYMMDD-HHMMSS (local time) beside it,
    // adding -2, -3, ... when that name is taken, and warns with the new path, which it returns.
    // When the file cannot be renamed it warns so, returns an empty path, and from then on the
    // file is protected: write() refuses to replace it. Returns an empty path, silently, when
    // there is no notes file.
    QString setAside();

    // Removes what saves cut short by a crash left behind: notes.json.XXXXXX temporary files
    // (six letters or digits, owner-only, as the atomic write makes them). Only for the one
    // process that holds the notes directory. Returns how many it removed.
    int removeStaleTemporaryFiles() const;

    // True after setAside() failed: the unreadable notes file is still in place.
    [[nodiscard]] bool isProtected() const { return protected_; }

    // Replaces the notes file with bytes, all or nothing, with mode 0600. The first failure after
    // a success (or the first ever) is reported with the path and the reason, later ones not,
    // until a success, which is reported too. When another program has changed or made the file
    // since this one last read or wrote it (a sync tool, say), that version is first kept beside
    // it as notes.json.conflict-YYYYMMDD-HHMMSS, with a warning; if it cannot be kept, nothing is
    // written. A symbolic link that was not in the file's place when it was last read or written
    // is never followed: the link itself is kept so, and a plain file takes its place. Nothing is
    // written while directoryProblem() finds one.
    NotesFileWrite write(std::string_view bytes);

    // What this object last saw of the file: its device, inode, size and modification time.
    struct Identity {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedNs = 0;
        friend bool operator==(const Identity &, const Identity &) = default;
    };

private:
    // Keeps another program's version of the file; false when it is there and could not be kept.
    bool keepOtherVersion(QString &reason, QString &keptCopy);
    // A name beside the notes file for a copy of it: notes.json.KIND-YYYYMMDD-HHMMSS, and -2,
    // -3, ... after it, calling keep with each free one until it returns true.
    QString keepBeside(const QString &kind, const std::function<bool(const QString &)> &keep,
        QString &reason) const;
    void remember() const;
    NotesFileWrite replace(std::string_view bytes) const;
    void report(const QString &line) const;

    QString directory_;
    QString fileName_;
    QString path_;
    MessageSink sink_;
    Clock clock_;
    bool protected_ = false;
    bool failing_ = false;
    // Whether the file was read or written here yet, and what it was then (nothing: no file).
    mutable bool seen_ = false;
    mutable std::optional<Identity> known_;
    // Where the symbolic link in the file's place pointed when it was last read or written; nothing
    // when there was no link.
    mutable std::optional<QByteArray> knownLink_;
};

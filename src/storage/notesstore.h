#pragma once

#include "storage/notesfile.h"
#include "storage/savednote.h"

#include <QString>

#include <optional>
#include <string>
#include <vector>

// The saved notes as the controller keeps them: the one notes file, read at launch and replaced
// whole at every save. The directory is made the first time the file's place is asked for or
// the file is used; an unreadable file is set aside before anything could replace it.
class NotesStore final {
public:
    explicit NotesStore(NotesFile file);
    explicit NotesStore(const QString &directory) : NotesStore(NotesFile(directory)) { }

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

    // Replaces the notes file with these notes. The file reports its own failures on standard
    // error, once per run of them; the result tells whether this one worked, and why not.
    NotesFileWrite save(const std::vector<SavedNote> &notes);

    // The file itself, for what comes before the controller: claiming the directory, removing
    // what a killed save left.
    [[nodiscard]] NotesFile &file() { return file_; }

private:
    void locate();

    NotesFile file_;
    bool located_ = false;
    std::optional<NotesFileContents> preloaded_;
    // The file could not be read for a reason of the moment: saving would replace it unread.
    bool untouchable_ = false;
};

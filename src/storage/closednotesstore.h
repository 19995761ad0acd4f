#pragma once

#include "storage/closednotes.h"
#include "storage/notesfile.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The notes the user closed, in their file beside notes.json, kept as the notes file is (owner
// only, replaced whole and atomically, another program's version kept, an unreadable one set
// aside). Read whenever they are wanted and never held in memory: closing and reopening are rare,
// and a start need not read them.
class ClosedNotesStore final {
public:
    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    explicit ClosedNotesStore(const QString &directory, Clock now = {});

    // Newest first; none when there is no file, or it cannot be read.
    [[nodiscard]] std::vector<ClosedNote> list();
    // Keeps one more note, closed now; false when it could not be written.
    bool keep(const SavedNote &note);
    // Forgets the note with that identifier closed at that moment; false when it could not be
    // written.
    bool forget(const std::string &id, qint64 closedAt);

    [[nodiscard]] NotesFile &file() { return file_; }

private:
    // Nothing when the file is there but could not be read for a reason of the moment: it must
    // not be replaced then.
    std::optional<std::vector<ClosedNote>> read();

    NotesFile file_;
    Clock now_;
};

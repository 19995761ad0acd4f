#pragma once

#include "storage/closednotes.h"
#include "storage/notesfile.h"

#include <optional>
#include <vector>

// The file of the notes the user closed, beside notes.json in the directory the notes file holds,
// kept as the notes file is (owner only, replaced whole and atomically, another program's
// version kept, an unreadable one set aside). Used by one thread at a time, as the notes file is.
class ClosedNotesStore final {
public:
    // Beside `notes`, sharing its hold of the directory; hook stops each save between its
    // steps, for tests.
    explicit ClosedNotesStore(const NotesFile &notes, AtomicFile::StepHook hook = {});

    // The closed notes, newest first; none when there is no file. A file that cannot be read or
    // decoded is set aside and gives none. Nothing when it could not be read for a reason of the
    // moment, tried again a few times (unavailable() says why): write() then leaves it as it is.
    [[nodiscard]] std::optional<std::vector<ClosedNote>> read();
    // Why the last read() could not read the file; empty when it could.
    [[nodiscard]] const QString &unavailable() const { return unavailable_; }
    // `goOn` as NotesFile::write takes it.
    NotesFileWrite write(const std::vector<ClosedNote> &closed, const AtomicFile::GoOn &goOn = {});

    [[nodiscard]] NotesFile &file() { return file_; }

private:
    NotesFile file_;
    bool untouchable_ = false;
    QString unavailable_;
};

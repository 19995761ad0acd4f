#pragma once

#include "storage/savednote.h"

#include <memory>
#include <string>
#include <vector>

// Encodes one snapshot after another to the bytes encodeNotes() gives for their records. When the
// notes are those of the previous snapshot, in its order, and only a few were edited, each edited
// element is replaced where it lies in the buffer it keeps: with 2000 notes a keystroke then
// moves part of the buffer rather than encoding or copying all of it. Any other snapshot (a note
// made or closed, another order, many edited) is encoded afresh.
class SnapshotEncoder final {
public:
    // The bytes, valid until the next call.
    [[nodiscard]] const std::string &encode(const NotesSnapshot &notes);

private:
    // The previous bytes with the elements of the edited notes replaced, or false when these
    // notes are not the previous ones with a few edited.
    bool patch(const NotesSnapshot &notes);

    struct Encoded {
        // Held, so that no later record can be made at the address of one that is kept here.
        std::shared_ptr<const SavedNote> record;
        // How long its element is in `bytes_`.
        std::size_t length;
    };
    // The previous snapshot's records, in its order, whose array elements `bytes_` holds.
    std::vector<Encoded> previous_;
    // Where each element of `previous_` begins in `bytes_`.
    std::vector<std::size_t> starts_;
    std::string bytes_;
};

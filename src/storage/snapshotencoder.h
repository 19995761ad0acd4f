#pragma once

#include "storage/savednote.h"

#include <memory>
#include <string>
#include <vector>

// Encodes one snapshot after another to the bytes encodeNotes() gives for their records, keeping
// the elements of the records the previous snapshot held at the same place, or one further on
// (a note closed before them), in the bytes it gave last (one copy of each note's encoding): with
// many notes, a save of one edit costs one note's encoding and the copying of the rest into a new
// buffer (written with one call: writing the elements as pieces, one writev segment each, costs
// the kernel more than the copy). Any other record is encoded afresh. When the notes are those of
// the previous snapshot, in its order, and only a few were edited, each edited element is replaced
// where it lies in the buffer: with 2000 notes a keystroke then moves part of the buffer rather
// than copying all of it.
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

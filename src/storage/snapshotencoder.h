#pragma once

#include "storage/savednote.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

// Encodes one snapshot after another to the bytes encodeNotes() gives for their records, encoding
// only the records it has not seen yet: with many notes, a save of one edit costs one note's
// encoding and the copying of the rest, into a buffer kept from one snapshot to the next.
class SnapshotEncoder final {
public:
    // The bytes, valid until the next call.
    [[nodiscard]] const std::string &encode(const NotesSnapshot &notes);

private:
    struct Encoded {
        // Held, so that no later record can be made at the address of one that is kept here.
        std::shared_ptr<const SavedNote> record;
        std::string element;
        std::uint64_t pass = 0; // the last snapshot that held the record
    };
    // The elements of the last snapshot's records.
    std::unordered_map<const SavedNote *, Encoded> elements_;
    std::uint64_t pass_ = 0;
    std::string bytes_;
};

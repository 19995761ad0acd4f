#pragma once

#include "storage/savednote.h"

#include <memory>
#include <string>
#include <unordered_map>

// Encodes one snapshot after another to the bytes encodeNotes() gives for their records, encoding
// again only the records that are new since the previous snapshot: with many notes, a save of
// one edit costs one note's encoding and the copying of the rest.
class SnapshotEncoder final {
public:
    [[nodiscard]] std::string encode(const NotesSnapshot &notes);

private:
    struct Encoded {
        // Held, so that no later record can be made at the address of one that is kept here.
        std::shared_ptr<const SavedNote> record;
        std::string element;
    };
    // The previous snapshot's records and their array elements.
    std::unordered_map<const SavedNote *, Encoded> previous_;
};

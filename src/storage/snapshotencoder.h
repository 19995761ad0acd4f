#pragma once

#include "storage/savednote.h"

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Encodes one snapshot after another to the bytes encodeNotes() gives for their records, keeping
// the elements of the records the previous snapshot held at the same place, or one further on
// (a note closed before them): with many notes, a save of one edit costs one note's encoding.
// Any other record is encoded afresh. The bytes come as pieces, the kept elements among them, to
// be written one after another: nothing is copied into one buffer.
class SnapshotEncoder final {
public:
    // The pieces, valid until the next call.
    [[nodiscard]] std::span<const std::string_view> encode(const NotesSnapshot &notes);

private:
    struct Encoded {
        // Held, so that no later record can be made at the address of one that is kept here.
        std::shared_ptr<const SavedNote> record;
        std::string element;
    };
    // The previous snapshot's records and their array elements, in its order.
    std::vector<Encoded> previous_;
    std::vector<std::string_view> pieces_;
};

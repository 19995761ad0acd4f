#include "storage/snapshotencoder.h"

#include "storage/notescodec.h"

#include <string_view>
#include <vector>

std::string SnapshotEncoder::encode(const NotesSnapshot &notes)
{
    std::unordered_map<const SavedNote *, Encoded> current;
    current.reserve(notes.size());
    std::vector<std::string_view> elements;
    elements.reserve(notes.size());
    for (const std::shared_ptr<const SavedNote> &record : notes) {
        auto [entry, added] = current.try_emplace(record.get());
        if (added) {
            entry->second.record = record;
            const auto kept = previous_.find(record.get());
            entry->second.element
                = kept != previous_.end() ? std::move(kept->second.element) : encodeNote(*record);
        }
        // The map's nodes stay where they are as it grows.
        elements.emplace_back(entry->second.element);
    }
    std::string bytes = joinEncodedNotes(elements);
    previous_ = std::move(current);
    return bytes;
}

#include "storage/snapshotencoder.h"

#include "storage/notescodec.h"

const std::string &SnapshotEncoder::encode(const NotesSnapshot &notes)
{
    ++pass_;
    std::size_t held = 0;
    bytes_.clear();
    bytes_ += '[';
    for (const std::shared_ptr<const SavedNote> &record : notes) {
        auto [entry, added] = elements_.try_emplace(record.get());
        Encoded &encoded = entry->second;
        if (added) {
            encoded.record = record;
            encoded.element = encodeNote(*record);
        }
        if (encoded.pass != pass_) {
            encoded.pass = pass_;
            ++held;
        }
        if (bytes_.size() > 1)
            bytes_ += ',';
        bytes_ += encoded.element;
    }
    bytes_ += ']';
    // The records this snapshot no longer holds, and their elements, go.
    if (elements_.size() > held)
        std::erase_if(elements_, [this](const auto &entry) { return entry.second.pass != pass_; });
    return bytes_;
}

#include "storage/snapshotencoder.h"

#include "storage/notescodec.h"

const std::string &SnapshotEncoder::encode(const NotesSnapshot &notes)
{
    std::vector<Encoded> current;
    current.reserve(notes.size());
    bytes_.clear();
    bytes_ += '[';
    std::size_t next = 0; // where the previous snapshot goes on
    for (const std::shared_ptr<const SavedNote> &record : notes) {
        const auto holds = [&](std::size_t at) {
            return at < previous_.size() && previous_[at].record == record;
        };
        if (holds(next + 1) && !holds(next))
            ++next;
        if (holds(next)) {
            current.push_back(std::move(previous_[next]));
        } else {
            // An edit of the note that was here, or a new one.
            current.push_back({record, encodeNote(*record)});
        }
        ++next;
        if (bytes_.size() > 1)
            bytes_ += ',';
        bytes_ += current.back().element;
    }
    bytes_ += ']';
    previous_ = std::move(current);
    return bytes_;
}

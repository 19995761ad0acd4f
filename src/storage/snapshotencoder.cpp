#include "storage/snapshotencoder.h"

#include "storage/notescodec.h"

std::span<const std::string_view> SnapshotEncoder::encode(const NotesSnapshot &notes)
{
    std::vector<Encoded> current;
    current.reserve(notes.size());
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
    }
    previous_ = std::move(current);
    // Moving an element kept its characters where they were only if they are on the heap, so
    // the pieces are taken once all are in place.
    pieces_.clear();
    pieces_.reserve(2 * previous_.size() + 1);
    pieces_.emplace_back("[");
    for (const Encoded &encoded : previous_) {
        if (pieces_.size() > 1)
            pieces_.emplace_back(",");
        pieces_.emplace_back(encoded.element);
    }
    pieces_.emplace_back("]");
    return pieces_;
}

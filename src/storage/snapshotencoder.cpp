/*
 * Each call first tries to patch the last JSON array in place, and otherwise builds a new one,
 * copying unchanged elements out of the old. Records are compared by address, not by content.
 * Bytes, starts and records must keep describing the same snapshot, since the next call reuses all
 * three.
 */
#include "storage/snapshotencoder.h"

#include "storage/notescodec.h"

namespace {

// More edited notes than this in one snapshot are encoded as a new one.
constexpr std::size_t mostPatched = 8;

} // namespace

bool SnapshotEncoder::patch(const NotesSnapshot &notes)
{
    if (bytes_.empty() || notes.size() != previous_.size())
        return false;
    std::vector<std::size_t> edited;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        if (notes[i] != previous_[i].record) {
            // Giving up here leaves the buffer and the starts untouched, so encode() can still
            // copy from them.
            if (edited.size() == mostPatched)
                return false;
            edited.push_back(i);
        }
    }
    for (const std::size_t i : edited) {
        const std::string element = encodeNote(*notes[i]);
        const std::size_t length = previous_[i].length;
        bytes_.replace(starts_[i], length, element);
        // Unsigned: what wraps around comes back when added.
        const std::size_t shift = element.size() - length;
        // Edits run in ascending order, so later starts are already right when their turn comes:
        // an element going from 10 to 7 bytes moves a start at 40 to 37.
        for (std::size_t after = i + 1; after < starts_.size(); ++after)
            starts_[after] += shift;
        previous_[i] = {notes[i], element.size()};
    }
    return true;
}

const std::string &SnapshotEncoder::encode(const NotesSnapshot &notes)
{
    if (patch(notes))
        return bytes_;
    std::vector<Encoded> current;
    current.reserve(notes.size());
    std::vector<std::size_t> starts;
    starts.reserve(notes.size());
    std::string bytes;
    bytes.reserve(bytes_.size());
    bytes += '[';
    std::size_t next = 0; // where the previous snapshot goes on
    for (const std::shared_ptr<const SavedNote> &record : notes) {
        const auto holds = [&](std::size_t at) {
            return at < previous_.size() && previous_[at].record == record;
        };
        // With A, B, C before and A, C now, C is found one place on. Two neighbours closed at once
        // are not skipped, and D after them is encoded afresh.
        if (holds(next + 1) && !holds(next))
            ++next;
        if (bytes.size() > 1)
            bytes += ',';
        starts.push_back(bytes.size());
        if (holds(next)) {
            bytes.append(bytes_, starts_[next], previous_[next].length);
        } else {
            // An edit of the note that was here, or a new one.
            bytes += encodeNote(*record);
        }
        current.push_back({record, bytes.size() - starts.back()});
        ++next;
    }
    bytes += ']';
    bytes_ = std::move(bytes);
    starts_ = std::move(starts);
    previous_ = std::move(current);
    return bytes_;
}

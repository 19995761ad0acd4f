#include "storage/snapshotencoder.h"

#include "storage/notescodec.h"

#include <cstring>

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
            if (edited.size() == mostPatched)
                return false;
            edited.push_back(i);
        }
    }
    for (const std::size_t i : edited) {
        // Written straight into its place, the rest moved aside for it: no element of a long
        // note's size is made apart from the buffer.
        const std::size_t length = previous_[i].length;
        const std::size_t newLength = encodedNoteLength(*notes[i]);
        const std::size_t start = starts_[i];
        const std::size_t tail = bytes_.size() - start - length;
        if (newLength > length) {
            bytes_.resize(bytes_.size() + (newLength - length));
            std::memmove(bytes_.data() + start + newLength, bytes_.data() + start + length, tail);
            writeNote(bytes_.data() + start, *notes[i]);
        } else {
            writeNote(bytes_.data() + start, *notes[i]);
            std::memmove(bytes_.data() + start + newLength, bytes_.data() + start + length, tail);
            bytes_.resize(bytes_.size() - (length - newLength));
        }
        // Unsigned: what wraps around comes back when added.
        const std::size_t shift = newLength - length;
        for (std::size_t after = i + 1; after < starts_.size(); ++after)
            starts_[after] += shift;
        previous_[i] = {notes[i], newLength};
    }
    return true;
}

const std::string &SnapshotEncoder::encode(const NotesSnapshot &notes)
{
    if (patch(notes))
        return bytes_;
    // Other notes, or in another order, or many edited: encoded afresh, in a buffer the size of
    // the last one (which goes, so that the memory of a large note closed goes with it).
    previous_.clear();
    starts_.clear();
    previous_.reserve(notes.size());
    starts_.reserve(notes.size());
    std::string bytes;
    bytes.reserve(bytes_.size());
    bytes += '[';
    for (const std::shared_ptr<const SavedNote> &record : notes) {
        if (bytes.size() > 1)
            bytes += ',';
        starts_.push_back(bytes.size());
        appendNote(bytes, *record);
        previous_.push_back({record, bytes.size() - starts_.back()});
    }
    bytes += ']';
    bytes_ = std::move(bytes);
    return bytes_;
}

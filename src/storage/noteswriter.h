#pragma once

#include "storage/notesfile.h"
#include "storage/savednote.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// One thread that writes the notes, so that whoever saves never waits for the disk. Snapshots
// are written one at a time in the order they were handed over; one handed over while a write is
// in flight waits, and a newer one takes its place: the last one handed over is always written,
// the ones between may be skipped. The thread starts with the first snapshot.
class NotesWriter final {
public:
    // `write` writes one snapshot; `written` gets its outcome right after, on the writer thread.
    using Write = std::function<NotesFileWrite(const NotesSnapshot &)>;
    using Written = std::function<void(const NotesFileWrite &)>;

    NotesWriter(Write write, Written written);
    // Writes what was handed over and not yet written, then ends the thread.
    ~NotesWriter();
    NotesWriter(const NotesWriter &) = delete;
    NotesWriter &operator=(const NotesWriter &) = delete;

    // Hands the snapshot over and returns at once.
    void submit(SharedSnapshot notes);
    // Returns once the last snapshot handed over is written and its outcome given to `written`.
    void finish();
    // Whether a snapshot is being written or waits to be.
    [[nodiscard]] bool busy();

private:
    void run();

    const Write write_;
    const Written written_;
    std::mutex mutex_;
    std::condition_variable wake_; // a snapshot waits, or the thread is to end
    std::condition_variable idle_; // nothing waits and nothing is being written
    SharedSnapshot next_;
    bool writing_ = false;
    bool ending_ = false;
    std::thread thread_;
};

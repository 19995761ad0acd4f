#pragma once

#include "storage/notesfile.h"
#include "storage/savednote.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

// One thread that writes the notes, so that whoever saves never waits for the disk. Snapshots
// are written one at a time in the order they were handed over; one handed over while a write is
// in flight waits, and a newer one takes its place: the last one handed over is always written,
// the ones between may be skipped. A file kept beside the notes (the closed notes) is written on
// the same thread, before any snapshot handed over after it. The thread starts with the first
// write handed over.
class NotesWriter final {
public:
    // Each snapshot handed over gets the next number, from 1: the outcome of one is the outcome
    // of every one handed over before it that was not written.
    using Ticket = std::uint64_t;
    // `write` writes one snapshot, given its ticket; `written` gets its outcome and its ticket
    // right after, on the writer thread.
    using Write = std::function<NotesFileWrite(const NotesSnapshot &, Ticket)>;
    using Written = std::function<void(const NotesFileWrite &, Ticket)>;
    // A write of the whole file kept beside the notes.
    using BesideWrite = std::function<void()>;

    NotesWriter(Write write, Written written);
    // Writes what was handed over and not yet written, then ends the thread.
    ~NotesWriter();
    NotesWriter(const NotesWriter &) = delete;
    NotesWriter &operator=(const NotesWriter &) = delete;

    // Hands the snapshot over and returns at once, with its ticket.
    Ticket submit(SharedSnapshot notes);
    // Hands over a write of the file beside the notes and returns at once. It is made before the
    // snapshot waiting, if any, and before every snapshot handed over later; a newer one takes
    // the place of one still waiting, as each writes the whole file.
    void submitBeside(BesideWrite write);
    // Hands over a look at the files (for another program's version), made after the writes
    // handed over before it; one still waiting stands for any later one.
    void submitLook(std::function<void()> look);
    // Returns once the last snapshot handed over is written and its outcome given to `written`,
    // and the last write beside them made.
    void finish();
    // The same, waiting no longer than `patience`: false when the writing goes on (a disk that
    // does not answer).
    [[nodiscard]] bool finish(std::chrono::milliseconds patience);
    // Whether nothing at all is being written, nor waits to be.
    [[nodiscard]] bool done();
    // Called by a write that freed much memory (a save of a long note): once nothing has been
    // handed over for a moment, the thread asks the C library to give back what it keeps freed.
    void giveBackMemoryWhenQuiet();

private:
    void run();
    // Nothing waits and nothing is being written; under the lock.
    [[nodiscard]] bool idle() const { return !next_ && !besideNext_ && !lookNext_ && !writing_; }
    void startThread();

    const Write write_;
    const Written written_;
    std::mutex mutex_;
    std::condition_variable wake_; // a write waits, or the thread is to end
    std::condition_variable idle_; // nothing waits and nothing is being written
    SharedSnapshot next_;
    BesideWrite besideNext_;
    std::function<void()> lookNext_;
    // The ticket of the last snapshot handed over, which next_ holds while it waits.
    Ticket handedOver_ = 0;
    bool writing_ = false;
    bool ending_ = false;
    std::atomic<bool> trimWanted_ = false;
    static constexpr std::chrono::milliseconds quietBeforeTrim{250};
    std::thread thread_;
};

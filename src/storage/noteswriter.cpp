#include "storage/noteswriter.h"

#include <malloc.h>
#include <pthread.h>

NotesWriter::NotesWriter(Write write, Written written)
    : write_(std::move(write)), written_(std::move(written))
{ }

NotesWriter::~NotesWriter()
{
    {
        const std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable())
        thread_.join();
}

NotesWriter::Ticket NotesWriter::submit(SharedSnapshot notes)
{
    SharedSnapshot replaced;
    Ticket ticket = 0;
    {
        const std::lock_guard lock(mutex_);
        // The older snapshot is released after the lock, not under it; a save never waits for a
        // write.
        replaced = std::exchange(next_, std::move(notes));
        ticket = ++handedOver_;
        startThread();
    }
    wake_.notify_one();
    return ticket;
}

void NotesWriter::submitBeside(BesideWrite write)
{
    BesideWrite replaced;
    {
        const std::lock_guard lock(mutex_);
        replaced = std::exchange(besideNext_, std::move(write));
        startThread();
    }
    wake_.notify_one();
}

void NotesWriter::submitLook(std::function<void()> look)
{
    {
        const std::lock_guard lock(mutex_);
        if (lookNext_)
            return;
        lookNext_ = std::move(look);
        startThread();
    }
    wake_.notify_one();
}

void NotesWriter::giveBackMemoryWhenQuiet()
{
    trimWanted_ = true;
}

void NotesWriter::startThread()
{
    if (!thread_.joinable())
        thread_ = std::thread(&NotesWriter::run, this);
}

void NotesWriter::finish()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return idle(); });
}

bool NotesWriter::finish(std::chrono::milliseconds patience)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, patience, [this] { return idle(); });
}

bool NotesWriter::done()
{
    const std::lock_guard lock(mutex_);
    return idle();
}

void NotesWriter::run()
{
    pthread_setname_np(pthread_self(), "notes writer");
    std::unique_lock lock(mutex_);
    const auto due = [this] { return next_ || besideNext_ || lookNext_ || ending_; };
    for (;;) {
        // Given back once the writes pause, not after each: memory given back is faulted in
        // again by the next save's allocations.
        if (trimWanted_ && !wake_.wait_for(lock, quietBeforeTrim, due)) {
            trimWanted_ = false;
            lock.unlock();
            malloc_trim(0);
            lock.lock();
            continue;
        }
        wake_.wait(lock, due);
        // First: a note closed leaves the notes only once the file beside them holds it.
        if (besideNext_) {
            BesideWrite write = std::exchange(besideNext_, nullptr);
            writing_ = true;
            lock.unlock();
            write();
            write = nullptr;
            lock.lock();
            writing_ = false;
            if (idle())
                idle_.notify_all();
            continue;
        }
        // A look comes after the writes handed over before it, and before those after it only
        // when none waits: each write looks for another version itself.
        if (!next_ && lookNext_) {
            std::function<void()> look = std::exchange(lookNext_, nullptr);
            writing_ = true;
            lock.unlock();
            look();
            look = nullptr;
            lock.lock();
            writing_ = false;
            if (idle())
                idle_.notify_all();
            continue;
        }
        if (!next_)
            return;
        SharedSnapshot notes = std::exchange(next_, nullptr);
        const Ticket ticket = handedOver_;
        writing_ = true;
        lock.unlock();
        const NotesFileWrite result = write_(*notes, ticket);
        // Let go at once: the one who saved may then change its snapshot instead of copying it.
        notes.reset();
        written_(result, ticket);
        lock.lock();
        writing_ = false;
        if (idle())
            idle_.notify_all();
    }
}

#include "storage/noteswriter.h"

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
        if (!thread_.joinable())
            thread_ = std::thread(&NotesWriter::run, this);
    }
    wake_.notify_one();
    return ticket;
}

void NotesWriter::finish()
{
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return !next_ && !writing_; });
}

bool NotesWriter::finish(std::chrono::milliseconds patience)
{
    std::unique_lock lock(mutex_);
    return idle_.wait_for(lock, patience, [this] { return !next_ && !writing_; });
}

void NotesWriter::run()
{
    pthread_setname_np(pthread_self(), "notes writer");
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return next_ || ending_; });
        if (!next_)
            return;
        SharedSnapshot notes = std::exchange(next_, nullptr);
        const Ticket ticket = handedOver_;
        writing_ = true;
        lock.unlock();
        const NotesFileWrite result = write_(*notes);
        // Let go at once: the one who saved may then change its snapshot instead of copying it.
        notes.reset();
        written_(result, ticket);
        lock.lock();
        writing_ = false;
        if (!next_)
            idle_.notify_all();
    }
}

#pragma once

// A value given out shared and never changed while anyone else holds it, whose memory takes a
// later value once nobody does any more: for a note of many megabytes, or the list of thousands
// of notes, a fresh allocation costs more than the copy itself (the kernel must provide every
// page). A note's records and the controller's snapshot are kept so.
//
// The owner uses it on one thread; those it gave the value to (the writer thread among them) may
// let go of it on any. A use count down to the owner's own hold says that nobody else can reach
// the value; the acquire fence then orders the owner's writes after everything the last other
// holder did with it, which letting go of a shared_ptr releases.

#include <array>
#include <atomic>
#include <cstddef>
#include <memory>
#include <utility>

template <typename T, std::size_t Kept = 0> class ReusableShared final {
public:
    // The value given out last; null before the first and after retire().
    [[nodiscard]] const std::shared_ptr<T> &current() const { return current_; }

    // The current value to change in place: while anyone else holds it, a copy of it takes its
    // place first (a new one when there is none yet).
    T &changeable()
    {
        if (!current_)
            current_ = std::make_shared<T>();
        else if (!heldAlone(current_))
            current_ = std::make_shared<T>(*current_);
        return *current_;
    }

    // Puts the current value aside for its memory. Of the Kept put aside, the one that goes is the
    // oldest still held by someone else: one that nobody holds is the next value's memory, while
    // the others may be held a while yet.
    void retire()
    {
        if (!current_)
            return;
        if constexpr (Kept > 0) {
            std::size_t dropped = Kept - 1;
            while (dropped > 0 && isSpare(kept_[dropped]))
                --dropped;
            if (isSpare(kept_[dropped]))
                dropped = Kept - 1; // all are spares: the oldest goes
            for (std::size_t i = dropped; i > 0; --i)
                kept_[i] = std::move(kept_[i - 1]);
            kept_[0] = std::move(current_);
        }
        current_.reset();
    }

    // The current value retired, a value to write whole as the new current one: one put aside that
    // nobody else holds any more, still holding what it held, or a new one.
    T &renewed()
    {
        retire();
        for (std::shared_ptr<T> &spare : kept_) {
            if (isSpare(spare)) {
                current_ = std::move(spare);
                return *current_;
            }
        }
        current_ = std::make_shared<T>();
        return *current_;
    }

private:
    // Whether nobody but this holds value, which may then be written into.
    static bool heldAlone(const std::shared_ptr<T> &value)
    {
        if (value.use_count() != 1)
            return false;
        std::atomic_thread_fence(std::memory_order_acquire);
        return true;
    }
    static bool isSpare(const std::shared_ptr<T> &value) { return value && heldAlone(value); }

    std::shared_ptr<T> current_;
    std::array<std::shared_ptr<T>, Kept> kept_;
};

#pragma once

#include "platform/coordinates.h"
#include "storage/noteswriter.h"
#include "storage/reusableshared.h"
#include "storage/savednote.h"

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

class NotesStore;

// The saves of one run: what is handed to the notes store's writer, what came of it, and what the
// notes file may still lack. The controller feeds it the open notes' records and learns from it
// when to save; it knows no window.
//
// Each save hands over one snapshot: the open notes' records in their order, then those a start
// has read and not opened yet, as they were read, so that a quit in the middle of a start keeps
// every note. Only the notes that told their record outdated are asked for a new one, unless the
// notes changed (one made or closed, their order) or the primary screen did, which every frame is
// relative to. The snapshot the writer may still hold is never changed: a copy takes its place.
//
// Every save has a ticket (NotesWriter::Ticket), and its outcome comes back with it on the main
// thread. A change of the user's made while an outcome is still to come waits for it: the writer
// would write only the newest snapshot after the write in flight anyway, and a large note is then
// copied once a write rather than at every key. Whether an outcome is still to come is told by the
// tickets handled here, never by asking the writer, which gives an outcome before it counts
// itself idle.
class SaveSession final {
public:
    using Record = std::shared_ptr<const SavedNote>;
    // The record of the open note at that place, its frame relative to the primary screen given.
    using RecordOf = std::function<Record(std::size_t place)>;
    // The outcome of a write, on the main thread, once the session has taken it into account.
    using Outcome = std::function<void(const NotesFileWrite &, NotesWriter::Ticket)>;

    // Saves into `store`, which outlives the session's saves; `outcome` hears of each write.
    SaveSession(NotesStore &store, Outcome outcome);
    SaveSession(const SaveSession &) = delete;
    SaveSession &operator=(const SaveSession &) = delete;

    // The open notes are no longer those of the last save (one made or closed, their order): the
    // next save asks each for its record.
    void notesChanged() { complete_ = false; }
    // The open note at that place no longer holds the record it gave last.
    void outdated(std::size_t place) { outdated_.push_back(place); }

    // The records a start has read, in the file's order, before it opens any.
    void setUnopened(std::vector<Record> records);
    // Those of them not open yet.
    [[nodiscard]] std::span<const Record> unopened() const
    {
        return std::span(unopened_).subspan(opened_);
    }
    // The first `count` of them are open now, after the open notes; once all are, the list goes.
    void opened(std::size_t count);
    // The last of them is open now, before the others (the note the user looks at first).
    void openedLast();

    // Hands the `count` open notes' records over, then the unopened ones, and returns at once;
    // while there are unopened ones, the open note at `afterUnopened` goes after them (the last
    // note of the file, opened first). `change`: it holds a change of the user's, which the notes
    // file lacks until a write of it works; a save that only hands the same notes over again (a
    // retry, quitting) is none, unless a change waited for it. `accepted`: the digests of other
    // programs' versions these notes were merged with (NotesStore::save). Returns its ticket.
    NotesWriter::Ticket handOver(bool change, const QtRect &primary, std::size_t count,
        const RecordOf &recordOf, std::optional<std::size_t> afterUnopened = std::nullopt,
        std::vector<std::string> accepted = {});
    // The ticket of the last save handed over; 0 before the first.
    [[nodiscard]] NotesWriter::Ticket lastTicket() const { return last_; }

    // A change of the user's is to be saved: true when it is to be handed over now; false when an
    // outcome is still to come, and the change waits for it.
    [[nodiscard]] bool changeNow();
    // A change waits to be handed over.
    [[nodiscard]] bool changeWaiting() const { return changeWaiting_; }
    // Whether an outcome is still to come for a save handed over.
    [[nodiscard]] bool awaitingOutcome() const { return handled_ < last_; }
    // A change waited for the outcomes, and none is to come now: it is to be handed over.
    [[nodiscard]] bool changeDue() const { return changeWaiting_ && !awaitingOutcome(); }

    // Waits until everything handed over is written, and handles the outcomes that came.
    void finishWriting();
    // The same, waiting no longer than `patience`: false when the writing goes on.
    [[nodiscard]] bool finishWriting(std::chrono::milliseconds patience);
    // Whether anything handed over, the closed notes included, is still to be written.
    [[nodiscard]] bool hasWritesLeft();

    // When the first change the notes file may not hold yet was made; nothing when it holds all.
    [[nodiscard]] const std::optional<QDateTime> &unsavedSince() const { return unsavedSince_; }

private:
    // What opening some of the unopened records leaves: none left, the list goes.
    void releaseOpened();
    // The outcome of a write, back on the main thread.
    void written(const NotesFileWrite &written, NotesWriter::Ticket ticket);

    NotesStore &store_;
    const Outcome outcome_;
    // The records as the last save had them, in order, and what they were taken relative to.
    ReusableShared<NotesSnapshot> records_;
    QtRect recordsPrimary_;
    // The records hold every open note's as the notes were at the last save, and no unopened one.
    bool complete_ = false;
    std::vector<std::size_t> outdated_;
    std::vector<Record> unopened_;
    std::size_t opened_ = 0;
    bool changeWaiting_ = false;
    // The ticket of the last save handed over, of the last that held a change, and of the newest
    // whose outcome was handled here: one later than it is still at the writer.
    NotesWriter::Ticket last_ = 0;
    NotesWriter::Ticket changeTicket_ = 0;
    NotesWriter::Ticket handled_ = 0;
    std::optional<QDateTime> unsavedSince_;
    // Receives the writer's outcomes on the main thread, and nothing else: finishWriting()
    // delivers what it was sent without running other queued calls early.
    QObject results_;
};

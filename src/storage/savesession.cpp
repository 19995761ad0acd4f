#include "storage/savesession.h"

#include "storage/notesstore.h"

#include <QCoreApplication>

#include <algorithm>

SaveSession::SaveSession(NotesStore &store, Outcome outcome)
    : store_(store), outcome_(std::move(outcome))
{
    store_.setWritten([this](const NotesFileWrite &result, NotesWriter::Ticket ticket) {
        QMetaObject::invokeMethod(
            &results_, [this, result, ticket] { written(result, ticket); }, Qt::QueuedConnection);
    });
}

void SaveSession::setUnopened(std::vector<Record> records)
{
    unopened_ = std::move(records);
    opened_ = 0;
    complete_ = false;
}

void SaveSession::opened(std::size_t count)
{
    opened_ = std::min(unopened_.size(), opened_ + count);
    releaseOpened();
}

void SaveSession::openedLast()
{
    if (opened_ < unopened_.size())
        unopened_.pop_back();
    releaseOpened();
}

void SaveSession::releaseOpened()
{
    complete_ = false;
    if (opened_ == unopened_.size()) {
        unopened_.clear();
        unopened_.shrink_to_fit();
        opened_ = 0;
    }
}

NotesWriter::Ticket SaveSession::handOver(bool change, const QtRect &primary, std::size_t count,
    const RecordOf &recordOf, std::optional<std::size_t> afterUnopened,
    std::vector<std::string> accepted)
{
    // A change that waited for the writer is a change, whoever hands it over.
    change = change || changeWaiting_;
    changeWaiting_ = false;
    // The writer may still hold the last snapshot: it is never changed under it.
    NotesSnapshot &records = records_.changeable();
    const std::span<const Record> notOpened = unopened();
    // The place of the note that goes after the unopened ones; `count` for none.
    const std::size_t last
        = notOpened.empty() ? count : std::min(afterUnopened.value_or(count), count);
    if (!notOpened.empty() || !complete_ || !(primary == recordsPrimary_)
        || records.size() != count) {
        records.resize(count + notOpened.size());
        std::size_t at = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (i != last)
                records[at++] = recordOf(i);
        }
        std::copy(notOpened.begin(), notOpened.end(), records.begin() + std::ptrdiff_t(at));
        if (last < count)
            records.back() = recordOf(last);
        complete_ = notOpened.empty();
        recordsPrimary_ = primary;
    } else {
        // Only the notes that changed: with many notes a keystroke touches one of them.
        for (const std::size_t place : outdated_) {
            if (place < count)
                records[place] = recordOf(place);
        }
    }
    outdated_.clear();
    last_ = store_.save(records_.current(), std::move(accepted));
    if (change) {
        changeTicket_ = last_;
        if (!unsavedSince_)
            unsavedSince_ = QDateTime::currentDateTime();
    }
    return last_;
}

bool SaveSession::changeNow()
{
    // While a write is going on, only the newest notes handed over would be written after it.
    if (awaitingOutcome()) {
        changeWaiting_ = true;
        return false;
    }
    return true;
}

void SaveSession::written(const NotesFileWrite &written, NotesWriter::Ticket ticket)
{
    handled_ = std::max(handled_, ticket);
    if (written.ok && ticket >= changeTicket_)
        unsavedSince_.reset();
    outcome_(written, ticket);
}

void SaveSession::finishWriting()
{
    store_.finishWriting();
    QCoreApplication::sendPostedEvents(&results_, QEvent::MetaCall);
}

bool SaveSession::finishWriting(std::chrono::milliseconds patience)
{
    const bool finished = store_.finishWriting(patience);
    QCoreApplication::sendPostedEvents(&results_, QEvent::MetaCall);
    return finished;
}

bool SaveSession::hasWritesLeft()
{
    return store_.hasWritesLeft();
}

#include "storage/notesstore.h"

#include "storage/notescodec.h"
#include "storage/translatedtext.h"
#include "storage/versiondigest.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace {

// A save of a file at least this long gives the memory freed back to the system afterwards.
constexpr std::size_t largeSave = std::size_t(1) << 20;

// Why a save failed whose bytes could not be made, in the words of the system's other reasons.
QString notEnoughMemory()
{
    return QString::fromLocal8Bit(std::strerror(ENOMEM));
}

} // namespace

NotesStore::NotesStore(NotesFile file, AtomicFile::StepHook closedHook)
    : file_(std::move(file)),
      closed_(file_, std::move(closedHook)),
      writer_(std::make_unique<NotesWriter>(
          [this](const NotesSnapshot &notes, NotesWriter::Ticket ticket) {
              return write(notes, ticket);
          },
          [this](const NotesFileWrite &result, NotesWriter::Ticket ticket) {
              if (written_)
                  written_(result, ticket);
          }))
{ }

// The writer, declared last, ends first: it writes what waits while the file is still there.
NotesStore::~NotesStore() = default;

void NotesStore::makeDirectory()
{
    // Asked for by the controller and the writer alike.
    std::call_once(directoryMade_, [this] { file_.ensureDirectory(); });
}

const QString &NotesStore::path()
{
    makeDirectory();
    return file_.path();
}

std::optional<std::string> NotesStore::preload()
{
    finishWriting();
    makeDirectory();
    const auto cannotRead = [](const QString &path, const QString &reason) {
        return filledText(
            plainText("NotesStore", "pemblet: cannot read %1 (%2); it is left as it is"),
            {path.toStdString(), reason.toStdString()});
    };
    preloaded_ = file_.readPatiently();
    if (preloaded_->status == NotesFileContents::Status::Unavailable) {
        untouchable_ = true;
        return cannotRead(file_.path(), preloaded_->reason);
    }
    preloadedClosed_ = closed_.read();
    setClosedOnDisk(*preloadedClosed_);
    // The notes closed in this run would have no file to go to.
    if (!*preloadedClosed_)
        return cannotRead(closed_.file().path(), closed_.unavailable());
    return std::nullopt;
}

void NotesStore::decodeAhead()
{
    if (!preloaded_ || preloaded_->status != NotesFileContents::Status::Read)
        return;
    try {
        decoding_ = std::async(std::launch::async,
            [bytes = std::string_view(preloaded_->bytes)] { return decodeNotes(bytes); });
    } catch (const std::system_error &) {
        // No thread to spare: load() decodes.
    }
}

std::vector<SavedNote> NotesStore::load()
{
    finishWriting();
    makeDirectory();
    // Before the bytes it reads are moved.
    std::optional<std::optional<std::vector<SavedNote>>> decoded;
    if (decoding_.valid())
        decoded = decoding_.get();
    const NotesFileContents contents = preloaded_ ? std::move(*preloaded_) : file_.readPatiently();
    preloaded_.reset();
    if (contents.status == NotesFileContents::Status::Missing)
        return {};
    if (contents.status == NotesFileContents::Status::Unavailable) {
        // Said already when the file was read ahead.
        if (!untouchable_)
            std::fprintf(stderr, "%s\n",
                qPrintable(translatedText("NotesStore",
                    "pemblet: warning: cannot read %1 (%2); it is left as it is, and nothing is "
                    "saved")
                               .arg(file_.path(), contents.reason)));
        untouchable_ = true;
        return {};
    }
    std::optional<std::vector<SavedNote>> records;
    if (decoded)
        records = std::move(*decoded);
    else if (contents.status == NotesFileContents::Status::Read)
        records = decodeNotes(contents.bytes);
    if (!records) {
        // Whatever the user wrote there must not be replaced by the next save.
        setAside_ = file_.setAside();
        return {};
    }
    return std::move(*records);
}

std::vector<ClosedNote> NotesStore::loadClosed()
{
    finishWriting();
    makeDirectory();
    std::optional<std::vector<ClosedNote>> closed;
    if (preloadedClosed_) {
        closed = std::move(*preloadedClosed_);
    } else {
        closed = closed_.read();
        setClosedOnDisk(closed);
        if (!closed)
            std::fprintf(stderr, "%s\n",
                qPrintable(translatedText("NotesStore",
                    "pemblet: warning: cannot read %1 (%2); it is left as it is, and the notes "
                    "closed meanwhile stay in the notes file")
                               .arg(closed_.file().path(), closed_.unavailable())));
    }
    preloadedClosed_.reset();
    return std::move(closed).value_or(std::vector<ClosedNote>());
}

void NotesStore::setClosedOnDisk(const std::optional<std::vector<ClosedNote>> &closed)
{
    // Unknown when it could not be read: then none of the notes closed in this run is in it.
    closedOnDisk_ = std::make_shared<const std::vector<ClosedNote>>(
        closed.value_or(std::vector<ClosedNote>()));
}

void NotesStore::saveClosed(std::shared_ptr<const std::vector<ClosedNote>> closed)
{
    writer_->submitBeside([this, closed = std::move(closed)] { writeClosed(closed); });
}

void NotesStore::finishCutShortSaves()
{
    finishWriting();
    makeDirectory();
    file_.finishCutShortSave();
    closed_.file().finishCutShortSave();
}

int NotesStore::clearLeftovers()
{
    return file_.clearLeftovers() + closed_.file().clearLeftovers();
}

NotesWriter::Ticket NotesStore::save(SharedSnapshot notes, std::vector<std::string> accepted)
{
    if (accepted.empty())
        return writer_->submit(std::move(notes));
    // Under the lock, so that the writer cannot take this save before its digests.
    const std::lock_guard lock(acceptedMutex_);
    const NotesWriter::Ticket ticket = writer_->submit(std::move(notes));
    accepted_.emplace_back(ticket, std::move(accepted));
    return ticket;
}

void NotesStore::mergeOtherVersions(NotesFound notesFound, ClosedFound closedFound)
{
    // The writer reads these only in writes and looks handed over later.
    finishWriting();
    notesFound_ = std::move(notesFound);
    closedFound_ = std::move(closedFound);
    merging_ = true;
}

void NotesStore::keepAsCopy(const std::string &digest)
{
    const std::lock_guard lock(acceptedMutex_);
    if (std::find(refused_.begin(), refused_.end(), digest) == refused_.end())
        refused_.push_back(digest);
}

void NotesStore::mergeAfterAll(const std::string &digest)
{
    const std::lock_guard lock(acceptedMutex_);
    std::erase(refused_, digest);
}

void NotesStore::lookForOtherVersions()
{
    if (!merging_)
        return;
    writer_->submitLook([this] {
        if (untouchable_)
            return;
        makeDirectory();
        mergeOtherClosed();
        if (std::shared_ptr<const OtherNotes> other = otherNotes())
            notesFound_(std::move(other));
    });
}

std::shared_ptr<const OtherNotes> NotesStore::otherNotes()
{
    if (!merging_)
        return nullptr;
    std::optional<std::string> bytes = file_.otherVersion();
    if (!bytes)
        return nullptr;
    std::optional<std::vector<SavedNote>> notes = decodeNotes(*bytes);
    // One that does not decode is kept beside the file by the next save.
    if (!notes)
        return nullptr;
    std::string digest = digestOf(*bytes);
    {
        const std::lock_guard lock(acceptedMutex_);
        if (std::find(refused_.begin(), refused_.end(), digest) != refused_.end())
            return nullptr;
    }
    return std::make_shared<const OtherNotes>(OtherNotes{std::move(*notes), std::move(digest)});
}

void NotesStore::mergeOtherClosed()
{
    if (!merging_)
        return;
    const std::optional<std::string> bytes = closed_.file().otherVersion();
    if (!bytes)
        return;
    std::optional<std::vector<ClosedNote>> theirs = decodeClosedNotes(*bytes);
    if (!theirs)
        return;
    const std::shared_ptr<const std::vector<ClosedNote>> ours
        = closedUnwritten_ ? closedUnwritten_ : closedOnDisk_;
    auto merged = std::make_shared<const std::vector<ClosedNote>>(unionOfClosed(
        ours ? *ours : std::vector<ClosedNote>(), *theirs, QDateTime::currentMSecsSinceEpoch()));
    closed_.file().accept(digestOf(*bytes));
    if (*merged == *theirs)
        closedOnDisk_ = merged;
    else
        writeClosed(merged);
    closedFound_(*merged);
}

void NotesStore::setWritten(NotesWriter::Written written)
{
    written_ = std::move(written);
}

void NotesStore::finishWriting()
{
    writer_->finish();
}

bool NotesStore::finishWriting(std::chrono::milliseconds patience)
{
    return writer_->finish(patience);
}

NotesFileWrite NotesStore::write(const NotesSnapshot &notes, NotesWriter::Ticket ticket)
{
    if (untouchable_)
        return NotesFileWrite::failure(
            translatedText("NotesStore", "it could not be read, so it is not replaced"));
    makeDirectory();
    {
        // The versions these notes, or those of a save they stand for, were merged with.
        const std::lock_guard lock(acceptedMutex_);
        std::erase_if(accepted_, [&](const auto &entry) {
            if (entry.first > ticket)
                return false;
            for (const std::string &digest : entry.second)
                file_.accept(digest);
            return true;
        });
    }
    // Another computer's version in the file's place, looked for as late as can be, just before
    // the swap: it is merged first, and nothing is written over it.
    std::shared_ptr<const OtherNotes> other;
    const AtomicFile::GoOn noOtherVersion = [this, &other] {
        other = otherNotes();
        return !other;
    };
    if (closedUnwritten_)
        writeClosed(closedUnwritten_);
    NotesFileWrite result;
    try {
        // A note closed leaves the notes file only once the closed notes' file holds it.
        const std::string &bytes
            = encoder_.encode(closedUnwritten_ ? withClosedNotKept(notes) : notes);
        result = file_.write(bytes, noOtherVersion);
        // A save of this size moved or let go of pieces as large: the C library keeps what was
        // freed for later use unless asked to give it back.
        if (bytes.size() >= largeSave && writer_)
            writer_->giveBackMemoryWhenQuiet();
    } catch (const std::bad_alloc &) {
        // A failed save like any other: the notes stay open, the file keeps what it held, and
        // the save is tried again.
        result = file_.failedWrite(notEnoughMemory());
    }
    if (other) {
        NotesFileWrite deferred;
        deferred.other = std::move(other);
        return deferred;
    }
    if (closedUnwritten_) {
        result.closedPath = closed_.file().path();
        result.closedReason = closedProblem_;
    }
    return result;
}

void NotesStore::writeClosed(std::shared_ptr<const std::vector<ClosedNote>> closed)
{
    makeDirectory();
    // Another computer's closed notes found in the file's place just before the swap: merged
    // with these, and the union written instead (a few times at most, should versions keep
    // coming; then the last is kept beside the file).
    std::optional<std::vector<ClosedNote>> theirs;
    std::string theirDigest;
    const AtomicFile::GoOn noOtherVersion = [this, &theirs, &theirDigest] {
        if (!merging_)
            return true;
        const std::optional<std::string> bytes = closed_.file().otherVersion();
        theirs = bytes ? decodeClosedNotes(*bytes) : std::nullopt;
        if (theirs)
            theirDigest = digestOf(*bytes);
        return !theirs;
    };
    NotesFileWrite written;
    for (int tries = 0;; ++tries) {
        try {
            written = closed_.write(*closed, tries < 3 ? noOtherVersion : AtomicFile::GoOn());
        } catch (const std::bad_alloc &) {
            written = closed_.file().failedWrite(notEnoughMemory());
        }
        if (!theirs)
            break;
        closed = std::make_shared<const std::vector<ClosedNote>>(
            unionOfClosed(*closed, *theirs, QDateTime::currentMSecsSinceEpoch()));
        closed_.file().accept(theirDigest);
        closedFound_(*closed);
        theirs.reset();
    }
    if (written.ok) {
        closedOnDisk_ = std::move(closed);
        closedUnwritten_ = nullptr;
        closedProblem_.clear();
        closedNotKept_.clear();
        return;
    }
    closedProblem_ = written.reason;
    closedNotKept_.clear();
    // A note closed more than once: its newest closing counts.
    std::unordered_set<std::string_view> seen;
    for (const ClosedNote &entry : *closed) {
        if (!seen.insert(entry.note.id).second)
            continue;
        const bool kept = closedOnDisk_
            && std::find(closedOnDisk_->begin(), closedOnDisk_->end(), entry)
                != closedOnDisk_->end();
        if (!kept)
            closedNotKept_.push_back(std::make_shared<const SavedNote>(entry.note));
    }
    closedUnwritten_ = std::move(closed);
}

NotesSnapshot NotesStore::withClosedNotKept(const NotesSnapshot &notes) const
{
    if (closedNotKept_.empty())
        return notes;
    std::unordered_set<std::string_view> open;
    for (const auto &record : notes)
        open.insert(record->id);
    NotesSnapshot all = notes;
    for (const auto &record : closedNotKept_) {
        // Reopened: it is among the open notes already.
        if (open.insert(record->id).second)
            all.push_back(record);
    }
    return all;
}

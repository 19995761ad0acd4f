#include "storage/notesstore.h"

#include "storage/notescodec.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>

namespace {

// Why a save failed whose bytes could not be made, in the words of the system's other reasons.
QString notEnoughMemory()
{
    return QString::fromLocal8Bit(std::strerror(ENOMEM));
}

} // namespace

NotesStore::NotesStore(NotesFile file, AtomicFile::StepHook closedHook)
    : file_(std::move(file)),
      closed_(file_, std::move(closedHook)),
      writer_(
          std::make_unique<NotesWriter>([this](const NotesSnapshot &notes) { return write(notes); },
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
    preloaded_ = file_.read();
    if (preloaded_->status != NotesFileContents::Status::Unavailable) {
        preloadedClosed_ = closed_.read();
        return std::nullopt;
    }
    untouchable_ = true;
    return "pemblet: cannot read " + file_.path().toStdString() + " ("
        + preloaded_->reason.toStdString() + "); it is left as it is";
}

std::vector<SavedNote> NotesStore::load()
{
    finishWriting();
    makeDirectory();
    const NotesFileContents contents = preloaded_ ? std::move(*preloaded_) : file_.read();
    preloaded_.reset();
    if (contents.status == NotesFileContents::Status::Missing)
        return {};
    if (contents.status == NotesFileContents::Status::Unavailable) {
        // Said already when the file was read ahead.
        if (!untouchable_)
            std::fprintf(stderr,
                "pemblet: warning: cannot read %s (%s); it is left as it is, and nothing is "
                "saved\n",
                qPrintable(file_.path()), qPrintable(contents.reason));
        untouchable_ = true;
        return {};
    }
    std::optional<std::vector<SavedNote>> records;
    if (contents.status == NotesFileContents::Status::Read)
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
    std::optional<std::vector<ClosedNote>> closed
        = preloadedClosed_ ? std::move(*preloadedClosed_) : closed_.read();
    preloadedClosed_.reset();
    return std::move(closed).value_or(std::vector<ClosedNote>());
}

void NotesStore::saveClosed(std::shared_ptr<const std::vector<ClosedNote>> closed)
{
    writer_->submitBeside([this, closed = std::move(closed)] { writeClosed(closed); });
}

int NotesStore::clearLeftovers()
{
    return file_.clearLeftovers() + closed_.file().clearLeftovers();
}

NotesWriter::Ticket NotesStore::save(SharedSnapshot notes)
{
    return writer_->submit(std::move(notes));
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

NotesFileWrite NotesStore::write(const NotesSnapshot &notes)
{
    if (untouchable_)
        return {false, QStringLiteral("it could not be read, so it is not replaced"), {}};
    makeDirectory();
    if (closedUnwritten_)
        writeClosed(closedUnwritten_);
    try {
        return file_.write(encoder_.encode(notes));
    } catch (const std::bad_alloc &) {
        // A failed save like any other: the notes stay open, the file keeps what it held, and
        // the save is tried again.
        return file_.failedWrite(notEnoughMemory());
    }
}

void NotesStore::writeClosed(std::shared_ptr<const std::vector<ClosedNote>> closed)
{
    makeDirectory();
    bool written = false;
    try {
        written = closed_.write(*closed).ok;
    } catch (const std::bad_alloc &) {
        (void)closed_.file().failedWrite(notEnoughMemory());
    }
    closedUnwritten_ = written ? nullptr : std::move(closed);
}

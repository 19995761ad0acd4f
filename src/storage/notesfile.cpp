/*
 * Reads, replaces and sets aside one notes file and tells the user in translated lines what became
 * of it. The work on the disk is left to AtomicFile and HeldDirectory; the methods here take hold
 * of the directory before they touch the file. Between calls the object remembers whether the file
 * is protected, whether saving is failing and how many copies were kept. Results of write and
 * failedWrite pass through reported, which speaks only when saving starts or stops failing.
 */
#include "storage/notesfile.h"

#include "storage/translatedtext.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>

namespace {

// Paths are bytes below this layer and QString above it; decoded() and encoded() use Qt's file
// name encoding for both directions.
QString decoded(const std::string &text)
{
    return QFile::decodeName(QByteArray::fromStdString(text));
}

std::string encoded(const QString &text)
{
    return QFile::encodeName(text).toStdString();
}

// A size as a person reads it: whole megabytes (or kilobytes, below one), rounded up.
QString sizeText(qint64 bytes)
{
    constexpr qint64 kilobyte = 1024;
    constexpr qint64 megabyte = kilobyte * kilobyte;
    if (bytes >= megabyte) {
        // Adding one less than the unit rounds up: 1048577 bytes give 2 MB, and a single byte
        // below gives 1 KB.
        const qint64 megabytes = (bytes + megabyte - 1) / megabyte;
        return translatedText("NotesFile", "%1 MB").arg(countText(double(megabytes)));
    }
    const qint64 kilobytes = (bytes + kilobyte - 1) / kilobyte;
    return translatedText("NotesFile", "%1 KB").arg(countText(double(kilobytes)));
}

// A burst of kept copies ends when none came for this long.
constexpr qint64 burstPauseSeconds = 60;

} // namespace

NotesFile::NotesFile(const QString &directory, MessageSink sink, Clock clock, QString fileName,
    AtomicFile::StepHook hook, qint64 largest)
    : NotesFile(std::make_shared<HeldDirectory>(encoded(directory)), directory, std::move(sink),
        std::move(clock), std::move(fileName), std::move(hook), largest)
{ }

// path_ is built from directory_ and fileName_, and file_ from held_, fileName_, largest_ and
// clock_, so the class must declare them after the members they use. An empty clock is replaced by
// the current time, so clock_ can be called without a test.
NotesFile::NotesFile(std::shared_ptr<HeldDirectory> held, QString directory, MessageSink sink,
    Clock clock, QString fileName, AtomicFile::StepHook hook, qint64 largest)
    : directory_(std::move(directory)),
      fileName_(std::move(fileName)),
      path_(directory_.endsWith(QLatin1Char('/'))
              ? QString(directory_ + fileName_)
              : QString(directory_ + QLatin1Char('/') + fileName_)),
      sink_(std::move(sink)),
      clock_(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime)),
      largest_(largest),
      held_(std::move(held)),
      file_(
          held_, encoded(fileName_), largest_,
          // By value: the file may be moved.
          [clock = clock_] {
              return clock().toString(QStringLiteral("yyyyMMdd-HHmmss")).toStdString();
          },
          std::move(hook))
{ }

// The new object shares the held directory with this one, but does not take over its protection,
// failure state or count of kept copies.
NotesFile NotesFile::beside(QString fileName, AtomicFile::StepHook hook) const
{
    return {held_, directory_, sink_, clock_, std::move(fileName), std::move(hook), largest_};
}

bool NotesFile::ensureDirectory()
{
    const HeldDirectory::Finding found = held_->hold(HeldDirectory::Make::Missing);
    // Holding the directory is not enough: it must also have no reason for refusal now.
    return found.held && held_->refusal().empty();
}

QString NotesFile::directoryProblem() const
{
    // Looks through a HeldDirectory of its own, so held_ stays as it is. A directory that does not
    // exist yet is no problem and gives an empty text, as does a good one.
    const HeldDirectory::Finding found = HeldDirectory(encoded(directory_)).look();
    if (!found.refusal.empty())
        return decoded(found.refusal);
    if (found.error != 0 && found.error != ENOENT)
        return decoded(found.reason);
    return {};
}

QString NotesFile::holdDirectory()
{
    const HeldDirectory::Finding found = held_->hold(HeldDirectory::Make::Nothing);
    if (!found.refusal.empty())
        return translatedText("NotesFile", "the notes directory is refused: %1")
            .arg(decoded(found.refusal));
    if (!found.held)
        return decoded(found.reason);
    // Asked again after the hold succeeded, since a held directory can still have a refusal. An
    // empty result means it can be used.
    if (const std::string refusal = held_->refusal(); !refusal.empty())
        return translatedText("NotesFile", "the notes directory is refused: %1")
            .arg(decoded(refusal));
    return {};
}

NotesFileContents NotesFile::read()
{
    using Status = NotesFileContents::Status;
    const HeldDirectory::Finding found = held_->hold(HeldDirectory::Make::Nothing);
    // Only a directory that does not exist means there are no notes yet; another error must not
    // look like an empty start, so it gives Unavailable.
    if (!found.held && found.error == ENOENT)
        return {Status::Missing, {}, {}};
    // A refused directory is not looked into: what is there is not Pemblet's to set aside.
    if (!found.held)
        return {
            Status::Unavailable, {}, decoded(found.refusal.empty() ? found.reason : found.refusal)};
    AtomicFile::Contents contents = file_.read();
    return {contents.status, std::move(contents.bytes), decoded(contents.reason)};
}

std::optional<std::string> NotesFile::otherVersion()
{
    if (!held_->hold(HeldDirectory::Make::Nothing).held)
        return std::nullopt;
    std::optional<AtomicFile::Contents> other = file_.otherVersion();
    if (!other)
        return std::nullopt;
    return std::move(other->bytes);
}

NotesFileContents NotesFile::readPatiently()
{
    // Growing pauses, 1.3 s in all: enough for a share that lost its server for a moment.
    static constexpr std::array<int, 3> pausesMs{100, 300, 900};
    NotesFileContents contents = read();
    for (const int pause : pausesMs) {
        // Only Unavailable is worth another try; a missing file is an answer. There are at most
        // four reads, the calling thread sleeps between them, and the last result is returned as
        // it is.
        if (contents.status != NotesFileContents::Status::Unavailable)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
        contents = read();
    }
    return contents;
}

QString NotesFile::setAside()
{
    std::string reason;
    if (!held_->hold(HeldDirectory::Make::Nothing).held)
        return {};
    const std::string kept = file_.setAside("unreadable", reason);
    if (!kept.empty()) {
        emitLine(sink_,
            translatedText("NotesFile",
                "pemblet: warning: the notes file %1 could not be read; it was kept "
                "as %2")
                .arg(path_, decoded(kept))
                .toStdString());
        return decoded(kept);
    }
    // No new name and no reason means there was nothing to move and nothing to warn about.
    if (reason.empty())
        return {};
    // From here on write() fails before it reaches the file, so the unreadable notes are not
    // overwritten.
    protected_ = true;
    emitLine(sink_,
        translatedText("NotesFile",
            "pemblet: warning: the notes file %1 could not be read, nor renamed "
            "(%2); it is left in place and notes will not be saved over it")
            .arg(path_, decoded(reason))
            .toStdString());
    return {};
}

bool NotesFile::finishCutShortSave()
{
    if (!held_->hold(HeldDirectory::Make::Nothing).held || !file_.finishCutShortSave())
        return false;
    emitLine(sink_,
        translatedText("NotesFile",
            "pemblet: warning: the last save of %1 was cut short before it took the "
            "file's place; it takes it now")
            .arg(path_)
            .toStdString());
    return true;
}

int NotesFile::clearLeftovers()
{
    if (!held_->hold(HeldDirectory::Make::Nothing).held)
        return 0;
    const AtomicFile::Leftovers leftovers = file_.clearLeftovers();
    for (const AtomicFile::Kept &kept : leftovers.kept) {
        // Counts toward the limit in tellKept(), but each copy is told here by itself and
        // lastKept_ stays as it was, so these do not start or extend a burst.
        ++keptCopies_;
        emitLine(sink_,
            translatedText("NotesFile",
                "pemblet: warning: a save of the notes file %1 cut short had taken a "
                "version of it aside; it is kept as %2")
                .arg(path_, decoded(kept.path))
                .toStdString());
    }
    return leftovers.removed;
}

NotesFileWrite NotesFile::write(std::string_view bytes, const AtomicFile::GoOn &goOn)
{
    NotesFileWrite result;
    if (protected_) {
        result.reason
            = translatedText("NotesFile", "an unreadable notes file is kept in its place");
    } else if (const QString problem = holdDirectory(); !problem.isEmpty()) {
        result.reason = problem;
    } else {
        const AtomicFile::Replaced replaced = file_.replace(bytes, goOn);
        // An abandoned save is neither a success nor a failure. Passing it to reported() would
        // change failing_ and could print a false line.
        if (replaced.abandoned)
            return result;
        result.ok = replaced.ok;
        result.reason = decoded(replaced.reason);
        if (replaced.tooLarge)
            result.reason = translatedText("NotesFile",
                "the notes would take %1, more than the %2 a start reads; remove some of their "
                "text")
                                .arg(sizeText(qint64(bytes.size())), sizeText(largest_));
        // These are told before replaced.kept, so keptCopy ends up naming that one when there is
        // one, and otherwise the last of this list.
        for (const AtomicFile::Kept &kept : replaced.keptLater) {
            tellKept(kept);
            result.keptCopy = decoded(kept.path);
        }
        if (replaced.kept) {
            tellKept(*replaced.kept);
            result.keptCopy = decoded(replaced.kept->path);
        }
    }
    return reported(std::move(result));
}

// Lets a failure met without a call of write() go through the same reporting, so it is not told
// twice either.
NotesFileWrite NotesFile::failedWrite(QString reason)
{
    NotesFileWrite result;
    result.reason = std::move(reason);
    return reported(std::move(result));
}

NotesFileWrite NotesFile::reported(NotesFileWrite result)
{
    result.keptCopies = keptCopies_;
    // Compares with the outcome before this one: two failures and then a success print one line
    // that saving fails and one that it works again. failing_ must therefore change only after
    // both tests.
    if (!result.ok && !failing_)
        report(translatedText("NotesFile", "pemblet: cannot save notes to %1: %2")
                   .arg(path_, result.reason));
    else if (result.ok && failing_)
        report(translatedText("NotesFile", "pemblet: saving notes to %1 works again").arg(path_));
    failing_ = !result.ok;
    return result;
}

void NotesFile::tellKept(const AtomicFile::Kept &kept)
{
    using Kind = AtomicFile::Kept::Kind;
    ++keptCopies_;
    const QDateTime now = clock_();
    // The pause is measured from the latest copy, not the first. Copies at 0, 50 and 100 seconds
    // are one burst, and one at 170 starts another, as 70 is not below 60. A clock set back gives
    // a negative number and the burst goes on.
    const bool burstGoesOn = lastKept_.isValid() && lastKept_.secsTo(now) < burstPauseSeconds;
    lastKept_ = now;
    const QString copy = decoded(kept.path);
    // The count already includes this copy. The first one past the limit is always told, even
    // within a burst, so that the user learns why the single lines stop.
    if (keptCopies_ > keptCopiesToldOneByOne) {
        // Once per burst: a sync tool in a loop would fill standard error.
        if (!burstGoesOn || keptCopies_ == keptCopiesToldOneByOne + 1)
            report(translatedText("NotesFile",
                "pemblet: warning: another program keeps changing the notes "
                "file %1: %2 of its versions are kept beside it so far, the "
                "newest as %3; while this goes on, no more is said of each")
                       .arg(path_, countText(double(keptCopies_)), copy));
        return;
    }
    const QString detail = decoded(kept.detail);
    switch (kept.kind) {
    case Kind::Version:
        report(translatedText("NotesFile",
            "pemblet: warning: another program changed the notes file %1; its "
            "version is kept as %2")
                   .arg(path_, copy));
        break;
    case Kind::Link:
        report(translatedText("NotesFile",
            "pemblet: warning: the notes file %1 was replaced by a link to %2, "
            "which is not followed; the link is kept as %3")
                   .arg(path_, detail, copy));
        break;
    case Kind::ChangedLink:
        report(translatedText("NotesFile",
            "pemblet: warning: the notes file %1 is a link whose way changed "
            "(%2), so it is no longer followed; the link is kept as %3, and a "
            "plain notes file takes its place")
                   .arg(path_, detail, copy));
        break;
    case Kind::NotAFile:
        // The markers are filled by number, not by place, so path_ goes to %1 although %2 comes
        // first. Giving all three in one arg() call also keeps a %2 inside a path from being
        // replaced.
        report(translatedText("NotesFile",
            "pemblet: warning: another program put %2 in the place of the "
            "notes file %1; it is kept, unopened, as %3")
                   .arg(path_, detail, copy));
        break;
    case Kind::TooLarge:
        report(translatedText("NotesFile",
            "pemblet: warning: another program put a file larger than %2 "
            "in the place of the notes file %1; it is kept, unread, as %3")
                   .arg(path_, sizeText(largest_), copy));
        break;
    case Kind::Unread:
        report(translatedText("NotesFile",
            "pemblet: warning: another program changed the notes file %1; its "
            "version, which could not be read, is kept as %2")
                   .arg(path_, copy));
        break;
    }
}

void NotesFile::report(const QString &line) const
{
    emitLine(sink_, line.toStdString());
}

// Another computer's notes: its versions of the notes file, seen by the watch of the notes
// directory or found by a save, merged with the open notes note by note (storage/notesmerge.h).

#include "app/appdelegate.h"
#include "app/commands.h"
#include "notes/notewindow.h"
#include "notes/placement.h"
#include "platform/screens.h"
#include "rising/rising.h"
#include "storage/framestring.h"
#include "storage/notesstore.h"
#include "storage/versiondigest.h"

#include <QAction>
#include <QDateTime>
#include <QFileSystemWatcher>

#include <algorithm>
#include <utility>

namespace {

// How many hashes of what was saved, and how many digests of versions merged, are kept.
constexpr std::size_t writtenKept = 4096;
constexpr std::size_t mergedKept = 16;
// A look for another version this long after the notes directory changed: one look for the
// renames a sync tool makes together.
constexpr int lookDelayMs = 50;

// The value's hash seeded with the id's and the field: no copy of the text, which may be tens of
// megabytes, and a hash at memory speed, since a keystroke hands its note over.
std::size_t writtenHash(std::string_view id, NoteField field, std::string_view value)
{
    return std::size_t(quickHash(value, quickHash(id, field == NoteField::Text ? 1 : 2)));
}

bool sharesANote(const std::vector<SavedNote> &some, const std::vector<SavedNote> &others)
{
    return std::any_of(some.begin(), some.end(), [&others](const SavedNote &note) {
        return std::any_of(others.begin(), others.end(),
            [&note](const SavedNote &other) { return other.id == note.id; });
    });
}

// Whether every note of the base that `theirs` lacks is among the closed notes: closed on the
// other computer, whose closed notes this side holds, rather than a file of other notes.
bool closedThere(const std::vector<SavedNote> &base, const std::vector<SavedNote> &theirs,
    const std::vector<ClosedNote> &closed)
{
    return std::all_of(base.begin(), base.end(), [&](const SavedNote &note) {
        return std::any_of(theirs.begin(), theirs.end(),
                   [&note](const SavedNote &other) { return other.id == note.id; })
            || std::any_of(closed.begin(), closed.end(),
                [&note](const ClosedNote &entry) { return entry.note.id == note.id; });
    });
}

} // namespace

void AppDelegate::startMerging()
{
    if (notesWatch_)
        return;
    store_->mergeOtherVersions(
        [this](const std::shared_ptr<const OtherNotes> &other) {
            QMetaObject::invokeMethod(
                this,
                [this, other] {
                    if (!terminating_)
                        mergeOther(*other, false);
                },
                Qt::QueuedConnection);
        },
        [this](std::vector<ClosedNote> closed) {
            QMetaObject::invokeMethod(
                this,
                [this, closed = std::move(closed)] {
                    if (!terminating_)
                        otherClosedMerged(closed);
                },
                Qt::QueuedConnection);
        });
    lookSoon_.setSingleShot(true);
    lookSoon_.setInterval(lookDelayMs);
    connect(&lookSoon_, &QTimer::timeout, this, [this] { store_->lookForOtherVersions(); });
    notesWatch_ = new QFileSystemWatcher(this);
    // Without a watch (no inotify descriptor to spare) the saves still find other versions.
    notesWatch_->addPath(store_->path().section(QLatin1Char('/'), 0, -2));
    connect(notesWatch_, &QFileSystemWatcher::directoryChanged, this,
        &AppDelegate::notesDirectoryChanged);
    // What came while the start opened the notes.
    store_->lookForOtherVersions();
}

void AppDelegate::otherClosedMerged(const std::vector<ClosedNote> &closed)
{
    closed_.merged(closed, QDateTime::currentMSecsSinceEpoch());
    if (commands_)
        refreshClosedNotes();
    // A version kept aside because none of its notes were known closed: its closed notes have
    // come since, as a sync tool may bring them after the notes file.
    if (keptAside_ && closedThere(base_, keptAside_->notes, closed_.notes())) {
        const OtherNotes other = *std::exchange(keptAside_, std::nullopt);
        store_->mergeAfterAll(other.digest);
        // Saved whatever the merge finds: a save here may have written over that version
        // meanwhile, keeping it as a copy.
        mergeOther(other, true);
    }
}

void AppDelegate::notesDirectoryChanged()
{
    // Not restarted by every change: a directory that keeps changing is looked at all the same.
    if (!lookSoon_.isActive())
        lookSoon_.start();
}

bool AppDelegate::writtenHere(std::string_view id, NoteField field, std::string_view value) const
{
    return written_.contains(writtenHash(id, field, value));
}

void AppDelegate::rememberWritten(const SavedNote &record)
{
    for (const std::size_t hash : {writtenHash(record.id, NoteField::Text, record.text),
             writtenHash(record.id, NoteField::Color, record.color)}) {
        if (!written_.insert(hash).second)
            continue;
        writtenOrder_.push_back(hash);
        if (writtenOrder_.size() > writtenKept) {
            written_.erase(writtenOrder_.front());
            writtenOrder_.pop_front();
        }
    }
}

void AppDelegate::mergeOther(const OtherNotes &other, bool saveFound)
{
    const bool seen = std::find(merged_.begin(), merged_.end(), other.digest) != merged_.end();
    if (seen) {
        // Merged already: a save that met it again writes now, taking it as merged.
        if (saveFound) {
            accepted_.push_back(other.digest);
            save();
        }
        return;
    }
    // A file that holds none of the notes this side last merged or read, unless they are closed
    // on the other computer (its user closed the last of them), is no other computer's version of
    // them (another notes file put in the place of this one): merged, it would close every note
    // here. It is kept beside the file, as one that does not decode.
    if (!base_.empty() && !sharesANote(base_, other.notes)
        && !closedThere(base_, other.notes, closed_.notes())) {
        store_->keepAsCopy(other.digest);
        keptAside_ = other;
        if (saveFound)
            save();
        return;
    }
    keptAside_.reset();
    merged_.push_back(other.digest);
    if (merged_.size() > mergedKept)
        merged_.pop_front();
    const QtRect primary = screens_->primaryGeometry();
    std::vector<SavedNote> ours;
    ours.reserve(notes.size());
    for (const auto &window : notes)
        ours.push_back(*window->savedRecord(primary));
    const NotesMerge merge = mergeNotes(
        baseWithNotesMadeHere(base_, ours, other.notes), ours, other.notes,
        [this](std::string_view id, NoteField field, std::string_view value) {
            return writtenHere(id, field, value);
        },
        [] { return NoteWindow::freshID().toStdString(); });
    applyMerge(merge);
    base_.clear();
    base_.reserve(merge.notes.size());
    for (const MergedNote &note : merge.notes)
        base_.push_back(note.note);
    accepted_.push_back(other.digest);
    // Saved only when the other side lacks something: saving what it holds already would send
    // the same notes back and forth between the computers.
    if (merge.changesTheirs || saveFound)
        save();
}

void AppDelegate::applyMerge(const NotesMerge &merge)
{
    const QtRect primary = screens_->primaryGeometry();
    std::vector<NoteWindow *> order(merge.notes.size(), nullptr);
    for (std::size_t at = 0; at < merge.notes.size(); ++at) {
        if (merge.notes[at].ours)
            order[at] = notes[*merge.notes[at].ours].get();
    }
    for (const NoteUpdate &update : merge.toUpdate) {
        NoteWindow *window = notes[update.ours].get();
        if (update.text)
            window->takeText(*update.text);
        if (update.color)
            window->setColor(*update.color);
        if (update.id)
            window->setNoteID(QString::fromStdString(*update.id));
    }
    std::vector<NoteWindow *> closing;
    closing.reserve(merge.toClose.size());
    for (const std::size_t at : merge.toClose)
        closing.push_back(notes[at].get());
    for (const NoteToOpen &open : merge.toOpen)
        order[open.at] = openSaved(merge.notes[open.at].note, Focus::Keep);
    for (const ConflictCopy &copy : merge.conflicts) {
        // Cascaded from the note it stands beside, as a new note is from the newest.
        SavedNote record = merge.notes[copy.at].note;
        record.frame = frameString(
            newNoteFrame(frameOf(*notes[copy.beside]), screens_->primaryAvailableArea()));
        NoteWindow *window = openSaved(record, Focus::Keep);
        window->setOwnNotice(
            tr("This note was changed on another computer while it was changed here too: this is "
               "the other computer's text, and the note it stands beside keeps the text typed "
               "here. Click to dismiss."));
        order[copy.at] = window;
    }
    // Closed there: into the closed notes, so that Reopen Closed Note brings it back. Nobody
    // closed it here, so the program does not end with the last one.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    for (NoteWindow *window : closing) {
        if (closed_.keep(*window->savedRecord(primary), now) && commands_)
            commands_->reopenClosedNote->setEnabled(true);
        closedThere_.insert(window->noteID().toStdString());
        rising_->forget(window);
    }
    // The notes in the merge's order: the stacking of a rise and the next start follow it.
    std::vector<std::unique_ptr<NoteWindow, DeleteLater>> ordered;
    ordered.reserve(order.size());
    for (NoteWindow *window : order) {
        const auto at = std::find_if(notes.begin(), notes.end(),
            [window](const auto &entry) { return entry.get() == window; });
        if (at != notes.end() && *at)
            ordered.push_back(std::move(*at));
    }
    std::erase_if(notes, [&closing](const auto &entry) {
        return !entry || std::find(closing.begin(), closing.end(), entry.get()) != closing.end();
    });
    // Anything the merge did not place (none should be) stays, after the others.
    for (auto &left : notes)
        ordered.push_back(std::move(left));
    notes = std::move(ordered);
    session_.notesChanged();
}

// Closed notes coming back: Reopen Closed Note, and the tray's list of the notes closed last.

#include "app/appdelegate.h"
#include "app/mainmenu.h"
#include "app/startchoice.h"
#include "notes/notetextview.h"
#include "notes/notetitle.h"
#include "notes/notewindow.h"
#include "notes/placement.h"
#include "platform/screens.h"
#include "platform/windowsystem.h"
#include "storage/framestring.h"
#include "storage/notesstore.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>

#include <algorithm>

namespace {

// How many of the notes closed last the tray lists.
constexpr std::size_t listedClosedNotes = 10;

} // namespace

void AppDelegate::keepClosed(const SavedNote &record)
{
    if (!worthKeeping(record))
        return;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    closedNotes_ = withClosed(std::move(closedNotes_), {record, now}, now);
    // Handed over before the save that goes without the note: the writer writes it first.
    saveClosed();
    if (menu_)
        menu_->reopenClosedNote->setEnabled(true);
}

void AppDelegate::reopenClosedNote()
{
    // A note open already was kept by a close whose removal from the notes file a crash cut
    // short, or is one reopened whose save is not written yet: the one before it comes back.
    const auto found = std::find_if(closedNotes_.begin(), closedNotes_.end(),
        [this](const ClosedNote &c) { return !isOpen(c.note.id); });
    if (found != closedNotes_.end())
        reopen(ClosedNote(*found));
    refreshMenus();
}

void AppDelegate::reopenClosedNote(const std::string &id, qint64 closedAt)
{
    const auto found = std::find_if(closedNotes_.begin(), closedNotes_.end(),
        [&](const ClosedNote &c) { return c.note.id == id && c.closedAt == closedAt; });
    if (found != closedNotes_.end() && !isOpen(id))
        reopen(ClosedNote(*found));
    refreshMenus();
}

void AppDelegate::reopen(const ClosedNote &closed)
{
    if (startChoice_)
        startChoice_->choose();
    const SavedNote &record = closed.note;
    const Rect saved = rectFromFrameString(record.frame);
    const std::vector<Rect> areas = screens_->availableAreas();
    NoteWindow *window = makeNote(restoredFrame(saved, areas, screens_->primaryAvailableArea()),
        QString::fromStdString(record.text), QString::fromStdString(record.id));
    window->setColor(record.color);
    if (!windowSystemTellsPositions() || isFarLargerThanScreens(saved, areas))
        window->keepFrame(record.frame);
    window->show();
    window->raise();
    window->activateWindow();
    window->textView()->setFocus(Qt::OtherFocusReason);
    save();
    // Forgotten only once the notes file holds it: until this save, or a later one, is written,
    // it is in both files, and a failed save loses nothing.
    reopened_.push_back({lastTicket_, record.id, closed.closedAt});
}

void AppDelegate::forgetReopened(const NotesFileWrite &written, NotesWriter::Ticket ticket)
{
    if (!written.ok || reopened_.empty())
        return;
    bool forgot = false;
    std::erase_if(reopened_, [&](const Reopened &reopened) {
        if (reopened.ticket > ticket)
            return false;
        forgot |= std::erase_if(closedNotes_, [&](const ClosedNote &c) {
            return c.note.id == reopened.id && c.closedAt == reopened.closedAt;
        }) > 0;
        return true;
    });
    if (forgot)
        saveClosed();
}

void AppDelegate::saveClosed()
{
    store_->saveClosed(std::make_shared<const std::vector<ClosedNote>>(closedNotes_));
}

void AppDelegate::refreshClosedNotes()
{
    QMenu *list = menu_->closedNotesMenu();
    list->clear();
    std::size_t listed = 0;
    for (const ClosedNote &entry : closedNotes_) {
        if (listed == listedClosedNotes)
            break;
        // Open already: choosing it would open it twice.
        if (isOpen(entry.note.id))
            continue;
        ++listed;
        QString title
            = titleLine(QString::fromStdString(entry.note.text)).value_or(emptyNoteTitle());
        // A menu reads '&' as the mark of a key.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = list->addAction(title);
        connect(action, &QAction::triggered, this,
            [this, id = entry.note.id, at = entry.closedAt] { reopenClosedNote(id, at); });
    }
    list->setEnabled(listed > 0);
    menu_->reopenClosedNote->setEnabled(listed > 0);
}

bool AppDelegate::isOpen(const std::string &id) const
{
    return std::any_of(notes.begin(), notes.end(),
        [&](const auto &window) { return window->noteID().toStdString() == id; });
}

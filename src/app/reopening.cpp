// Closed notes coming back: Reopen Closed Note, and the tray's list of the notes closed last.

#include "app/appdelegate.h"
#include "app/mainmenu.h"
#include "notes/notetextview.h"
#include "notes/notetitle.h"
#include "notes/notewindow.h"
#include "notes/placement.h"
#include "platform/screens.h"
#include "storage/closednotesstore.h"
#include "storage/framestring.h"

#include <QAction>
#include <QMenu>

#include <algorithm>

namespace {

// How many of the notes closed last the tray lists.
constexpr std::size_t listedClosedNotes = 10;

} // namespace

void AppDelegate::reopenClosedNote()
{
    const std::vector<ClosedNote> closed = closed_->list();
    // A note open already was kept by a close whose removal from the notes file a crash cut
    // short: it is there to be seen, and the one before it is what comes back.
    const auto found = std::find_if(
        closed.begin(), closed.end(), [this](const ClosedNote &c) { return !isOpen(c.note.id); });
    if (found != closed.end())
        reopen(*found);
    refreshMenus();
}

void AppDelegate::reopenClosedNote(const std::string &id, qint64 closedAt)
{
    const std::vector<ClosedNote> closed = closed_->list();
    const auto found = std::find_if(closed.begin(), closed.end(),
        [&](const ClosedNote &c) { return c.note.id == id && c.closedAt == closedAt; });
    if (found != closed.end())
        reopen(*found);
    refreshMenus();
}

void AppDelegate::reopen(const ClosedNote &closed)
{
    const SavedNote &record = closed.note;
    const Rect saved = rectFromFrameString(record.frame);
    const std::vector<Rect> areas = screens_->availableAreas();
    NoteWindow *window = makeNote(restoredFrame(saved, areas, screens_->primaryAvailableArea()),
        QString::fromStdString(record.text), QString::fromStdString(record.id));
    window->setColor(record.color);
    if (isFarLargerThanScreens(saved, areas))
        window->keepFrame(record.frame);
    window->show();
    window->raise();
    window->activateWindow();
    window->textView()->setFocus(Qt::OtherFocusReason);
    save();
    // Forgotten only once the notes file holds it: a failed save leaves it in both, and nothing
    // is lost.
    finishSaving();
    if (saveProblem_.isEmpty())
        closed_->forget(record.id, closed.closedAt);
}

void AppDelegate::refreshClosedNotes()
{
    const std::vector<ClosedNote> closed = closed_->list();
    QMenu *list = menu_->closedNotesMenu();
    list->clear();
    for (std::size_t i = 0; i < closed.size() && i < listedClosedNotes; ++i) {
        const ClosedNote &entry = closed[i];
        QString title = titleLine(QString::fromStdString(entry.note.text))
                            .value_or(QString::fromUtf16(emptyNoteTitle));
        // A menu reads '&' as the mark of a key.
        title.replace(QLatin1Char('&'), QStringLiteral("&&"));
        QAction *action = list->addAction(title);
        connect(action, &QAction::triggered, this,
            [this, id = entry.note.id, at = entry.closedAt] { reopenClosedNote(id, at); });
    }
    list->setEnabled(!closed.empty());
    menu_->reopenClosedNote->setEnabled(std::any_of(
        closed.begin(), closed.end(), [this](const ClosedNote &c) { return !isOpen(c.note.id); }));
}

bool AppDelegate::isOpen(const std::string &id) const
{
    return std::any_of(notes.begin(), notes.end(),
        [&](const auto &window) { return window->noteID().toStdString() == id; });
}

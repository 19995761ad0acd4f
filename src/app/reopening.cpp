// Closed notes coming back: Reopen Closed Note, and the tray's list of the notes closed last.

#include "app/appdelegate.h"
#include "app/commands.h"
#include "app/startchoice.h"
#include "notes/notetitle.h"
#include "notes/notewindow.h"

#include <QAction>
#include <QDateTime>
#include <QMenu>

#include <algorithm>

namespace {

// How many of the notes closed last the tray lists.
constexpr std::size_t listedClosedNotes = 10;

} // namespace

void AppDelegate::reopenClosedNote()
{
    if (const auto closed
        = closed_.newestNotOpen([this](const std::string &id) { return isOpen(id); }))
        reopen(*closed);
    refreshMenus();
}

void AppDelegate::reopenClosedNote(const std::string &id, qint64 closedAt)
{
    if (const auto closed
        = closed_.find(id, closedAt, [this](const std::string &open) { return isOpen(open); }))
        reopen(*closed);
    refreshMenus();
}

void AppDelegate::reopen(const ClosedNote &closed)
{
    if (startChoice_)
        startChoice_->choose();
    if (closedThere_.contains(closed.note.id)) {
        SavedNote record = closed.note;
        record.id = NoteWindow::freshID().toStdString();
        openSaved(record, Focus::Take);
    } else {
        openSaved(closed.note, Focus::Take);
    }
    save();
    // Forgotten only once the notes file holds it: until this save, or a later one, is written,
    // it is in both files, and a failed save loses nothing.
    closed_.reopened(closed, session_.lastTicket(), QDateTime::currentMSecsSinceEpoch());
}

void AppDelegate::refreshClosedNotes()
{
    QMenu *list = commands_->closedNotesMenu();
    list->clear();
    std::size_t listed = 0;
    for (const ClosedNote &entry : closed_.notes()) {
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
    commands_->reopenClosedNote->setEnabled(listed > 0);
}

bool AppDelegate::isOpen(const std::string &id) const
{
    return std::any_of(notes.begin(), notes.end(),
        [&](const auto &window) { return window->noteID().toStdString() == id; });
}

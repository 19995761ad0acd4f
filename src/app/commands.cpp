/*
 * Builds the actions once, in the constructor, and arranges them into the tray menu and its
 * submenus. The note menu is handed out as a list of the same actions, so a title, check mark or
 * enabled state set on one shows wherever it appears. The Rise Every and Colour entries carry
 * their value as data, and showRiseEvery and showColor find the entry to check by comparing that
 * data. The constructor's order matters: the submenus and separators must be in place before the
 * lists that use them.
 */
#include "app/commands.h"

#include "notes/notebackground.h"
#include "rising/pauselook.h"
#include "rising/risechoices.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>

namespace {

QAction *command(QObject *owner, const QString &title, const QList<QKeySequence> &shortcuts = {})
{
    auto *action = new QAction(title, owner);
    action->setShortcuts(shortcuts);
    return action;
}

QKeySequence ctrl(int key)
{
    // Adds Ctrl alone; shortcuts that need Shift as well are written out where they are used.
    return {Qt::CTRL | Qt::Key(key)};
}

// A small square of the colour, with an edge a little darker, for its menu entry.
QIcon swatch(const QColor &color)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        // 16 by 16 pixels for ratio 1 and 32 by 32 for ratio 2. With the device pixel ratio set,
        // both are painted in the same 16-unit coordinates.
        QPixmap pixmap(QSize(16, 16) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color.darker(140), 1.0));
        painter.setBrush(color);
        // The half-unit offset puts the one-unit pen on whole pixels: the edge runs from 1 to 2
        // and from 14 to 15, leaving a clear margin of one.
        painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

Commands::Commands(bool risingPaused, double riseEvery)
    : owner_(std::make_unique<QObject>()),
      riseEvery_(std::make_unique<QMenu>(tr("Rise Every"))),
      textSize_(std::make_unique<QMenu>(tr("Text Size"))),
      color_(std::make_unique<QMenu>(tr("Colour"))),
      closedNotes_(std::make_unique<QMenu>(tr("Closed Notes"))),
      tray_(std::make_unique<QMenu>(QStringLiteral("Pemblet")))
{
    QObject *o = owner_.get();
    newNote = command(o, tr("New Note"), {ctrl(Qt::Key_N)});
    reopenClosedNote
        = command(o, tr("Reopen Closed Note"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)});
    closeNote = command(o, tr("Close Note"), {ctrl(Qt::Key_W)});
    riseNow = command(o, tr("Bring Notes to Front"));
    pause = command(o, QString::fromStdString(pauseActionTitle(risingPaused)), {ctrl(Qt::Key_P)});
    startAtLogin = command(o, tr("Start at Login"));
    startAtLogin->setCheckable(true);
    quit = command(o, tr("Quit (open notes come back next time)"), {ctrl(Qt::Key_Q)});
    quit->setMenuRole(QAction::QuitRole);
    // Ctrl+= too: on most layouts the plus needs Shift.
    largerText = command(o, tr("Larger"), {ctrl(Qt::Key_Plus), ctrl(Qt::Key_Equal)});
    smallerText = command(o, tr("Smaller"), {ctrl(Qt::Key_Minus)});
    normalText = command(o, tr("Normal Size"), {ctrl(Qt::Key_0)});
    undo = command(o, tr("Undo"), {ctrl(Qt::Key_Z)});
    redo = command(o, tr("Redo"), {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    cut = command(o, tr("Cut"), {ctrl(Qt::Key_X)});
    copy = command(o, tr("Copy"), {ctrl(Qt::Key_C)});
    paste = command(o, tr("Paste"), {ctrl(Qt::Key_V)});
    selectAll = command(o, tr("Select All"), {ctrl(Qt::Key_A)});

    textSize_->addActions({largerText, smallerText, normalText});
    riseChoices = new QActionGroup(o);
    // The leading :: reaches the list of intervals; the plain name here is the action group
    // member.
    for (const double seconds : ::riseChoices) {
        QAction *choice = riseChoices->addAction(QString::fromStdString(riseChoiceTitle(seconds)));
        choice->setCheckable(true);
        choice->setData(seconds);
    }
    riseEvery_->addActions(riseChoices->actions());
    // Called once the standard entries are in the menu, so that an entry added for another
    // interval lands after them.
    showRiseEvery(riseEvery);
    colorChoices = new QActionGroup(o);
    for (const NoteColorChoice &choice : noteColorChoices()) {
        const std::string key(choice.key);
        QAction *entry = colorChoices->addAction(swatch(noteColorFor(key)),
            QCoreApplication::translate("NoteColors", choice.title.data()));
        // translate reads the title up to a NUL, so the titles must end with one.
        entry->setCheckable(true);
        entry->setData(QString::fromStdString(key));
    }
    color_->addActions(colorChoices->actions());

    // Each separator() call appends to separators_, and a braced list is evaluated from left to
    // right. The four lines therefore get indexes 0 to 3 in tray order, which noteMenu relies on:
    // adding or moving one here shifts its indexes.
    tray_->addActions({newNote, reopenClosedNote, closedNotes_->menuAction(), separator(),
        textSize_->menuAction(), separator(), riseNow, pause, riseEvery_->menuAction(), separator(),
        startAtLogin, separator(), quit});
}

// Defined here, where QMenu is a complete type, as the unique_ptr members need for deletion.
Commands::~Commands() = default;

QAction *Commands::separator()
{
    auto *line = new QAction(owner_.get());
    line->setSeparator(true);
    separators_.append(line);
    return line;
}

QList<QAction *> Commands::noteMenu() const
{
    // The separators are those the tray menu uses: a separator may stand in several menus.
    return {newNote, reopenClosedNote, closeNote, separators_[0], color_->menuAction(),
        textSize_->menuAction(), separators_[1], riseNow, pause, riseEvery_->menuAction(),
        separators_[2], startAtLogin, separators_[3], quit};
}

QList<QAction *> Commands::withShortcuts() const
{
    // Kept by hand: a command given a shortcut must be added here too. riseNow and startAtLogin
    // have none.
    return {newNote, reopenClosedNote, closeNote, pause, quit, largerText, smallerText, normalText,
        undo, redo, cut, copy, paste, selectAll};
}

void Commands::showColor(const std::string &key) const
{
    const QString word = QString::fromStdString(key);
    // A word that matches no entry leaves them all unchecked.
    for (QAction *choice : colorChoices->actions())
        choice->setChecked(choice->data().toString() == word);
}

void Commands::showRiseEvery(double seconds)
{
    for (QAction *choice : riseChoices->actions()) {
        // Exact comparison works because the data holds the very double the entry was made from.
        // The group is exclusive, so checking this entry unchecks the previous one.
        if (choice->data().toDouble() == seconds) {
            choice->setChecked(true);
            return;
        }
    }
    // An interval the command line gave: its own entry, after the others.
    QAction *given = riseChoices->addAction(QString::fromStdString(riseChoiceTitle(seconds)));
    given->setCheckable(true);
    // The data lets a later call with the same interval find this entry instead of adding a
    // second.
    given->setData(seconds);
    given->setChecked(true);
    riseEvery_->addAction(given);
}

/*
 * Builds a menu bar with an application menu and an Edit menu, and keeps a pointer to each command
 * so that other code can connect to it. The constructor does all the work through addCommand;
 * afterwards the object only hands out its menus and the list of commands.
 */
#include "app/mainmenu.h"

#include "rising/pauselook.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction *addCommand(QMenu *menu, const QString &title, const QKeySequence &shortcut)
{
    // The menu owns the action it creates here, so the pointer returned is valid only while the
    // menu lives.
    QAction *action = menu->addAction(title);
    action->setShortcut(shortcut);
    return action;
}

} // namespace

// The bar owns both menus and, through them, the actions: the raw pointers in this class end with
// bar_.
MainMenu::MainMenu(bool risingPaused) : bar_(std::make_unique<QMenuBar>())
{
    // The application menu has no title of its own; desktops with a global menu show the
    // application's name in its place.
    applicationMenu_ = bar_->addMenu(QStringLiteral("Pemblet"));
    newNote = addCommand(
        applicationMenu_, QStringLiteral("New Note"), QKeySequence(Qt::CTRL | Qt::Key_N));
    // The title reflects the paused state at construction; a later change has to be set on the
    // action.
    pause = addCommand(applicationMenu_, QString::fromStdString(pauseActionTitle(risingPaused)),
        QKeySequence(Qt::CTRL | Qt::Key_P));
    applicationMenu_->addSeparator();
    quit = addCommand(applicationMenu_, QStringLiteral("Quit (open notes come back next time)"),
        QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);

    editMenu_ = bar_->addMenu(QStringLiteral("Edit"));
    closeNote
        = addCommand(editMenu_, QStringLiteral("Close Note"), QKeySequence(Qt::CTRL | Qt::Key_W));
    editMenu_->addSeparator();
    undo = addCommand(editMenu_, QStringLiteral("Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    redo = addCommand(
        editMenu_, QStringLiteral("Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    editMenu_->addSeparator();
    cut = addCommand(editMenu_, QStringLiteral("Cut"), QKeySequence(Qt::CTRL | Qt::Key_X));
    copy = addCommand(editMenu_, QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    paste = addCommand(editMenu_, QStringLiteral("Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    selectAll
        = addCommand(editMenu_, QStringLiteral("Select All"), QKeySequence(Qt::CTRL | Qt::Key_A));
}

MainMenu::~MainMenu() = default;

QList<QAction *> MainMenu::commands() const
{
    // Listed by hand, so a new command must be added here as well.
    return {newNote, pause, quit, closeNote, undo, redo, cut, copy, paste, selectAll};
}

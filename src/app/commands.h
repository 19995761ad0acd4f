#pragma once

#include <QCoreApplication>
#include <QList>

#include <memory>
#include <string>

class QAction;
class QActionGroup;
class QMenu;
class QObject;

// The application's commands, built once with their shortcuts, and the menus a user opens: each
// note's own menu (a right-click in its band, and after the editing commands in its text) and the
// tray icon's. The same actions serve every note window (so the shortcuts work in each), both
// menus and the submenus they share, the Colour submenu too: it acts on the note whose menu opened
// last, so that a note costs no menu of its own. There is no menu bar.
class Commands final {
    Q_DECLARE_TR_FUNCTIONS(Commands)

public:
    Commands(bool risingPaused, double riseEvery);
    ~Commands();
    Commands(const Commands &) = delete;
    Commands &operator=(const Commands &) = delete;

    // The commands of a note's menu, in order.
    [[nodiscard]] QList<QAction *> noteMenu() const;
    [[nodiscard]] QMenu *trayMenu() const { return tray_.get(); }
    // In the tray menu: the notes closed last, filled in before it shows.
    [[nodiscard]] QMenu *closedNotesMenu() const { return closedNotes_.get(); }
    [[nodiscard]] QMenu *riseEveryMenu() const { return riseEvery_.get(); }
    [[nodiscard]] QMenu *colorMenu() const { return color_.get(); }
    // Checks the Colour entry of the word the notes file keeps for a colour.
    void showColor(const std::string &key) const;
    // Every command with a shortcut, for the note windows.
    [[nodiscard]] QList<QAction *> withShortcuts() const;

    // Checks the Rise Every entry of this interval, adding one for it when the menu has none.
    void showRiseEvery(double seconds);

    QAction *newNote = nullptr;
    QAction *reopenClosedNote = nullptr;
    QAction *closeNote = nullptr;
    QAction *riseNow = nullptr;
    QAction *pause = nullptr;
    QAction *startAtLogin = nullptr;
    QAction *quit = nullptr;
    QAction *largerText = nullptr;
    QAction *smallerText = nullptr;
    QAction *normalText = nullptr;
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    QAction *cut = nullptr;
    QAction *copy = nullptr;
    QAction *paste = nullptr;
    QAction *selectAll = nullptr;
    // The Rise Every entries; each one's data is its interval in seconds.
    QActionGroup *riseChoices = nullptr;
    // The Colour entries; each one's data is the word the notes file keeps for its colour.
    QActionGroup *colorChoices = nullptr;

private:
    QAction *separator();

    // Owns the actions; declared first, so that it goes last.
    std::unique_ptr<QObject> owner_;
    std::unique_ptr<QMenu> riseEvery_;
    std::unique_ptr<QMenu> textSize_;
    std::unique_ptr<QMenu> color_;
    std::unique_ptr<QMenu> closedNotes_;
    std::unique_ptr<QMenu> tray_;
    QList<QAction *> separators_;
};

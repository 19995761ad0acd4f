#pragma once

#include <QList>

#include <memory>

class QAction;
class QMenu;
class QMenuBar;

// The application's commands, built once: the application menu and the Edit menu, in their
// order, with their shortcuts. The same actions serve the menu bar, every note window (so the
// shortcuts work there), the notes' context menus and the tray menu.
class MainMenu final {
public:
    explicit MainMenu(bool risingPaused);
    ~MainMenu();
    MainMenu(const MainMenu &) = delete;
    MainMenu &operator=(const MainMenu &) = delete;

    [[nodiscard]] QMenuBar *menuBar() const { return bar_.get(); }
    [[nodiscard]] QMenu *applicationMenu() const { return applicationMenu_; }
    [[nodiscard]] QMenu *editMenu() const { return editMenu_; }
    // Every command of both menus, separators left out.
    [[nodiscard]] QList<QAction *> commands() const;

    QAction *newNote = nullptr;
    QAction *pause = nullptr;
    QAction *quit = nullptr;
    QAction *closeNote = nullptr;
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    QAction *cut = nullptr;
    QAction *copy = nullptr;
    QAction *paste = nullptr;
    QAction *selectAll = nullptr;

private:
    std::unique_ptr<QMenuBar> bar_;
    QMenu *applicationMenu_ = nullptr;
    QMenu *editMenu_ = nullptr;
};

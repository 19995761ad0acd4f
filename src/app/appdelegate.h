#pragma once

#include "app/arguments.h"
#include "notes/notecolor.h"
#include "platform/coordinates.h"
#include "platform/rect.h"
#include "platform/windowraiser.h"
#include "storage/savednote.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class MainMenu;
class NotesStore;
struct NotesFileWrite;
class NoteWindow;
class QAction;
class QSystemTrayIcon;
class Rising;
class Screens;

// The one controller: owns every open note and all state, and carries out every operation:
// the launch, new notes, saving and restoring, the rise and pausing.
class AppDelegate final : public QObject {
    Q_OBJECT
public:
    // `store` keeps the notes file; `raiser` puts the notes in front at each rise, without one
    // the window system's own.
    AppDelegate(const LaunchOptions &options, std::unique_ptr<Screens> screens,
        std::unique_ptr<NotesStore> store, std::unique_ptr<WindowRaiser> raiser = nullptr,
        QObject *parent = nullptr);
    ~AppDelegate() override;

    // Called once the event loop runs.
    void applicationDidFinishLaunching();
    // The running application was started again, or its tray icon clicked.
    void applicationShouldHandleReopen();
    // False once the program is on its way out: a reopen then would open a note nobody sees.
    [[nodiscard]] bool acceptsReopen() const { return !terminating_; }
    void applicationWillTerminate();

    void textDidChange();
    void windowDidMove();
    void windowDidEndLiveResize();
    void windowWillClose(NoteWindow *window);

    void newNote();
    void togglePause();
    // Ends the program through the normal path; every open note stays in the notes file.
    void terminate();
    // The desktop session is ending: what is open now is what comes back next time.
    void sessionWillEnd();

signals:
    // After each attempt to write the notes file, whatever its outcome.
    void notesFileWritten();

private:
    friend struct AppDelegateProbe;

    const QString &saveURL();
    // Hands what is on screen to the notes store's writer thread; returns at once.
    void save();
    // The outcome of one write, back on the main thread: the save-problem mark, notesFileWritten.
    void saved(const NotesFileWrite &written);
    // Waits until what was last saved is in the file, and handles the outcomes that came.
    void finishSaving();
    int restoreNotes();
    // Opens the next few notes of the start; the rest after the event loop has turned.
    void restoreSome();
    void finishRestoring();
    NoteWindow *makeNote(const Rect &frame, const QString &text, const std::optional<QString> &id);
    void restartRiseTimer();
    void riseNotes();

    [[nodiscard]] Rect frameOf(const NoteWindow &window) const;
    [[nodiscard]] NoteWindow *activeNote() const;
    void applyPauseLook(NoteWindow &window, bool paused) const;
    void showKeptCopyNotice(const QString &notice);
    void connectCommands();
    void showTrayIcon();

    // Windows are deleted from the event loop, never inside one of their own handlers.
    struct DeleteLater {
        void operator()(NoteWindow *window) const;
    };
    std::vector<std::unique_ptr<NoteWindow, DeleteLater>> notes;
    const QColor noteColor = noteBackgroundColor();
    bool restoring = false;
    const double riseInterval;
    QAction *pauseMenuItem = nullptr;
    const bool launchedAtLogin;

    std::unique_ptr<Screens> screens_;
    std::unique_ptr<NotesStore> store_;
    // The notes' records as the last save had them, in the order of `notes`, and what makes the
    // next save look at more than the notes that reported an outdated record: a note made or
    // closed, another primary screen.
    std::shared_ptr<NotesSnapshot> records_ = std::make_shared<NotesSnapshot>();
    std::vector<NoteWindow *> outdated_;
    // A start opens its notes a few at a time, the event loop turning between them, so that the
    // notes shown can be typed into, a termination signal is heard and the X events of a few
    // windows at a time are handled. Until the last is open, the records not opened yet, in file
    // order: a save meanwhile writes them, as they were read, after the open notes.
    std::vector<std::shared_ptr<const SavedNote>> toRestore_;
    std::size_t restoredSoFar_ = 0;
    bool recordsComplete_ = false;
    QtRect recordsPrimary_;
    // Receives the writer's outcomes on the main thread, and nothing else: finishSaving()
    // delivers what it was sent without running other queued calls early.
    QObject writeResults_;
    std::unique_ptr<MainMenu> menu_;
    // The rise timer, the fades and the raiser.
    std::unique_ptr<Rising> rising_;
    QSystemTrayIcon *tray_ = nullptr;
    // Why the last save failed, shown on every note; empty while saving works.
    QString saveProblem_;
    // Where another program's version of the notes file was kept, shown on every note until
    // dismissed; empty when there is nothing to tell.
    QString keptCopyNotice_;
    // An edit came while the writer was busy: its save waits for the write to end.
    bool savePending_ = false;
    // Set once quitting has begun: windows that close from then on are not the user's doing.
    bool terminating_ = false;
};

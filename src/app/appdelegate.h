#pragma once

#include "app/appicon.h"
#include "app/arguments.h"
#include "instance/instancesocket.h"
#include "notes/notecolor.h"
#include "platform/coordinates.h"
#include "platform/rect.h"
#include "platform/windowraiser.h"
#include "storage/closednotes.h"
#include "storage/noteswriter.h"
#include "storage/reusableshared.h"
#include "storage/savednote.h"

#include <QColor>
#include <QDateTime>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class MainMenu;
class NotesStore;
struct NotesFileWrite;
class NoteWindow;
class QAction;
class QMenu;
class QMessageBox;
class QSystemTrayIcon;
class Rising;
class SaveRetry;
class Screens;
class StartChoice;

// The one controller: owns every open note and the pieces that keep the rest (the notes store,
// the rising, the screens, the menu), runs the launch and the named operations and callbacks,
// and hands saving and restoring to the store and rising and pausing to `Rising`.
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
    // True once the program is on its way out: a reopen then would open a note nobody sees.
    [[nodiscard]] bool isQuitting() const { return terminating_; }
    void applicationWillTerminate();

    void textDidChange();
    void windowDidMove();
    void windowDidEndLiveResize();
    void windowWillClose(NoteWindow *window);
    // The window manager has placed a note that was shown.
    void windowWasPlaced(NoteWindow *window);

    void newNote();
    // Brings back the note closed last that is not open, at its frame and focused; another call
    // brings back the one before.
    void reopenClosedNote();
    // Brings back the note with that identifier closed at that moment.
    void reopenClosedNote(const std::string &id, qint64 closedAt);
    void togglePause();
    // One rise now, as the timer makes it, paused or not.
    void bringNotesToFront();
    // From now on and in later runs, notes rise at this interval.
    void chooseRiseEvery(double seconds);
    // One size of text for every note, kept for later runs.
    void changeTextSize(int percent);
    void setNoteColor(NoteWindow *window, const std::string &key);
    // Makes or removes the autostart entry, as the Start at Login check asks.
    void setStartAtLogin(bool on);
    // Ends the program at the user's word (the Quit command, the last note closed) through the
    // normal path; every open note stays in the notes file. The notes go from the screen at
    // once; the program ends once the last save is written, or asks first when it cannot be.
    void terminate();
    // Ends the program when told to (a termination signal): the same, but asking nobody; told
    // again, or when the last save does not finish within quitPatienceMs, it ends at once.
    void terminateOnSignal();
    // The program ends with a write still at the disk: its writer thread cannot be waited for,
    // so the process must end without destroying the controller.
    [[nodiscard]] bool abandonedSaving() const { return abandoned_; }
    // The desktop session is ending: what is open now is what comes back next time.
    void sessionWillEnd();

    // How long quitting waits for the last save.
    static constexpr int quitPatienceMs = int(std::chrono::milliseconds(quitPatience).count());

signals:
    // After each attempt to write the notes file, whatever its outcome.
    void notesFileWritten();

private:
    friend struct AppDelegateProbe;

    // Where the notes file lives, as a local file path: the form that file operations and
    // messages take (no file: URL is made). The first use makes the notes directory.
    const QString &saveURL();
    // Hands what is on screen to the notes store's writer thread; returns at once. After a change
    // of the user's (an edit, a move, a finished resize, a note made or closed).
    void save();
    // The same when the user changed nothing since (a save tried again, quitting): what the
    // notes file lacks stays as it was.
    void saveAgain();
    void handOver(bool change);
    // The outcome of one write, back on the main thread: the save-problem mark, notesFileWritten.
    void saved(const NotesFileWrite &written, NotesWriter::Ticket ticket);
    // Waits until what was last saved is in the file, and handles the outcomes that came.
    void finishSaving();
    // The same, waiting no longer than `patience`: false when the writing goes on.
    bool finishSaving(std::chrono::milliseconds patience);

    // The way out (quitting.cpp): whether a user is there to be asked.
    enum class QuitKind { Asked, Told };
    void quit(QuitKind kind);
    void trySavingToQuit();
    void quitSaved(const NotesFileWrite &written);
    void askBeforeQuitting(const QString &reason);
    void stayOpen();
    void endQuitting(int status);
    void endWithoutSaving(const QString &why);
    // What the notes file may lack, for a message; empty when it holds every change.
    [[nodiscard]] QString unsavedChanges() const;
    int restoreNotes();
    // What opening these notes takes of memory at most.
    [[nodiscard]] std::uint64_t memoryToRestore(const std::vector<SavedNote> &records) const;
    // Opens the next few notes of the start; the rest after the event loop has turned.
    void restoreSome();
    // Opens one saved note as the start does, shown without taking the focus.
    NoteWindow *openRestored(const SavedNote &record);
    // Opens the last saved note, the one the user looks at first (it gets the focus at the end),
    // alone; the others follow once it has painted.
    void restoreLastFirst();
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
    // Brings what the menus show to the truth of the moment: the autostart entry may have been
    // made or removed by hand.
    void refreshMenus();
    // Keeps a note the user closes, before the notes file goes without it.
    void keepClosed(const SavedNote &record);
    // Opens a closed note as it was; it is forgotten once the notes file holds it.
    void reopen(const ClosedNote &closed);
    // A write's outcome: the notes reopened before it are forgotten once it worked.
    void forgetReopened(const NotesFileWrite &written, NotesWriter::Ticket ticket);
    // Hands the closed notes to the store's writer.
    void saveClosed();
    // The tray's list of the closed notes and Reopen Closed Note's state.
    void refreshClosedNotes();
    // Whether a note with this identifier is open.
    [[nodiscard]] bool isOpen(const std::string &id) const;
    // A note's menu, or its text's, is about to open: what the menus show is brought up to date,
    // and the Colour entries act on that note.
    void noteMenuOpening(NoteWindow *window);

    // Windows are deleted from the event loop, never inside one of their own handlers.
    struct DeleteLater {
        void operator()(NoteWindow *window) const;
    };
    // These keep the names the controller's design gives them, by which docs and tests know
    // them, rather than the trailing underscore of the other members.
    // NOLINTBEGIN(readability-identifier-naming)
    std::vector<std::unique_ptr<NoteWindow, DeleteLater>> notes;
    const QColor noteColor = noteBackgroundColor();
    bool restoring = false;
    // From the command line, else chosen from the menu; the menu changes it.
    double riseInterval;
    QAction *pauseMenuItem = nullptr;
    const bool launchedAtLogin;
    // NOLINTEND(readability-identifier-naming)

    std::unique_ptr<Screens> screens_;
    std::unique_ptr<NotesStore> store_;
    // The notes closed by the user, newest first, as the writer is to keep them beside the notes
    // file; read at launch.
    std::vector<ClosedNote> closedNotes_;
    // Notes reopened whose save has not been seen written: until then they stay closed notes too.
    struct Reopened {
        NotesWriter::Ticket ticket = 0;
        std::string id;
        qint64 closedAt = 0;
    };
    std::vector<Reopened> reopened_;
    // The notes' records as the last save had them, in the order of `notes`, and what makes the
    // next save look at more than the notes that reported an outdated record: a note made or
    // closed, another primary screen.
    ReusableShared<NotesSnapshot> records_;
    std::vector<NoteWindow *> outdated_;
    // A start opens its notes a few at a time, the event loop turning between them, so that the
    // notes shown can be typed into, a termination signal is heard and the X events of a few
    // windows at a time are handled. Until the last is open, the records not opened yet, in file
    // order: a save meanwhile writes them, as they were read, after the open notes.
    std::vector<std::shared_ptr<const SavedNote>> toRestore_;
    std::size_t restoredSoFar_ = 0;
    // The last saved note, opened before the others: until they are, it stands after them in
    // `notes`, and a save writes it after those not opened yet.
    QPointer<NoteWindow> openedFirst_;
    // From the first note of a start that opens more than one until the last note is given the
    // focus, or not: whether the user chose another note meanwhile.
    std::unique_ptr<StartChoice> startChoice_;
    bool recordsComplete_ = false;
    QtRect recordsPrimary_;
    // Receives the writer's outcomes on the main thread, and nothing else: finishSaving()
    // delivers what it was sent without running other queued calls early.
    QObject writeResults_;
    // The application's icon, drawn once: every note shows it, and the tray.
    const QIcon icon_ = appIcon();
    std::unique_ptr<MainMenu> menu_;
    // Every note's menu: the same list of commands for each.
    QList<QAction *> noteCommands_;
    // The note whose menu opened last: the one the Colour entries act on.
    QPointer<NoteWindow> menuNote_;
    // The rise timer, the fades and the raiser.
    std::unique_ptr<Rising> rising_;
    QSystemTrayIcon *tray_ = nullptr;
    // Why the last save failed, shown on every note; empty while saving works.
    QString saveProblem_;
    // Tries a failed save again, a QObject child.
    SaveRetry *saveRetry_ = nullptr;
    // Where another program's version of the notes file was kept, shown on every note until
    // dismissed; empty when there is nothing to tell.
    QString keptCopyNotice_;
    // An edit came while the writer was busy: its save waits for the write to end.
    bool savePending_ = false;
    // Set once quitting has begun: windows that close from then on are not the user's doing.
    bool terminating_ = false;
    // The ticket of the last save handed over, and of the last one that held a change.
    NotesWriter::Ticket lastTicket_ = 0;
    NotesWriter::Ticket changeTicket_ = 0;
    // The newest save whose outcome was handled here: one later than it is still at the writer.
    NotesWriter::Ticket handledTicket_ = 0;
    // When the first change the notes file may not hold yet was made; nothing when it holds all.
    std::optional<QDateTime> unsavedSince_;
    // On the way out: how, the save it waits for, how long it waits, the question it asks.
    std::optional<QuitKind> quitting_;
    std::optional<NotesWriter::Ticket> quitTicket_;
    QTimer quitPatience_;
    QPointer<QMessageBox> quitQuestion_;
    // The way out has saved or given up: nothing is left for the will-terminate save.
    bool quitSettled_ = false;
    bool abandoned_ = false;
};

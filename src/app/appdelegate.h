#pragma once

#include "app/appicon.h"
#include "app/arguments.h"
#include "instance/instancesocket.h"
#include "notes/notebackground.h"
#include "platform/coordinates.h"
#include "platform/rect.h"
#include "platform/windowraiser.h"
#include "storage/closednoteslist.h"
#include "storage/notesfile.h"
#include "storage/notesmerge.h"
#include "storage/noteswriter.h"
#include "storage/savednote.h"
#include "storage/savesession.h"

#include <QColor>
#include <QIcon>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

class Commands;
class NotesStore;
class NoteWindow;
class QAction;
class QFileSystemWatcher;
class QMenu;
class QMessageBox;
class QSystemTrayIcon;
class Rising;
class SaveRetry;
class Screens;
class StartChoice;

// The one controller: owns every open note and the pieces that keep the rest (the notes store
// with its save session and closed notes, the rising, the screens, the menu), runs the launch and
// the named operations and callbacks, and hands saving to the save session, the closed notes to
// their list and rising and pausing to `Rising`.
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
    // Gives the save session the open notes' records; nothing while restoring.
    void handOver(bool change);
    // The outcome of one write, back on the main thread: the closed notes reopened, the
    // save-problem mark, the change that waited, notesFileWritten.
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
    // Opens the next few notes of the start; the rest after the event loop has turned.
    void restoreSome();
    // Opens the last saved note, the one the user looks at first (it gets the focus at the end),
    // alone; the others follow once it has painted.
    void restoreLastFirst();
    void finishRestoring();
    NoteWindow *makeNote(const Rect &frame, const QString &text, const std::optional<QString> &id);
    // Whether a note opened takes the focus (a closed note brought back) or leaves it where it is
    // (the notes of a start).
    enum class Focus { Keep, Take };
    // Opens a saved record as a note, shown in front: at a frame the screens can hold, with its
    // band on one, the notes file keeping the saved frame until the user moves or resizes it.
    // The one way a saved note becomes a window: the start and the reopen of a closed note alike.
    NoteWindow *openSaved(const SavedNote &record, Focus focus);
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
    // Opens a closed note as it was, in front and focused; it is forgotten once the notes file
    // holds it.
    void reopen(const ClosedNote &closed);
    // The tray's list of the closed notes and Reopen Closed Note's state.
    void refreshClosedNotes();
    // Whether a note with this identifier is open.
    [[nodiscard]] bool isOpen(const std::string &id) const;

    // Another computer's notes (merging.cpp). From the end of the start on, other programs'
    // versions of the notes file are merged with the open notes, note by note, when the watch
    // of the notes directory sees one and when a save finds one in the file's place.
    void startMerging();
    // A look for other versions, a moment after the notes directory changed.
    void notesDirectoryChanged();
    // The closed notes of both computers, as the store merged them with another computer's.
    void otherClosedMerged(const std::vector<ClosedNote> &closed);
    // Merges that version with the open notes against the base, and saves the result when it
    // holds anything the other version lacks, or when `saveFound` (a save met it and wrote
    // nothing).
    void mergeOther(const OtherNotes &other, bool saveFound);
    // Opens, closes and changes the notes as the merge says, in its order.
    void applyMerge(const NotesMerge &merge);
    // What this side handed to the writer: whether one of its saves gave the note `id` that value.
    [[nodiscard]] bool writtenHere(
        std::string_view id, NoteField field, std::string_view value) const;
    void rememberWritten(const SavedNote &record);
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
    // Ended first in the destructor: it writes what was handed over while the session, which
    // receives the outcomes, is still there.
    std::unique_ptr<NotesStore> store_;
    // What is handed to the store's writer and what came of it. A start opens its notes a few at
    // a time, the event loop turning between them, so that the notes shown can be typed into, a
    // termination signal is heard and the X events of a few windows at a time are handled; the
    // session holds the records not opened yet, which a save meanwhile writes as they were read.
    SaveSession session_;
    // The notes the user closed, and those reopened whose save is not written yet.
    ClosedNotesList closed_;
    // The last saved note, opened before the others: until they are, it stands after them in
    // `notes`, and a save writes it after those not opened yet.
    QPointer<NoteWindow> openedFirst_;
    // From the first note of a start that opens more than one until the last note is given the
    // focus, or not: whether the user chose another note meanwhile.
    std::unique_ptr<StartChoice> startChoice_;
    // The application's icon, drawn once: every note shows it, and the tray.
    const QIcon icon_ = appIcon();
    std::unique_ptr<Commands> commands_;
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
    // The notes as this side last merged them (or read them at the start): what a merge tells
    // the changes of either side from.
    std::vector<SavedNote> base_;
    // Hashes of what the saves handed to the writer held, (id, text) and (id, colour), the
    // oldest forgotten first: a version of this side's that comes back is no change there.
    std::unordered_set<std::size_t> written_;
    std::deque<std::size_t> writtenOrder_;
    // The digests of the other versions merged lately: one seen again is merged already.
    std::deque<std::string> merged_;
    // Digests of other versions merged that the next save accepts.
    std::vector<std::string> accepted_;
    // The notes closed here because the other computer had closed them. One reopened here takes a
    // fresh identifier: to the other computer, whose base still holds the note it closed, the
    // same one unchanged would be a version of before its close, and stay closed there.
    std::unordered_set<std::string> closedThere_;
    // The last version kept as a copy for holding none of the base's notes: merged after all
    // when the other computer's closed notes, arriving after it, hold every note it lacks (its
    // user closed the last of them). Forgotten once another version is merged.
    std::optional<OtherNotes> keptAside_;
    QFileSystemWatcher *notesWatch_ = nullptr;
    QTimer lookSoon_;
    // Set once quitting has begun: windows that close from then on are not the user's doing.
    bool terminating_ = false;
    // On the way out: how, the save it waits for, how long it waits, the question it asks.
    std::optional<QuitKind> quitting_;
    std::optional<NotesWriter::Ticket> quitTicket_;
    QTimer quitPatience_;
    QPointer<QMessageBox> quitQuestion_;
    // The way out has saved or given up: nothing is left for the will-terminate save.
    bool quitSettled_ = false;
    bool abandoned_ = false;
};

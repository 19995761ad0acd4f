#include "app/appdelegate.h"

#include "app/commands.h"
#include "app/saveretry.h"
#include "app/startchoice.h"
#include "notes/notememory.h"
#include "notes/notetextview.h"
#include "notes/notewindow.h"
#include "notes/pausebutton.h"
#include "notes/placement.h"
#include "notes/textsize.h"
#include "platform/addressspace.h"
#include "platform/screens.h"
#include "platform/userdefaults.h"
#include "platform/windowraiser.h"
#include "platform/windowsystem.h"
#include "rising/pauselook.h"
#include "rising/risechoices.h"
#include "rising/riseinterval.h"
#include "rising/rising.h"
#include "storage/framestring.h"
#include "storage/notesstore.h"
#include "storage/translatedtext.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>
#include <new>
#include <utility>

namespace {

// How many notes a start opens before the event loop turns again.
constexpr std::size_t restoreBatch = 32;
// How long the other notes of a start wait, at most, for the first one to paint.
constexpr int firstPaintPatienceMs = 300;

template <typename Notes> bool holds(const Notes &notes, const NoteWindow *window)
{
    return window && std::any_of(notes.begin(), notes.end(), [window](const auto &entry) {
        return entry.get() == window;
    });
}

} // namespace

void AppDelegate::DeleteLater::operator()(NoteWindow *window) const
{
    window->deleteLater();
}

AppDelegate::AppDelegate(const LaunchOptions &options, std::unique_ptr<Screens> screens,
    std::unique_ptr<NotesStore> store, std::unique_ptr<WindowRaiser> raiser, QObject *parent)
    : QObject(parent),
      riseInterval(startRiseInterval(
          options.riseIntervalGiven ? std::optional<double>(options.riseInterval) : std::nullopt,
          userDefaults::riseEvery())),
      launchedAtLogin(options.launchedAtLogin),
      screens_(std::move(screens)),
      store_(std::move(store)),
      session_(*store_,
          [this](const NotesFileWrite &written, NotesWriter::Ticket ticket) {
              saved(written, ticket);
          }),
      closed_(*store_)
{
    rising_ = std::make_unique<Rising>(
        riseSchedule(riseInterval), raiser ? std::move(raiser) : makeWindowRaiser());
    if (!rising_->schedule().warning.empty())
        std::fprintf(stderr, "%s\n", rising_->schedule().warning.c_str());
    connect(rising_.get(), &Rising::due, this, &AppDelegate::riseNotes);
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppDelegate::applicationWillTerminate);
    connect(qApp, &QGuiApplication::commitDataRequest, this, &AppDelegate::sessionWillEnd);
    saveRetry_ = new SaveRetry(store_->file().directory(), this);
    connect(saveRetry_, &SaveRetry::due, this, &AppDelegate::saveAgain);
    // Closing the last note quits through terminate(), which may have to ask first; Qt's own quit
    // would not, and would quit again when that question closes.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    quitPatience_.setSingleShot(true);
    quitPatience_.setInterval(quitPatienceMs);
    connect(&quitPatience_, &QTimer::timeout, this, [this] {
        endWithoutSaving(tr("the disk did not finish writing within %1 seconds")
                             .arg(countText(double(quitPatienceMs) / 1000)));
    });
}

AppDelegate::~AppDelegate()
{
    terminating_ = true;
    store_->stopMerging();
    for (const auto &window : notes)
        window->hide();
    notes.clear();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A writer held by a disk that does not answer cannot be waited for; the process ends
    // without this destructor (pembletRun), and the store is left to it.
    if (abandoned_) {
        static_cast<void>(store_.release());
        return;
    }
    // What was handed over is written before the store and the receiver of its outcomes go.
    store_.reset();
}

void AppDelegate::applicationDidFinishLaunching()
{
    commands_ = std::make_unique<Commands>(
        userDefaults::risingPaused(), effectiveSeconds(rising_->schedule()));
    pauseMenuItem = commands_->pause;
    noteCommands_ = commands_->noteMenu();
    connectCommands();
    showTrayIcon();
    closed_.load();
    commands_->reopenClosedNote->setEnabled(!closed_.notes().empty());

    if (restoreNotes() == 0) {
        if (launchedAtLogin) {
            // Nobody asked for this start: nobody is asked on its way out either.
            quit(QuitKind::Told);
            return;
        }
        newNote();
        startMerging();
    }
    if (!notes.empty() && session_.unopened().empty())
        notes.back()->activateWindow();
    restartRiseTimer();
}

void AppDelegate::connectCommands()
{
    connect(commands_->newNote, &QAction::triggered, this, &AppDelegate::newNote);
    connect(commands_->reopenClosedNote, &QAction::triggered, this,
        qOverload<>(&AppDelegate::reopenClosedNote));
    connect(commands_->pause, &QAction::triggered, this, &AppDelegate::togglePause);
    connect(commands_->quit, &QAction::triggered, this, &AppDelegate::terminate);
    connect(commands_->riseNow, &QAction::triggered, this, &AppDelegate::bringNotesToFront);
    connect(commands_->riseChoices, &QActionGroup::triggered, this,
        [this](QAction *choice) { chooseRiseEvery(choice->data().toDouble()); });
    connect(commands_->colorChoices, &QActionGroup::triggered, this, [this](QAction *choice) {
        if (menuNote_)
            setNoteColor(menuNote_, choice->data().toString().toStdString());
    });
    connect(commands_->largerText, &QAction::triggered, this,
        [this] { changeTextSize(largerTextPercent(userDefaults::textSize())); });
    connect(commands_->smallerText, &QAction::triggered, this,
        [this] { changeTextSize(smallerTextPercent(userDefaults::textSize())); });
    connect(commands_->normalText, &QAction::triggered, this,
        [this] { changeTextSize(normalTextPercent); });
    connect(commands_->startAtLogin, &QAction::triggered, this, &AppDelegate::setStartAtLogin);
    connect(commands_->trayMenu(), &QMenu::aboutToShow, this, &AppDelegate::refreshMenus);
    connect(commands_->closeNote, &QAction::triggered, this, [this] {
        if (NoteWindow *window = activeNote())
            window->closeByUser();
    });
    const auto onText = [this](void (QPlainTextEdit::*edit)()) {
        return [this, edit] {
            if (NoteWindow *window = activeNote())
                (window->textView()->*edit)();
        };
    };
    connect(commands_->undo, &QAction::triggered, this, onText(&QPlainTextEdit::undo));
    connect(commands_->redo, &QAction::triggered, this, onText(&QPlainTextEdit::redo));
    connect(commands_->cut, &QAction::triggered, this, onText(&QPlainTextEdit::cut));
    connect(commands_->copy, &QAction::triggered, this, onText(&QPlainTextEdit::copy));
    connect(commands_->paste, &QAction::triggered, this, onText(&QPlainTextEdit::paste));
    connect(commands_->selectAll, &QAction::triggered, this, onText(&QPlainTextEdit::selectAll));
}

void AppDelegate::showTrayIcon()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    tray_ = new QSystemTrayIcon(icon_, this);
    tray_->setToolTip(QStringLiteral("Pemblet"));
    tray_->setContextMenu(commands_->trayMenu());
    connect(
        tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
            if (why == QSystemTrayIcon::Trigger)
                applicationShouldHandleReopen();
        });
    tray_->show();
}

void AppDelegate::applicationShouldHandleReopen()
{
    // A login start that found nothing is on its way out; a note now would never be seen.
    if (terminating_)
        return;
    newNote();
}

void AppDelegate::applicationWillTerminate()
{
    // The way out wrote the last state already, or gave up on a disk that does not answer.
    if (quitSettled_)
        return;
    terminating_ = true;
    store_->stopMerging();
    saveAgain();
    // The process ends right after: the last state is in the file first.
    if (!finishSaving(std::chrono::milliseconds(quitPatienceMs)))
        endWithoutSaving(tr("the disk did not finish writing within %1 seconds")
                             .arg(countText(double(quitPatienceMs) / 1000)));
}

void AppDelegate::terminate()
{
    quit(QuitKind::Asked);
}

void AppDelegate::terminateOnSignal()
{
    quit(QuitKind::Told);
}

void AppDelegate::sessionWillEnd()
{
    // What is open now is written, whatever came from elsewhere meanwhile (kept beside it).
    store_->stopMerging();
    saveAgain();
    // The session may end the process without a quit; a disk that does not answer must not hold
    // the session's end up.
    if (!finishSaving(std::chrono::milliseconds(quitPatienceMs)))
        std::fprintf(stderr, "%s\n",
            qPrintable(
                tr("pemblet: warning: the session ends before %1 is written").arg(saveURL())));
    if (!terminating_ && notesWatch_)
        store_->resumeMerging();
}

void AppDelegate::textDidChange()
{
    // While a write's outcome is still to come, the save waits for it (SaveSession).
    if (session_.changeNow())
        save();
}

void AppDelegate::windowDidMove()
{
    save();
}

void AppDelegate::windowDidEndLiveResize()
{
    save();
}

void AppDelegate::windowWillClose(NoteWindow *window)
{
    if (!window)
        return;
    // Closing while the program ends, or while the session is being saved, is not the user
    // closing this note: the note stays in the file.
    if (terminating_ || qApp->isSavingSession())
        return;
    // Kept before it leaves the notes file, so that no moment has it in neither: the closed
    // notes are handed to the writer before the save that goes without it.
    const std::shared_ptr<const SavedNote> record
        = window->savedRecord(screens_->primaryGeometry());
    if (closed_.keep(*record, QDateTime::currentMSecsSinceEpoch()) && commands_)
        commands_->reopenClosedNote->setEnabled(true);
    rising_->forget(window);
    std::erase_if(notes, [window](const auto &entry) { return entry.get() == window; });
    session_.notesChanged();
    save();
    // The last one gone, the program ends, once this close is over; a note reopened meanwhile,
    // or notes the start has still to open, keep it.
    const auto noneLeft = [this] { return notes.empty() && session_.unopened().empty(); };
    if (noneLeft()) {
        QMetaObject::invokeMethod(
            this,
            [this, noneLeft] {
                if (noneLeft())
                    terminate();
            },
            Qt::QueuedConnection);
    }
}

void AppDelegate::windowWasPlaced(NoteWindow *window)
{
    // Some window managers (fluxbox) place a window larger than the screen themselves, with its
    // top above the screen: the band, by which it is moved and closed, goes back on the screen.
    const Rect frame = frameOf(*window);
    const Rect reachable
        = withBandOnAScreen(frame, screens_->availableAreas(), screens_->primaryAvailableArea());
    if (reachable == frame)
        return;
    const QtRect geometry = toQt(reachable, screens_->primaryGeometry());
    window->moveWhilePlacing(QPoint(geometry.x, geometry.y));
}

void AppDelegate::newNote()
{
    if (startChoice_)
        startChoice_->choose();
    const std::optional<Rect> newest
        = notes.empty() ? std::nullopt : std::optional<Rect>(frameOf(*notes.back()));
    NoteWindow *window
        = makeNote(newNoteFrame(newest, screens_->primaryAvailableArea()), QString(), std::nullopt);
    window->show();
    window->raise();
    window->activateWindow();
    window->textView()->setFocus(Qt::OtherFocusReason);
    save();
}

NoteWindow *AppDelegate::makeNote(
    const Rect &frame, const QString &text, const std::optional<QString> &id)
{
    const QtRect geometry = toQt(frame, screens_->primaryGeometry());
    auto window = std::unique_ptr<NoteWindow, DeleteLater>(new NoteWindow(
        noteColor, QRect(geometry.x, geometry.y, geometry.width, geometry.height), text));
    // Given to the note itself: Qt sends an application's icon to the X server twice a window.
    window->setWindowIcon(icon_);
    if (id)
        window->setNoteID(*id);

    window->setSaveProblem(saveProblem_);
    window->setKeptCopyNotice(keptCopyNotice_);
    connect(window.get(), &NoteWindow::keptCopyDismissed, this, [this] { showKeptCopyNotice({}); });
    connect(window.get(), &NoteWindow::saveRetryRequested, this, &AppDelegate::saveAgain);
    connect(window->pauseButton(), &QAbstractButton::clicked, this, &AppDelegate::togglePause);
    applyPauseLook(*window, userDefaults::risingPaused());
    connect(window.get(), &NoteWindow::edited, this, &AppDelegate::textDidChange);

    connect(window.get(), &NoteWindow::moved, this, &AppDelegate::windowDidMove);
    connect(window.get(), &NoteWindow::resizeEnded, this, &AppDelegate::windowDidEndLiveResize);
    connect(window.get(), &NoteWindow::closing, this, &AppDelegate::windowWillClose);
    connect(window.get(), &NoteWindow::placed, this, &AppDelegate::windowWasPlaced);
    connect(window.get(), &NoteWindow::recordOutdated, this, [this](NoteWindow *outdated) {
        const auto at = std::find_if(notes.begin(), notes.end(),
            [outdated](const auto &entry) { return entry.get() == outdated; });
        if (at != notes.end())
            session_.outdated(std::size_t(at - notes.begin()));
    });
    window->setTextSize(userDefaults::textSize());
    connect(window.get(), &NoteWindow::textSizeStepped, this, [this](int steps) {
        int percent = userDefaults::textSize();
        for (; steps > 0; --steps)
            percent = largerTextPercent(percent);
        for (; steps < 0; ++steps)
            percent = smallerTextPercent(percent);
        changeTextSize(percent);
    });
    if (commands_) {
        // The menus are the same for every note: each note holds the same list, built once.
        window->addActions(commands_->withShortcuts());
        window->setBandMenuActions(noteCommands_);
        window->textView()->setExtraMenuActions(noteCommands_);
        connect(window.get(), &NoteWindow::menuRequested, this,
            [this, note = window.get()] { noteMenuOpening(note); });
    }

    notes.push_back(std::move(window));
    session_.notesChanged();
    return notes.back().get();
}

NoteWindow *AppDelegate::openSaved(const SavedNote &record, Focus focus)
{
    const Rect saved = rectFromFrameString(record.frame);
    const std::vector<Rect> areas = screens_->availableAreas();
    const Rect frame = restoredFrame(saved, areas, screens_->primaryAvailableArea());
    NoteWindow *window
        = makeNote(frame, QString::fromStdString(record.text), QString::fromStdString(record.id));
    window->setColor(record.color);
    // Shown at a size the screens can hold, or moved so that its band is on one, or where the
    // window system tells no positions: the file keeps what it held until the user moves or
    // resizes the note.
    if (!windowSystemTellsPositions() || isFarLargerThanScreens(saved, areas)
        || (isOnSomeScreen(saved, areas) && !(frame == saved)))
        window->keepFrame(record.frame);
    if (focus == Focus::Take) {
        window->show();
        window->raise();
        window->activateWindow();
        window->textView()->setFocus(Qt::OtherFocusReason);
        return window;
    }
    window->setAttribute(Qt::WA_ShowWithoutActivating);
    window->show();
    window->raise();
    window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    return window;
}

void AppDelegate::applyPauseLook(NoteWindow &window, bool paused) const
{
    window.pauseButton()->setLook(pauseLook(paused, effectiveSeconds(rising_->schedule())));
}

const QString &AppDelegate::saveURL()
{
    return store_->path();
}

void AppDelegate::save()
{
    handOver(true);
}

void AppDelegate::saveAgain()
{
    handOver(false);
}

void AppDelegate::handOver(bool change)
{
    if (restoring)
        return;
    // One look at the screens for the whole save, not one per note.
    const QtRect primary = screens_->primaryGeometry();
    // While a start opens its notes, the last saved note, opened first, is written after those
    // not opened yet.
    std::optional<std::size_t> openedFirst;
    if (openedFirst_) {
        const auto at = std::find_if(notes.begin(), notes.end(),
            [this](const auto &entry) { return entry.get() == openedFirst_; });
        if (at != notes.end())
            openedFirst = std::size_t(at - notes.begin());
    }
    session_.handOver(
        change, primary, notes.size(),
        [this, &primary](std::size_t at) {
            std::shared_ptr<const SavedNote> record = notes[at]->savedRecord(primary);
            rememberWritten(*record);
            return record;
        },
        openedFirst, std::exchange(accepted_, {}));
}

void AppDelegate::saved(const NotesFileWrite &written, NotesWriter::Ticket ticket)
{
    // Another computer's version was in the file's place: nothing was written; merged, the
    // notes are saved again.
    if (written.other) {
        if (!terminating_)
            mergeOther(*written.other, true);
        else if (session_.changeDue())
            save();
        return;
    }
    closed_.written(written.ok, ticket);
    // Seen on every note while it lasts: whoever started Pemblet from a menu sees no terminal.
    QString problem;
    if (!written.ok) {
        problem = tr("These notes are not being saved: %1 cannot be written (%2). Pemblet tries "
                     "again every few seconds; click to try now.")
                      .arg(saveURL(), written.reason);
    } else if (!written.closedReason.isEmpty()) {
        problem = tr("Closed notes cannot be kept: %1 cannot be written (%2). Until it can, they "
                     "stay in %3 and open again at the next start. Pemblet tries again every few "
                     "seconds; click to try now.")
                      .arg(written.closedPath, written.closedReason, saveURL());
    }
    // Until a save works again, without waiting for the next change.
    saveRetry_->setFailing(!problem.isEmpty());
    if (problem != saveProblem_) {
        saveProblem_ = problem;
        for (const auto &window : notes)
            window->setSaveProblem(saveProblem_);
    }
    // The edit that waited for this write, unless a later save was handed over, which brings its
    // own outcome.
    if (session_.changeDue())
        save();
    // Told on screen as well as on standard error, until the user has seen it and clicked it away.
    if (!written.keptCopy.isEmpty() && written.keptCopies > keptCopiesToldOneByOne) {
        // A sync tool in a loop: how many, and where, say more than the newest name.
        showKeptCopyNotice(
            tr("Another program keeps changing the notes file: %1 of its versions are kept in "
               "%2, the newest as %3. These notes were saved in their place. Click to dismiss.")
                .arg(countText(double(written.keptCopies)), QFileInfo(written.keptCopy).path(),
                    QFileInfo(written.keptCopy).fileName()));
    } else if (!written.keptCopy.isEmpty()) {
        showKeptCopyNotice(
            tr("Another program changed the notes file; its version is kept as %1. These notes "
               "were saved in its place. Click to dismiss.")
                .arg(written.keptCopy));
    }
    emit notesFileWritten();
    if (quitTicket_ && ticket >= *quitTicket_)
        quitSaved(written);
}

void AppDelegate::showKeptCopyNotice(const QString &notice)
{
    keptCopyNotice_ = notice;
    for (const auto &window : notes)
        window->setKeptCopyNotice(keptCopyNotice_);
}

void AppDelegate::finishSaving()
{
    // An outcome may hand more over: the edit that waited, the closed notes to forget one.
    do {
        if (session_.changeWaiting())
            save();
        session_.finishWriting();
    } while (session_.hasWritesLeft() || session_.changeWaiting());
}

bool AppDelegate::finishSaving(std::chrono::milliseconds patience)
{
    return session_.finishWriting(patience);
}

int AppDelegate::restoreNotes()
{
    std::vector<SavedNote> records = store_->load();
    // Said on standard error too; whoever started Pemblet from a menu sees no terminal.
    if (const QString &kept = store_->setAsideCopy(); !kept.isEmpty()) {
        showKeptCopyNotice(tr("The notes file could not be read; it is kept as %1, and these "
                              "notes start afresh. Click to dismiss.")
                               .arg(kept));
    }
    if (records.empty())
        return 0;
    // Qt's text view does not fail cleanly where memory runs out (it uses a failed allocation),
    // so a start under a limit that its notes would exceed ends here, before any is opened, as
    // one that ran out of memory does.
    if (const std::optional<std::uint64_t> left = memoryLeft(); left
        && *left < memoryForAStart()
                + memoryToRestore(records, screens_->availableAreas(),
                    screens_->primaryAvailableArea(), qApp->devicePixelRatio()))
        throw std::bad_alloc();
    // What a merge with another computer's version tells the changes of either side from.
    base_ = records;
    std::vector<SaveSession::Record> toRestore;
    toRestore.reserve(records.size());
    for (SavedNote &record : records)
        toRestore.push_back(std::make_shared<const SavedNote>(std::move(record)));
    session_.setUnopened(std::move(toRestore));
    if (records.size() > 1)
        restoreLastFirst();
    else
        restoreSome();
    return int(records.size());
}

void AppDelegate::restoreLastFirst()
{
    restoring = true;
    NoteWindow *window = openSaved(*session_.unopened().back(), Focus::Keep);
    restoring = false;
    // Open now, it is no longer among the notes to open.
    session_.openedLast();
    openedFirst_ = window;
    startChoice_ = std::make_unique<StartChoice>(window);
    // Nothing paints while the notes are being made: the others wait until this one has (or for
    // a moment, should the window system never show it).
    auto goOn = [this, done = std::make_shared<bool>(false)] {
        if (!std::exchange(*done, true))
            QTimer::singleShot(0, this, [this] { restoreSome(); });
    };
    connect(window, &NoteWindow::firstPainted, this, goOn, Qt::SingleShotConnection);
    QTimer::singleShot(firstPaintPatienceMs, this, goOn);
}

void AppDelegate::restoreSome()
{
    // Quitting meanwhile: the notes not opened stay in the file, and nothing more opens.
    if (terminating_)
        return;
    restoring = true;
    std::vector<const QWidget *> shown;
    shown.reserve(std::min(restoreBatch, session_.unopened().size()));
    for (std::size_t opened = 0; opened < restoreBatch && !session_.unopened().empty(); ++opened) {
        shown.push_back(openSaved(*session_.unopened().front(), Focus::Keep));
        session_.opened(1);
        // In the file's order: before the last note, opened first.
        const auto first = std::find_if(notes.rbegin(), notes.rend(),
            [this](const auto &entry) { return entry.get() == openedFirst_; });
        if (first != notes.rend())
            std::rotate(std::prev(first.base()), std::prev(notes.end()), notes.end());
    }
    restoring = false;
    if (startChoice_)
        startChoice_->shown(std::move(shown));
    if (!session_.unopened().empty()) {
        QTimer::singleShot(0, this, [this] { restoreSome(); });
        return;
    }
    finishRestoring();
}

void AppDelegate::finishRestoring()
{
    startMerging();
    const QPointer<NoteWindow> last = holds(notes, openedFirst_) ? openedFirst_.data() : nullptr;
    const bool openedBefore = !openedFirst_.isNull();
    openedFirst_.clear();
    if (notes.empty()) {
        startChoice_.reset();
        return;
    }
    const auto focusLast = [this, last] {
        // The user chose a note while the others opened, or made one: the focus stays theirs.
        const bool chosen = startChoice_ && startChoice_->chosen();
        startChoice_.reset();
        NoteWindow *window = last ? last.data() : notes.empty() ? nullptr : notes.back().get();
        if (window && !chosen) {
            window->raise();
            window->activateWindow();
            window->textView()->setFocus(Qt::OtherFocusReason);
        }
        // Once the last note asked for the focus: the window manager may have flagged any of them,
        // for being shown while another window had the focus, or for that.
        QList<QWidget *> shown;
        for (const auto &note : notes)
            shown.append(note.get());
        rising_->settle(shown);
    };
    // The note shown last stands just before the last one, opened first.
    const auto at = std::find_if(
        notes.begin(), notes.end(), [&last](const auto &entry) { return entry.get() == last; });
    if (!openedBefore || at == notes.end() || at == notes.begin()) {
        focusLast();
        return;
    }
    // Some window managers (fluxbox) give the focus to every window they map, whatever it asks:
    // the last note asks for it once the note shown last has been mapped and painted.
    auto once = [focusLast, done = std::make_shared<bool>(false)] {
        if (!std::exchange(*done, true))
            focusLast();
    };
    connect(std::prev(at)->get(), &NoteWindow::firstPainted, this, once, Qt::SingleShotConnection);
    QTimer::singleShot(firstPaintPatienceMs, this, once);
}

void AppDelegate::restartRiseTimer()
{
    rising_->restartTimer();
}

void AppDelegate::riseNotes()
{
    if (userDefaults::risingPaused() || notes.empty())
        return;
    bringNotesToFront();
}

void AppDelegate::togglePause()
{
    const bool paused = rising_->togglePaused();
    for (const auto &window : notes)
        applyPauseLook(*window, paused);
    if (pauseMenuItem)
        pauseMenuItem->setText(QString::fromStdString(pauseActionTitle(paused)));
}

Rect AppDelegate::frameOf(const NoteWindow &window) const
{
    return fromQt(toQtRect(window.noteGeometry()), screens_->primaryGeometry());
}

NoteWindow *AppDelegate::activeNote() const
{
    QWidget *active = QApplication::activeWindow();
    for (const auto &window : notes) {
        if (window.get() == active)
            return window.get();
    }
    return nullptr;
}

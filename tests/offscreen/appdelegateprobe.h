#pragma once

#include "app/appdelegate.h"
#include "app/commands.h"
#include "app/saveretry.h"
#include "notes/notewindow.h"
#include "rising/rising.h"

#include <QFileSystemWatcher>
#include <QTest>
#include <QTimer>

// Reaches into the controller's private state, for tests only.
struct AppDelegateProbe {
    static auto &notes(AppDelegate &d) { return d.notes; }
    static NoteWindow *makeNote(AppDelegate &d, const Rect &frame, const QString &text,
        const std::optional<QString> &id = std::nullopt)
    {
        return d.makeNote(frame, text, id);
    }
    static QTimer *riseTimer(AppDelegate &d) { return d.rising_->timer(); }
    static const Fade &fade(AppDelegate &d) { return d.rising_->fade(); }
    static QAction *pauseMenuItem(AppDelegate &d) { return d.pauseMenuItem; }
    static Commands *commands(AppDelegate &d) { return d.commands_.get(); }
    static bool restoring(AppDelegate &d) { return d.restoring; }
    static bool savePending(AppDelegate &d) { return d.session_.changeWaiting(); }
    static void save(AppDelegate &d) { d.save(); }
    // Waits for the writer thread and handles its outcomes, as a quit does.
    static void finishSaving(AppDelegate &d) { d.finishSaving(); }
    // The launch, and the start's notes all opened: the last saved note opens first, the others
    // once it has painted.
    static void launch(AppDelegate &d)
    {
        d.applicationDidFinishLaunching();
        finishRestoring(d);
    }
    static int restoreNotes(AppDelegate &d)
    {
        const int restored = d.restoreNotes();
        finishRestoring(d);
        return restored;
    }
    static bool finishRestoring(AppDelegate &d)
    {
        return QTest::qWaitFor([&d] { return d.session_.unopened().empty(); }, 10000);
    }
    // The start's notes all opened, and the last note given the focus or left without it.
    static bool startSettled(AppDelegate &d)
    {
        return d.session_.unopened().empty() && !d.startChoice_;
    }
    static void riseNotes(AppDelegate &d) { d.riseNotes(); }
    static void restartRiseTimer(AppDelegate &d) { d.restartRiseTimer(); }
    static Rect frameOf(AppDelegate &d, const NoteWindow &w) { return d.frameOf(w); }
    static QString saveURL(AppDelegate &d) { return d.saveURL(); }
    // The timer that tries a failing save again.
    static QTimer *saveRetryTimer(AppDelegate &d) { return &d.saveRetry_->timer_; }
    static QTimer *timerOf(SaveRetry &retry) { return &retry.timer_; }
    // How many other versions of the notes file were merged lately.
    static std::size_t versionsMerged(AppDelegate &d) { return d.merged_.size(); }
    // The closed notes, as Reopen Closed Note finds them.
    static const std::vector<ClosedNote> &closedNotes(AppDelegate &d) { return d.closed_.notes(); }
    // The notes directory no longer watched: only a save finds another program's version.
    static void stopWatching(AppDelegate &d)
    {
        QVERIFY(d.notesWatch_);
        d.notesWatch_->removePaths(d.notesWatch_->directories());
    }
};

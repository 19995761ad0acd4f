// The controller's way out: the notes go from the screen at once, the program ends once the
// last save is written, and never loses what the notes file does not hold without a word.

#include "app/appdelegate.h"
#include "app/quitdialog.h"
#include "notes/notewindow.h"
#include "storage/notesstore.h"

#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <cstdio>

void AppDelegate::quit(QuitKind kind)
{
    if (quitting_) {
        // Asked again: already on the way out.
        if (kind == QuitKind::Asked)
            return;
        // Told again, with nobody to ask: end now.
        if (*quitting_ == QuitKind::Told) {
            endWithoutSaving(tr("told again to end"));
            return;
        }
        // Told while on the way out at the user's word: no question from now on, and none waits.
        quitting_ = QuitKind::Told;
        if (quitQuestion_) {
            QObject::disconnect(quitQuestion_, nullptr, nullptr, nullptr);
            quitQuestion_->close();
            trySavingToQuit();
        }
        return;
    }
    quitting_ = kind;
    terminating_ = true;
    // Nothing is merged on the way out: another version that comes now is kept beside the file.
    store_->stopMerging();
    // Gone from the screen at once, however long the disk takes.
    for (const auto &window : notes)
        window->hide();
    if (tray_)
        tray_->hide();
    trySavingToQuit();
}

void AppDelegate::trySavingToQuit()
{
    saveAgain();
    quitTicket_ = session_.lastTicket();
    // The event loop goes on meanwhile, so that a signal or a later start is heard.
    quitPatience_.start();
}

void AppDelegate::quitSaved(const NotesFileWrite &written)
{
    quitTicket_.reset();
    quitPatience_.stop();
    if (written.ok || !session_.unsavedSince()) {
        endQuitting(0);
        return;
    }
    if (*quitting_ == QuitKind::Asked) {
        askBeforeQuitting(written.reason);
        return;
    }
    std::fprintf(stderr, "%s\n",
        qPrintable(tr("pemblet: ending although %1 cannot be written (%2): %3 is lost")
                       .arg(saveURL(), written.reason, unsavedChanges())));
    endQuitting(1);
}

void AppDelegate::askBeforeQuitting(const QString &reason)
{
    quitQuestion_ = askBeforeLosingNotes(
        saveURL(), reason, unsavedChanges(), [this](UnsavedQuitChoice choice) {
            switch (choice) {
            case UnsavedQuitChoice::TryAgain:
                trySavingToQuit();
                break;
            case UnsavedQuitChoice::KeepOpen:
                stayOpen();
                break;
            case UnsavedQuitChoice::Quit:
                std::fprintf(stderr, "%s\n",
                    qPrintable(tr("pemblet: quitting without saving: %1 is not in %2")
                                   .arg(unsavedChanges(), saveURL())));
                endQuitting(0);
                break;
            }
        });
}

void AppDelegate::stayOpen()
{
    quitting_.reset();
    terminating_ = false;
    if (tray_)
        tray_->show();
    // The last note was closed on the way here: a fresh one keeps Pemblet in sight.
    if (notes.empty()) {
        newNote();
        return;
    }
    for (const auto &window : notes) {
        window->setAttribute(Qt::WA_ShowWithoutActivating);
        window->show();
        window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    notes.back()->raise();
    notes.back()->activateWindow();
}

void AppDelegate::endQuitting(int status)
{
    quitSettled_ = true;
    // exit() rather than quit(): quit() makes QApplication close every window first, and the
    // notes must stay as they are on screen.
    QCoreApplication::exit(status);
}

void AppDelegate::endWithoutSaving(const QString &why)
{
    const QString lost = unsavedChanges();
    const QString left = lost.isEmpty() ? tr("%1 holds every change").arg(saveURL())
                                        : tr("%1 may not be in %2").arg(lost, saveURL());
    std::fprintf(stderr, "%s\n",
        qPrintable(tr("pemblet: ending before the last save was written (%1): %2").arg(why, left)));
    abandoned_ = true;
    quitPatience_.stop();
    if (quitQuestion_) {
        QObject::disconnect(quitQuestion_, nullptr, nullptr, nullptr);
        quitQuestion_->close();
    }
    endQuitting(1);
}

QString AppDelegate::unsavedChanges() const
{
    const std::optional<QDateTime> &since = session_.unsavedSince();
    if (!since)
        return {};
    return tr("what was changed in the notes since %1")
        .arg(since->toString(QStringLiteral("HH:mm:ss")));
}

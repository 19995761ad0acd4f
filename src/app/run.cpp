// The whole program, as the launcher runs it when no running instance took the start over.

#include "app/appdelegate.h"
#include "app/arguments.h"
#include "app/singleinstance.h"
#include "launcher/programmodule.h"
#include "platform/descriptors.h"
#include "platform/display.h"
#include "platform/screens.h"
#include "platform/termination.h"
#include "platform/userdefaults.h"
#include "rising/risechoices.h"
#include "storage/closednotes.h"
#include "storage/notesstore.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

extern "C" __attribute__((visibility("default"))) int pembletRun(int argc, char *argv[], int flags)
{
    const LaunchOptions options = parseArguments(std::vector<std::string>(argv, argv + argc));
    if (options.showHelp) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("pemblet %s\n", PEMBLET_VERSION);
        return 0;
    }

    // Before the display is opened: a later start hands its request over and ends at once.
    const QString notesDirectory = notesDirectoryFromEnvironment();
    auto store = std::make_unique<NotesStore>(notesDirectory);
    // Qt, GLib and the X connection fail at random places without enough descriptors, some by
    // aborting or hanging; a start that cannot have them ends before it touches anything.
    if (const std::optional<std::string> problem
        = tooFewDescriptors(QFile::encodeName(store->file().path()).toStdString())) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }
    // Before anything is written there, the lock included.
    if (const QString problem = store->file().directoryProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "pemblet: will not keep notes in %s: %s; nothing is written there\n",
            qPrintable(notesDirectory), qPrintable(problem));
        return 1;
    }
    store->locate();
    ClaimPatience patience;
    // An instance that let the launcher wait in vain has had its time; look again only briefly.
    if ((flags & pembletRunAnswerAwaited) != 0)
        patience.answer = std::chrono::seconds(1);
    InstanceClaim instance = claimInstance(notesDirectory,
        options.launchedAtLogin ? InstanceRequest::Restore : InstanceRequest::Reopen,
        socketPlacesFromEnvironment(), patience);
    if (!instance.message.empty())
        std::fprintf(stderr, "%s\n", instance.message.c_str());
    if (instance.outcome == InstanceClaim::Outcome::HandedOver)
        return 0;
    if (instance.outcome == InstanceClaim::Outcome::Failed)
        return 1;
    if (instance.outcome == InstanceClaim::Outcome::Primary) {
        store->file().removeStaleTemporaryFiles();
        NotesFile(notesDirectory, {}, {}, QString::fromLatin1(closedNotesFileName))
            .removeStaleTemporaryFiles();
    }
    // Read before any window: a failure of the moment (no free descriptor, say) ends the start
    // here, with the notes file as it was.
    if (const std::optional<std::string> problem = store->preload()) {
        std::fprintf(stderr, "%s\n", problem->c_str());
        return 1;
    }

    if (options.riseValueRejected) {
        std::fprintf(stderr,
            "pemblet: warning: --rise-every \"%s\" is not a number of seconds; notes rise every "
            "%s seconds\n",
            options.rejectedRiseValue.c_str(),
            secondsText(startRiseInterval(std::nullopt, userDefaults::riseEvery())).c_str());
    }
    if (const std::string problem = prepareDisplay(); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }

    QApplication::setApplicationName(QStringLiteral("Pemblet"));
    QApplication::setOrganizationName(QStringLiteral("Pemblet"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.pemblet.pemblet"));
    QApplication app(argc, argv);
    // One light look on every desktop and theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());

    AppDelegate delegate(options, makeQtScreens(), std::move(store));
    quitOnTerminationSignals(&delegate, [&delegate] { delegate.terminateOnSignal(); });
    InstanceServer instanceServer(instance.socketPath);
    instanceServer.setQuitting([&delegate] { return delegate.isQuitting(); });
    QObject::connect(&instanceServer, &InstanceServer::reopenRequested, &delegate,
        &AppDelegate::applicationShouldHandleReopen);
    // Listening before the launch lets a later start connect at once; its request waits until
    // the saved notes are open.
    if (!instance.socketPath.isEmpty() && !instanceServer.listen()) {
        std::fprintf(stderr,
            "pemblet: warning: cannot listen on %s (%s); a later start cannot hand over to this "
            "one\n",
            qPrintable(instance.socketPath), qPrintable(instanceServer.errorString()));
    }
    QTimer::singleShot(0, &delegate, [&delegate, &instanceServer] {
        delegate.applicationDidFinishLaunching();
        instanceServer.deliverRequests();
    });
    const int status = QApplication::exec();
    // When the notes directory was removed while running, QLockFile would complain that it cannot
    // remove its file; there is nothing left to unlock, so let the lock go unreleased.
    if (instance.lock && !QFileInfo::exists(instance.lock->fileName()))
        static_cast<void>(instance.lock.release());
    if (delegate.abandonedSaving()) {
        // The writer thread waits for a disk that does not answer, and would be waited for in
        // turn: the process ends here, what it holds released first, so that a later start finds
        // neither a lock nor a socket.
        instanceServer.close();
        if (instance.lock)
            instance.lock->unlock();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

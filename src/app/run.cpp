// The whole program, as the launcher runs it when no running instance took the start over.

#include "app/appdelegate.h"
#include "app/arguments.h"
#include "app/startproblem.h"
#include "instance/instanceclaim.h"
#include "instance/instanceserver.h"
#include "instance/socketplaces.h"
#include "launcher/programmodule.h"
#include "platform/addressspace.h"
#include "platform/applicationnames.h"
#include "platform/descriptors.h"
#include "platform/display.h"
#include "platform/screens.h"
#include "platform/termination.h"
#include "platform/userdefaults.h"
#include "platform/windowsystem.h"
#include "rising/risechoices.h"
#include "storage/notesdirectory.h"
#include "storage/notesstore.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

// The line for a start that ran out of memory: what no start can change, so the notes file is
// left as it is.
void sayOutOfMemory(const QString &notesFile)
{
    std::fprintf(stderr,
        "pemblet: not enough memory to go on with the notes in %s; it is left as it was last "
        "saved. Start Pemblet where it may have more memory (ulimit -v)\n",
        qPrintable(notesFile));
}

// The application, ending the program when memory runs out in any event handler (a batch of
// notes opened at start, say) rather than letting the failure through Qt's event loop, which
// would report it in lines of its own and abort.
class Application final : public QApplication {
public:
    using QApplication::QApplication;

    // Called, then the process ends with status 1.
    std::function<void()> outOfMemory;

    bool notify(QObject *receiver, QEvent *event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::bad_alloc &) {
            if (outOfMemory)
                outOfMemory();
            std::fflush(nullptr);
            std::_Exit(1);
        }
    }
};

int run(int argc, char *argv[], int flags, QString &notesFile)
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
    const QString notesDirectory
        = QFile::decodeName(QByteArray::fromStdString(notesDirectoryFromEnvironment()));
    auto store = std::make_unique<NotesStore>(notesDirectory);
    notesFile = store->file().path();
    // A login start with no notes to restore has nothing to tell about; any other start that
    // cannot go on says why on screen too.
    const bool tellOnScreen = !options.launchedAtLogin || QFileInfo(notesFile).exists()
        || QFileInfo(notesFile).isSymLink();
    // Qt, GLib and the X connection fail at random places without enough descriptors, some by
    // aborting or hanging; a start that cannot have them ends before it touches anything.
    if (const std::optional<std::string> problem
        = tooFewDescriptors(QFile::encodeName(store->file().path()).toStdString()))
        return endStart(argc, argv, *problem, {}, tellOnScreen);
    // Before anything is written there, the lock included.
    if (const QString problem = store->file().directoryProblem(); !problem.isEmpty()) {
        return endStart(argc, argv,
            QStringLiteral("pemblet: will not keep notes in %1: %2; nothing is written there")
                .arg(notesDirectory, problem)
                .toStdString(),
            "Pemblet keeps notes only in a directory of yours that no one else can write to. "
            "Start it with PEMBLET_DATA_DIR naming such a directory, or make this one fit.",
            tellOnScreen);
    }
    if (const QString problem = userDefaults::locationProblem(); !problem.isEmpty()) {
        return endStart(argc, argv,
            QStringLiteral("pemblet: will not keep settings in %1: %2; nothing is written there")
                .arg(userDefaults::location(), problem)
                .toStdString(),
            "Pemblet keeps its settings only in a directory of yours that no one else can write "
            "to. Start it as the user whose settings they are.",
            tellOnScreen);
    }
    store->locate();
    ClaimPatience patience;
    // An instance that let the launcher wait in vain has had its time; look again only briefly.
    if ((flags & pembletRunAnswerAwaited) != 0)
        patience.answer = std::chrono::seconds(1);
    InstanceClaim instance = claimInstance(notesDirectory,
        options.launchedAtLogin ? InstanceRequest::Restore : InstanceRequest::Reopen,
        socketPlacesFromEnvironment(), patience);
    if (instance.outcome == InstanceClaim::Outcome::Failed)
        return endStart(argc, argv, instance.message, {}, tellOnScreen);
    if (!instance.message.empty())
        std::fprintf(stderr, "%s\n", instance.message.c_str());
    if (instance.outcome == InstanceClaim::Outcome::HandedOver) {
        // The interval is the running instance's, fixed when it started.
        if (options.riseEveryValue) {
            std::fprintf(stderr,
                "pemblet: --rise-every is taken only when Pemblet starts: the running Pemblet "
                "opened a note and keeps its interval; quit it and start it with --rise-every %s "
                "to change it\n",
                options.riseEveryValue->c_str());
        }
        return 0;
    }
    // Read before any window: a failure of the moment (no free descriptor, say) ends the start
    // here, with the notes file as it was.
    if (const std::optional<std::string> problem = store->preload()) {
        // Not held while the message waits for the user.
        if (instance.lock)
            instance.lock->unlock();
        return endStart(argc, argv, *problem,
            "Start Pemblet again once that has passed: with more memory or file descriptors "
            "free, or once the disk answers.",
            tellOnScreen);
    }
    // Qt's start does not fail cleanly where memory runs out (parts of it use a failed
    // allocation): it begins only with room for itself and for decoding what was read, three
    // times the file's size at most.
    if (!memoryFits(memoryForAStart() + 3 * std::uint64_t(store->preloadedSize())))
        throw std::bad_alloc();
    // After the read, which says what an old version left by a save cut short is compared with.
    if (instance.outcome == InstanceClaim::Outcome::Primary)
        store->removeStaleTemporaryFiles();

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

    QApplication::setApplicationName(applicationNames::application);
    QApplication::setOrganizationName(applicationNames::organization);
    QApplication::setDesktopFileName(applicationNames::desktopFile);
    Application app(argc, argv);
    warnAboutWindowSystem();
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
    // Nothing is written now (restoring writes nothing, and what was saved stays): the windows
    // and Qt's state the failure cut short are left to the process's end, what it holds
    // released first.
    app.outOfMemory = [&] {
        sayOutOfMemory(notesFile);
        instanceServer.close();
        if (instance.lock)
            instance.lock->unlock();
    };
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

} // namespace

extern "C" __attribute__((visibility("default"))) int pembletRun(int argc, char *argv[], int flags)
{
    QString notesFile;
    allocateFromOnePool();
    try {
        return run(argc, argv, flags, notesFile);
    } catch (const std::bad_alloc &) {
        // Before the notes were shown (reading the file, say): what was made is gone again, the
        // lock released with it.
        sayOutOfMemory(notesFile);
        return 1;
    }
}

// The whole program, as the launcher runs it when no running instance took the start over.

#include "app/appdelegate.h"
#include "app/arguments.h"
#include "app/startproblem.h"
#include "app/translations.h"
#include "instance/instanceclaim.h"
#include "instance/instanceserver.h"
#include "instance/socketplaces.h"
#include "launcher/programmodule.h"
#include "platform/addressspace.h"
#include "platform/applicationnames.h"
#include "platform/descriptors.h"
#include "platform/display.h"
#include "platform/fontwarmup.h"
#include "platform/screens.h"
#include "platform/termination.h"
#include "platform/userdefaults.h"
#include "platform/windowsystem.h"
#include "rising/risechoices.h"
#include "storage/notesdirectory.h"
#include "storage/notesstore.h"
#include "storage/plaintext.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <chrono>
#include <clocale>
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
    std::fprintf(stderr, "%s\n",
        filledText(
            plainText("Run",
                "pemblet: not enough memory to go on with the notes in %1; it is left as "
                "it was last saved. Start Pemblet where it may have more memory (ulimit -v)"),
            {notesFile.toStdString()})
            .c_str());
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

// Help and version, which need no display and touch no notes; nothing for any other start.
std::optional<int> answerWithoutDisplay(const LaunchOptions &options)
{
    if (options.showHelp) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (options.showVersion) {
        std::printf("pemblet %s\n", PEMBLET_VERSION);
        return 0;
    }
    return std::nullopt;
}

// What a start that cannot go on says: the line for standard error, and what to do about it where
// the line does not say.
struct Refusal {
    std::string line;
    std::string advice;
};

// How a start that cannot go on ends (endStart): on screen too, but for a login start with no notes
// to restore, which has nothing to tell about.
class Ending final {
public:
    Ending(int argc, char *argv[], const LaunchOptions &options, const QString &notesFile)
        : argc_(argc),
          argv_(argv),
          onScreen_(!options.launchedAtLogin || QFileInfo(notesFile).exists()
              || QFileInfo(notesFile).isSymLink())
    { }

    [[nodiscard]] int operator()(const Refusal &refusal) const
    {
        return endStart(argc_, argv_, refusal.line, refusal.advice, onScreen_);
    }

private:
    int argc_;
    char **argv_;
    bool onScreen_;
};

// Why this start cannot keep its notes and settings where it would, before anything is written
// there, the lock included: too few descriptors free, a notes or settings directory that is not the
// user's alone.
std::optional<Refusal> refusalOfPlaces(NotesStore &store, const QString &notesDirectory)
{
    // Qt, GLib and the X connection fail at random places without enough descriptors, some by
    // aborting or hanging; a start that cannot have them ends before it touches anything.
    if (std::optional<std::string> problem
        = tooFewDescriptors(QFile::encodeName(store.file().path()).toStdString()))
        return Refusal{std::move(*problem), {}};
    if (const QString problem = store.file().directoryProblem(); !problem.isEmpty()) {
        return Refusal{
            filledText(plainText("Run",
                           "pemblet: will not keep notes in %1: %2; nothing is written there"),
                {notesDirectory.toStdString(), problem.toStdString()}),
            plainText("Run",
                "Pemblet keeps notes only in a directory of yours that no one else can write to. "
                "Start it with PEMBLET_DATA_DIR naming such a directory, or make this one fit.")};
    }
    if (const QString problem = userDefaults::locationProblem(); !problem.isEmpty()) {
        return Refusal{
            filledText(plainText("Run",
                           "pemblet: will not keep settings in %1: %2; nothing is written there"),
                {userDefaults::location().toStdString(), problem.toStdString()}),
            plainText("Run",
                "Pemblet keeps its settings only in a directory of yours that no one else can "
                "write to. Start it as the user whose settings they are.")};
    }
    return std::nullopt;
}

// Claims the notes directory for this start, or hands its request to the Pemblet that holds it.
InstanceClaim claimNotes(const QString &notesDirectory, const LaunchOptions &options, int flags)
{
    ClaimPatience patience;
    // An instance that let the launcher wait in vain has had its time; look again only briefly.
    if ((flags & pembletRunAnswerAwaited) != 0)
        patience.answer = std::chrono::seconds(1);
    return claimInstance(notesDirectory,
        options.launchedAtLogin ? InstanceRequest::Restore : InstanceRequest::Reopen,
        socketPlacesFromEnvironment(), patience);
}

// For a start handed over: the interval is the running instance's, fixed when it started.
void sayIntervalIsKept(const LaunchOptions &options)
{
    if (!options.riseEveryValue)
        return;
    std::fprintf(stderr, "%s\n",
        filledText(plainText("Run",
                       "pemblet: --rise-every is taken only when Pemblet starts: the running "
                       "Pemblet opened a note and keeps its interval; quit it and start it with "
                       "--rise-every %1 to change it"),
            {*options.riseEveryValue})
            .c_str());
}

// Reads the notes file before any window, and clears what saves cut short left. A failure of the
// moment (no free descriptor, say) ends the start, with the notes file as it was.
std::optional<Refusal> readNotes(NotesStore &store, InstanceClaim &instance)
{
    // A save that a crash cut short once it was whole holds the newer notes: in place first.
    if (instance.outcome == InstanceClaim::Outcome::Primary)
        store.finishCutShortSaves();
    if (std::optional<std::string> problem = store.preload()) {
        // Not held while the message waits for the user.
        if (instance.lock)
            instance.lock->unlock();
        return Refusal{std::move(*problem),
            plainText("Run",
                "Start Pemblet again once that has passed: with more memory or file descriptors "
                "free, or once the disk answers.")};
    }
    // Qt's start does not fail cleanly where memory runs out (parts of it use a failed
    // allocation): it begins only with room for itself and for decoding what was read, three
    // times the file's size at most.
    if (!memoryFits(memoryForAStart() + 3 * std::uint64_t(store.preloadedSize())))
        throw std::bad_alloc();
    // While Qt starts.
    store.decodeAhead();
    // After the read, which says what an old version left by a save cut short is compared with.
    if (instance.outcome == InstanceClaim::Outcome::Primary)
        store.clearLeftovers();
    return std::nullopt;
}

void warnOfRejectedInterval(const LaunchOptions &options)
{
    if (!options.riseValueRejected)
        return;
    std::fprintf(stderr, "%s\n",
        filledText(plainText("Run",
                       "pemblet: warning: --rise-every \"%1\" is not a number of seconds; notes "
                       "rise every %2 seconds"),
            {options.rejectedRiseValue,
                secondsText(startRiseInterval(std::nullopt, userDefaults::riseEvery()))})
            .c_str());
}

// Qt, the controller and the instance server, until the event loop ends.
int runApplication(int argc, char *argv[], const LaunchOptions &options,
    std::unique_ptr<NotesStore> store, InstanceClaim &instance, const QString &notesFile,
    FontWarmup &fonts)
{
    QApplication::setApplicationName(applicationNames::application);
    QApplication::setOrganizationName(applicationNames::organization);
    QApplication::setDesktopFileName(applicationNames::desktopFile);
    Application app(argc, argv);
    const FontWarmup::QtUse fontsWithQt = fonts.qtStarted();
    installTranslations();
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
        std::fprintf(stderr, "%s\n",
            qPrintable(QCoreApplication::translate("Run",
                "pemblet: warning: cannot listen on %1 (%2); a later start cannot hand over to "
                "this one")
                           .arg(instance.socketPath, instanceServer.errorString())));
    }
    // For a process that ends without returning: a later start finds neither a lock nor a socket.
    const auto release = [&] {
        instanceServer.close();
        if (instance.lock)
            instance.lock->unlock();
    };
    // Nothing is written now (restoring writes nothing, and what was saved stays): the windows
    // and Qt's state the failure cut short are left to the process's end, what it holds
    // released first.
    app.outOfMemory = [&] {
        sayOutOfMemory(notesFile);
        release();
    };
    QTimer::singleShot(0, &delegate, [&delegate, &instanceServer, &fonts] {
        // The first note is made here, and its text needs the fonts.
        fonts.finish();
        delegate.applicationDidFinishLaunching();
        instanceServer.deliverRequests();
    });
    const int status = QApplication::exec();
    if (delegate.abandonedSaving()) {
        // The writer thread waits for a disk that does not answer, and would be waited for in
        // turn: the process ends here.
        release();
        std::fflush(nullptr);
        std::_Exit(status);
    }
    return status;
}

int run(int argc, char *argv[], int flags, QString &notesFile)
{
    // As Qt does once it starts: the C library's texts (strerror) in the user's language too.
    std::setlocale(LC_ALL, "");
    loadTranslations(QLocale::system(), translationsDirectory());
    const LaunchOptions options = parseArguments(std::vector<std::string>(argv, argv + argc));
    if (const std::optional<int> answered = answerWithoutDisplay(options))
        return *answered;

    // Before the display is opened: a later start hands its request over and ends at once.
    const QString notesDirectory
        = QFile::decodeName(QByteArray::fromStdString(notesDirectoryFromEnvironment()));
    auto store = std::make_unique<NotesStore>(notesDirectory);
    notesFile = store->file().path();
    const Ending end(argc, argv, options, notesFile);
    if (const std::optional<Refusal> refusal = refusalOfPlaces(*store, notesDirectory))
        return end(*refusal);
    // Meanwhile the notes directory is claimed and read, and Qt starts. After the count of free
    // descriptors, which the thread's opening of files would change.
    FontWarmup fonts;
    store->makeDirectory();
    InstanceClaim instance = claimNotes(notesDirectory, options, flags);
    if (instance.outcome == InstanceClaim::Outcome::Failed)
        return end({instance.message, {}});
    if (!instance.message.empty())
        std::fprintf(stderr, "%s\n", instance.message.c_str());
    if (instance.outcome == InstanceClaim::Outcome::HandedOver) {
        sayIntervalIsKept(options);
        return 0;
    }
    if (const std::optional<Refusal> refusal = readNotes(*store, instance))
        return end(*refusal);

    warnOfRejectedInterval(options);
    if (const std::string problem = prepareDisplay(); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }
    return runApplication(argc, argv, options, std::move(store), instance, notesFile, fonts);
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

/*
 * Runs the program from the command line to the end of the event loop. Help and version requests
 * end it with status 0 before a display is needed, and a display problem ends it with status 1.
 * Otherwise an AppDelegate gets the options, the screens and the notes directory, and starts its
 * work once the loop runs.
 */
#include "app/appdelegate.h"
#include "app/arguments.h"
#include "platform/display.h"
#include "platform/screens.h"
#include "platform/termination.h"
#include "storage/notesfile.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>
#include <QTimer>

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char *argv[])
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
    if (options.riseValueRejected) {
        std::fprintf(stderr,
            "pemblet: warning: --rise-every \"%s\" is not a number of seconds; notes rise every "
            "300 seconds\n",
            options.rejectedRiseValue.c_str());
    }
    // Must come before QApplication, which aborts the process itself when it cannot start a
    // platform plugin.
    if (const std::string problem = prepareDisplay(); !problem.empty()) {
        std::fprintf(stderr, "%s\n", problem.c_str());
        return 1;
    }

    const QString notesDirectory = notesDirectoryFromEnvironment();

    QApplication::setApplicationName(QStringLiteral("Pemblet"));
    QApplication::setOrganizationName(QStringLiteral("Pemblet"));
    QApplication::setDesktopFileName(QStringLiteral("pemblet"));
    QApplication app(argc, argv);
    // One light look on every desktop and theme.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(QApplication::style()->standardPalette());
    QApplication::setQuitOnLastWindowClosed(true);

    // Declared after app, so it is destroyed while the QApplication still exists.
    AppDelegate delegate(options, makeQtScreens(), notesDirectory);
    quitOnTerminationSignals(&delegate, [&delegate] { delegate.terminate(); });
    // Fires only once exec() is running; a quit asked for before that would have no effect.
    QTimer::singleShot(0, &delegate, &AppDelegate::applicationDidFinishLaunching);
    QApplication::exec();
    return 0;
}

#include "platform/windowraiser.h"

#include "platform/windowsystem.h"
#include "platform/x11/x11windowraiser.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

Q_LOGGING_CATEGORY(raiseLog, "pemblet.raise", QtWarningMsg)

namespace {

// Where the window system lets a client restack its own windows freely: Qt's raise, sent at once.
class QtWindowRaiser final : public WindowRaiser {
public:
    QList<QWidget *> inView(const QList<QWidget *> &windows) override
    {
        QList<QWidget *> seen;
        for (QWidget *window : windows) {
            if (!window->isMinimized())
                seen.append(window);
        }
        return seen;
    }
    void raise(const QList<QWidget *> &windows) override
    {
        for (QWidget *window : windows)
            window->raise();
        flushWindowSystem();
        qCDebug(raiseLog) << "raised through the window system:" << windows.size();
    }
    // No other window system tells of a window demanding attention.
    void settle(const QList<QWidget *> & /*windows*/) override { }
};

// A Wayland session: WAYLAND_DISPLAY names its compositor, or the X server is XWayland, which
// names its outputs XWAYLAND0, XWAYLAND1 and so on.
bool waylandSession()
{
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return true;
    const QList<QScreen *> screens = QGuiApplication::screens();
    return std::any_of(screens.begin(), screens.end(),
        [](const QScreen *screen) { return screen->name().startsWith(u"XWAYLAND"); });
}

} // namespace

std::unique_ptr<WindowRaiser> makeWindowRaiser()
{
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        return std::make_unique<X11WindowRaiser>(
            qEnvironmentVariable("DISPLAY").toStdString(), waylandSession());
    return std::make_unique<QtWindowRaiser>();
}

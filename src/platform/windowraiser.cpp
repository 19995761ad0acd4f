#include "platform/windowraiser.h"

#include "platform/windowsystem.h"
#include "platform/x11/x11windowraiser.h"

#include <QGuiApplication>
#include <QWidget>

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
    }
};

} // namespace

std::unique_ptr<WindowRaiser> makeWindowRaiser()
{
    if (QGuiApplication::platformName() == QStringLiteral("xcb"))
        return std::make_unique<X11WindowRaiser>(qEnvironmentVariable("DISPLAY").toStdString());
    return std::make_unique<QtWindowRaiser>();
}

#include "platform/screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QtRect qtRect(const QRect &r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

class QtScreens final : public Screens {
public:
    std::vector<Rect> availableAreas() const override
    {
        const QtRect primary = primaryGeometry();
        std::vector<Rect> areas;
        for (const QScreen *screen : QGuiApplication::screens())
            areas.push_back(fromQt(qtRect(screen->availableGeometry()), primary));
        return areas;
    }

    std::optional<Rect> primaryAvailableArea() const override
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        return fromQt(qtRect(screen->availableGeometry()), qtRect(screen->geometry()));
    }

    QtRect primaryGeometry() const override
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? qtRect(screen->geometry()) : QtRect{};
    }
};

} // namespace

std::unique_ptr<Screens> makeQtScreens()
{
    return std::make_unique<QtScreens>();
}

/*
 * Converts the screens Qt reports into the notes' coordinates, holding no state between calls.
 */
#include "platform/screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

class QtScreens final : public Screens {
public:
    std::vector<Rect> availableAreas() const override
    {
        // Read once before the loop, so that all areas in one list share the same origin.
        const QtRect primary = primaryGeometry();
        std::vector<Rect> areas;
        for (const QScreen *screen : QGuiApplication::screens())
            areas.push_back(fromQt(toQtRect(screen->availableGeometry()), primary));
        return areas;
    }

    std::optional<Rect> primaryAvailableArea() const override
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        if (!screen)
            return std::nullopt;
        // Converted against the full geometry, not the available one: a panel shrinks the area but
        // must not shift the origin.
        return fromQt(toQtRect(screen->availableGeometry()), toQtRect(screen->geometry()));
    }

    QtRect primaryGeometry() const override
    {
        const QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? toQtRect(screen->geometry()) : QtRect{};
    }
};

} // namespace

std::unique_ptr<Screens> makeQtScreens()
{
    return std::make_unique<QtScreens>();
}

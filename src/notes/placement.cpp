#include "notes/placement.h"

#include <algorithm>

Rect newNoteFrame(
    const std::optional<Rect> &newestNote, const std::optional<Rect> &primaryAvailable)
{
    if (newestNote)
        return {
            newestNote->x + cascadeStep, newestNote->y - cascadeStep, newNoteWidth, newNoteHeight};
    if (primaryAvailable)
        return {primaryAvailable->midX() - newNoteWidth / 2,
            primaryAvailable->midY() - newNoteHeight / 2, newNoteWidth, newNoteHeight};
    return {200, 200, newNoteWidth, newNoteHeight};
}

bool isOnSomeScreen(const Rect &frame, const std::vector<Rect> &availableAreas)
{
    return std::any_of(availableAreas.begin(), availableAreas.end(),
        [&](const Rect &area) { return intersects(area, frame); });
}

bool isFarLargerThanScreens(const Rect &frame, const std::vector<Rect> &availableAreas)
{
    if (availableAreas.empty())
        return false;
    double left = availableAreas.front().x;
    double bottom = availableAreas.front().y;
    double right = availableAreas.front().maxX();
    double top = availableAreas.front().maxY();
    for (const Rect &area : availableAreas) {
        left = std::min(left, area.x);
        bottom = std::min(bottom, area.y);
        right = std::max(right, area.maxX());
        top = std::max(top, area.maxY());
    }
    return frame.width > 2 * (right - left) || frame.height > 2 * (top - bottom);
}

Rect restoredFrame(const Rect &saved, const std::vector<Rect> &availableAreas,
    const std::optional<Rect> &primaryAvailable)
{
    if (primaryAvailable && isFarLargerThanScreens(saved, availableAreas)) {
        // A window that size would cost gigabytes; it opens at the size of the primary screen.
        const Rect fitted{saved.x, saved.y, std::min(saved.width, primaryAvailable->width),
            std::min(saved.height, primaryAvailable->height)};
        return restoredFrame(fitted, availableAreas, primaryAvailable);
    }
    if (isOnSomeScreen(saved, availableAreas) || !primaryAvailable)
        return saved;
    return {primaryAvailable->midX() - saved.width / 2, primaryAvailable->midY() - saved.height / 2,
        saved.width, saved.height};
}

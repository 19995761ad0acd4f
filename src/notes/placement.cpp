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

Rect restoredFrame(const Rect &saved, const std::vector<Rect> &availableAreas,
    const std::optional<Rect> &primaryAvailable)
{
    if (isOnSomeScreen(saved, availableAreas) || !primaryAvailable)
        return saved;
    return {primaryAvailable->midX() - saved.width / 2, primaryAvailable->midY() - saved.height / 2,
        saved.width, saved.height};
}

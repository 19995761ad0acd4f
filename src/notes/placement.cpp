/*
 * Computes where note frames go, as pure functions over rectangles whose y grows upwards, so y is
 * the bottom edge and maxY() the top. restoredFrame first shrinks a huge frame, then centres one
 * that lies on no screen, and passes each result through withBandOnAScreen, which has the last
 * word on position.
 */
#include "notes/placement.h"

#include <algorithm>

Rect newNoteFrame(
    const std::optional<Rect> &newestNote, const std::optional<Rect> &primaryAvailable)
{
    if (newestNote)
        return {
            // Subtracting moves down; the step is taken from the bottom left corner, whatever the
            // newest note's height.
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
    // Grows one box around all areas, gaps included: two 1920 wide screens side by side allow
    // widths up to 7680.
    for (const Rect &area : availableAreas) {
        left = std::min(left, area.x);
        bottom = std::min(bottom, area.y);
        right = std::max(right, area.maxX());
        top = std::max(top, area.maxY());
    }
    return frame.width > 2 * (right - left) || frame.height > 2 * (top - bottom);
}

namespace {

double overlapArea(const Rect &a, const Rect &b)
{
    if (!intersects(a, b))
        return 0;
    return (std::min(a.maxX(), b.maxX()) - std::max(a.x, b.x))
        * (std::min(a.maxY(), b.maxY()) - std::max(a.y, b.y));
}

} // namespace

Rect withBandOnAScreen(Rect frame, const std::vector<Rect> &availableAreas,
    const std::optional<Rect> &primaryAvailable)
{
    const double band = std::min(frame.height, noteBandHeight);
    const Rect bandRect{frame.x, frame.maxY() - band, frame.width, band};
    if (isOnSomeScreen(bandRect, availableAreas) || frame.width <= 0 || band <= 0)
        return frame;
    std::optional<Rect> target = primaryAvailable;
    double most = 0;
    for (const Rect &area : availableAreas) {
        // Strictly greater, so a tie keeps the earlier area and no overlap at all keeps the
        // primary one.
        if (const double overlap = overlapArea(area, frame); overlap > most) {
            most = overlap;
            target = area;
        }
    }
    if (!target)
        return frame;
    // For a target from 0 to 1000 and a frame whose top is at -80, top becomes 28, so the band
    // fills 0 to 28.
    const double top = std::min(std::max(frame.maxY(), target->y + band), target->maxY());
    frame.y = top - frame.height;
    if (frame.maxX() <= target->x || frame.x >= target->maxX())
        frame.x = target->midX() - frame.width / 2;
    return frame;
}

Rect restoredFrame(const Rect &saved, const std::vector<Rect> &availableAreas,
    const std::optional<Rect> &primaryAvailable)
{
    if (primaryAvailable && isFarLargerThanScreens(saved, availableAreas)) {
        // A window that size would cost gigabytes; it opens at the size of the primary screen.
        const Rect fitted{saved.x, saved.y, std::min(saved.width, primaryAvailable->width),
            std::min(saved.height, primaryAvailable->height)};
        // Recurses just once when the primary area is among availableAreas, as the fitted frame
        // cannot exceed that area.
        return restoredFrame(fitted, availableAreas, primaryAvailable);
    }
    if (isOnSomeScreen(saved, availableAreas) || !primaryAvailable)
        return withBandOnAScreen(saved, availableAreas, primaryAvailable);
    // Centring alone can lose the band: a 1000 high note on a 600 high area would have its top at
    // 800, and is lowered to 600.
    return withBandOnAScreen(
        {primaryAvailable->midX() - saved.width / 2, primaryAvailable->midY() - saved.height / 2,
            saved.width, saved.height},
        availableAreas, primaryAvailable);
}

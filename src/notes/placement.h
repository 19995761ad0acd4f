#pragma once

#include "platform/rect.h"

#include <optional>
#include <vector>

inline constexpr double newNoteWidth = 240;
inline constexpr double newNoteHeight = 220;
inline constexpr double cascadeStep = 28;
// The band at the top of a note, by which it is moved and where its close button is.
inline constexpr double noteBandHeight = 28;

// Where a fresh note goes: cascaded right and down from the newest open note, else centred on
// the primary screen's available area, else at (200, 200). Never clamped to a screen.
[[nodiscard]] Rect newNoteFrame(
    const std::optional<Rect> &newestNote, const std::optional<Rect> &primaryAvailable);

// True when the frame shares some area with one of the screens' available areas.
[[nodiscard]] bool isOnSomeScreen(const Rect &frame, const std::vector<Rect> &availableAreas);

// True when the frame is more than twice as wide or as high as all the screens together: no note
// can be that large, and a window that size would cost gigabytes of memory.
[[nodiscard]] bool isFarLargerThanScreens(
    const Rect &frame, const std::vector<Rect> &availableAreas);

// A restored note keeps its frame when it lies on some screen; otherwise it keeps its size and
// is centred on the primary screen's available area, or stays put when there is no screen. A
// frame far larger than the screens first shrinks to fit the primary screen's available area.
// Whatever the frame, its band ends up on a screen, so that the note can be moved and closed:
// a note whose band lies on none is moved up or down (across too, if need be) until it lies on
// the screen that holds most of the note, or on the primary one.
[[nodiscard]] Rect restoredFrame(const Rect &saved, const std::vector<Rect> &availableAreas,
    const std::optional<Rect> &primaryAvailable);

// The frame as it is when its band lies on some screen's available area; otherwise moved the
// least that puts it there: up or down onto the screen that holds most of the note, or onto the
// primary one, and across as well when it lies beside that screen. Nothing moves without screens.
[[nodiscard]] Rect withBandOnAScreen(Rect frame, const std::vector<Rect> &availableAreas,
    const std::optional<Rect> &primaryAvailable);

#pragma once

#include "platform/coordinates.h"
#include "platform/rect.h"

#include <memory>
#include <optional>
#include <vector>

// The screens as placement sees them, in the notes' coordinates. A seam: tests give any set of
// screens, or none, which Qt's own platforms cannot.
class Screens {
public:
    virtual ~Screens() = default;
    // Every screen's available area (the screen less panels and docks), asked afresh each call.
    [[nodiscard]] virtual std::vector<Rect> availableAreas() const = 0;
    [[nodiscard]] virtual std::optional<Rect> primaryAvailableArea() const = 0;
    // The primary screen's geometry in Qt coordinates, the origin of the conversion; all zero
    // without a screen.
    [[nodiscard]] virtual QtRect primaryGeometry() const = 0;
};

// The screens Qt reports.
[[nodiscard]] std::unique_ptr<Screens> makeQtScreens();

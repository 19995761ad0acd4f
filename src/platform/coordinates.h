#pragma once

#include "platform/rect.h"

#include <QRect>

// Conversions between Qt's screen coordinates (origin top left, y down) and the notes' own
// (origin bottom left of the primary screen, y up). `primary` is the primary screen's geometry
// in Qt coordinates; the notes file written on any desktop keeps its layout.
struct QtRect final {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const QtRect &, const QtRect &) = default;
};

[[nodiscard]] inline QtRect toQtRect(const QRect &r)
{
    return {r.x(), r.y(), r.width(), r.height()};
}

[[nodiscard]] Rect fromQt(const QtRect &r, const QtRect &primary);
[[nodiscard]] QtRect toQt(const Rect &r, const QtRect &primary);

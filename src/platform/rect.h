#pragma once

// A rectangle in the notes' own coordinates: points, origin at the bottom left of the primary
// screen, y growing upward. Plain data so the placement and storage logic need no toolkit.
struct Rect final {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    [[nodiscard]] double midX() const { return x + width / 2; }
    [[nodiscard]] double midY() const { return y + height / 2; }
    [[nodiscard]] double maxX() const { return x + width; }
    [[nodiscard]] double maxY() const { return y + height; }

    friend bool operator==(const Rect &, const Rect &) = default;
};

// True when the two rectangles share some area; rectangles that only touch at an edge, or that
// have no area, do not intersect.
[[nodiscard]] inline bool intersects(const Rect &a, const Rect &b)
{
    if (a.width <= 0 || a.height <= 0 || b.width <= 0 || b.height <= 0)
        return false;
    return a.x < b.maxX() && b.x < a.maxX() && a.y < b.maxY() && b.y < a.maxY();
}

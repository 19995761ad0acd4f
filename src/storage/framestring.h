#pragma once

#include "platform/rect.h"

#include <string>
#include <string_view>

// The text form of a rectangle, "{{x, y}, {w, h}}", with each number in the shortest form that
// reads back exactly. Non-finite values are written as 0.
[[nodiscard]] std::string frameString(const Rect &rect);

// The rectangle of a frame string: the first four numbers in the text, in the order x, y, width,
// height; a missing number, or one that does not fit in a finite double, is 0. Any text gives a
// rectangle.
[[nodiscard]] Rect rectFromFrameString(std::string_view text);

#pragma once

// The size of every note's text, as a percentage of the usual size: from 50 to 400, 100 unless
// the user made it larger or smaller.
inline constexpr int normalTextPercent = 100;
inline constexpr int smallestTextPercent = 50;
inline constexpr int largestTextPercent = 400;

// The next step up or down from `percent`, within the bounds; `percent` itself at a bound.
[[nodiscard]] int largerTextPercent(int percent);
[[nodiscard]] int smallerTextPercent(int percent);
// `percent` brought within the bounds.
[[nodiscard]] int boundedTextPercent(int percent);
// The text's pixel size at `percent` of `normalPixels`, at least 1.
[[nodiscard]] int textPixelSize(int normalPixels, int percent);

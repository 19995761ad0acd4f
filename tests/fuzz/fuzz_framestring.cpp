// libFuzzer target for frame strings: any bytes as the text of a frame, and as four doubles.
#include "storage/framestring.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void fail(const char *what, const Rect &rect)
{
    std::fprintf(stderr, "fuzz_framestring: %s: %.17g %.17g %.17g %.17g written as %s\n", what,
        rect.x, rect.y, rect.width, rect.height, frameString(rect).c_str());
    std::abort();
}

bool isFinite(const Rect &rect)
{
    return std::isfinite(rect.x) && std::isfinite(rect.y) && std::isfinite(rect.width)
        && std::isfinite(rect.height);
}

// A finite rectangle reads back from its frame string as the same numbers.
void checkRoundTrip(const Rect &rect)
{
    if (!(rectFromFrameString(frameString(rect)) == rect))
        fail("does not read back", rect);
}

double finiteOrZero(double value)
{
    return std::isfinite(value) ? value : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const Rect read
        = rectFromFrameString(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!isFinite(read))
        fail("text read as a rectangle that is not finite", read);
    checkRoundTrip(read);

    // The same bytes as the bit patterns of four doubles, written and read back; a value that is
    // not finite is written as 0.
    if (size >= 4 * sizeof(double)) {
        double values[4];
        std::memcpy(values, data, sizeof values);
        const Rect written{values[0], values[1], values[2], values[3]};
        const Rect expected{finiteOrZero(values[0]), finiteOrZero(values[1]),
            finiteOrZero(values[2]), finiteOrZero(values[3])};
        if (!(rectFromFrameString(frameString(written)) == expected))
            fail("does not read back", written);
    }
    return 0;
}

#include "storage/framestring.h"

#include <array>
#include <charconv>
#include <cmath>

namespace {

void appendNumber(std::string &out, double value)
{
    // Zero of either sign, and values a window frame never has, are written as a plain 0 so that
    // the text always reads back as a finite rectangle.
    if (!std::isfinite(value) || value == 0) {
        out += '0';
        return;
    }
    // Whole numbers that a double holds exactly are written out in full: the shortest general
    // form would write 100000 as 1e+05.
    constexpr double exactIntegers = 9007199254740992.0; // 2^53
    const bool integral = std::abs(value) <= exactIntegers && std::trunc(value) == value;
    std::array<char, 32> buffer{};
    const auto [end, ec] = integral
        ? std::to_chars(
            buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed)
        : std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    if (ec != std::errc())
        out += '0';
    else
        out.append(buffer.data(), end);
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Where a number starts at p: a digit, or a point followed by a digit, optionally after one sign.
bool startsNumber(const char *p, const char *end)
{
    if (p < end && (*p == '-' || *p == '+'))
        ++p;
    if (p < end && isDigit(*p))
        return true;
    return p + 1 < end && *p == '.' && isDigit(p[1]);
}

} // namespace

std::string frameString(const Rect &rect)
{
    std::string out;
    out.reserve(48);
    out += "{{";
    appendNumber(out, rect.x);
    out += ", ";
    appendNumber(out, rect.y);
    out += "}, {";
    appendNumber(out, rect.width);
    out += ", ";
    appendNumber(out, rect.height);
    out += "}}";
    return out;
}

Rect rectFromFrameString(std::string_view text)
{
    std::array<double, 4> numbers{};
    std::size_t count = 0;
    const char *p = text.data();
    const char *const end = text.data() + text.size();
    while (p < end && count < numbers.size()) {
        if (!startsNumber(p, end)) {
            ++p;
            continue;
        }
        // from_chars takes no plus sign; the number after it is read as it stands.
        if (*p == '+')
            ++p;
        double value = 0;
        const auto [next, ec] = std::from_chars(p, end, value, std::chars_format::general);
        if (next == p) {
            ++p;
            continue;
        }
        numbers[count++] = (ec == std::errc() && std::isfinite(value)) ? value : 0;
        p = next;
    }
    return Rect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

#include "storage/changedspan.h"

#include <algorithm>

namespace {

// A text's code units as plain numbers, whatever its kind.
unsigned unitAt(QStringView text, std::size_t i)
{
    return text[qsizetype(i)].unicode();
}
unsigned unitAt(std::string_view text, std::size_t i)
{
    return static_cast<unsigned char>(text[i]);
}

// A unit that continues a character begun before it: a low surrogate, a UTF-8 continuation byte.
bool continuesCharacter(QStringView /*text*/, unsigned unit)
{
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool continuesCharacter(std::string_view /*text*/, unsigned unit)
{
    return (unit & 0xC0U) == 0x80U;
}

// Whether a span may begin or end at `at` in `text`: not inside a character or a CR LF, which the
// text view holds as one line break.
template <typename Text> bool isBoundary(Text text, std::size_t at)
{
    if (at == 0 || at >= std::size_t(text.size()))
        return true;
    const unsigned unit = unitAt(text, at);
    return !continuesCharacter(text, unit) && !(unitAt(text, at - 1) == '\r' && unit == '\n');
}

template <typename Text> ChangedSpan spanOf(Text before, Text after)
{
    const auto oldSize = std::size_t(before.size());
    const auto newSize = std::size_t(after.size());
    const std::size_t shorter = std::min(oldSize, newSize);
    std::size_t prefix = 0;
    while (prefix < shorter && unitAt(before, prefix) == unitAt(after, prefix))
        ++prefix;
    while (!isBoundary(before, prefix) || !isBoundary(after, prefix))
        --prefix;
    std::size_t suffix = 0;
    while (suffix < shorter - prefix
        && unitAt(before, oldSize - 1 - suffix) == unitAt(after, newSize - 1 - suffix))
        ++suffix;
    while (!isBoundary(before, oldSize - suffix) || !isBoundary(after, newSize - suffix))
        --suffix;
    return {prefix, oldSize - suffix - prefix, newSize - suffix - prefix};
}

} // namespace

ChangedSpan changedSpan(QStringView before, QStringView after)
{
    return spanOf(before, after);
}

ChangedSpan changedSpan(std::string_view before, std::string_view after)
{
    return spanOf(before, after);
}

/*
 * Holds the fixed table of note colours, finds entries in it by key, and reckons the contrast of
 * two colours from their relative luminance.
 */
#include "notes/notecolors.h"

#include <QtGlobal>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

constexpr NoteRgb fromHex(unsigned rgb)
{
    // 0xF7E9A0 has red 0xF7 = 247, which gives 247 / 255, about 0.97.
    return {double((rgb >> 16) & 0xFF) / 255, double((rgb >> 8) & 0xFF) / 255,
        double(rgb & 0xFF) / 255};
}

// Soft tints that keep apart in lightness as well as in hue, so that they are told apart also
// by those who do not see every colour.
constexpr std::array<NoteColorChoice, 7> choices = {{
    {"", QT_TRANSLATE_NOOP("NoteColors", "Off-White"), {0.95, 0.92, 0.86}},
    {"yellow", QT_TRANSLATE_NOOP("NoteColors", "Yellow"), fromHex(0xF7E9A0)},
    {"green", QT_TRANSLATE_NOOP("NoteColors", "Green"), fromHex(0xD4EAC4)},
    {"blue", QT_TRANSLATE_NOOP("NoteColors", "Blue"), fromHex(0xCFE2F3)},
    {"pink", QT_TRANSLATE_NOOP("NoteColors", "Pink"), fromHex(0xF5D3DC)},
    {"purple", QT_TRANSLATE_NOOP("NoteColors", "Purple"), fromHex(0xE0D6F0)},
    {"grey", QT_TRANSLATE_NOOP("NoteColors", "Grey"), fromHex(0xDEDEDA)},
}};

double linear(double channel)
{
    // Undoes the sRGB curve, since the luminance weights hold for linear light only: 0.5 becomes
    // about 0.21.
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(const NoteRgb &c)
{
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
}

} // namespace

std::span<const NoteColorChoice> noteColorChoices()
{
    return choices;
}

const NoteColorChoice &noteColorChoice(std::string_view key)
{
    const auto *const found = std::find_if(
        choices.begin(), choices.end(), [key](const NoteColorChoice &c) { return c.key == key; });
    // The reference points into the table, so it stays valid for the whole run.
    return found == choices.end() ? choices.front() : *found;
}

double contrastRatio(const NoteRgb &a, const NoteRgb &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter goes on top, so the order of the arguments does not matter; black and white give
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

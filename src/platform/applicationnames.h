#pragma once

// The names Pemblet gives Qt. QSettings keeps the user defaults under the organization and the
// application (~/.config/Pemblet/Pemblet.conf): a change of either loses every setting kept.

#include <QLatin1String>

namespace applicationNames {

inline constexpr QLatin1String organization("Pemblet");
inline constexpr QLatin1String application("Pemblet");
// The desktop entry's name, by which the desktop knows the program's windows.
inline constexpr QLatin1String desktopFile("io.github.pemblet.pemblet");

} // namespace applicationNames

#pragma once

// The entry into the full program, which the launcher loads at run time from the module
// libpemblet-app.so so that a start the running instance takes over never loads Qt. The module
// defines pembletRun (app/run.cpp) against the declaration here, so that it has the type the
// launcher calls it by; the launcher finds it by name and never links to it.

// Flags for pembletRun.
inline constexpr int pembletRunAnswerAwaited = 1; // the launcher already waited for an answer

extern "C" {
using PembletRun = int(int argc, char *argv[], int flags);
PembletRun pembletRun;
}

inline constexpr const char *pembletModuleFileName = "libpemblet-app.so";
inline constexpr const char *pembletRunSymbolName = "pembletRun";

#pragma once

// The notes directory from the environment alone, in plain C++ for the launcher, which looks for a
// running instance before Qt is loaded.

#include <optional>
#include <string>

// The canonical path of the directory that notesDirectoryFromEnvironment() names on Linux
// (PEMBLET_DATA_DIR when set, resolved against the current directory; else "PembletNotes" in
// an absolute XDG_DATA_HOME or in ~/.local/share, or in the current directory without an absolute
// HOME), or nothing when that directory does not exist yet: then no instance can be running for
// it.
[[nodiscard]] std::optional<std::string> existingNotesDirectoryFromEnvironment();

#pragma once

// Where the notes directory is, from the environment alone: the one rule that the launcher (which
// looks for a running instance before Qt is loaded) and the full program follow, in plain C++.

#include "storage/messagesink.h"

#include <optional>
#include <string>

// The notes directory for a value of PEMBLET_DATA_DIR (nullopt when it is not set) and the user's
// data location (empty when there is none). A set value is taken as a path, joined to the current
// directory when relative or empty, and otherwise left as given; without it, the folder
// "PembletNotes" in the data location, or in the current directory with a warning to warn
// (standard error when warn is empty).
[[nodiscard]] std::string notesDirectoryFor(const std::optional<std::string> &dataDirVariable,
    const std::string &dataLocation, const MessageSink &warn = {});

// The user's data location as the XDG base directories have it: an absolute XDG_DATA_HOME, else
// ~/.local/share; empty without an absolute HOME. A relative XDG_DATA_HOME is ignored.
[[nodiscard]] std::string userDataLocation();

// The notes directory from this process's environment.
[[nodiscard]] std::string notesDirectoryFromEnvironment(const MessageSink &warn = {});

// The canonical path of that directory, or nothing when it does not exist yet: then no instance
// can be running for it. Says nothing.
[[nodiscard]] std::optional<std::string> existingNotesDirectoryFromEnvironment();

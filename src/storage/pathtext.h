#pragma once

// Paths as text, in plain C++ for the launcher too: put together, never cleaned or resolved, so
// that a path stays as the user gave it.

#include <string>
#include <string_view>

// directory/name, with one slash between them.
[[nodiscard]] std::string joinedPath(const std::string &directory, std::string_view name);

// path when absolute; otherwise joined to the current directory (the current directory itself for
// an empty path), or to "/" when the current directory cannot be known.
[[nodiscard]] std::string absolutePath(const std::string &path);

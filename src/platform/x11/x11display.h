#pragma once

#include <string>

// Opens a connection to the X display `display` and closes it again: empty when it opens, else
// one line saying it cannot.
[[nodiscard]] std::string checkX11Display(const std::string &display);

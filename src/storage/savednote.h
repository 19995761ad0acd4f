#pragma once

#include <string>

// The persisted record of one open note: its identifier, its whole text and its window frame as
// a frame string, all UTF-8. No field is validated.
struct SavedNote final {
    std::string id;
    std::string text;
    std::string frame;

    friend bool operator==(const SavedNote &, const SavedNote &) = default;
};

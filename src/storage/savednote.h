#pragma once

#include <memory>
#include <string>
#include <vector>

// The persisted record of one open note: its identifier, its whole text, its window frame as
// a frame string and its colour's word (empty for the default colour), all UTF-8. No field is
// validated.
struct SavedNote final {
    std::string id;
    std::string text;
    std::string frame;
    std::string color = {}; // so that records made with three members need not name it

    friend bool operator==(const SavedNote &, const SavedNote &) = default;
};

// The open notes as one save hands them to the writer, in order. Records are shared and never
// changed: a note that did not change since the last save gives the same record again. A save
// hands over a shared snapshot that nobody changes from then on.
using NotesSnapshot = std::vector<std::shared_ptr<const SavedNote>>;
using SharedSnapshot = std::shared_ptr<const NotesSnapshot>;

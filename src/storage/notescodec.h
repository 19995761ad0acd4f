#pragma once

#include "storage/savednote.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The notes file's JSON text: a compact array of objects with the string members "id", "text" and
// "frame", in that order, and "color" after them for a note whose colour is not the default (so
// that a file of notes in the default colour has only the three), every slash escaped, characters
// outside ASCII as raw UTF-8. Byte sequences in the records that are not UTF-8 are written as
// U+FFFD, so the output always decodes.
[[nodiscard]] std::string encodeNotes(const std::vector<SavedNote> &notes);

// One record as encodeNotes() writes it, an element of its array: the text of a notes file is
// "[", the elements joined by ",", and "]".
[[nodiscard]] std::string encodeNote(const SavedNote &note);
// The same, appended to `out`.
void appendNote(std::string &out, const SavedNote &note);
// How many bytes encodeNote() gives for the record, counted without writing them.
[[nodiscard]] std::size_t encodedNoteLength(const SavedNote &note);
// Writes the bytes encodeNote() gives, encodedNoteLength() of them, at `at`.
void writeNote(char *at, const SavedNote &note);

// An integer member that a file of records adds to each of them after the record's own: the
// closed notes' file keeps when each note was closed.
struct AddedNumber final {
    std::string_view name;
    std::int64_t value = 0;
};

// Appends the record as encodeNote() writes it, with `,"name":value` (the value in decimal)
// before its closing brace.
void appendNote(std::string &out, const SavedNote &note, AddedNumber added);

// A record read with the integer its file added to it.
struct NumberedNote final {
    SavedNote note;
    std::int64_t number = 0;
};

// The records of a notes file's JSON text, in array order, or nothing when any part of it is
// refused: not strict JSON in UTF-8 (a leading byte order mark is allowed), nested deeper than
// 512 levels, a top level other than an array, an element other than an object, or an element
// whose "id", "text" or "frame" is missing or not a string. A "color" that is a string is read; one
// of another type is ignored like any other member. Of a member named twice the last one counts.
[[nodiscard]] std::optional<std::vector<SavedNote>> decodeNotes(std::string_view json);

// The records of such a text whose every element also has the member `name`, a JSON number
// (cut to an integer; one beyond a 64-bit integer is refused), or nothing when any part of it is
// refused as decodeNotes() refuses it, or an element lacks that number. The member may stand
// anywhere in its object, so that a file written with its members in another order reads too.
[[nodiscard]] std::optional<std::vector<NumberedNote>> decodeNumberedNotes(
    std::string_view json, std::string_view name);

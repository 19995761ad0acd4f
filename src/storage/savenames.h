#pragma once

#include <optional>
#include <string>
#include <string_view>

// The names a save of a file gives its temporary files beside it, of a kind no person chooses:
// `.NAME.pemblet-writing-TAIL` while it writes, `.NAME.pemblet-written-TAIL-WAS-BECOMES` once its
// bytes are whole and synced (also the name the version it replaced is swapped out to). TAIL is
// twelve random letters and digits; WAS and BECOMES are the tags of the bytes the file was known
// to hold and of the new ones, so that a start after a save cut short knows either for this
// program's own.

// The name while a save writes.
[[nodiscard]] std::string writingName(const std::string &name, std::string_view tail);
// The name once the bytes are whole.
[[nodiscard]] std::string writtenName(
    const std::string &name, std::string_view tail, std::string_view was, std::string_view becomes);
// A fresh tail.
[[nodiscard]] std::string randomTail();

// Whether `entry` is a name writingName() gives for `name`.
[[nodiscard]] bool isWritingName(std::string_view entry, const std::string &name);
// The tags in a whole save's name, which lie in it.
struct SaveTags final {
    std::string_view was;
    std::string_view becomes;
};
// The tags of `entry` when it is a name writtenName() gives for `name`; nothing when it is not.
[[nodiscard]] std::optional<SaveTags> writtenTags(std::string_view entry, const std::string &name);

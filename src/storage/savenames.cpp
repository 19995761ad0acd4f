/*
 * Builds the names of a save's temporary files and recognises them again in a directory entry.
 * Recognising undoes the building: after() takes off the dot, the file's name and the marker word,
 * then the fixed lengths and alphabets of the tail and tags decide. A change to the format must
 * therefore be made on both sides.
 */
#include "storage/savenames.h"

#include "storage/versiondigest.h"

#include <algorithm>
#include <random>

#include <sys/random.h>

namespace {

constexpr std::string_view writingWord = ".pemblet-writing-";
constexpr std::string_view writtenWord = ".pemblet-written-";
constexpr std::size_t tailLength = 12;
constexpr std::string_view tailLetters
    = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

bool isTail(std::string_view text)
{
    return text.size() == tailLength && std::all_of(text.begin(), text.end(), [](char c) {
        return tailLetters.find(c) != std::string_view::npos;
    });
}

bool isTag(std::string_view text)
{
    return text.size() == tagLength && std::all_of(text.begin(), text.end(), [](char c) {
        return std::string_view("0123456789abcdef").find(c) != std::string_view::npos;
    });
}

// `entry` is `.NAME` and `word` and more: that more, or nothing.
bool after(
    std::string_view entry, const std::string &name, std::string_view word, std::string_view &rest)
{
    // The length comes first: it keeps entry[0] and both substr calls within the entry.
    if (entry.size() < 1 + name.size() + word.size() || entry[0] != '.'
        || entry.substr(1, name.size()) != name
        || entry.substr(1 + name.size(), word.size()) != word)
        return false;
    rest = entry.substr(1 + name.size() + word.size());
    return true;
}

} // namespace

std::string writingName(const std::string &name, std::string_view tail)
{
    return '.' + name + std::string(writingWord) + std::string(tail);
}

std::string writtenName(
    const std::string &name, std::string_view tail, std::string_view was, std::string_view becomes)
{
    return '.' + name + std::string(writtenWord) + std::string(tail) + '-' + std::string(was) + '-'
        + std::string(becomes);
}

std::string randomTail()
{
    unsigned char random[tailLength];
    // GRND_NONBLOCK makes the call fail rather than wait while the kernel's random pool is not
    // ready; every byte is then drawn from random_device instead.
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != ssize_t(sizeof random)) {
        std::random_device device;
        for (unsigned char &byte : random)
            byte = static_cast<unsigned char>(device());
    }
    std::string tail;
    // The remainder picks one of 62 letters and digits: byte 65 gives place 3, `D`.
    for (const unsigned char byte : random)
        tail += tailLetters[byte % tailLetters.size()];
    return tail;
}

bool isWritingName(std::string_view entry, const std::string &name)
{
    std::string_view rest;
    return after(entry, name, writingWord, rest) && isTail(rest);
}

std::optional<SaveTags> writtenTags(std::string_view entry, const std::string &name)
{
    std::string_view rest;
    // After the word come the tail and two tags, each tag with a hyphen before it. The exact size,
    // tested first, keeps the fixed positions read after it in range.
    if (!after(entry, name, writtenWord, rest) || rest.size() != tailLength + 2 * (tagLength + 1)
        || !isTail(rest.substr(0, tailLength)) || rest[tailLength] != '-'
        || rest[tailLength + tagLength + 1] != '-')
        return std::nullopt;
    // Views into `entry`, not copies: they are valid only as long as its characters are.
    const SaveTags tags{
        rest.substr(tailLength + 1, tagLength), rest.substr(tailLength + tagLength + 2, tagLength)};
    if (!isTag(tags.was) || !isTag(tags.becomes))
        return std::nullopt;
    return tags;
}

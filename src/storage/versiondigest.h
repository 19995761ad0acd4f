#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The hash that tells versions of a file apart: XXH3's 128 bits, which no two different versions
// share but by design, and which a save computes at memory speed (a cryptographic hash took ten
// times the save's own time in 50 MB). Only a version made to collide could pass for another, and
// what that would lose is its maker's own version.

// How many hexadecimal digits of a digest a tag holds.
inline constexpr std::size_t tagLength = 16;

[[nodiscard]] std::string digestOf(std::string_view bytes);
// Reads fd to its end, at most `largest` bytes, into `bytes` when given: the digest of what it
// held, or nothing with errno set (EFBIG: more than largest, a sparse or growing file).
// `expected`, the size the file had a moment ago, is made room for at once (at most `largest`):
// grown as the bytes come, a notes file of 2 MB took 4 ms more in copies and page faults.
[[nodiscard]] std::optional<std::string> digestReading(
    int fd, std::int64_t largest, std::string *bytes, std::int64_t expected = 0);
// The tag of a digest, for a name: its first tagLength hexadecimal digits; zeros for nothing.
[[nodiscard]] std::string tagOfDigest(const std::optional<std::string> &digest);
// XXH3's 64 bits of `bytes`, seeded: a quick hash of a text that a keystroke may have to take
// whole (tens of megabytes in a long note), at memory speed.
[[nodiscard]] std::uint64_t quickHash(std::string_view bytes, std::uint64_t seed = 0);

/*
 * Turns bytes into a 16-byte binary digest, and a digest into a short printable tag. Bytes in
 * memory are hashed in one call, those of a descriptor in chunks through Hasher; both end in the
 * same conversion, so their digests can be compared with each other.
 */
#include "storage/versiondigest.h"

// Inlined whole, so that the program links no library of it.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace {

std::string digestOf(const XXH128_hash_t &hash)
{
    // The canonical form has a fixed byte order, so digests and tags do not depend on the
    // machine's endianness.
    XXH128_canonical_t canonical;
    XXH128_canonicalFromHash(&canonical, hash);
    return {reinterpret_cast<const char *>(canonical.digest), sizeof canonical.digest};
}

// The incremental form, for reading a file in pieces.
class Hasher final {
public:
    Hasher() : state_(XXH3_createState()) { XXH3_128bits_reset(state_); }
    ~Hasher() { XXH3_freeState(state_); }
    Hasher(const Hasher &) = delete;
    Hasher &operator=(const Hasher &) = delete;
    void add(const char *bytes, std::size_t size) { XXH3_128bits_update(state_, bytes, size); }
    [[nodiscard]] std::string digest() const { return digestOf(XXH3_128bits_digest(state_)); }

private:
    XXH3_state_t *state_;
};

} // namespace

std::uint64_t quickHash(std::string_view bytes, std::uint64_t seed)
{
    return XXH3_64bits_withSeed(bytes.data(), bytes.size(), seed);
}

std::string digestOf(std::string_view bytes)
{
    return digestOf(XXH3_128bits(bytes.data(), bytes.size()));
}

// Reads from the descriptor's current offset and leaves it open. After a failure, bytes keeps the
// chunks appended before it.
std::optional<std::string> digestReading(
    int fd, std::int64_t largest, std::string *bytes, std::int64_t expected)
{
    Hasher hash;
    std::int64_t total = 0;
    char chunk[65536];
    for (;;) {
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return std::nullopt;
        if (count == 0)
            break;
        total += count;
        // Checked before the chunk is used: exactly largest bytes still pass, and count cannot
        // exceed largest in the clamp below, which needs its bounds in order.
        if (total > largest) {
            errno = EFBIG;
            return std::nullopt;
        }
        hash.add(chunk, std::size_t(count));
        if (bytes && bytes->empty())
            bytes->reserve(std::size_t(std::clamp<std::int64_t>(expected, count, largest)));
        if (bytes)
            bytes->append(chunk, std::size_t(count));
    }
    return hash.digest();
}

std::string tagOfDigest(const std::optional<std::string> &digest)
{
    static const std::string none(tagLength, '0');
    if (!digest)
        return none;
    static constexpr std::string_view hex = "0123456789abcdef";
    std::string tag;
    // Each byte gives two digits, high half first: 0xA7 becomes "a7", and eight bytes fill the
    // tag.
    for (std::size_t i = 0; i < tagLength / 2 && i < digest->size(); ++i) {
        const auto byte = static_cast<unsigned char>((*digest)[i]);
        tag += hex[byte >> 4];
        tag += hex[byte & 15];
    }
    return tag;
}

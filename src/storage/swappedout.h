#pragma once

#include "storage/helddirectory.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// A file's entry: the held directory it lies in and its name there.
struct FilePlace final {
    std::shared_ptr<HeldDirectory> directory;
    std::string name;
};

// Something found in a file's place and kept beside it as it was.
struct KeptVersion final {
    enum class Kind {
        Version, // a regular file with bytes this program did not read or write
        Link, // a link put in the file's place: not followed
        ChangedLink, // the user's link, whose way changed or cannot be taken
        NotAFile, // a pipe, a directory, a device, a socket: never opened
        TooLarge, // larger than the largest file read: never read
        Unread, // a regular file whose bytes could not be read
    };
    Kind kind = Kind::Version;
    std::string path;
    // Where a link points; what changed on the user's link's way; what a non-file is.
    std::string detail;
};

// What a file's saves swapped out of its place, and what was known of the file: each version is
// looked at through its own descriptor, removed when its bytes are this program's own (compared
// by digest: what it read or wrote lately, or a version kept already that nobody may still write
// into), and otherwise kept beside the file by a rename (as NAME.conflict-STAMP), unread when it
// is not a regular file or is too large. What cannot be done at once for a fault of the moment
// (a removal that failed, a look that could not be made) is left for the next save.
class SwappedOut final {
public:
    // The time in the names of kept versions, as YYYYMMDD-HHMMSS.
    using Stamp = std::function<std::string()>;

    // largest: the most bytes of a version it reads.
    SwappedOut(std::int64_t largest, Stamp stamp);

    // The file now holds bytes of that digest (nothing: no file), read or written here.
    void remember(std::optional<std::string> digest);
    // Bytes of that digest were written here: seen again, they are nobody else's.
    void rememberOwn(const std::string &digest);
    // The digest of what the file was known to hold; nothing when there was no file, or when it
    // was not looked at yet.
    [[nodiscard]] const std::optional<std::string> &known() const { return known_; }
    // Whether bytes of that digest were read, written or accepted here lately.
    [[nodiscard]] bool knows(const std::string &digest) const;

    // Looks at what is at `swapped` beside the file at `at`: gone, and nothing returned, when its
    // bytes are this program's own or have the tag `was` or `becomes`, or are a version kept
    // already that nobody may still write into; otherwise kept beside the file. When it cannot be
    // looked at for a fault of the moment, nothing is returned and it is left where it is, to be
    // looked at again at the next save.
    std::optional<KeptVersion> look(const FilePlace &at, const std::string &swapped,
        std::string_view was = {}, std::string_view becomes = {});
    // Renames `from` beside the file to NAME.KIND-STAMP, adding -2, -3, ... when that is taken,
    // and returns the new path; empty, with reason set, when it cannot.
    std::string keepBeside(const FilePlace &at, const std::string &from, std::string_view kind,
        std::string &reason) const;
    // Removes name; when that fails, it is tried again at the next save.
    void removeOrLeave(const FilePlace &at, const std::string &name);
    // Tries again what earlier saves left undone: removals that failed, looks that could not be
    // made. What it keeps, it returns.
    std::vector<KeptVersion> settleLeftBehind();

private:
    // Whether a conflict copy beside the file holds the bytes of digest, of `size` bytes.
    bool keptBeside(const FilePlace &at, std::int64_t size, const std::string &digest);

    std::int64_t largest_;
    Stamp stamp_;
    std::optional<std::string> known_;
    // Digests of what was read or written here lately, and of every version kept: seen again,
    // they are no one else's news.
    std::deque<std::string> own_;
    std::set<std::string> kept_;
    // The conflict copies beside the file (their paths) whose digests are in kept_.
    std::set<std::string> hashedCopies_;
    // What saves left to finish: temporary names to remove, swapped-out versions to look at.
    struct LeftBehind {
        FilePlace at;
        std::string name;
    };
    std::vector<LeftBehind> toRemove_;
    std::vector<LeftBehind> toLookAt_;
};

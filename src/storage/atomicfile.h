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

// One file in a held directory, read whole and replaced whole, all or nothing, without ever losing
// a version that another program (a sync tool, say) put in its place. The new bytes go to a
// temporary file of a name no person chooses, are synced, and are swapped with the file in one
// step (renameat2 RENAME_EXCHANGE); then the version swapped out is looked at through its own
// descriptor: if it holds what this object last read or wrote, compared by a hash of its bytes,
// it goes; anything else is kept beside the file, by a rename, unread when it is not a regular
// file or is too large. Where the file system refuses the exchange, a hard link (or a rename)
// takes the old version aside just before a plain rename puts the new one in its place.
//
// A link in the file's place when it is first used (the user's own, into a synced folder) is
// followed one hop at a time, each hop's directory held and checked like the file's, and the new
// bytes go beside the file it leads to; a later change of any hop is taken for another program's:
// the link is kept aside and a plain file takes its place.
class AtomicFile final {
public:
    // Where a writer can be stopped, for tests of what happens meanwhile: the new bytes are synced
    // under their temporary name, or the old version was swapped out and is about to be looked at.
    enum class Step { Synced, Swapped };
    using StepHook = std::function<void(Step)>;
    // The time in the names of kept versions, as YYYYMMDD-HHMMSS.
    using Stamp = std::function<std::string()>;

    struct Contents {
        // Unreadable: what is there cannot hold the file (not a regular file, not allowed, too
        // large, a link that is not followed). Unavailable: reading failed for a reason that says
        // nothing about the file (no free descriptor or memory, an I/O error, a network share
        // that does not answer).
        enum class Status { Missing, Unreadable, Unavailable, Read };
        Status status = Status::Missing;
        std::string bytes;
        std::string reason;
    };

    // Something found in the file's place and kept beside it as it was.
    struct Kept {
        enum class Kind {
            Version, // a regular file with bytes this object did not read or write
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

    struct Replaced {
        bool ok = false;
        std::string reason; // why it failed
        std::optional<Kept> kept;
        // What earlier saves had swapped out and could not look at then, kept now.
        std::vector<Kept> keptLater;
        // The exchange was refused by the file system, and the plain rename was used.
        bool fellBack = false;
        // Refused before anything was written: the bytes are more than a read takes.
        bool tooLarge = false;
    };

    // What the start found of saves cut short in the directories the file is written in.
    struct Leftovers {
        int removed = 0;
        std::vector<Kept> kept;
    };

    // largest: the most bytes read, or looked at, of a version, and written: what this object
    // writes, it can read back. hook: see Step.
    AtomicFile(std::shared_ptr<HeldDirectory> directory, std::string name, std::int64_t largest,
        Stamp stamp, StepHook hook = {});

    [[nodiscard]] const std::string &name() const { return name_; }

    [[nodiscard]] Contents read();
    // Replaces the file with bytes, all or nothing; bytes larger than `largest` are refused.
    Replaced replace(std::string_view bytes);
    // Renames the file's own entry (a link, not what it leads to) to NAME.KIND-STAMP beside it,
    // adding -2, -3, ... when that name is taken, and returns the new path; empty, with reason
    // set, when it cannot be moved; empty when there is nothing.
    std::string setAside(std::string_view kind, std::string &reason);
    // Puts in the file's place this program's own complete save that a crash left beside it
    // before it could take the place of the version it was made to replace, which is still
    // there: the newer save is the file. True when it did. For the one process that holds the
    // directory, before read().
    bool finishCutShortSave();
    // Removes temporary files of saves cut short (only those of this file's names, regular and the
    // user's) and keeps as Version what a save cut short had swapped out, unless it holds what
    // read() found. For the one process that holds the directory, after read().
    Leftovers clearLeftovers();

    // The names a save makes, for tests of what the start clears: while it writes, and once the
    // bytes are whole, which is also the name the old version is swapped out to. The latter
    // carries the tags of the bytes the file was known to hold and of the new ones, so that a
    // start after a save cut short knows either for this program's own.
    [[nodiscard]] static std::string writingName(const std::string &name, std::string_view tail);
    [[nodiscard]] static std::string writtenName(const std::string &name, std::string_view tail,
        std::string_view was, std::string_view becomes);
    // The tag of bytes in a name: 16 hexadecimal digits of their hash.
    [[nodiscard]] static std::string tagOf(std::string_view bytes);

private:
    struct Hop {
        std::shared_ptr<HeldDirectory> directory;
        std::string name;
        std::string target; // the link's text
    };
    struct Place {
        std::shared_ptr<HeldDirectory> directory;
        std::string name;
    };

    void resolve();
    // Empty when the links still lead where they led, else what changed.
    std::string changeOnTheWay() const;
    [[nodiscard]] Place target() const;
    // Looks at what is at swapped: gone, and nothing returned, when its bytes are this object's own
    // or have the tag was or becomes, or are a version kept already that nobody may still write
    // into; otherwise kept beside the file. When it cannot be looked at for a fault of the moment,
    // nothing is returned and it is left where it is, to be looked at again at the next save.
    std::optional<Kept> look(const Place &at, const std::string &swapped, std::string_view was = {},
        std::string_view becomes = {});
    // Whether a conflict copy beside the file holds the bytes of digest, of `size` bytes.
    bool keptBeside(const Place &at, std::int64_t size, const std::string &digest);
    std::string keepBeside(
        const Place &at, const std::string &from, std::string_view kind, std::string &reason) const;
    // Removes name; when that fails, it is tried again at the next save.
    void removeOrLeave(const Place &at, const std::string &name);
    // Tries again what earlier saves left undone: removals that failed, looks that could not be
    // made. What it keeps, it returns.
    std::vector<Kept> settleLeftBehind();
    void remember(std::optional<std::string> digest);
    void rememberOwn(const std::string &digest);

    std::shared_ptr<HeldDirectory> directory_;
    std::string name_;
    std::int64_t largest_;
    Stamp stamp_;
    StepHook hook_;
    bool exchangeRefused_ = false;
    // The hash of what the file held when it was last read or written here (nothing: no file, or
    // not looked at yet).
    std::optional<std::string> known_;
    // Hashes of what was read or written here lately, and of every version kept: seen again,
    // they are no one else's news.
    std::deque<std::string> own_;
    std::set<std::string> kept_;
    // The conflict copies beside the file (their paths) whose hashes are in kept_.
    std::set<std::string> hashedCopies_;
    // What saves left to finish: temporary names to remove, swapped-out versions to look at,
    // each beside the file of `at`.
    struct LeftBehind {
        Place at;
        std::string name;
    };
    std::vector<LeftBehind> toRemove_;
    std::vector<LeftBehind> toLookAt_;
    // The user's links from the file's entry on, and where they lead; why they are not taken.
    bool resolved_ = false;
    std::vector<Hop> hops_;
    std::shared_ptr<HeldDirectory> targetDirectory_;
    std::string targetName_;
    std::string notFollowed_;
};

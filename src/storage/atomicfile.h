#pragma once

#include "storage/helddirectory.h"
#include "storage/swappedout.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// One file in a held directory, read whole and replaced whole, all or nothing, without ever losing
// a version that another program (a sync tool, say) put in its place. The new bytes go to a
// temporary file of a name no person chooses, are synced, and are swapped with the file in one
// step (renameat2 RENAME_EXCHANGE); then the version swapped out is looked at through its own
// descriptor (SwappedOut): if it holds what this object last read or wrote, compared by a hash
// of its bytes, it goes; anything else is kept beside the file, by a rename, unread when it is not
// a regular file or is too large. Where the file system refuses the exchange, a hard link (or a
// rename) takes the old version aside just before a plain rename puts the new one in its place.
// The temporary files' names are savenames.h's.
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
    using Stamp = SwappedOut::Stamp;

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
    using Kept = KeptVersion;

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
        // Given up before the swap, as `goOn` asked.
        bool abandoned = false;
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
    // What another program put in the file's place since this object last read or wrote it:
    // its bytes (status Read), or nothing when the place holds what this object knows (the same
    // entry, unchanged, or bytes it read, wrote or accepted) or holds no regular file it can read.
    // The version stays unknown: a save that swaps it out keeps it, until it is accepted.
    [[nodiscard]] std::optional<Contents> otherVersion();
    // The bytes of that digest are taken in (merged into what this program saves): seen in the
    // file's place or swapped out of it, they are this program's own.
    void accept(const std::string &digest) { swapped_.rememberOwn(digest); }
    // Whether a save goes on, asked once its bytes are whole, just before they take the file's
    // place (whoever asks may look for another version there meanwhile).
    using GoOn = std::function<bool()>;
    // Replaces the file with bytes, all or nothing; bytes larger than `largest` are refused. When
    // `goOn` says no, nothing is replaced and the result is `abandoned`.
    Replaced replace(std::string_view bytes, const GoOn &goOn = {});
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
    // How the new bytes took the file's place: the name the old version is under now, if there
    // was one, and whether the whole save's own name is left to remove.
    struct Placed {
        std::optional<std::string> swapped;
        bool writtenLeft = true;
    };

    void resolve();
    // Empty when the links still lead where they led, else what changed.
    std::string changeOnTheWay() const;
    // Before a save: what keeps the user's link from being followed now, if anything; the link
    // is then dropped for a plain file in its place.
    std::string checkTheWay();
    // Takes the user's link as no longer followed: what follows is a plain file.
    void followNoLink();
    [[nodiscard]] FilePlace target() const;
    // Writes bytes to a new file `writing` at `at`, synced, and renames it `written` once whole;
    // the error of the step that failed, or 0.
    int writeWhole(const FilePlace &at, const std::string &writing, const std::string &written,
        std::string_view bytes);
    // Puts `written` in the file's place, swapped with the old version (which then lies under
    // the name `written`); where the file system refuses the exchange, through
    // putInPlaceByRename(). Nothing, with result's reason set, when it cannot; it marks `result`
    // as fallen back.
    std::optional<Placed> putInPlace(const FilePlace &at, const std::string &written,
        std::string_view was, std::string_view becomes, Replaced &result);
    // The same without the exchange: a hard link (or a rename) takes the old version aside under
    // a name of its own just before a plain rename. Nothing with `error` set when a step fails;
    // nothing with `error` 0 when another version came into the empty place meanwhile.
    std::optional<Placed> putInPlaceByRename(const FilePlace &at, const std::string &written,
        std::string_view was, std::string_view becomes, int &error);

    std::shared_ptr<HeldDirectory> directory_;
    std::string name_;
    std::int64_t largest_;
    StepHook hook_;
    bool exchangeRefused_ = false;
    SwappedOut swapped_;
    // The user's links from the file's entry on, and where they lead; why they are not taken.
    bool resolved_ = false;
    std::vector<Hop> hops_;
    std::shared_ptr<HeldDirectory> targetDirectory_;
    std::string targetName_;
    std::string notFollowed_;
    // The entry in the file's place when this object last read or wrote it, so that a look for
    // another version costs one stat while it is unchanged.
    struct Entry {
        dev_t device = 0;
        ino_t inode = 0;
        off_t size = -1;
        std::int64_t changedNs = 0;
        friend bool operator==(const Entry &, const Entry &) = default;
    };
    [[nodiscard]] std::optional<Entry> entryInPlace() const;
    // Reads the file's place without taking what it finds as known.
    Contents readPlace(std::optional<std::string> &digest, std::optional<Entry> &entry);
    std::optional<Entry> knownEntry_;
};

#pragma once

// A directory held open by a descriptor, reached from "/" one component at a time without the
// kernel following any link: each directory and link on the way is looked at before it is used,
// so that once the directory is held, no one who can change a path can change where the files in
// it go. Every operation on the files in it is made relative to the descriptor. Plain C++: the
// launcher and the full program share it.

#include "storage/uniquefd.h"

#include <string>

#include <sys/types.h>

class HeldDirectory final {
public:
    // What the directory and the way to it must be.
    enum class Rule {
        // The user's own, writable by no one else, reached through directories and links of the
        // user's or root's that no one else can write to (unless sticky): whoever could change
        // any of them could have the user's next save overwrite any file of theirs.
        Private,
        // The user's own, reached through directories and links of the user's or root's: root
        // with a user's environment must not make files there that the user cannot change.
        Owned,
    };
    enum class Make { Nothing, Missing };

    // What a look at the directory found.
    struct Finding {
        bool held = false;
        // Why the directory must not be used (or made), for the user to read; empty when it may.
        std::string refusal;
        // The errno of any other failure (ENOENT: a directory on the way is missing), and its text.
        int error = 0;
        std::string reason;
    };

    explicit HeldDirectory(std::string path, Rule rule = Rule::Private);

    [[nodiscard]] const std::string &path() const { return path_; }

    // Looks at the directory as it is, or at the place where it would be made, making nothing.
    [[nodiscard]] Finding look() const;
    // Holds the directory, making it and its missing parents with mode 0700 when make says so,
    // unless one is held already that was not removed meanwhile.
    Finding hold(Make make);
    // The held directory's descriptor (opened O_PATH), -1 while nothing is held.
    [[nodiscard]] int fd() const { return fd_.get(); }
    // Why the held directory must no longer be used (its owner or mode changed), or empty.
    [[nodiscard]] std::string refusal() const;
    // True when the held directory was removed since it was opened.
    [[nodiscard]] bool removed() const;
    // A new descriptor for reading the held directory's entries; invalid on failure.
    [[nodiscard]] UniqueFd openForListing() const;

private:
    Finding walk(Make make, UniqueFd *held) const;

    std::string path_;
    Rule rule_;
    UniqueFd fd_;
};

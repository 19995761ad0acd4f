#pragma once

// Whom a directory lets in. Whoever can add, remove or replace an entry of a directory can put a
// link where Pemblet writes, and have the user's next save overwrite any file of theirs; so the
// notes (and the instance socket) are kept only where no one but the user can do that, and are
// reached only through directories and links that no one but the user and root can change.

#include <string>

#include <sys/stat.h>
#include <sys/types.h>

// A directory of user's that no one else can write to: only the user (and root) can add, remove
// or replace its entries.
[[nodiscard]] bool closedToOthers(const struct stat &info, uid_t user);

// Root, or the user: the owners whose directories and links the way to the notes may go through.
[[nodiscard]] bool trustedOwner(uid_t owner, uid_t user);

// A directory the way to the notes may pass: owned by root or user, and writable by no one else
// unless it is sticky (as /tmp is), where others cannot remove or rename what is not theirs.
[[nodiscard]] bool mayLeadToNotes(const struct stat &info, uid_t user);

// The user's login name, or "user UID" when there is none.
[[nodiscard]] std::string userName(uid_t uid);

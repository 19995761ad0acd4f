#pragma once

#include <optional>
#include <string>

// What the errors of the calls a file's saves make tell, and a link's text: shared by the
// atomic replace and the handling of what it swapped out.

// The file system has no such rename (FUSE, NFS, old kernels).
[[nodiscard]] bool renameRefused(int error);
// The file system has no hard links (FAT), or none for this kind of entry (a directory).
[[nodiscard]] bool linkRefused(int error);
// Errors that tell what is in the file's place cannot be read as it is: not allowed, or not a
// file to read. Any other (no free descriptor or memory, an I/O error, a network share that timed
// out, went stale or lost its server) comes from the moment: the file may be perfectly good.
[[nodiscard]] bool saysSomethingAboutTheFile(int error);
// The text of the link `name` in `directory`; nothing, with errno set, when it cannot be read.
[[nodiscard]] std::optional<std::string> linkText(int directory, const std::string &name);

#pragma once

// Stand-ins for the C library's openat and read that fail as a network share that does not answer
// does: the next `opensToFail` opens (of any kind) and the next `readsToFail` reads of files whose
// name begins with `failingFile`, each with `failingError`. Otherwise they call the C library's.
// For one file of a test program.

#include "descriptorname.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <string>
#include <string_view>

#include <dlfcn.h>
#include <fcntl.h>

inline std::atomic<int> opensToFail{0};
inline std::atomic<int> readsToFail{0};
inline std::atomic<int> failingError{EIO};
// Set while nothing reads.
inline std::string failingFile;

// Fails the next `opens` opens and `reads` reads of the files whose name begins with `name`, with
// `error`.
inline void failReads(const std::string &name, int error, int opens, int reads)
{
    opensToFail = 0;
    readsToFail = 0;
    failingFile = name;
    failingError = error;
    opensToFail = opens;
    readsToFail = reads;
}

namespace failingReads {

// Takes one of `left` when `matches`: true when the call is to fail.
template <typename Matches> bool take(std::atomic<int> &left, Matches matches)
{
    for (int now = left; now > 0 && matches();) {
        if (left.compare_exchange_weak(now, now - 1)) {
            errno = failingError;
            return true;
        }
    }
    return false;
}

} // namespace failingReads

// The C library declares it with parameters named otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int openat(int directory, const char *path, int flags, ...)
{
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if (failingReads::take(opensToFail, [path] {
            const char *slash = std::strrchr(path, '/');
            return std::string_view(slash ? slash + 1 : path).starts_with(failingFile);
        }))
        return -1;
    static const auto real
        = reinterpret_cast<int (*)(int, const char *, int, ...)>(dlsym(RTLD_NEXT, "openat"));
    return real(directory, path, flags, mode);
}

// The C library declares it with parameters named otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" ssize_t read(int fd, void *buffer, size_t size)
{
    if (failingReads::take(
            readsToFail, [fd] { return nameOfDescriptor(fd).starts_with(failingFile); }))
        return -1;
    static const auto real
        = reinterpret_cast<ssize_t (*)(int, void *, size_t)>(dlsym(RTLD_NEXT, "read"));
    return real(fd, buffer, size);
}

#pragma once

// A stand-in for the C library's fdatasync that fails with EIO as on a disk that cannot write:
// every sync while `syncsFail` is set, and the next `syncsToFail` syncs of files whose name begins
// with `syncFailingName` (of any file when it is empty). Otherwise it calls the C library's. For
// one file of a test program.

#include "descriptorname.h"

#include <atomic>
#include <cerrno>
#include <string>

#include <dlfcn.h>

inline std::atomic<bool> syncsFail{false};
inline std::atomic<int> syncsToFail{0};
// Set while no write is in flight.
inline std::string syncFailingName;

// Fails the next `count` syncs of files whose name begins with `name`.
inline void failSyncs(int count, const std::string &name = {})
{
    syncsToFail = 0;
    syncFailingName = name;
    syncsToFail = count;
}

// The C library declares it with parameters named otherwise.
// NOLINTNEXTLINE(readability-inconsistent-declaration-parameter-name)
extern "C" int fdatasync(int fd)
{
    if (syncsFail) {
        errno = EIO;
        return -1;
    }
    const auto named = [fd] {
        return syncFailingName.empty() || nameOfDescriptor(fd).starts_with(syncFailingName);
    };
    for (int left = syncsToFail; left > 0 && named();) {
        if (syncsToFail.compare_exchange_weak(left, left - 1)) {
            errno = EIO;
            return -1;
        }
    }
    static const auto real = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fdatasync"));
    return real(fd);
}

#pragma once

// The name of what a descriptor has open, for the stand-ins that fail the calls on one file.

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include <unistd.h>

// The last component of the path fd has open; empty when it cannot be told.
inline std::string nameOfDescriptor(int fd)
{
    char link[64];
    char target[PATH_MAX];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = ::readlink(link, target, sizeof target - 1);
    if (length < 0)
        return {};
    target[length] = '\0';
    const char *slash = std::strrchr(target, '/');
    return slash ? slash + 1 : target;
}

/*
 * Sorts errno values into the cases a caller handles differently, and reads a link's text relative
 * to an open directory.
 */
#include "storage/filecalls.h"

#include <cerrno>

#include <climits>
#include <unistd.h>

bool renameRefused(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool linkRefused(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

bool saysSomethingAboutTheFile(int error)
{
    return error == EACCES || error == EPERM || error == ELOOP || error == EISDIR || error == ENXIO
        || error == ENODEV || error == EFBIG || error == EOVERFLOW;
}

std::optional<std::string> linkText(int directory, const std::string &name)
{
    char target[PATH_MAX];
    const ssize_t length = ::readlinkat(directory, name.c_str(), target, sizeof target);
    if (length < 0)
        return std::nullopt;
    // readlinkat adds no terminating null, so the length it returns bounds the text.
    return std::string(target, static_cast<std::size_t>(length));
}

/*
 * Makes paths by joining strings; only a relative or empty path makes absolutePath ask the system
 * for the current directory.
 */
#include "storage/pathtext.h"

#include <climits>

#include <unistd.h>

std::string joinedPath(const std::string &directory, std::string_view name)
{
    return directory + (directory.ends_with('/') ? "" : "/") + std::string(name);
}

std::string absolutePath(const std::string &path)
{
    if (path.starts_with('/'))
        return path;
    char buffer[PATH_MAX];
    // Empty when getcwd fails; joinedPath then supplies the slash, so `notes` becomes `/notes`.
    std::string current = ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
    if (path.empty())
        return current;
    return joinedPath(current, path);
}

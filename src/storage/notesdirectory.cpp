/*
 * Reads environment variables and turns them into the path of the notes directory. The choice
 * itself is in notesDirectoryFor, which gets its inputs as arguments, while the other functions
 * collect them. existingNotesDirectoryFromEnvironment then has realpath resolve the chosen path,
 * which fails unless the directory is there.
 */
#include "storage/notesdirectory.h"

#include "storage/pathtext.h"
#include "storage/plaintext.h"

#include <cstdlib>
#include <memory>

namespace {

std::string variableOrEmpty(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool isAbsolute(const std::string &path)
{
    return !path.empty() && path.front() == '/';
}

} // namespace

std::string notesDirectoryFor(const std::optional<std::string> &dataDirVariable,
    const std::string &dataLocation, const MessageSink &warn)
{
    // Set but empty still counts as set, so the data location is not tried.
    if (dataDirVariable)
        return absolutePath(*dataDirVariable);
    if (!dataLocation.empty())
        return dataLocation + "/PembletNotes";
    std::string fallback = absolutePath("PembletNotes");
    emitLine(warn,
        filledText(plainText("NotesDirectory",
                       "pemblet: warning: no user data directory is known; the notes are kept in "
                       "%1"),
            {fallback}));
    return fallback;
}

std::string userDataLocation()
{
    std::string dataHome = variableOrEmpty("XDG_DATA_HOME");
    if (isAbsolute(dataHome))
        return dataHome;
    const std::string home = variableOrEmpty("HOME");
    if (!isAbsolute(home))
        return {};
    return joinedPath(home, ".local/share");
}

std::string notesDirectoryFromEnvironment(const MessageSink &warn)
{
    std::optional<std::string> variable;
    if (const char *dataDir = std::getenv("PEMBLET_DATA_DIR"))
        variable = dataDir;
    return notesDirectoryFor(variable, userDataLocation(), warn);
}

std::optional<std::string> existingNotesDirectoryFromEnvironment()
{
    // A sink that does nothing keeps this quiet; an empty one would send the warning to standard
    // error.
    const std::string directory = notesDirectoryFromEnvironment([](std::string_view) {});
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(directory.c_str(), nullptr), &std::free);
    // realpath also gives null for other failures, such as a folder it may not search.
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

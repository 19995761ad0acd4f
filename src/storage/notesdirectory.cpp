#include "storage/notesdirectory.h"

#include "storage/plaintext.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <climits>

#include <unistd.h>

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

std::string currentDirectory()
{
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

// path joined to the current directory, without cleaning, so that it stays as given.
std::string absolute(const std::string &path)
{
    if (isAbsolute(path))
        return path;
    std::string current = currentDirectory();
    if (path.empty())
        return current;
    if (!current.ends_with('/'))
        current += '/';
    return current + path;
}

} // namespace

void emitLine(const MessageSink &sink, std::string_view line)
{
    if (sink) {
        sink(line);
        return;
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
    std::fflush(stderr);
}

std::string notesDirectoryFor(const std::optional<std::string> &dataDirVariable,
    const std::string &dataLocation, const MessageSink &warn)
{
    if (dataDirVariable)
        return absolute(*dataDirVariable);
    if (!dataLocation.empty())
        return dataLocation + "/PembletNotes";
    std::string fallback = absolute("PembletNotes");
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
    return home + (home.ends_with('/') ? "" : "/") + ".local/share";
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
    const std::string directory = notesDirectoryFromEnvironment([](std::string_view) {});
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(directory.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

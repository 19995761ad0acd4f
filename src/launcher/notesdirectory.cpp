#include "launcher/notesdirectory.h"

#include <cstdlib>
#include <memory>

namespace {

std::optional<std::string> canonical(const std::string &path)
{
    const std::unique_ptr<char, decltype(&std::free)> resolved(
        ::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

std::string variableOrEmpty(const char *name)
{
    const char *value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

} // namespace

std::optional<std::string> existingNotesDirectoryFromEnvironment()
{
    if (const char *dataDir = std::getenv("PEMBLET_DATA_DIR"))
        return canonical(*dataDir ? dataDir : ".");
    // The same rule as userDataLocation(): a relative XDG_DATA_HOME is ignored, and without an
    // absolute HOME the notes are in the current directory's PembletNotes.
    std::string dataHome = variableOrEmpty("XDG_DATA_HOME");
    if (dataHome.empty() || dataHome.front() != '/') {
        const std::string home = variableOrEmpty("HOME");
        if (home.empty() || home.front() != '/')
            return canonical("PembletNotes");
        dataHome = home + "/.local/share";
    }
    return canonical(dataHome + "/PembletNotes");
}

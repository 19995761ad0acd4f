/*
 * Turns the arguments into a request line and offers it to each candidate socket path in turn
 * until one answers. A start with other arguments or without an existing notes directory ends as
 * Left before any socket is tried.
 */
#include "instance/earlyhandover.h"

#include "instance/instancesocket.h"
#include "storage/notesdirectory.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include <unistd.h>

namespace {

std::optional<std::string_view> requestFor(int argc, const char *const argv[])
{
    if (argc == 1)
        return reopenRequestLine;
    if (argc == 2 && std::string_view(argv[1]) == "--restore")
        return restoreRequestLine;
    return std::nullopt;
}

} // namespace

EarlyHandOver tryEarlyHandOver(int argc, const char *const argv[])
{
    const std::optional<std::string_view> line = requestFor(argc, argv);
    if (!line)
        return EarlyHandOver::Left;
    const std::optional<std::string> directory = existingNotesDirectoryFromEnvironment();
    if (!directory)
        return EarlyHandOver::Left;
    // Null when unset, and a std::string must not be built from null.
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    EarlyHandOver outcome = EarlyHandOver::Left;
    for (const std::string &path :
        instanceSocketCandidates(*directory, instanceSocketFileName(*directory, ::geteuid()),
            runtime ? runtime : "", sharedTemporaryRoot, false)) {
        switch (handOverRequest(path, *line, instanceAnswerPatience)) {
        case HandOver::Answered:
            return EarlyHandOver::Answered;
        case HandOver::Unanswered:
            // Remembered while later paths are tried: an answer there still wins, but an Absent
            // after it leaves Unanswered standing.
            outcome = EarlyHandOver::Unanswered;
            break;
        case HandOver::Absent:
        case HandOver::Refused:
        case HandOver::Unreachable:
        case HandOver::HungUp:
        case HandOver::Quitting:
            break;
        }
    }
    return outcome;
}

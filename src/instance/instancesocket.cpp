#include "instance/instancesocket.h"

#include "storage/directorytrust.h"
#include "storage/pathtext.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bool fitsSocketAddress(const std::string &path)
{
    return path.size() < sizeof(sockaddr_un::sun_path);
}

// A directory of ours that no one else can enter.
bool isPrivateDirectory(const std::string &path, bool followLinks)
{
    struct stat info = {};
    const int result = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    return result == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid()
        && (info.st_mode & 0777) == 0700;
}

// A directory of ours in which no one else can create, remove or replace a socket.
bool isOwnAndClosedToOthers(const std::string &path)
{
    struct stat info = {};
    return ::stat(path.c_str(), &info) == 0 && closedToOthers(info, ::geteuid());
}

// <root>/pemblet-<uid>. Anything found there but our own 0700 directory, a link to one included,
// is refused: in a shared /tmp another user may have put it there first.
std::string temporarySocketDirectory(const std::string &root, bool create)
{
    const std::string directory = joinedPath(root, "pemblet-" + std::to_string(::geteuid()));
    // chmod as well: the umask may have taken owner bits away.
    if (create && ::mkdir(directory.c_str(), 0700) == 0)
        ::chmod(directory.c_str(), 0700);
    return isPrivateDirectory(directory, false) ? directory : std::string();
}

struct FileCloser {
    int fd;
    ~FileCloser() { ::close(fd); }
};

} // namespace

std::string instanceSocketFileName(const std::string &notesDirectory, uid_t user)
{
    struct stat info = {};
    const std::string directory = ::stat(notesDirectory.c_str(), &info) == 0
        ? "device " + std::to_string(info.st_dev) + " inode " + std::to_string(info.st_ino)
        : notesDirectory;
    // 64-bit FNV-1a over the directory, a zero byte and the user id in decimal.
    std::uint64_t hash = 0xcbf29ce484222325u;
    const auto add = [&hash](std::string_view bytes) {
        for (const char byte : bytes) {
            hash ^= static_cast<unsigned char>(byte);
            hash *= 0x100000001b3u;
        }
    };
    add(directory);
    add(std::string_view("\0", 1));
    add(std::to_string(user));
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
    return std::string("pemblet-") + hex;
}

std::string instanceLockFileName(const std::string &notesDirectory, uid_t user)
{
    return instanceSocketFileName(notesDirectory, user) + ".lock";
}

std::vector<std::string> instanceLockDirectories(
    const std::string &runtimeDirectory, const std::string &temporaryRoot)
{
    std::vector<std::string> directories;
    if (std::string temporary = temporarySocketDirectory(temporaryRoot, true); !temporary.empty())
        directories.push_back(std::move(temporary));
    if (!runtimeDirectory.empty() && isPrivateDirectory(runtimeDirectory, true)
        && std::find(directories.begin(), directories.end(), runtimeDirectory) == directories.end())
        directories.push_back(runtimeDirectory);
    return directories;
}

std::vector<std::string> instanceSocketCandidates(const std::string &notesDirectory,
    std::string_view socketName, const std::string &runtimeDirectory,
    const std::string &temporaryRoot, bool createMissing)
{
    std::vector<std::string> paths;
    const auto consider = [&](const std::string &directory) {
        if (directory.empty())
            return;
        const std::string path = joinedPath(directory, socketName);
        if (fitsSocketAddress(path) && std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    };
    if (!runtimeDirectory.empty() && isPrivateDirectory(runtimeDirectory, true))
        consider(runtimeDirectory);
    if (isOwnAndClosedToOthers(notesDirectory))
        consider(notesDirectory);
    // Made only when nothing better exists, so that /tmp is not touched on every start.
    consider(temporarySocketDirectory(temporaryRoot, createMissing && paths.empty()));
    return paths;
}

HandOver handOverRequest(
    const std::string &socketPath, std::string_view line, std::chrono::milliseconds patience)
{
    sockaddr_un address = {};
    if (!fitsSocketAddress(socketPath))
        return HandOver::Unreachable;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.data(), socketPath.size());

    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return HandOver::Unreachable;
    const FileCloser closer{fd};
    // Nobody listens yet, or the queue is full: all mean try again.
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return HandOver::Absent;
        return errno == ECONNREFUSED ? HandOver::Refused : HandOver::Unreachable;
    }

    // The other end must be ours, or a stray socket could swallow the request and stop this start.
    ucred peer = {};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ::geteuid())
        return HandOver::Unreachable;

    // MSG_NOSIGNAL: a holder that is going away must not end this process with SIGPIPE.
    if (::send(fd, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return HandOver::Unreachable;

    const Clock::time_point deadline = Clock::now() + patience;
    std::string reply;
    while (reply.find('\n') == std::string::npos && reply.size() < 16) {
        const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now());
        pollfd readable = {fd, POLLIN, 0};
        const int ready
            = ::poll(&readable, 1, static_cast<int>(std::max<milliseconds::rep>(left.count(), 0)));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return HandOver::Unanswered;
        char buffer[16];
        const ssize_t received = ::recv(fd, buffer, sizeof buffer, 0);
        if (received < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (received <= 0)
            return HandOver::HungUp;
        reply.append(buffer, static_cast<std::size_t>(received));
    }
    const std::string_view answer = std::string_view(reply).substr(0, reply.find('\n') + 1);
    if (answer == handedOverLine)
        return HandOver::Answered;
    return answer == quittingLine ? HandOver::Quitting : HandOver::HungUp;
}

#include "storage/helddirectory.h"

#include "storage/directorytrust.h"
#include "storage/plaintext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// More than the kernel's own limit of 40 links in one lookup would never be reached.
constexpr int mostLinks = 40;

std::deque<std::string> componentsOf(const std::string &path)
{
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            parts.emplace_back(path, start, end - start);
        start = end + 1;
    }
    return parts;
}

std::string pathOf(const std::vector<std::string> &names)
{
    std::string path;
    for (const std::string &name : names)
        path += '/' + name;
    return path.empty() ? std::string("/") : path;
}

std::string modeText(mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
    return text;
}

HeldDirectory::Finding failure(int error)
{
    return {false, {}, error, std::strerror(error)};
}

HeldDirectory::Finding refused(std::string why)
{
    return {false, std::move(why), 0, {}};
}

// Why a held directory must not take what rule keeps, or empty.
std::string finalRefusal(const struct stat &info, HeldDirectory::Rule rule, uid_t me)
{
    if (!S_ISDIR(info.st_mode))
        return plainText("HeldDirectory", "it is not a directory");
    if (info.st_uid != me)
        return filledText(plainText("HeldDirectory", "it belongs to %1, not to %2"),
            {userName(info.st_uid), userName(me)});
    if (rule == HeldDirectory::Rule::Private && !closedToOthers(info, me))
        return filledText(plainText("HeldDirectory",
                              "others can write to it (mode %1; chmod go-w makes it yours alone)"),
            {modeText(info.st_mode)});
    return {};
}

// What makes a directory on the way unfit, as the end of a sentence, or empty.
std::string wayRefusal(const struct stat &info, HeldDirectory::Rule rule, uid_t me)
{
    if (!trustedOwner(info.st_uid, me))
        return filledText(plainText("HeldDirectory", "which belongs to %1, not to %2"),
            {userName(info.st_uid), userName(me)});
    if (rule == HeldDirectory::Rule::Private && !mayLeadToNotes(info, me))
        return filledText(plainText("HeldDirectory", "which others can write to (mode %1)"),
            {modeText(info.st_mode)});
    return {};
}

std::string absolute(const std::string &path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    char current[PATH_MAX];
    if (!::getcwd(current, sizeof current))
        return path;
    return std::string(current) + '/' + path;
}

} // namespace

HeldDirectory::HeldDirectory(std::string path, Rule rule) : path_(std::move(path)), rule_(rule) { }

HeldDirectory::Finding HeldDirectory::look() const
{
    return walk(Make::Nothing, nullptr);
}

HeldDirectory::Finding HeldDirectory::hold(Make make)
{
    if (fd_.valid() && !removed())
        return {true, {}, 0, {}};
    UniqueFd held;
    Finding found = walk(make, &held);
    if (found.held)
        fd_ = std::move(held);
    return found;
}

std::string HeldDirectory::refusal() const
{
    struct stat info = {};
    if (::fstat(fd_.get(), &info) != 0)
        return std::strerror(errno);
    return finalRefusal(info, rule_, ::geteuid());
}

bool HeldDirectory::removed() const
{
    struct stat info = {};
    return ::fstat(fd_.get(), &info) != 0 || info.st_nlink == 0;
}

UniqueFd HeldDirectory::openForListing() const
{
    return UniqueFd(::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

HeldDirectory::Finding HeldDirectory::walk(Make make, UniqueFd *held) const
{
    const uid_t me = ::geteuid();
    std::deque<std::string> left = componentsOf(absolute(path_));
    // The directories reached so far, "/" first, and their names.
    std::vector<UniqueFd> reached;
    std::vector<std::string> names;
    reached.emplace_back(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!reached.back().valid())
        return failure(errno);
    // The nearest directory on the way that someone else could change, with why.
    std::string unfit;
    int links = 0;
    while (!left.empty()) {
        const std::string name = std::move(left.front());
        left.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            if (reached.size() > 1) {
                reached.pop_back();
                names.pop_back();
            }
            continue;
        }
        const int at = reached.back().get();
        names.push_back(name);
        const std::string here = pathOf(names);
        struct stat info = {};
        bool made = false;
        if (::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return failure(errno);
            // Made only where no one else can change the way to it.
            if (make == Make::Nothing || !unfit.empty()) {
                if (!unfit.empty())
                    return refused(filledText(
                        plainText("HeldDirectory", "it would be made inside %1"), {unfit}));
                return failure(ENOENT);
            }
            if (::mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST)
                return failure(errno);
            made = true;
            if (::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
                return failure(errno);
        }
        if (S_ISLNK(info.st_mode)) {
            if (!trustedOwner(info.st_uid, me))
                return refused(filledText(plainText("HeldDirectory",
                                              "it is reached through the link %1, which belongs "
                                              "to %2, not to %3"),
                    {here, userName(info.st_uid), userName(me)}));
            if (++links > mostLinks)
                return failure(ELOOP);
            char target[PATH_MAX];
            const ssize_t length = ::readlinkat(at, name.c_str(), target, sizeof target);
            if (length < 0)
                return failure(errno);
            names.pop_back();
            const std::string text(target, static_cast<std::size_t>(length));
            std::deque<std::string> parts = componentsOf(text);
            left.insert(left.begin(), parts.begin(), parts.end());
            if (text.starts_with('/')) {
                reached.resize(1);
                names.clear();
            }
            continue;
        }
        if (!S_ISDIR(info.st_mode))
            return refused(left.empty()
                    ? plainText("HeldDirectory", "it is not a directory")
                    : filledText(
                        plainText("HeldDirectory", "%1, on the way to it, is not a directory"),
                        {here}));
        UniqueFd next(::openat(at, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.valid())
            return failure(errno);
        // What the rest of the way, and the files, rely on is the directory now open.
        if (::fstat(next.get(), &info) != 0)
            return failure(errno);
        // The umask may have taken bits away.
        if (made && info.st_uid == me && (info.st_mode & 07777) != 0700
            && ::fchmodat(at, name.c_str(), 0700, 0) == 0)
            ::fstat(next.get(), &info);
        if (!left.empty()) {
            if (const std::string why = wayRefusal(info, rule_, me); !why.empty()) {
                unfit = here;
                unfit += ", ";
                unfit += why;
            }
        }
        reached.push_back(std::move(next));
    }
    struct stat info = {};
    if (::fstat(reached.back().get(), &info) != 0)
        return failure(errno);
    if (std::string why = finalRefusal(info, rule_, me); !why.empty())
        return refused(std::move(why));
    if (!unfit.empty())
        return refused(filledText(plainText("HeldDirectory", "it lies inside %1"), {unfit}));
    if (held)
        *held = std::move(reached.back());
    return {true, {}, 0, {}};
}

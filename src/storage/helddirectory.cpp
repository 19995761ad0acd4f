#include "storage/helddirectory.h"

#include "storage/directorytrust.h"
#include "storage/pathtext.h"
#include "storage/plaintext.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <vector>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// More than the kernel's own limit of 40 links in one lookup would never be reached.
constexpr int mostLinks = 40;

// Empty parts are dropped, so "/a//b/" gives "a" and "b", and "/" gives nothing. "." and ".." stay
// in, because walk() can resolve them only once the links before them are followed.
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

// One walk from "/" to the directory, a component at a time (HeldDirectory::walk): where it has
// come, what is left of the way, and what it found on it.
class Walk final {
public:
    Walk(const std::string &path, HeldDirectory::Rule rule)
        : left_(componentsOf(absolutePath(path))), rule_(rule)
    { }

    using Step = std::optional<HeldDirectory::Finding>;

    // Opens "/", where every walk begins.
    Step begin()
    {
        reached_.emplace_back(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!reached_.back().valid())
            return failure(errno);
        return std::nullopt;
    }

    [[nodiscard]] bool arrived() const { return left_.empty(); }

    // Takes the next component of the way: the name to go to, or empty for "." and "..", which
    // are walked here.
    std::string next()
    {
        std::string name = std::move(left_.front());
        left_.pop_front();
        if (name == ".")
            return {};
        if (name == "..") {
            if (reached_.size() > 1) {
                reached_.pop_back();
                names_.pop_back();
            }
            return {};
        }
        return name;
    }

    // Goes to name in the directory reached: enters a directory, follows a link, makes a missing
    // directory when make says so; a finding when the walk ends there.
    Step goTo(const std::string &name, HeldDirectory::Make make)
    {
        const int at = reached_.back().get();
        names_.push_back(name);
        struct stat info = {};
        bool made = false;
        if (::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return failure(errno);
            if (Step failed = makeMissing(at, name, make, info))
                return failed;
            made = true;
        }
        if (S_ISLNK(info.st_mode))
            return follow(at, name, info);
        return enter(at, name, info, made);
    }

    // Whether the directory reached at the end may be held, and then holds it in held.
    HeldDirectory::Finding end(UniqueFd *held)
    {
        struct stat info = {};
        if (::fstat(reached_.back().get(), &info) != 0)
            return failure(errno);
        if (std::string why = finalRefusal(info, rule_, me_); !why.empty())
            return refused(std::move(why));
        if (!unfit_.empty())
            return refused(filledText(plainText("HeldDirectory", "it lies inside %1"), {unfit_}));
        if (held)
            *held = std::move(reached_.back());
        return {true, {}, 0, {}};
    }

private:
    // Makes the missing directory name, only where no one else can change the way to it.
    Step makeMissing(int at, const std::string &name, HeldDirectory::Make make, struct stat &info)
    {
        if (make == HeldDirectory::Make::Nothing || !unfit_.empty()) {
            if (!unfit_.empty())
                return refused(
                    filledText(plainText("HeldDirectory", "it would be made inside %1"), {unfit_}));
            return failure(ENOENT);
        }
        if (::mkdirat(at, name.c_str(), 0700) != 0 && errno != EEXIST)
            return failure(errno);
        if (::fstatat(at, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return failure(errno);
        return std::nullopt;
    }

    // Puts the link's target in front of the rest of the way, from "/" when it is absolute.
    Step follow(int at, const std::string &name, const struct stat &info)
    {
        if (!trustedOwner(info.st_uid, me_))
            return refused(filledText(plainText("HeldDirectory",
                                          "it is reached through the link %1, which belongs "
                                          "to %2, not to %3"),
                {pathOf(names_), userName(info.st_uid), userName(me_)}));
        if (++links_ > mostLinks)
            return failure(ELOOP);
        char target[PATH_MAX];
        const ssize_t length = ::readlinkat(at, name.c_str(), target, sizeof target);
        if (length < 0)
            return failure(errno);
        names_.pop_back();
        const std::string text(target, static_cast<std::size_t>(length));
        std::deque<std::string> parts = componentsOf(text);
        left_.insert(left_.begin(), parts.begin(), parts.end());
        if (text.starts_with('/')) {
            reached_.resize(1);
            names_.clear();
        }
        return std::nullopt;
    }

    // Enters the directory name, opened without following a link, and notes whether the rest of
    // the way may rely on it.
    Step enter(int at, const std::string &name, struct stat &info, bool made)
    {
        const std::string here = pathOf(names_);
        if (!S_ISDIR(info.st_mode))
            return refused(left_.empty()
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
        if (made && info.st_uid == me_ && (info.st_mode & 07777) != 0700
            && ::fchmodat(at, name.c_str(), 0700, 0) == 0)
            ::fstat(next.get(), &info);
        if (!left_.empty()) {
            if (const std::string why = wayRefusal(info, rule_, me_); !why.empty()) {
                unfit_ = here;
                unfit_ += ", ";
                unfit_ += why;
            }
        }
        reached_.push_back(std::move(next));
        return std::nullopt;
    }

    std::deque<std::string> left_;
    HeldDirectory::Rule rule_;
    const uid_t me_ = ::geteuid();
    // The directories reached so far, "/" first, and their names.
    std::vector<UniqueFd> reached_;
    std::vector<std::string> names_;
    // The nearest directory on the way that someone else could change, with why.
    std::string unfit_;
    int links_ = 0;
};

} // namespace

HeldDirectory::HeldDirectory(std::string path, Rule rule) : path_(std::move(path)), rule_(rule) { }

HeldDirectory::Finding HeldDirectory::look() const
{
    return walk(Make::Nothing, nullptr);
}

HeldDirectory::Finding HeldDirectory::hold(Make make)
{
    // A directory already held is kept without another walk, even if the path now leads elsewhere;
    // a change of its owner or mode is for refusal() to find.
    if (fd_.valid() && !removed())
        return {true, {}, 0, {}};
    // Filled only when the walk succeeds, so a failed one leaves fd_ as it was.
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
    // A directory removed while open still has a working descriptor, but its link count is 0. With
    // nothing held, fstat() fails and the answer is true as well.
    return ::fstat(fd_.get(), &info) != 0 || info.st_nlink == 0;
}

UniqueFd HeldDirectory::openForListing() const
{
    // The held descriptor is O_PATH and cannot be read from; opening "." through it gives a
    // readable one for the same directory, wherever its path now leads.
    return UniqueFd(::openat(fd_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

HeldDirectory::Finding HeldDirectory::walk(Make make, UniqueFd *held) const
{
    Walk walk(path_, rule_);
    if (Walk::Step failed = walk.begin())
        return *failed;
    while (!walk.arrived()) {
        const std::string name = walk.next();
        if (name.empty())
            continue;
        if (Walk::Step failed = walk.goTo(name, make))
            return *failed;
    }
    return walk.end(held);
}

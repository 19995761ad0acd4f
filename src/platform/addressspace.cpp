#include "platform/addressspace.h"

#include <algorithm>
#include <fstream>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The limit `resource` sets, or nothing when it sets none.
std::optional<std::uint64_t> limitOf(int resource)
{
    rlimit limit = {};
    if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    return std::uint64_t(limit.rlim_cur);
}

// What a thread's stack takes: glibc gives each the stack limit, or 2 MB without one.
std::uint64_t threadStack()
{
    return limitOf(RLIMIT_STACK).value_or(std::uint64_t(2) << 20);
}

// What the start takes besides the threads' stacks, and how many threads it may make: the X
// connection's, the session bus's, the writer's, and up to eight that Qt paints with.
constexpr std::uint64_t startWithoutThreads = std::uint64_t(64) << 20;
constexpr std::uint64_t mostThreads = 12;

} // namespace

std::optional<std::uint64_t> memoryLeft()
{
    const std::optional<std::uint64_t> addressSpace = limitOf(RLIMIT_AS);
    const std::optional<std::uint64_t> data = limitOf(RLIMIT_DATA);
    if (!addressSpace && !data)
        return std::nullopt;
    // In pages: everything mapped, then (after three others) the data and the stack, which the
    // kernel holds against the two limits.
    std::ifstream statm("/proc/self/statm");
    std::uint64_t mapped = 0;
    std::uint64_t resident = 0;
    std::uint64_t shared = 0;
    std::uint64_t text = 0;
    std::uint64_t library = 0;
    std::uint64_t dataAndStack = 0;
    if (!(statm >> mapped >> resident >> shared >> text >> library >> dataAndStack))
        return std::nullopt;
    const auto page = std::uint64_t(::sysconf(_SC_PAGESIZE));
    const auto leftUnder = [](std::optional<std::uint64_t> limit, std::uint64_t used) {
        return !limit ? UINT64_MAX : *limit > used ? *limit - used : 0;
    };
    return std::min(leftUnder(addressSpace, mapped * page), leftUnder(data, dataAndStack * page));
}

bool memoryFits(std::uint64_t bytes)
{
    const std::optional<std::uint64_t> left = memoryLeft();
    return !left || bytes <= *left;
}

std::uint64_t memoryForAStart()
{
    return startWithoutThreads + mostThreads * threadStack();
}

void allocateFromOnePool()
{
    // Without a limit the other pools cost only address space, and spare the threads a shared lock.
    if (memoryLeft())
        ::mallopt(M_ARENA_MAX, 1);
}

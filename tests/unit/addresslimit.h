#pragma once

// A limit on this process's address space (ulimit -v) for the length of a test, set a given
// number of bytes above what it maps when the limit is made. AddressSanitizer maps terabytes of
// its own and reports rather than fails an allocation beyond a limit: tests that use this are
// skipped under it.

#include <cstdint>
#include <fstream>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool addressSpaceLimitsWork = false;
#else
inline constexpr bool addressSpaceLimitsWork = true;
#endif

// What this process maps now, in bytes; 0 when it cannot be read.
inline std::uint64_t mappedNow()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    return pages * std::uint64_t(::sysconf(_SC_PAGESIZE));
}

class AddressSpaceLimit final {
public:
    // `resource` is RLIMIT_AS or RLIMIT_DATA, limited `room` bytes above what the process now
    // maps or, for RLIMIT_DATA, holds as data.
    AddressSpaceLimit(std::uint64_t room, int resource = RLIMIT_AS) : resource_(resource)
    {
        ok_ = ::getrlimit(resource_, &saved_) == 0;
        rlimit limit = saved_;
        limit.rlim_cur = rlim_t((resource == RLIMIT_AS ? mappedNow() : dataNow()) + room);
        ok_ = ok_ && ::setrlimit(resource_, &limit) == 0;
    }
    ~AddressSpaceLimit() { lift(); }
    AddressSpaceLimit(const AddressSpaceLimit &) = delete;
    AddressSpaceLimit &operator=(const AddressSpaceLimit &) = delete;

    // Whether the limit was set.
    [[nodiscard]] bool ok() const { return ok_; }
    // Gives the process the limit it had.
    void lift()
    {
        if (ok_)
            ::setrlimit(resource_, &saved_);
        ok_ = false;
    }

private:
    // The data and stack this process holds, in bytes, as the kernel weighs them against
    // RLIMIT_DATA.
    static std::uint64_t dataNow()
    {
        std::ifstream statm("/proc/self/statm");
        std::uint64_t field = 0;
        for (int i = 0; i < 6; ++i)
            statm >> field;
        return field * std::uint64_t(::sysconf(_SC_PAGESIZE));
    }

    int resource_;
    rlimit saved_ = {};
    bool ok_ = false;
};

/*
 * Takes the open descriptors listed in /proc/self/fd from the soft limit, and words the refusal
 * when too few are left. A count that cannot be made never stops a start.
 */
#include "platform/descriptors.h"

#include "storage/plaintext.h"

#include <cerrno>

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

std::optional<long> freeDescriptors()
{
    rlimit limit = {};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return std::nullopt;
    DIR *directory = ::opendir("/proc/self/fd");
    // With the table full, opendir itself fails, and that is an answer too: none free. Any other
    // failure leaves the count unknown.
    if (!directory)
        return errno == EMFILE || errno == ENFILE ? std::optional<long>(0) : std::nullopt;
    // With a limit of 1024 and 11 numbered entries, this directory's own among them, 1024 - (11 -
    // 1) = 1014 are free.
    long open = 0;
    while (const dirent *entry = ::readdir(directory)) {
        if (entry->d_name[0] != '.')
            ++open;
    }
    ::closedir(directory);
    // The directory's own descriptor was counted, and is closed again.
    return static_cast<long>(limit.rlim_cur) - (open - 1);
}

std::optional<std::string> tooFewDescriptors(const std::string &notesFile)
{
    const std::optional<long> free = freeDescriptors();
    if (!free || *free >= descriptorsForAStart)
        return std::nullopt;
    rlimit limit = {};
    ::getrlimit(RLIMIT_NOFILE, &limit);
    return filledText(plainText("Descriptors",
                          "pemblet: only %1 of %2 file descriptors are free, and a start needs "
                          "%3; not starting, and %4 is left as it is. Start Pemblet from a "
                          "program that leaves it more (ulimit -n)"),
        {numberText(double(*free)), numberText(double(limit.rlim_cur)),
            numberText(double(descriptorsForAStart)), notesFile});
}

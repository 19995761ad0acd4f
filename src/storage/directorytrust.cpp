/*
 * Judges directories by the owner and mode bits in a stat result the caller supplies, and names
 * users for messages.
 */
#include "storage/directorytrust.h"

#include "storage/plaintext.h"

#include <pwd.h>

bool closedToOthers(const struct stat &info, uid_t user)
{
    return S_ISDIR(info.st_mode) && info.st_uid == user
        && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool trustedOwner(uid_t owner, uid_t user)
{
    return owner == user || owner == 0;
}

bool mayLeadToNotes(const struct stat &info, uid_t user)
{
    // With a trusted owner, mode 0755 or 1777 passes and 0777 does not.
    return S_ISDIR(info.st_mode) && trustedOwner(info.st_uid, user)
        && ((info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0);
}

std::string userName(uid_t uid)
{
    // The reentrant lookup: saves run on a thread of their own.
    passwd entry = {};
    passwd *found = nullptr;
    char buffer[4096];
    // A user without an entry also gives 0, with found left null, so both are checked.
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found)
        return found->pw_name;
    return filledText(plainText("DirectoryTrust", "user %1"), {std::to_string(uid)});
}

#pragma once

// The instance socket's name and places (instance/instancesocket.h) for the full program, which
// holds paths as QString.

#include "instance/instancesocket.h"

#include <QString>
#include <QStringList>

// The directories the instance socket may lie in, besides the notes directory.
struct SocketPlaces final {
    QString runtimeDirectory; // XDG_RUNTIME_DIR; empty when unset
    QString temporaryRoot = QString::fromLatin1(sharedTemporaryRoot); // holds pemblet-<uid>
};

[[nodiscard]] SocketPlaces socketPlacesFromEnvironment();

// instanceSocketFileName of the notes directory for this user, the directory taken by its
// canonical path (or its clean absolute path where it has none).
[[nodiscard]] QString instanceSocketName(const QString &notesDirectory);

// The lock files of the notes directory (instanceLockFileName) in instanceLockDirectories of these
// places, the directory taken as for instanceSocketName.
[[nodiscard]] QStringList instanceLockPaths(
    const QString &notesDirectory, const SocketPlaces &places);

// instanceSocketCandidates for the notes directory, under its socket's name, in these places.
[[nodiscard]] QStringList instanceSocketPaths(
    const QString &notesDirectory, const SocketPlaces &places, bool createMissing);

#pragma once

#include <QString>
#include <QStringList>

// The directories the instance socket may lie in, besides the notes directory.
struct SocketPlaces final {
    QString runtimeDirectory; // XDG_RUNTIME_DIR; empty when unset
    QString temporaryRoot = QStringLiteral("/tmp"); // holds the fallback pemblet-<uid>
};

[[nodiscard]] SocketPlaces socketPlacesFromEnvironment();

// pemblet-<16 hex digits>, from the notes directory's device and inode and the user id, so that
// every notes directory of every user has its own socket, whatever path leads to it.
[[nodiscard]] QString instanceSocketName(const QString &notesDirectory);

// Where the socket for a notes directory may be, best first: the runtime directory when it is
// ours with mode 0700, the notes directory when it is ours and only we can write to it, and
// <temporaryRoot>/pemblet-<uid> when it is our own directory (not a link) with mode 0700, made so
// when createMissing and it is absent. Only paths that fit in a Unix socket address are given.
[[nodiscard]] QStringList instanceSocketPaths(
    const QString &notesDirectory, const SocketPlaces &places, bool createMissing);

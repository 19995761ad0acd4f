/*
 * Carries paths between the full program's QString and the byte strings that the plain C++
 * functions of instancesocket.h take. Names come from the canonical notes directory and the
 * effective user id, and results are decoded in the order those functions give them, best or first
 * to take in front.
 */
#include "instance/socketplaces.h"

#include "instance/instancesocket.h"
#include "storage/pathtext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <string>

#include <unistd.h>

SocketPlaces socketPlacesFromEnvironment()
{
    SocketPlaces places;
    places.runtimeDirectory = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return places;
}

namespace {

// The directory's canonical path, or its clean absolute path where it has none, as bytes.
std::string canonicalDirectory(const QString &notesDirectory)
{
    // Qt gives an empty canonical path for a directory that does not exist, and without the
    // fallback every such directory would hash to one name.
    const QFileInfo info(notesDirectory);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    return QFile::encodeName(canonical).toStdString();
}

std::string clean(const QString &path)
{
    // Trailing slashes and dot segments go, so /run/user/1000/ becomes /run/user/1000.
    return path.isEmpty() ? std::string() : QFile::encodeName(QDir::cleanPath(path)).toStdString();
}

QString decoded(const std::string &path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

} // namespace

QString instanceSocketName(const QString &notesDirectory)
{
    return QString::fromStdString(
        instanceSocketFileName(canonicalDirectory(notesDirectory), ::geteuid()));
}

QStringList instanceLockPaths(const QString &notesDirectory, const SocketPlaces &places)
{
    const std::string name = instanceLockFileName(canonicalDirectory(notesDirectory), ::geteuid());
    QStringList paths;
    for (const std::string &directory :
        instanceLockDirectories(clean(places.runtimeDirectory), clean(places.temporaryRoot)))
        paths.append(decoded(joinedPath(directory, name)));
    return paths;
}

QStringList instanceSocketPaths(
    const QString &notesDirectory, const SocketPlaces &places, bool createMissing)
{
    QStringList paths;
    // The directory keeps its links here while the name is hashed from the canonical path: two
    // links to one directory may give different paths, but the same file name.
    for (const std::string &path :
        instanceSocketCandidates(clean(QFileInfo(notesDirectory).absoluteFilePath()),
            instanceSocketName(notesDirectory).toStdString(), clean(places.runtimeDirectory),
            clean(places.temporaryRoot), createMissing))
        paths.append(decoded(path));
    return paths;
}

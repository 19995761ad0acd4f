/*
 * Bridges the Qt program and the plain C++ socket code: paths come in as QString, go on as file
 * system bytes, and the resulting name and candidate paths return as QString.
 */
#include "instance/socketplaces.h"

#include "instance/instancesocket.h"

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

QString instanceSocketName(const QString &notesDirectory)
{
    // canonicalFilePath() is empty for a directory that does not exist, so the name then comes
    // from the cleaned absolute path.
    const QFileInfo info(notesDirectory);
    QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty())
        canonical = QDir::cleanPath(info.absoluteFilePath());
    return QString::fromStdString(
        instanceSocketFileName(QFile::encodeName(canonical).toStdString(), ::geteuid()));
}

QStringList instanceSocketPaths(
    const QString &notesDirectory, const SocketPlaces &places, bool createMissing)
{
    const auto clean = [](const QString &path) {
        return path.isEmpty() ? std::string()
                              : QFile::encodeName(QDir::cleanPath(path)).toStdString();
    };
    QStringList paths;
    // Links in the notes directory's path are kept here, though the name comes from its canonical
    // path; the best-first order carries over.
    for (const std::string &path :
        instanceSocketCandidates(clean(QFileInfo(notesDirectory).absoluteFilePath()),
            instanceSocketName(notesDirectory).toStdString(), clean(places.runtimeDirectory),
            clean(places.temporaryRoot), createMissing))
        paths.append(QFile::decodeName(QByteArray::fromStdString(path)));
    return paths;
}

#include "app/saveretry.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>

#include <algorithm>

SaveRetry::SaveRetry(const QString &notesDirectory, QObject *parent)
    : QObject(parent), directory_(QDir::cleanPath(QDir::current().absoluteFilePath(notesDirectory)))
{
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &SaveRetry::due);
    settle_.setSingleShot(true);
    settle_.setInterval(settleMs);
    connect(&settle_, &QTimer::timeout, this, [this] {
        // What was made meanwhile may be the nearer place to watch.
        watch();
        quiet_.setRemainingTime(spacingMs);
        emit due();
    });
}

void SaveRetry::setFailing(bool failing)
{
    if (failing == isFailing())
        return;
    if (!failing) {
        timer_.stop();
        settle_.stop();
        delete watcher_;
        watcher_ = nullptr;
        return;
    }
    timer_.start();
    watch();
}

void SaveRetry::watch()
{
    // The nearest directory above the notes directory that is there.
    QString place = QFileInfo(directory_).path();
    while (!QFileInfo(place).isDir() && QFileInfo(place).path() != place)
        place = QFileInfo(place).path();
    if (watcher_ && watcher_->directories() == QStringList{place})
        return;
    delete watcher_;
    watcher_ = new QFileSystemWatcher(this);
    // Without a watch (no inotify descriptor to spare, say) the timer alone tries again.
    if (!watcher_->addPath(place))
        return;
    connect(watcher_, &QFileSystemWatcher::directoryChanged, this, &SaveRetry::placeChanged);
}

void SaveRetry::placeChanged()
{
    if (!settle_.isActive())
        settle_.start(int(std::max<qint64>(settleMs, quiet_.remainingTime())));
}

#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QFileSystemWatcher;

// While saving fails, asks for the save to be tried again (`due`): every few seconds, and a
// moment after the place of the notes directory changes, as when the user makes it again, gives
// it back its permissions or takes a file from its place. The directory that holds the notes
// directory is watched, not the notes directory itself, whose temporary files a failing save
// would keep changing.
class SaveRetry final : public QObject {
    Q_OBJECT
public:
    explicit SaveRetry(const QString &notesDirectory, QObject *parent = nullptr);

    // Saving fails (true) or works again (false).
    void setFailing(bool failing);
    [[nodiscard]] bool isFailing() const { return timer_.isActive(); }

    // How often a failing save is tried again.
    static constexpr int intervalMs = 5000;
    // How long after a change of the directory's place the save is tried: one try for the
    // changes a mend makes together (made, then given its mode), and at most one a second
    // however busy that place is.
    static constexpr int settleMs = 200;
    static constexpr int spacingMs = 1000;

signals:
    void due();

private:
    friend struct AppDelegateProbe;
    void watch();
    void placeChanged();

    QString directory_;
    QTimer timer_;
    QTimer settle_;
    QDeadlineTimer quiet_;
    QFileSystemWatcher *watcher_ = nullptr;
};

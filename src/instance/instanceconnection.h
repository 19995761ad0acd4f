#pragma once

#include <QByteArray>
#include <QObject>

#include <string_view>

class QSocketNotifier;

// One later start's connection to the instance server, on a plain Unix socket: the request line
// it sends, read without blocking, and the answer. Qt's QLocalSocket would do the same, but it
// brings Qt Network and the nine libraries that library loads, on every start before the first
// note can paint.
class InstanceConnection final : public QObject {
    Q_OBJECT
public:
    // Takes over fd, a connected, non-blocking socket; reads at most `longestLine` bytes of it.
    InstanceConnection(int fd, qsizetype longestLine, QObject *parent = nullptr);
    ~InstanceConnection() override;
    InstanceConnection(const InstanceConnection &) = delete;
    InstanceConnection &operator=(const InstanceConnection &) = delete;

    [[nodiscard]] int descriptor() const { return fd_; }
    // Whether the start at the other end has hung up (or the connection failed).
    [[nodiscard]] bool abandoned() const;
    // Sends `line` and ends the connection; the object is deleted later.
    void answer(std::string_view line);
    // Ends the connection without an answer; the object is deleted later.
    void drop();

signals:
    // The first line, its line feed included; nothing is read after it.
    void lineRead(const QByteArray &line);

private:
    void readSome();

    int fd_;
    qsizetype longestLine_;
    QSocketNotifier *notifier_;
    QByteArray received_;
};

#include "platform/autostart.h"

#include "storage/translatedtext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

constexpr auto entryName = "pemblet-autostart.desktop";

// One argument of an Exec line: quoted when it holds a reserved character, with the quoting's
// and then the desktop entry string's escapes; nothing when the format cannot hold it.
std::optional<QString> execArgument(const QString &argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    static const QString escapedInQuotes = QStringLiteral("\"`$\\");
    QString out;
    bool quote = false;
    for (const QChar c : argument) {
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\t')
            || c.unicode() < 0x20)
            return std::nullopt;
        if (reserved.contains(c))
            quote = true;
        if (escapedInQuotes.contains(c))
            out += QLatin1Char('\\');
        // A field code begins with '%'.
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        out += c;
    }
    if (quote)
        out = QLatin1Char('"') + out + QLatin1Char('"');
    // The string value's own escape: every backslash is written twice.
    out.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    return out;
}

} // namespace

Autostart::Autostart(QString directory, QString program)
    : directory_(std::move(directory)),
      entryPath_(directory_ + QLatin1Char('/') + QLatin1String(entryName)),
      program_(std::move(program))
{ }

Autostart Autostart::forThisUser()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/autostart"),
        QCoreApplication::applicationFilePath()};
}

bool Autostart::isOn() const
{
    QFile entry(entryPath_);
    if (!entry.open(QIODevice::ReadOnly))
        return false;
    // An entry is a few hundred bytes; more is not one of ours to read whole.
    return autostartEntryEnabled(QString::fromUtf8(entry.read(65536)));
}

QString Autostart::setOn(bool on) const
{
    if (!on) {
        QFile entry(entryPath_);
        if (!entry.exists() || entry.remove())
            return {};
        return entry.errorString();
    }
    if (!QDir().mkpath(directory_))
        return translatedText("Autostart", "%1 cannot be made").arg(directory_);
    QSaveFile entry(entryPath_);
    if (!entry.open(QIODevice::WriteOnly))
        return entry.errorString();
    entry.write(autostartEntry(program_, QStandardPaths::findExecutable(QStringLiteral("pemblet")))
                    .toUtf8());
    // QSaveFile's commit ignores a failed sync and renames the file in all the same; sync first,
    // so that a disk that cannot write keeps the entry it had and says so.
    if (!entry.flush())
        return entry.errorString();
    if (::fdatasync(entry.handle()) != 0) {
        QString reason = QString::fromLocal8Bit(std::strerror(errno));
        entry.cancelWriting();
        return reason;
    }
    if (!entry.commit())
        return entry.errorString();
    return {};
}

QString autostartEntry(const QString &program, const QString &found)
{
    const QString foundFile = QFileInfo(found).canonicalFilePath();
    const bool byName = !foundFile.isEmpty() && foundFile == QFileInfo(program).canonicalFilePath();
    std::optional<QString> command = byName ? QStringLiteral("pemblet") : execArgument(program);
    // A path the format cannot hold: the name is the best there is.
    if (!command)
        command = QStringLiteral("pemblet");
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.4\n"
                                  "Name=Pemblet\n"
                                  "GenericName=Sticky Notes\n"
                                  "Comment=Bring back the saved sticky notes at login\n"
                                  "Exec=%1 --restore\n")
                       .arg(*command);
    if (*command == QStringLiteral("pemblet"))
        text += QStringLiteral("TryExec=pemblet\n");
    text += QStringLiteral("Icon=pemblet\n"
                           "Terminal=false\n"
                           "StartupNotify=false\n"
                           "X-GNOME-Autostart-enabled=true\n");
    return text;
}

bool autostartEntryEnabled(const QString &text)
{
    bool inEntry = false;
    for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inEntry = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        if (!inEntry)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QStringView key = line.first(equals).trimmed();
        const QStringView value = line.sliced(equals + 1).trimmed();
        if (key == QLatin1String("Hidden") && value == QLatin1String("true"))
            return false;
        if (key == QLatin1String("X-GNOME-Autostart-enabled") && value == QLatin1String("false"))
            return false;
    }
    return true;
}

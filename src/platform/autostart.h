#pragma once

#include <QString>

// Whether Pemblet starts at login: an XDG autostart entry, pemblet-autostart.desktop in the
// user's autostart directory (~/.config/autostart, or $XDG_CONFIG_HOME/autostart), that starts
// `pemblet --restore`. The same name as the entry the package ships, so one the user copied by
// hand counts too.
class Autostart final {
public:
    // `directory` is the autostart directory; `program` the path of the program to start.
    Autostart(QString directory, QString program);
    // The user's autostart directory and this process's program.
    static Autostart forThisUser();

    [[nodiscard]] const QString &entryPath() const { return entryPath_; }
    // Read from the disk at every call: the user may have made or removed the entry by hand, or
    // turned it off in it.
    [[nodiscard]] bool isOn() const;
    // Writes or removes the entry; the reason when that failed, else empty.
    [[nodiscard]] QString setOn(bool on) const;

private:
    QString directory_;
    QString entryPath_;
    QString program_;
};

// The entry's text for a program. It starts "pemblet" when `found`, what the name finds on the
// search path (empty when nothing), is `program`; else `program` itself, quoted as the desktop
// entry format wants it.
[[nodiscard]] QString autostartEntry(const QString &program, const QString &found);

// Whether an entry's text lets it run: neither "Hidden=true" nor
// "X-GNOME-Autostart-enabled=false" in its [Desktop Entry] group.
[[nodiscard]] bool autostartEntryEnabled(const QString &text);

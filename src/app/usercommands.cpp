// The controller's commands beyond the ones every note has had: bringing the notes to the front
// now, the rise interval, the text size, a note's colour and starting at login. Each is a menu
// command; what it sets is kept in the user defaults, read at each use.

#include "app/appdelegate.h"
#include "app/commands.h"
#include "notes/notewindow.h"
#include "notes/pausebutton.h"
#include "platform/autostart.h"
#include "platform/userdefaults.h"
#include "rising/riseinterval.h"
#include "rising/rising.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <cstdio>

void AppDelegate::bringNotesToFront()
{
    QList<QWidget *> shown;
    for (const auto &window : notes) {
        if (window->isVisible())
            shown.append(window.get());
    }
    rising_->rise(shown);
}

void AppDelegate::chooseRiseEvery(double seconds)
{
    userDefaults::setRiseEvery(seconds);
    riseInterval = seconds;
    rising_->setSchedule(riseSchedule(riseInterval));
    const bool paused = userDefaults::risingPaused();
    for (const auto &window : notes)
        applyPauseLook(*window, paused);
    if (commands_)
        commands_->showRiseEvery(effectiveSeconds(rising_->schedule()));
}

void AppDelegate::changeTextSize(int percent)
{
    userDefaults::setTextSize(percent);
    const int size = userDefaults::textSize();
    for (const auto &window : notes)
        window->setTextSize(size);
}

void AppDelegate::setNoteColor(NoteWindow *window, const std::string &key)
{
    window->setColor(key);
    save();
}

void AppDelegate::setStartAtLogin(bool on)
{
    const Autostart autostart = Autostart::forThisUser();
    if (const QString problem = autostart.setOn(on); !problem.isEmpty()) {
        const QString line
            = on ? tr("pemblet: cannot write %1: %2") : tr("pemblet: cannot remove %1: %2");
        std::fprintf(stderr, "%s\n", qPrintable(line.arg(autostart.entryPath(), problem)));
    }
    refreshMenus();
}

void AppDelegate::refreshMenus()
{
    if (!commands_)
        return;
    commands_->startAtLogin->setChecked(Autostart::forThisUser().isOn());
    refreshClosedNotes();
}

void AppDelegate::noteMenuOpening(NoteWindow *window)
{
    refreshMenus();
    menuNote_ = window;
    if (commands_)
        commands_->showColor(window->colorKey());
}

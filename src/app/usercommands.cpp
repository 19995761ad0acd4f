// The controller's commands beyond the ones every note has had: bringing the notes to the front
// now, the rise interval, the text size, a note's colour and starting at login. Each is a menu
// command; what it sets is kept in the user defaults, read at each use.

#include "app/appdelegate.h"
#include "app/mainmenu.h"
#include "notes/notecolor.h"
#include "notes/notewindow.h"
#include "notes/pausebutton.h"
#include "platform/autostart.h"
#include "platform/userdefaults.h"
#include "rising/riseinterval.h"
#include "rising/rising.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QPainter>

#include <cstdio>

namespace {

// A small square of the colour, with an edge a little darker, for its menu entry.
QIcon swatch(const QColor &color)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(16, 16) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(color.darker(140), 1.0));
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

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
    if (menu_)
        menu_->showRiseEvery(effectiveSeconds(rising_->schedule()));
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
    if (!menu_)
        return;
    menu_->startAtLogin->setChecked(Autostart::forThisUser().isOn());
    refreshClosedNotes();
}

QMenu *AppDelegate::makeColorMenu(NoteWindow *window)
{
    auto *menu = new QMenu(tr("Colour"), window);
    auto *choices = new QActionGroup(menu);
    for (const NoteColorChoice &choice : noteColorChoices()) {
        const std::string key(choice.key);
        QAction *entry = choices->addAction(swatch(noteColorFor(key)),
            QCoreApplication::translate("NoteColors", choice.title.data()));
        entry->setCheckable(true);
        entry->setData(QString::fromStdString(key));
        menu->addAction(entry);
        connect(
            entry, &QAction::triggered, this, [this, window, key] { setNoteColor(window, key); });
    }
    connect(menu, &QMenu::aboutToShow, menu, [window, choices] {
        for (QAction *entry : choices->actions())
            entry->setChecked(entry->data().toString().toStdString() == window->colorKey());
    });
    return menu;
}

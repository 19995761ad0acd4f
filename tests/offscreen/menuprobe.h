#pragma once

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <functional>

// The menus a user opens, opened and read as the user does: a right-click in a note's band or
// text, keys to choose an entry.
namespace menuProbe {

// An entry's text as the menu shows it: "&&" a '&', a single '&' the mark of a key, not shown,
// and the text view's own entries without the shortcut they carry in their text.
inline QString shownText(const QAction *action)
{
    QString text = action->text().section(QLatin1Char('\t'), 0, 0);
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

// A menu's rows as the user reads them: the text, " >" for a submenu, "[x] " or "[ ] " before a
// check, "|" and the shortcut where there is one; "---" for a separator.
inline QStringList rows(const QMenu *menu)
{
    QStringList out;
    for (const QAction *action : menu->actions()) {
        if (!action->isVisible())
            continue;
        if (action->isSeparator()) {
            out << QStringLiteral("---");
            continue;
        }
        QString row = shownText(action);
        if (action->isCheckable())
            row.prepend(action->isChecked() ? QStringLiteral("[x] ") : QStringLiteral("[ ] "));
        if (action->menu())
            row += QStringLiteral(" >");
        if (!action->shortcut().isEmpty())
            row += QLatin1Char('|') + action->shortcut().toString();
        out << row;
    }
    return out;
}

inline QAction *entry(const QMenu *menu, const QString &text)
{
    for (QAction *action : menu->actions()) {
        if (shownText(action) == text)
            return action;
    }
    return nullptr;
}

// Chooses an entry with the keys, as a user does: the entry highlighted, then Return.
inline bool choose(QMenu *menu, const QString &text)
{
    QAction *action = entry(menu, text);
    if (!action || !action->isEnabled())
        return false;
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Return);
    return true;
}

// Opens the submenu of that entry with the Right key, and gives it once it shows.
inline QMenu *openSubmenu(QMenu *menu, const QString &text)
{
    QAction *action = entry(menu, text);
    if (!action || !action->menu())
        return nullptr;
    menu->setActiveAction(action);
    QTest::keyClick(menu, Qt::Key_Right);
    if (!QTest::qWaitFor([action] { return action->menu()->isVisible(); }))
        return nullptr;
    return action->menu();
}

inline void closeAll()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

// Runs `open`, which shows a menu in a loop of its own (QMenu::exec), hands the menu to `look`
// once it shows, and closes it unless `look` chose an entry. False when no menu showed.
inline bool whileShown(const std::function<void()> &open, const std::function<void(QMenu *)> &look)
{
    bool looked = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu || looked)
            return;
        looked = true;
        poll.stop();
        look(menu);
        closeAll();
    });
    poll.start();
    open();
    return looked;
}

// A right-click at `at` in the widget, as the window system delivers it.
inline void rightClick(QWidget *widget, QPoint at)
{
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

} // namespace menuProbe

#include "notes/menuaccessible.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QMenu>

namespace {

// The faces of the menu's entries that another menu made, or one that is gone, given up: the
// next one Qt hands out for the entry is the menu's own.
void claimEntries(const QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(action);
        if (!face)
            continue;
        const QAccessibleInterface *owner = face->isValid() ? face->parent() : nullptr;
        if (!owner || owner->object() != menu)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(face));
    }
}

// Watches the menus as they show, only while a screen reader (or another assistive technology)
// listens, so that the program pays nothing otherwise.
class MenuWatch final : public QObject, public QAccessible::ActivationObserver {
public:
    explicit MenuWatch(QObject *parent) : QObject(parent)
    {
        QAccessible::installActivationObserver(this);
        accessibilityActiveChanged(QAccessible::isActive());
    }

    ~MenuWatch() override { QAccessible::removeActivationObserver(this); }

    MenuWatch(const MenuWatch &) = delete;
    MenuWatch &operator=(const MenuWatch &) = delete;

    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            QCoreApplication::instance()->installEventFilter(this);
        else
            QCoreApplication::instance()->removeEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (const auto *menu = qobject_cast<QMenu *>(watched))
                claimEntries(menu);
        }
        return false;
    }
};

} // namespace

void installMenuAccessibility()
{
    static QObject *const watch = new MenuWatch(QCoreApplication::instance());
    static_cast<void>(watch);
}

/*
 * Gives Qt a factory that picks an accessible interface by class name: a plain one with the window
 * role for the note, and one that adds a press action for each of the two signs. A press asked for
 * through that interface ends in the button's own click(), so whatever is connected to the button
 * runs as usual.
 */
#include "notes/noteaccessible.h"

#include "notes/keptcopybutton.h"
#include "notes/menuaccessible.h"
#include "notes/notewindow.h"
#include "notes/saveproblemmark.h"

#include <QAbstractButton>
#include <QAccessibleWidget>

namespace {

// A sign in the band: its role says how it is spoken, its action is the click's.
class BandSignAccessible final : public QAccessibleWidget {
public:
    BandSignAccessible(QAbstractButton *sign, QAccessible::Role role)
        : QAccessibleWidget(sign, role)
    { }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction())
            static_cast<QAbstractButton *>(widget())->click();
        else
            QAccessibleWidget::doAction(actionName);
    }
};

QAccessibleInterface *noteParts(const QString &className, QObject *object)
{
    // Each cast below rests on the name matched just before it; a class renamed without its string
    // here would fall through to the null at the end.
    if (className == QLatin1String("NoteWindow"))
        return new QAccessibleWidget(static_cast<NoteWindow *>(object), QAccessible::Window);
    if (className == QLatin1String("SaveProblemMark"))
        return new BandSignAccessible(
            static_cast<SaveProblemMark *>(object), QAccessible::AlertMessage);
    if (className == QLatin1String("KeptCopyButton"))
        return new BandSignAccessible(
            static_cast<KeptCopyButton *>(object), QAccessible::Notification);
    // Null leaves the object to Qt's other factories.
    return nullptr;
}

} // namespace

void installNoteAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(&noteParts);
        installMenuAccessibility();
        return true;
    }();
    static_cast<void>(installed);
}

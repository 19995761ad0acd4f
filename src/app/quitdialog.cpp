/*
 * Builds the warning box shown when a quit would lose notes, and turns the way it ends into one
 * UnsavedQuitChoice for the caller's callback.
 */
#include "app/quitdialog.h"

#include "app/appicon.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

QMessageBox *askBeforeLosingNotes(const QString &path, const QString &reason, const QString &lost,
    const std::function<void(UnsavedQuitChoice)> &chosen)
{
    auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Pemblet"),
        QCoreApplication::translate("QuitDialog", "The notes cannot be saved"));
    // The box has no parent to free it.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowIcon(appIcon());
    // One arg() call fills all three places in a single pass, so a "%2" within the path stays as
    // it is.
    box->setInformativeText(QCoreApplication::translate(
        "QuitDialog", "%1 cannot be written: %2.\n\nIf Pemblet quits now, %3 is lost.")
                                .arg(path, reason, lost));
    QPushButton *tryAgain = box->addButton(
        QCoreApplication::translate("QuitDialog", "&Try Again"), QMessageBox::AcceptRole);
    QPushButton *keepOpen = box->addButton(
        QCoreApplication::translate("QuitDialog", "&Keep Pemblet Open"), QMessageBox::RejectRole);
    QPushButton *quit
        = box->addButton(QCoreApplication::translate("QuitDialog", "&Quit and Lose Changes"),
            QMessageBox::DestructiveRole);
    box->setDefaultButton(tryAgain);
    box->setEscapeButton(keepOpen);
    // Captured by value: the function has returned by the time the box finishes, and a reference
    // to `chosen` could dangle.
    QObject::connect(box, &QMessageBox::finished, box, [box, tryAgain, quit, chosen] {
        const QAbstractButton *clicked = box->clickedButton();
        // Whatever is neither of the two buttons, null included, counts as KeepOpen, so only an
        // explicit click on Quit gives up the changes.
        chosen(clicked == tryAgain ? UnsavedQuitChoice::TryAgain
                : clicked == quit  ? UnsavedQuitChoice::Quit
                                   : UnsavedQuitChoice::KeepOpen);
    });
    // open() returns at once, unlike exec(), so the caller gets the pointer while the question
    // still stands.
    box->open();
    return box;
}

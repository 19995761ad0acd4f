#include "app/startproblem.h"

#include "app/translations.h"
#include "platform/applicationnames.h"
#include "platform/descriptors.h"
#include "platform/display.h"

#include <QApplication>
#include <QMessageBox>
#include <QRegularExpression>

#include <cstdio>
#include <optional>

int endStart(
    int argc, char *argv[], const std::string &line, const std::string &advice, bool onScreen)
{
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
    if (!onScreen)
        return 1;
    // Qt, GLib and the X connection fail without enough descriptors, some by aborting: then
    // standard error has to do.
    if (const std::optional<long> free = freeDescriptors(); free && *free < descriptorsForAStart)
        return 1;
    const std::string noDisplay = prepareDisplay();
    if (!noDisplay.empty())
        return 1;
    QApplication::setApplicationName(applicationNames::application);
    QApplication::setDesktopFileName(applicationNames::desktopFile);
    QApplication app(argc, argv);
    installTranslations();
    QString said = QString::fromStdString(line);
    // The program's name, and the word a warning begins with, as the translation has it.
    said.remove(QRegularExpression(
        QStringLiteral("^pemblet: (%1: )?")
            .arg(QRegularExpression::escape(QCoreApplication::translate("StartProblem", "warning",
                "the word after \"pemblet: \" in a warning on standard error")))));
    if (!said.isEmpty())
        said[0] = said[0].toUpper();
    if (!said.endsWith(u'.'))
        said.append(u'.');
    if (!advice.empty())
        said.append(QStringLiteral("\n\n")).append(QString::fromStdString(advice));
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Pemblet"),
        QCoreApplication::translate("StartProblem", "Pemblet cannot start"), QMessageBox::Ok);
    box.setInformativeText(said);
    box.exec();
    return 1;
}

#pragma once

#include "platform/userdefaults.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <QTest>

// The notes directory the test's controllers use.
inline QString notesDir()
{
    return qEnvironmentVariable("PEMBLET_DATA_DIR");
}

// What every test function starts from: no user defaults but rising not paused, no autostart
// entry and no notes directory yet.
inline void startAfresh()
{
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Pemblet"),
        QStringLiteral("Pemblet"))
        .clear();
    userDefaults::setRisingPaused(false);
    QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/autostart"))
        .removeRecursively();
    QDir(notesDir()).removeRecursively();
}

// Every offscreen test runs with its own settings, data and runtime directories, made before
// the application object so nothing of the user's is read or written.
#define PEMBLET_OFFSCREEN_TEST_MAIN(TestClass)                                                     \
    int main(int argc, char *argv[])                                                               \
    {                                                                                              \
        QTemporaryDir home;                                                                        \
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());       \
        qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());           \
        qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/run")).toLocal8Bit());          \
        QDir().mkpath(home.path() + QStringLiteral("/run"));                                       \
        QFile::setPermissions(home.path() + QStringLiteral("/run"),                                \
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);             \
        qputenv("PEMBLET_DATA_DIR", (home.path() + QStringLiteral("/notes")).toLocal8Bit());       \
        QApplication::setOrganizationName(QStringLiteral("Pemblet"));                              \
        QApplication::setApplicationName(QStringLiteral("Pemblet"));                               \
        QApplication app(argc, argv);                                                              \
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));                   \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }

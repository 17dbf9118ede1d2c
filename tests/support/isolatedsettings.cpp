// Linked into every test program: the program names itself as pintamo does
// and keeps what it remembers in a new folder of its own, so that no test
// reads or writes the user's settings or another test's.

#include "setapplicationidentity.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

void isolate_settings()
{
    QStandardPaths::setTestModeEnabled(true);
    set_application_identity();
    static QTemporaryDir folder;
    if (!folder.isValid())
        qFatal("no temporary folder for the settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(isolate_settings)

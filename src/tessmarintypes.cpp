/*
 * Registers the three engine classes with QML in module "Tessmarin" 1.0, each under a QML name
 * that differs from its C++ class name.
 */
#include "tessmarintypes.h"

#include "currentinstallationchecker.h"
#include "fileoperationscontroller.h"
#include "thelogger.h"

#include <QtQml>

void registerTessmarinTypes()
{
    qmlRegisterType<CurrentInstallationChecker>("Tessmarin", 1, 0, "CurrentInstallation");
    qmlRegisterType<FileOperationsController>("Tessmarin", 1, 0, "FileOperations");
    qmlRegisterType<TheLogger>("Tessmarin", 1, 0, "Logger");
}

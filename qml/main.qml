import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.2
import Tessmarin 1.0

Window {
    visible: true
    width: 640
    height: 375
    title: qsTr("Bravilon VESK2 Plate Importer")

    Logger {
        id: mainLogger
    }

    CurrentInstallation {
        id: currentInstallation

        onLogText: mainLogger.logIt(message)
    }

    FileOperations {
        id: operationsManager

        onLogText: mainLogger.logIt(message)
    }
}

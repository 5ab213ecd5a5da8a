import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.2
import Tessmarin 1.0

Window {
    visible: true
    width: 640
    height: 375
    title: qsTr("Bravilon VESK2 Plate Importer")

    Rectangle {
        id: bg
        anchors.fill: parent
        color: "#222222"
    }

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

    Image {
        id: wevixLogo
        anchors.top: parent.top
        anchors.topMargin: 40
        anchors.left: parent.left
        anchors.leftMargin: 20
        width: parent.width / 6
        source: "/assets/images/WEVIXLOGO.png"
        fillMode: Image.PreserveAspectFit
    }

    Text {
        id: appTitleText
        anchors.left: wevixLogo.right
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 20
        anchors.verticalCenter: wevixLogo.verticalCenter
        height: wevixLogo.height
        text: qsTr("Bravilon<sup>®</sup> Plate Definition Update")
        textFormat: Text.RichText
        color: "#A5B522"
        font.pixelSize: 26
        verticalAlignment: Qt.AlignVCenter
    }

    Text {
        id: updateText
        anchors.top: appTitleText.bottom
        anchors.left: appTitleText.left
        text: qsTr("Last Updated on 06-09-2018")
        color: "#A5B522"
    }

    StackView {
        id: stackView
        anchors.top: updateText.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 15
        initialItem: "IntroPage.qml"
    }
}

import QtQuick 2.0
import QtQuick.Controls 1.4

Item {
    Text {
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 20
        text: qsTr("Installation Complete!")
        color: "white"
        font.pixelSize: 18
    }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: parent.right
        text: "To enable newly imported plates, please OPEN Bravilon® software, SELECT “Tools” from the toolbar,  SELECT “Plate Types” in the drop down menu,  CHECK (or UNCHECK) desired plates, CLICK “OK” to complete update process."
        color: "white"
        wrapMode: Text.Wrap
    }

    Button {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "Finish"

        onClicked: Qt.quit()
    }
}

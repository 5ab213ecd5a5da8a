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

    Button {
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 20
        text: "Finish"

        onClicked: Qt.quit()
    }
}

import QtQuick 2.0
import QtQuick.Controls 1.4
import QtQuick.Dialogs 1.2

Item {
    id: root

    FileDialog {
        id: fileDialog
        visible: false
        title: "Please choose Vesk installation directory"
        selectFolder: true
        folder: shortcuts.home

        onAccepted: {
            installationPathTextField.text = currentInstallation.windowsPahtify(fileDialog.fileUrl)
            fileDialog.visible = false
            pathChangeWarning.visible = true
        }
    }

    Text {
        id: line1Text
        anchors.top: parent.top
        anchors.topMargin: 10
        anchors.left: parent.left
        anchors.leftMargin: 20
        anchors.right: parent.right
        anchors.rightMargin: 20
        text: qsTr("Importer tool will copy new plate files & user guide into the default Bravilon software folder. Importer updates software library with our most recently launched plate files.")
        color: "white"
        font.pixelSize: 14
        wrapMode: Text.Wrap
    }

    Text {
        id: installationPathLabel
        anchors.top: line1Text.bottom
        anchors.topMargin: 20
        anchors.left: installationPathTextField.left
        text: qsTr("Installation Path:")
        color: "white"
    }

    TextField {
        id: installationPathTextField
        anchors.top: installationPathLabel.bottom
        anchors.left: parent.left
        anchors.right: changeInstallationPathButton.left
        anchors.margins: 10
        readOnly: true
        text: currentInstallation.currentInstallationPath
    }

    Text {
        id: warningLabel
        anchors.top: installationPathTextField.bottom
        anchors.topMargin: 5
        anchors.left: installationPathTextField.left
        text: qsTr("Changing folder location may prevent files from properly updating")
        color: "indianred"
    }

    Button {
        id: changeInstallationPathButton
        width: root.width / 1.5 / 5
        height: installationPathTextField.height
        anchors.verticalCenter: installationPathTextField.verticalCenter
        anchors.right: parent.right
        anchors.rightMargin: 10
        text: qsTr("Change")

        onClicked: fileDialog.visible = true
    }

    Button {
        id: nextButton
        width: root.width / 1.5 / 5
        anchors.bottom: parent.bottom
        anchors.right: parent.right
        anchors.margins: 10
        text: "Next"

        onClicked: stackView.push("ImportSelectionPage.qml")
    }

    // Dims the page while it asks; it has no mouse area, so only its two buttons take clicks.
    Rectangle {
        id: pathChangeWarning
        visible: false
        color: Qt.rgba(0, 0, 0, 0.5)

        onVisibleChanged: {
            if (visible) {
                width = root.width
                height = root.height
            } else {
                width = 0
                height = 0
            }
        }

        Rectangle {
            id: dialogBox
            anchors.centerIn: parent
            width: parent.width / 1.5
            height: parent.height / 1.5
            color: "#3d3d3d"

            Text {
                id: errorText
                width: parent.width
                anchors.top: parent.top
                anchors.topMargin: 20
                anchors.horizontalCenter: parent.horizontalCenter
                text: "Changing folder location may prevent files from properly updating. Would you like to continue or revert back to default location?"
                color: "white"
                font.pixelSize: 12
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
        }

        Button {
            id: acceptButton
            width: dialogBox.width / 5
            anchors.right: dialogBox.right
            anchors.bottom: dialogBox.bottom
            anchors.margins: 15
            text: qsTr("Continue")

            onClicked: {
                currentInstallation.setCurrentInstallationPath(currentInstallation.windowsPahtify(installationPathTextField.text))
                pathChangeWarning.visible = false
            }
        }

        Button {
            id: revertButton
            width: dialogBox.width / 5
            anchors.right: acceptButton.left
            anchors.bottom: dialogBox.bottom
            anchors.margins: 15
            text: qsTr("Revert")

            onClicked: {
                installationPathTextField.text = currentInstallation.defaultPath()
                currentInstallation.setCurrentInstallationPath(currentInstallation.windowsPahtify(currentInstallation.defaultPath()))
                pathChangeWarning.visible = false
            }
        }
    }
}

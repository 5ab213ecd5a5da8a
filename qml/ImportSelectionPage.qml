import QtQuick 2.0
import QtQuick.Controls 1.4

Item {
    id: settingsPage

    Text {
        id: foundPlateDefinitionsLabel
        anchors.top: parent.top
        anchors.topMargin: 15
        anchors.horizontalCenter: listview.horizontalCenter
        text: qsTr("Plates to add:")
        color: "white"
    }

    Rectangle {
        id: listviewbg
        anchors.top: foundPlateDefinitionsLabel.bottom
        anchors.bottom: goButton.top
        anchors.bottomMargin: 10
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width / 2
        color: "#494949"
    }

    Button {
        id: backButton
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        anchors.margins: 10
        width: parent.width / 1.5 / 5
        text: "Back"

        onClicked: stackView.pop()
    }

    Button {
        id: goButton
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 10
        width: parent.width / 1.5 / 5
        text: qsTr("Import")

        onClicked: {
            var counter = 1
            for (var index = 0; index < availablePlates.count; index++) {
                if (availablePlates.get(index).dataEnable !== false) {
                    operationsManager.addFile("\\Plates\\" + availablePlates.get(index).plateFileName, availablePlates.get(index).platePath)
                    operationsManager.addFile("\\Help\\" + availablePlates.get(index).manualFileName, availablePlates.get(index).manualPath)
                    operationsManager.addEnableText(availablePlates.get(index).enableText)
                    counter += 2
                }
            }
            operationsManager.setWorkingPath(currentInstallation.currentInstallationPath)
            operationsManager.setTotalOperations(counter)
            stackView.push("ImportProgressPage.qml")
        }
    }

    ListModel {
        id: availablePlates

        ListElement {
            name: "P38Q-02 - VESK Pad Trap Plate 4um"
            plateFileName: "P38Q-02-0201.PlateDefinition"
            manualFileName: "P38Q-02 User Guide.pdf"
            platePath: ":/assets/PlateDefinitions/P38Q-02-0201.PlateDefinition"
            manualPath: ":/assets/UserManuals/P38Q-02 User Guide.pdf"
            enableText: "P38Q-02 - VESK Pad Trap Plate 4um/Quarnel/P38Q-02-0201.PlateDefinition"
            dataEnable: true
        }
        ListElement {
            name: "K12R-07 - VESK Pad Trap Plate 12um"
            plateFileName: "K12R-07-0201.PlateDefinition"
            manualFileName: "K12R-07 User Guide.pdf"
            platePath: ":/assets/PlateDefinitions/K12R-07-0201.PlateDefinition"
            manualPath: ":/assets/UserManuals/K12R-07 User Guide.pdf"
            enableText: "K12R-07 - VESK Pad Trap Plate 12um/Quarnel/K12R-07-0201.PlateDefinition"
            dataEnable: true
        }
    }

    ListView {
        id: listview
        anchors.fill: listviewbg
        model: availablePlates
        topMargin: 10
        spacing: 20
        clip: true

        delegate: Rectangle {
            width: listview.width
            height: 20
            color: "#494949"

            CheckBox {
                id: checkBox
                anchors.left: parent.left
                anchors.leftMargin: 20
                height: labelText.height
                width: height
                checked: true

                onCheckedChanged: model.dataEnable = checked
            }

            Text {
                id: labelText
                anchors.left: checkBox.right
                anchors.leftMargin: 15
                width: parent.width
                text: name
                color: "white"
                verticalAlignment: Text.AlignVCenter

                MouseArea {
                    anchors.fill: parent

                    onClicked: checkBox.checked = !checkBox.checked
                }
            }
        }
    }
}

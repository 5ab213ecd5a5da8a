import QtQuick 2.0
import QtQuick.Controls 1.4

Item {
    id: importProgressPage

    property string currentFileText: ""

    // The outcome arrives inside the start-up call when nothing is queued or the first copy fails,
    // while the stack is still pushing this page; StackView refuses a push from there, so the end
    // page then follows as soon as that push is done.
    function pushEndPage(document) {
        if (stackView.currentItem === importProgressPage)
            stackView.push(document)
        else
            Qt.callLater(pushEndPage, document)
    }

    Component.onCompleted: {
        currentFileText = operationsManager.currentFile()
        operationsManager.beginNextFileCopy()
    }

    Connections {
        id: someConnections
        target: operationsManager

        function onCurrFileExists() {
            overWriteWarning.visible = true
        }
        function onInstallationFail() {
            importProgressPage.pushEndPage("FinishWithFailures.qml")
        }
        function onWorkComplete() {
            importProgressPage.pushEndPage("FinishPage.qml")
        }
        function onNextFile() {
            importProgressPage.currentFileText = operationsManager.currentFile()
        }
        function onCouldNotFindVeskConfig() {
            importProgressPage.pushEndPage("AlmostFinishedPage.qml")
        }
    }

    Text {
        id: operationText
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.margins: 20
        text: importProgressPage.currentFileText !== "Finalizing installation..." ? "Copying: " + importProgressPage.currentFileText : importProgressPage.currentFileText
        color: "white"
    }

    ProgressBar {
        id: progressBar
        anchors.left: operationText.left
        anchors.top: operationText.bottom
        anchors.topMargin: 10
        anchors.right: parent.right
        anchors.rightMargin: 20
        value: operationsManager.progress
    }

    Text {
        id: progressLabel

        property int numBer: operationsManager.currentOperation + 1

        anchors.bottom: progressBar.top
        anchors.bottomMargin: 10
        anchors.right: progressBar.right
        text: numBer + " / " + operationsManager.totalOperations
        color: "white"
    }

    // Dims the page while it asks; it has no mouse area, so only its two buttons take clicks.
    Rectangle {
        id: overWriteWarning

        property string existingFileName: importProgressPage.currentFileText

        // The next question comes back at the same place within a double click of the last
        // answer; a click within a double click of its appearance, or of the click before it,
        // belongs to a burst aimed at the question before and answers nothing.
        function answer(shouldOverwrite) {
            const early = clickGuard.running
            clickGuard.restart()
            if (early)
                return
            visible = false
            operationsManager.duplicateFileOperation(shouldOverwrite)
        }

        visible: false
        color: Qt.rgba(0, 0, 0, 0.5)

        onVisibleChanged: {
            if (visible) {
                clickGuard.restart()
                width = importProgressPage.width
                height = importProgressPage.height
            } else {
                width = 0
                height = 0
            }
        }

        // Monotonic, unlike the wall clock, which may be set back while the question waits.
        Timer {
            id: clickGuard
            interval: Qt.styleHints.mouseDoubleClickInterval
        }

        Rectangle {
            id: dialogBox
            anchors.centerIn: parent
            width: parent.width / 1.5
            height: parent.height / 1.5
            color: "#3d3d3d"
        }

        Text {
            id: errorText
            width: dialogBox.width
            anchors.top: dialogBox.top
            anchors.topMargin: 20
            anchors.horizontalCenter: dialogBox.horizontalCenter
            text: overWriteWarning.existingFileName.indexOf(".PlateDefinition") !== -1
                  ? "An existing file name already exists for " + overWriteWarning.existingFileName + ", overwriting may cause any custom loading protocols to be deleted. Would you like to continue or skip?"
                  : "An existing file name already exists for " + overWriteWarning.existingFileName + ", overwrite?"
            color: "white"
            font.pixelSize: 12
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }

        Button {
            id: acceptButton
            width: dialogBox.width / 5
            anchors.right: dialogBox.right
            anchors.bottom: dialogBox.bottom
            anchors.margins: 15
            text: qsTr("Continue")

            onClicked: overWriteWarning.answer(true)
        }

        Button {
            id: revertButton
            width: dialogBox.width / 5
            anchors.right: acceptButton.left
            anchors.bottom: dialogBox.bottom
            anchors.margins: 15
            text: qsTr("Skip")

            onClicked: overWriteWarning.answer(false)
        }
    }
}

// The yardstick for the wizard's start-up: a window of the same size and colour that imports
// every module the wizard's documents import, and shows nothing else.
import QtQuick 2.9
import QtQuick.Window 2.2
import QtQuick.Controls 2.2
import QtQuick.Controls 1.4 as Controls1
import QtQuick.Dialogs 1.2
import Tessmarin 1.0

Window {
    visible: true
    width: 640
    height: 375
    color: "#222222"
}

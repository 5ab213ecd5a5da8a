/*
 * Starts the Qt GUI application, registers the program's QML types before loading main.qml, and
 * exits with -1 when nothing loads.
 */
#include "tessmarintypes.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QUrl>

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);

    registerTessmarinTypes();

    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/main.qml")));
    if (engine.rootObjects().isEmpty())
        return -1;

    return app.exec();
}

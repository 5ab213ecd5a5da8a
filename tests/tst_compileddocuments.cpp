#include "tessmarintypes.h"

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QResource>
#include <QtTest>

// The wizard's documents reach the program only as compiled units: no resource holds their source
// text, and neither does the program's file, plainly or compressed the way rcc would store it; the
// engine still loads every document from its unit.
class TestCompiledDocuments : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void resourcesHoldNoDocument();
    void documentLoadsFromItsCompiledUnit_data();
    void documentLoadsFromItsCompiledUnit();
    void programHoldsNoDocumentText();
    void programHoldsNoStoredDocument_data();
    void programHoldsNoStoredDocument();

private:
    struct Document
    {
        QString name;
        QString path;
        QByteArray source;
    };
    QList<Document> documents;
    QByteArray program;
};

void TestCompiledDocuments::initTestCase()
{
    registerTessmarinTypes();
    for (const QString& path : QStringLiteral(WIZARD_QML_DOCUMENTS).split(QLatin1Char(','))) {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
        documents.append({ QFileInfo(path).fileName(), path, file.readAll() });
    }
    QCOMPARE(documents.size(), 7);

    QFile exe(QStringLiteral(PLATEIMPORTER_EXE));
    QVERIFY2(exe.open(QIODevice::ReadOnly), PLATEIMPORTER_EXE);
    program = exe.readAll();
}

void TestCompiledDocuments::resourcesHoldNoDocument()
{
    QCOMPARE(QDir(QStringLiteral(":/")).entryList({ QStringLiteral("*.qml") }, QDir::AllEntries), QStringList());
    for (const Document& document : documents)
        QVERIFY2(!QFile::exists(QStringLiteral(":/") + document.name), qPrintable(document.name));

    // Read back through QResource, so whatever compression rcc chose is undone.
    QStringList found;
    QDirIterator it(QStringLiteral(":/"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QByteArray content = file.readAll();
        for (const Document& document : documents) {
            if (content.contains(document.source))
                found << file.fileName() + QStringLiteral(" holds ") + document.name;
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
}

void TestCompiledDocuments::documentLoadsFromItsCompiledUnit_data()
{
    QTest::addColumn<QString>("name");
    for (const Document& document : documents)
        QTest::newRow(qPrintable(document.name)) << document.name;
}

// Ready is as far as a page goes on its own: its bindings use the ids of main.qml, which the
// wizard tests drive with every page in place.
void TestCompiledDocuments::documentLoadsFromItsCompiledUnit()
{
    QFETCH(QString, name);
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/") + name));
    QTRY_VERIFY(!component.isLoading());
    QVERIFY2(component.isReady(), qPrintable(component.errorString()));
}

void TestCompiledDocuments::programHoldsNoDocumentText()
{
    // The whole text, and each longer line in case a document went in cut up or rewritten.
    QStringList found;
    for (const Document& document : documents) {
        if (program.contains(document.source))
            found << document.name;
        for (const QByteArray& line : document.source.split('\n')) {
            const QByteArray chunk = line.trimmed();
            if (chunk.size() >= 32 && program.contains(chunk))
                found << document.name + QStringLiteral(": ") + QString::fromUtf8(chunk);
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
}

// Each row is a way rcc could have stored the documents: its defaults, as they are, and compressed
// by every algorithm and level this rcc offers.
void TestCompiledDocuments::programHoldsNoStoredDocument_data()
{
    QTest::addColumn<QStringList>("rccOptions");
    QTest::addColumn<int>("compression");
    QTest::newRow("rcc's defaults") << QStringList() << -1;
    QTest::newRow("uncompressed") << QStringList { QStringLiteral("--no-compress") } << int(QResource::NoCompression);
    const struct
    {
        const char* name;
        int maxLevel;
        QResource::Compression compression;
    } algorithms[] = { { "zlib", 9, QResource::ZlibCompression }, { "zstd", 22, QResource::ZstdCompression } };
    for (const auto& algorithm : algorithms) {
        for (int level = 1; level <= algorithm.maxLevel; ++level)
            QTest::addRow("%s, level %d", algorithm.name, level) << QStringList { QStringLiteral("--compress-algo"), QString::fromLatin1(algorithm.name),
                QStringLiteral("--compress"), QString::number(level), QStringLiteral("--threshold"), QStringLiteral("0") }
                                                                 << int(algorithm.compression);
    }
}

void TestCompiledDocuments::programHoldsNoStoredDocument()
{
    QFETCH(QStringList, rccOptions);
    QFETCH(int, compression);

    QTemporaryDir dir;
    QFile qrc(dir.filePath(QStringLiteral("documents.qrc")));
    QVERIFY(qrc.open(QIODevice::WriteOnly));
    qrc.write("<RCC><qresource prefix=\"/\">\n");
    for (const Document& document : documents)
        qrc.write(QStringLiteral("<file alias=\"%1\">%2</file>\n").arg(document.name, document.path).toUtf8());
    qrc.write("</qresource></RCC>\n");
    qrc.close();

    const QString rccFile = dir.filePath(QStringLiteral("documents.rcc"));
    QProcess rcc;
    rcc.start(QStringLiteral(RCC_EXECUTABLE), rccOptions + QStringList { QStringLiteral("--binary"), QStringLiteral("-o"), rccFile, qrc.fileName() });
    QVERIFY(rcc.waitForFinished());
    QVERIFY2(rcc.exitStatus() == QProcess::NormalExit && rcc.exitCode() == 0, rcc.readAllStandardError().constData());

    const QString root = QStringLiteral("/stored");
    QVERIFY(QResource::registerResource(rccFile, root));
    const auto unregister = qScopeGuard([&] { QResource::unregisterResource(rccFile, root); });
    QStringList found;
    for (const Document& document : documents) {
        const QResource stored(QStringLiteral(":") + root + QStringLiteral("/") + document.name);
        QVERIFY2(stored.isValid(), qPrintable(document.name));
        if (compression >= 0)
            QCOMPARE(int(stored.compressionAlgorithm()), compression);
        // data() is the bytes as rcc laid them down, compressed or not.
        if (program.contains(QByteArray::fromRawData(reinterpret_cast<const char*>(stored.data()), int(stored.size()))))
            found << document.name;
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
}

QTEST_MAIN(TestCompiledDocuments)
#include "tst_compileddocuments.moc"

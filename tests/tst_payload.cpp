/*
 * Checks the installer payload as the program sees it, a resource tree under :/assets/, against
 * exact sizes, byte framing, the directory layout and the source files under assets/. It then
 * inspects the plate packages with unzip, the guides with pdfinfo and the logo with QImage. It
 * also checks the rcc format version and that the generator script reproduces the committed files.
 * kFiles is the one list most cases derive their rows from. Cases needing an external tool copy
 * resources into a shared temporary folder, and they skip when the tool is not installed.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QResource>
#include <QStandardPaths>
#include <QTemporaryDir>

// The payload that the wizard installs is linked in as a resource tree. These cases check the
// tree as the program sees it, against the files under assets/ and with the tools a user would
// open them with.
class TestPayload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void eachFileHasItsSizeAndFraming_data();
    void eachFileHasItsSizeAndFraming();
    void treeHoldsExactlyTheFiveFiles();
    void copyOutIsIdenticalToTheSource_data();
    void copyOutIsIdenticalToTheSource();
    void packagesDescribeTheirOwnPlate_data();
    void packagesDescribeTheirOwnPlate();
    void guidesAreOnePagePdf14_data();
    void guidesAreOnePagePdf14();
    void logoIsTheGreenWordmarkOnTransparency();
    void resourceTreeIsFormatVersion2();
    void generatorReproducesTheCommittedFiles();

private:
    // Copies a resource into the temporary folder, so external tools can read it.
    QString copyOut(const QString& relative);

    // Created with the test object and checked in initTestCase; every copyOut file lands here and
    // is removed when the object is destroyed.
    QTemporaryDir m_dir;
};

namespace {

// Every resource path is this prefix followed by a relative name from kFiles.
const QString kRoot = QStringLiteral(":/assets/");

// One payload file: its path below :/assets/ and its exact size in bytes.
struct PayloadFile
{
    const char* relative;
    qint64 size;
};

// Adding an entry adds a row to the framing, copy and generator cases.
// treeHoldsExactlyTheFiveFiles groups these entries by their first path segment to build the
// expected folder contents.
const PayloadFile kFiles[] = {
    { "PlateDefinitions/K12R-07-0201.PlateDefinition", 731575 },
    { "PlateDefinitions/P38Q-02-0201.PlateDefinition", 479462 },
    { "UserManuals/K12R-07 User Guide.pdf", 1658882 },
    { "UserManuals/P38Q-02 User Guide.pdf", 872306 },
    { "images/WEVIXLOGO.png", 25943 },
};

// Returns an empty array when the file cannot be opened, so callers treat emptiness as failure.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// exitCode stays -1 when the tool did not start, timed out or crashed, so a check for 0 fails in
// each of those cases.
struct ToolRun
{
    bool started = false;
    int exitCode = -1;
    QByteArray output;
};

ToolRun runTool(const QString& program, const QStringList& args)
{
    ToolRun run;
    QProcess process;
    // Merged channels put anything written to stderr into the same output that is searched and
    // shown on failure.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, args);
    run.started = process.waitForStarted();
    // Waits at most 60 seconds; on timeout exitCode keeps its -1.
    if (run.started && process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        run.exitCode = process.exitCode();
    // Read in every case, so even a failed or timed-out run still shows its partial output in the
    // failure message.
    run.output = process.readAll();
    return run;
}

} // namespace

// Every copyOut target lives in this folder, so the run stops if it could not be created.
void TestPayload::initTestCase() { QVERIFY(m_dir.isValid()); }

// The copy is named by file name alone, directly in m_dir. An existing copy is reused across rows
// and cases, since QFile::copy does not overwrite, and an empty return signals a failed copy.
QString TestPayload::copyOut(const QString& relative)
{
    const QString target = m_dir.filePath(QFileInfo(relative).fileName());
    if (!QFile::exists(target) && !QFile::copy(kRoot + relative, target))
        return {};
    return target;
}

void TestPayload::eachFileHasItsSizeAndFraming_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QByteArray>("head");
    // The tail shows the file was not cut short or extended: a ZIP's end record has a fixed
    // size with no comment, a PDF ends on its end-of-file marker, a PNG on the IEND chunk.
    QTest::addColumn<QByteArray>("tail");
    // The offset where the tail must start, computed per file type in the loop below.
    QTest::addColumn<qint64>("tailOffset");

    const QByteArray zipHead("PK\x03\x04", 4);
    const QByteArray zipEnd("PK\x05\x06", 4);
    const QByteArray pdfHead("%PDF-1.4");
    const QByteArray pdfEnd("%%EOF\n");
    // The explicit lengths keep the embedded zero bytes in these arrays.
    const QByteArray pngHead("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    const QByteArray pngEnd("\0\0\0\0IEND\xae\x42\x60\x82", 12);

    for (const PayloadFile& f : kFiles) {
        const QString rel = QString::fromUtf8(f.relative);
        // The type is chosen by extension, and anything not a package or PDF is treated as a PNG.
        // For example, the K12R-07 package's end record is checked at 731575 - 22 = 731553, and
        // its guide's "%%EOF\n" at 1658882 - 6 = 1658876.
        if (rel.endsWith(QLatin1String(".PlateDefinition")))
            QTest::newRow(f.relative) << rel << f.size << zipHead << zipEnd << f.size - 22;
        else if (rel.endsWith(QLatin1String(".pdf")))
            QTest::newRow(f.relative) << rel << f.size << pdfHead << pdfEnd << f.size - pdfEnd.size();
        else
            QTest::newRow(f.relative) << rel << f.size << pngHead << pngEnd << f.size - pngEnd.size();
    }
}

void TestPayload::eachFileHasItsSizeAndFraming()
{
    QFETCH(QString, relative);
    QFETCH(qint64, size);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, tail);
    QFETCH(qint64, tailOffset);

    const QString path = kRoot + relative;
    QResource resource(path);
    QVERIFY2(resource.isValid(), qPrintable(path));
    // Stored as is: the installer maps these bytes straight out of the program image.
    QCOMPARE(resource.compressionAlgorithm(), QResource::NoCompression);
    QCOMPARE(resource.size(), size);

    const QByteArray bytes = readAll(path);
    // Reading through QFile checks the size from a reader's side as well as from the resource
    // metadata.
    QCOMPARE(qint64(bytes.size()), size);
    QCOMPARE(bytes.left(head.size()), head);
    // If the file were short, mid would return fewer bytes and this comparison would fail as well.
    QCOMPARE(bytes.mid(int(tailOffset), tail.size()), tail);
}

void TestPayload::treeHoldsExactlyTheFiveFiles()
{
    // Hidden and system entries are included, so a stray dotfile counts as an extra entry.
    const QDir::Filters all = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    QStringList top = QDir(QStringLiteral(":/assets")).entryList(all);
    top.sort();
    // The top-level names are fixed here rather than derived from kFiles.
    QCOMPARE(top, (QStringList { "PlateDefinitions", "UserManuals", "images" }));

    QMap<QString, QStringList> expected;
    for (const PayloadFile& f : kFiles) {
        const QString rel = QString::fromUtf8(f.relative);
        // Files are grouped under their first path segment; for example, UserManuals collects both
        // guide PDFs.
        expected[rel.section(QLatin1Char('/'), 0, 0)] << rel.section(QLatin1Char('/'), 1);
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QStringList found = QDir(kRoot + it.key()).entryList(all);
        found.sort();
        QStringList want = it.value();
        want.sort();
        QCOMPARE(found, want);
        // With no subfolders, the file list compared above is each folder's whole content.
        QVERIFY(QDir(kRoot + it.key()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
    }
}

void TestPayload::copyOutIsIdenticalToTheSource_data()
{
    QTest::addColumn<QString>("relative");
    for (const PayloadFile& f : kFiles)
        QTest::newRow(f.relative) << QString::fromUtf8(f.relative);
}

void TestPayload::copyOutIsIdenticalToTheSource()
{
    QFETCH(QString, relative);

    const QString copy = copyOut(relative);
    QVERIFY2(!copy.isEmpty(), qPrintable(relative));
    // Compared with the file under assets/ the resource was built from. An unreadable source reads
    // as empty and fails here instead of matching an empty copy.
    const QByteArray source = readAll(QStringLiteral(PAYLOAD_SOURCE_DIR "/") + relative);
    QVERIFY2(!source.isEmpty(), qPrintable(relative));
    const QByteArray copied = readAll(copy);
    QCOMPARE(copied.size(), source.size());
    // Sizes are compared first, so a mismatch reports both lengths before the byte check.
    QVERIFY(copied == source);
}

void TestPayload::packagesDescribeTheirOwnPlate_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("layout");

    QTest::newRow("K12R-07") << QStringLiteral("PlateDefinitions/K12R-07-0201.PlateDefinition") << QByteArray("K12R-07 - VESK Pad Trap Plate 12um")
                             << QByteArray("rows=\"8\" columns=\"12\"");
    QTest::newRow("P38Q-02") << QStringLiteral("PlateDefinitions/P38Q-02-0201.PlateDefinition") << QByteArray("P38Q-02 - VESK Pad Trap Plate 4um")
                             << QByteArray("rows=\"16\" columns=\"24\"");
}

void TestPayload::packagesDescribeTheirOwnPlate()
{
    QFETCH(QString, relative);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, layout);

    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (unzip.isEmpty())
        QSKIP("unzip is not installed");
    const QString package = copyOut(relative);
    QVERIFY(!package.isEmpty());

    // -tq tests archive integrity quietly, and any nonzero exit fails with unzip's own report.
    const ToolRun test = runTool(unzip, { QStringLiteral("-tq"), package });
    QVERIFY2(test.started, "unzip did not start");
    QVERIFY2(test.exitCode == 0, test.output.constData());

    // -p writes the member to stdout, so the XML is searched in the output without extracting
    // anything to disk.
    const ToolRun xml = runTool(unzip, { QStringLiteral("-p"), package, QStringLiteral("PlateDefinition.xml") });
    QCOMPARE(xml.exitCode, 0);
    QVERIFY2(xml.output.contains("<Name>" + name + "</Name>"), xml.output.constData());
    QVERIFY(xml.output.contains("<Family>/Quarnel/</Family>"));
    // Each package's XML must name the file it is installed as.
    QVERIFY(xml.output.contains("<FileName>" + QFileInfo(relative).fileName().toUtf8() + "</FileName>"));
    // The plate layouts differ: 8 by 12 for one package and 16 by 24 for the other.
    QVERIFY(xml.output.contains(layout));
}

void TestPayload::guidesAreOnePagePdf14_data()
{
    QTest::addColumn<QString>("relative");
    QTest::addColumn<QByteArray>("name");

    QTest::newRow("K12R-07") << QStringLiteral("UserManuals/K12R-07 User Guide.pdf") << QByteArray("K12R-07 - VESK Pad Trap Plate 12um");
    QTest::newRow("P38Q-02") << QStringLiteral("UserManuals/P38Q-02 User Guide.pdf") << QByteArray("P38Q-02 - VESK Pad Trap Plate 4um");
}

void TestPayload::guidesAreOnePagePdf14()
{
    QFETCH(QString, relative);
    QFETCH(QByteArray, name);

    const QString pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    if (pdfinfo.isEmpty())
        QSKIP("pdfinfo is not installed (poppler-utils)");
    const QString guide = copyOut(relative);
    QVERIFY(!guide.isEmpty());

    const ToolRun info = runTool(pdfinfo, { guide });
    QVERIFY2(info.started, "pdfinfo did not start");
    QVERIFY2(info.exitCode == 0, info.output.constData());
    // Any complaint about the xref table or objects shows up here even when the exit code is 0.
    QVERIFY2(!info.output.contains("Syntax Error") && !info.output.contains("Syntax Warning"), info.output.constData());

    QMap<QByteArray, QByteArray> fields;
    // Splits pdfinfo's "Key: value" lines into a map. Lines with no colon, or with one at the
    // start, are skipped, and values lose their padding.
    for (const QByteArray& line : info.output.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0)
            fields.insert(line.left(colon), line.mid(colon + 1).trimmed());
    }
    QCOMPARE(fields.value("PDF version"), QByteArray("1.4"));
    QCOMPARE(fields.value("Pages"), QByteArray("1"));
    // startsWith lets the title carry more text after the plate name.
    QVERIFY2(fields.value("Title").startsWith(name), fields.value("Title").constData());
    // Dates would change on every generation, so their absence fits the byte comparison in
    // generatorReproducesTheCommittedFiles.
    QVERIFY(!fields.contains("CreationDate") && !fields.contains("ModDate"));
}

void TestPayload::logoIsTheGreenWordmarkOnTransparency()
{
    QImage logo(kRoot + QStringLiteral("images/WEVIXLOGO.png"));
    QVERIFY(!logo.isNull());
    // At 472 by 226 pixels, the last pixel is at (471, 225), the corner checked below.
    QCOMPARE(logo.size(), QSize(472, 226));
    QVERIFY(logo.hasAlphaChannel());

    // Opposite corners must both be fully transparent.
    QCOMPARE(logo.pixelColor(0, 0).alpha(), 0);
    QCOMPARE(logo.pixelColor(471, 225).alpha(), 0);
    // The middle of the I's stem is solid maker's green.
    QCOMPARE(logo.pixel(356, 104), qRgba(0xA5, 0xB5, 0x22, 0xFF));
}

void TestPayload::resourceTreeIsFormatVersion2()
{
    // Nothing at run time tells format 2 from 3, so read what rcc generated.
    QFile generated(QStringLiteral(PAYLOAD_RCC_SOURCE));
    QVERIFY2(generated.open(QIODevice::ReadOnly | QIODevice::Text), PAYLOAD_RCC_SOURCE);
    // Every registration line must say version 2, and at least one must exist, so a file without
    // one fails rather than passes.
    int versions = 0;
    while (!generated.atEnd()) {
        // Trimmed so the indentation of the generated source does not matter.
        const QByteArray line = generated.readLine().trimmed();
        if (line.startsWith("int version = ")) {
            QCOMPARE(line, QByteArray("int version = 2;"));
            ++versions;
        }
    }
    QVERIFY2(versions > 0, "no registration found in " PAYLOAD_RCC_SOURCE);
}

void TestPayload::generatorReproducesTheCommittedFiles()
{
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    QTemporaryDir out;
    QVERIFY(out.isValid());

    // The generator writes into a fresh folder that is compared file by file with the committed
    // assets. A tool that did not start leaves exitCode at -1 and fails here.
    const ToolRun run = runTool(python, { QStringLiteral(PAYLOAD_GENERATOR), out.path() });
    QVERIFY2(run.exitCode == 0, run.output.constData());
    for (const PayloadFile& f : kFiles) {
        const QString rel = QString::fromUtf8(f.relative);
        const QByteArray regenerated = readAll(out.filePath(rel));
        QVERIFY2(regenerated == readAll(QStringLiteral(PAYLOAD_SOURCE_DIR "/") + rel),
            qPrintable(rel + QStringLiteral(" differs from a fresh run of the generator")));
    }
}

QTEST_GUILESS_MAIN(TestPayload)
#include "tst_payload.moc"

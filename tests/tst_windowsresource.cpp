/*
 * Builds PlateImporter.rc into a temporary .res file and checks it. parseRes walks the binary one
 * entry at a time, decoding each type and name and slicing out the data. The test slot then picks
 * entries by standard Windows resource type numbers and checks the manifest text and the icon
 * group directory. It skips when the cross resource compiler is not on PATH.
 */
#include <QtTest>

// Compiles the Windows resource script with the mingw resource compiler and reads the compiled
// .res file back: the manifest and the icon group are what the Windows program carries.
class TestWindowsResource : public QObject
{
    Q_OBJECT

private slots:
    void compiledScriptHoldsManifestAndIconGroup();

private:
    struct Resource
    {
        QVariant type;
        QVariant name;
        QByteArray data;
    };
    static QList<Resource> parseRes(const QByteArray& bytes);
};

// A .res file is a sequence of entries: sizes, then type and name (each a 0xFFFF ordinal or a
// UTF-16 string), then a fixed tail, then the data, each part aligned to four bytes.
QList<TestWindowsResource::Resource> TestWindowsResource::parseRes(const QByteArray& bytes)
{
    QList<Resource> resources;
    int pos = 0;
    // Both helpers read little-endian values, and u32 joins two u16 reads, for example bytes 01 00
    // 02 00 give 0x00020001.
    auto u16 = [&](int at) { return quint16(uchar(bytes[at]) | uchar(bytes[at + 1]) << 8); };
    auto u32 = [&](int at) { return quint32(u16(at) | quint32(u16(at + 2)) << 16); };
    // An entry needs at least its two 32-bit size fields, so the loop stops once fewer than 8
    // bytes remain.
    while (pos + 8 <= bytes.size()) {
        const quint32 dataSize = u32(pos);
        const quint32 headerSize = u32(pos + 4);
        int at = pos + 8;
        auto readId = [&]() -> QVariant {
            // The ordinal form takes 4 bytes, the 0xFFFF marker and then the number. Otherwise the
            // id is UTF-16 text ending in a zero code unit, which is also skipped.
            if (u16(at) == 0xFFFF) {
                const int ordinal = u16(at + 2);
                at += 4;
                return ordinal;
            }
            QString text;
            while (u16(at) != 0) {
                text += QChar(u16(at));
                at += 2;
            }
            at += 2;
            return text;
        };
        Resource resource;
        resource.type = readId();
        resource.name = readId();
        // headerSize counts the whole header from the entry start, so the data is sliced from
        // there and the fixed tail is never parsed.
        resource.data = bytes.mid(pos + int(headerSize), int(dataSize));
        // Entries with no data are dropped.
        if (dataSize > 0)
            resources << resource;
        pos += int(headerSize + dataSize);
        // Rounds up to the next multiple of four: pos 37 becomes 40, and 40 stays 40.
        pos = (pos + 3) & ~3;
    }
    return resources;
}

void TestWindowsResource::compiledScriptHoldsManifestAndIconGroup()
{
    const QString windres = QStandardPaths::findExecutable(QStringLiteral("i686-w64-mingw32-windres"));
    if (windres.isEmpty())
        QSKIP("i686-w64-mingw32-windres is not installed (Debian package binutils-mingw-w64-i686)");

    QTemporaryDir out;
    QProcess compiler;
    // The script is given by a relative name, so it and any relative files it names resolve
    // against this directory.
    compiler.setWorkingDirectory(QStringLiteral(WINDOWS_RESOURCE_DIR));
    compiler.start(windres,
        { QStringLiteral("--preprocessor=cpp"), QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("PlateImporter.rc"), QStringLiteral("-o"),
            out.filePath(QStringLiteral("PlateImporter.res")) });
    QVERIFY(compiler.waitForFinished());
    QVERIFY2(compiler.exitCode() == 0, compiler.readAllStandardError().constData());

    QFile res(out.filePath(QStringLiteral("PlateImporter.res")));
    QVERIFY(res.open(QIODevice::ReadOnly));
    const QList<Resource> resources = parseRes(res.readAll());

    // These are the Windows RT_ICON, RT_GROUP_ICON and RT_MANIFEST type numbers, and the manifest
    // is looked up under ordinal name 1.
    const int rtIcon = 3, rtGroupIcon = 14, rtManifest = 24;
    QByteArray manifest, group;
    QList<QByteArray> icons;
    for (const Resource& r : resources) {
        if (r.type == rtManifest && r.name == 1)
            manifest = r.data;
        else if (r.type == rtGroupIcon && r.name == QStringLiteral("IDI_ICON1"))
            group = r.data;
        else if (r.type == rtIcon)
            icons << r.data;
    }

    QVERIFY(manifest.contains("<assemblyIdentity version=\"2.0.0.0\" processorArchitecture=\"X86\" name=\"PlateImporter\" type=\"win32\"/>"));
    QVERIFY(manifest.contains("<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>"));
    QVERIFY(manifest.contains("<dependency/>"));
    QVERIFY(!manifest.contains("dpiAware") && !manifest.contains("supportedOS"));

    QVERIFY2(group.size() >= 6, "no icon group IDI_ICON1");
    // The group starts with three 16-bit fields, and the image count is the third, at bytes 4 and
    // 5.
    const int count = uchar(group[4]) | uchar(group[5]) << 8;
    QCOMPARE(count, 3);
    QCOMPARE(icons.size(), 3);
    QList<int> sizes;
    for (int i = 0; i < count; ++i) {
        // Each directory entry is 14 bytes. Byte 0 is the width, byte 1 the height, and bytes 6
        // and 7 the bits per pixel.
        const QByteArray entry = group.mid(6 + 14 * i, 14);
        sizes << uchar(entry[0]);
        QCOMPARE(uchar(entry[0]), uchar(entry[1]));
        QCOMPARE(int(uchar(entry[6]) | uchar(entry[7]) << 8), 32);
    }
    // The images must be listed in the order 16, 32, 48.
    QCOMPARE(sizes, (QList<int> { 16, 32, 48 }));
}

QTEST_GUILESS_MAIN(TestWindowsResource)
#include "tst_windowsresource.moc"

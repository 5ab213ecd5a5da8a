/*
 * Checks two text functions against tables of rows. PlateNamesLine::addEntries finds the first
 * "PlateNames=" in a text and appends to that line each entry not yet found in it, giving back the
 * edited line and the whole edited text, or nothing when the key is absent.
 * VeskConfigPath::fromAppDataLocation cuts a location after its first "Roaming" and adds a
 * relative path. QtTest runs each _data slot before the slot of the same name, and that slot reads
 * the row's columns by name with QFETCH. The extending case also feeds its own result back in, so
 * every row is also a check that a second run changes nothing.
 */
#include "platenamesline.h"
#include "veskconfigpath.h"

#include <QtTest>

class TestPlateNamesLine : public QObject
{
    Q_OBJECT

private slots:
    void extendsTheFirstPlateNamesLine_data();
    void extendsTheFirstPlateNamesLine();
    void textWithoutTheKeyIsNotEdited_data();
    void textWithoutTheKeyIsNotEdited();
    void configPathIsCutAfterTheFirstRoaming_data();
    void configPathIsCutAfterTheFirstRoaming();
};

// Latin-1 text from a literal that may hold zero bytes.
template<int N> static QString latin1(const char (&bytes)[N]) { return QString::fromLatin1(bytes, N - 1); }

// Entries carry their own leading comma, because addEntries appends each one exactly as given; the
// two real plate names are shared by several rows.
static const QString k12 = QStringLiteral(",K12R-07 - VESK Pad Trap Plate 12um/Quarnel/K12R-07-0201.PlateDefinition");
static const QString p38 = QStringLiteral(",P38Q-02 - VESK Pad Trap Plate 4um/Quarnel/P38Q-02-0201.PlateDefinition");

void TestPlateNamesLine::extendsTheFirstPlateNamesLine_data()
{
    // "line" is only the edited key line, from the key up to its line end but without it; "result"
    // is the whole text after the edit.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("result");

    const QString head = QStringLiteral("[General]\nLanguage=en\n");
    const QString tail = QStringLiteral("\nUnits=um\n");

    // ",A" already occurs in the line, so only ",C" is appended, and appended entries follow the
    // list's order.
    QTest::newRow("missing entry appended, listed one kept, in list order")
        << head + QStringLiteral("PlateNames=,A,B") + tail << QStringList { QStringLiteral(",C"), QStringLiteral(",A") } << QStringLiteral("PlateNames=,A,B,C")
        << head + QStringLiteral("PlateNames=,A,B,C") + tail;
    QTest::newRow("both plates into a real line") << head + QStringLiteral("PlateNames=,Std/Quarnel/Std-0100.PlateDefinition") + tail
                                                  << QStringList { p38, k12 } << QStringLiteral("PlateNames=,Std/Quarnel/Std-0100.PlateDefinition") + p38 + k12
                                                  << head + QStringLiteral("PlateNames=,Std/Quarnel/Std-0100.PlateDefinition") + p38 + k12 + tail;
    QTest::newRow("already listed: a second run changes nothing")
        << head + QStringLiteral("PlateNames=") + p38 + k12 + tail << QStringList { p38, k12 } << QStringLiteral("PlateNames=") + p38 + k12
        << head + QStringLiteral("PlateNames=") + p38 + k12 + tail;
    QTest::newRow("no entries") << head + QStringLiteral("PlateNames=,A") + tail << QStringList() << QStringLiteral("PlateNames=,A")
                                << head + QStringLiteral("PlateNames=,A") + tail;
    // The line holds "=A," but not ",A", and the search is for the entry with its comma, so
    // "PlateNames=A,B" becomes "PlateNames=A,B,A".
    QTest::newRow("first after = has no comma, so it is appended again") << QStringLiteral("PlateNames=A,B\n") << QStringList { QStringLiteral(",A") }
                                                                         << QStringLiteral("PlateNames=A,B,A") << QStringLiteral("PlateNames=A,B,A\n");
    // The check is a plain substring search: ",AB" contains ",A", so ",A" counts as listed and
    // nothing is added.
    QTest::newRow("prefix of a longer item counts as listed") << QStringLiteral("PlateNames=,AB,C\n") << QStringList { QStringLiteral(",A") }
                                                              << QStringLiteral("PlateNames=,AB,C") << QStringLiteral("PlateNames=,AB,C\n");
    // The search runs against the line as it grows: once the first ",C" is appended, the second
    // one is found and skipped.
    QTest::newRow("twice in the list, appended once") << QStringLiteral("PlateNames=,A\n") << QStringList { QStringLiteral(",C"), QStringLiteral(",C") }
                                                      << QStringLiteral("PlateNames=,A,C") << QStringLiteral("PlateNames=,A,C\n");
    // The line ends at the first line feed after the key, so an empty value gets both entries and
    // "y=2" stays on its own line.
    QTest::newRow("empty value") << QStringLiteral("x=1\nPlateNames=\ny=2") << QStringList { QStringLiteral(",A"), QStringLiteral(",B") }
                                 << QStringLiteral("PlateNames=,A,B") << QStringLiteral("x=1\nPlateNames=,A,B\ny=2");
    // Without a line feed after it, the line runs to the end of the text.
    QTest::newRow("last line without line end") << QStringLiteral("x=1\nPlateNames=,A") << QStringList { QStringLiteral(",B") }
                                                << QStringLiteral("PlateNames=,A,B") << QStringLiteral("x=1\nPlateNames=,A,B");
    // Only the first occurrence of the key is edited; the later lines are left, even where one
    // already holds ",B".
    QTest::newRow("only the first of several keys") << QStringLiteral("PlateNames=,A\n[Old]\nPlateNames=,A\nPlateNames=,B\n")
                                                    << QStringList { QStringLiteral(",B") } << QStringLiteral("PlateNames=,A,B")
                                                    << QStringLiteral("PlateNames=,A,B\n[Old]\nPlateNames=,A\nPlateNames=,B\n");
    // The edit is made at the first line's position, not by replacing every copy of its old text;
    // on the second run the first line already holds ",B", so nothing changes.
    QTest::newRow("later copy equal to the new line stays") << QStringLiteral("PlateNames=,A\nPlateNames=,A,B\n") << QStringList { QStringLiteral(",B") }
                                                            << QStringLiteral("PlateNames=,A,B") << QStringLiteral("PlateNames=,A,B\nPlateNames=,A,B\n");
    // The key is found anywhere in the text, not only at a line start, so "OldPlateNames=" matches
    // first and its "Old" stays in front of the edited part.
    QTest::newRow("key inside a line: the line starts at the key")
        << QStringLiteral("OldPlateNames=,A\nPlateNames=,B\n") << QStringList { QStringLiteral(",C") } << QStringLiteral("PlateNames=,A,C")
        << QStringLiteral("OldPlateNames=,A,C\nPlateNames=,B\n");
    QTest::newRow("placeholder-like text around the line is left alone")
        << QStringLiteral("REPLACE_TEXT\nPlateNames=,A\nREPLACE_TEXT") << QStringList { QStringLiteral(",B") } << QStringLiteral("PlateNames=,A,B")
        << QStringLiteral("REPLACE_TEXT\nPlateNames=,A,B\nREPLACE_TEXT");
    // A zero byte is an ordinary character in a QString, so neither the search nor the line end
    // stops at it, and every byte around the line comes back unchanged.
    QTest::newRow("bytes above 0x7F and zero bytes pass through")
        << latin1("Name=M\xfc\x00ller\xff\nPlateNames=,\xe9\x00z\n\x80\x00\n") << QStringList { QStringLiteral(",B") } << latin1("PlateNames=,\xe9\x00z,B")
        << latin1("Name=M\xfc\x00ller\xff\nPlateNames=,\xe9\x00z,B\n\x80\x00\n");
    // Only the key's own line is searched: ",A" elsewhere in the text, even on the very next line,
    // does not count, so it is appended to the empty value.
    QTest::newRow("entry is searched in the line only") << QStringLiteral("Other=,A\nPlateNames=\n,A\n") << QStringList { QStringLiteral(",A") }
                                                        << QStringLiteral("PlateNames=,A") << QStringLiteral("Other=,A\nPlateNames=,A\n,A\n");
    // ",abc" does not hold ",ABC", so the entry is appended.
    QTest::newRow("search is case-sensitive") << QStringLiteral("PlateNames=,abc\n") << QStringList { QStringLiteral(",ABC") }
                                              << QStringLiteral("PlateNames=,abc,ABC") << QStringLiteral("PlateNames=,abc,ABC\n");
}

void TestPlateNamesLine::extendsTheFirstPlateNamesLine()
{
    QFETCH(QString, text);
    QFETCH(QStringList, entries);
    QFETCH(QString, line);
    QFETCH(QString, result);

    const std::optional<PlateNamesLine::Edited> edited = PlateNamesLine::addEntries(text, entries);
    // Every row holds the key, so an empty optional here fails the row.
    QVERIFY2(edited.has_value(), "the text holds the key, so it must be edited");
    QCOMPARE(edited->line, line);
    QCOMPARE(edited->text, result);

    // On the edited text every entry is now found in the line, so the same entries must give a
    // value and the same text.
    const std::optional<PlateNamesLine::Edited> again = PlateNamesLine::addEntries(edited->text, entries);
    QVERIFY2(again && again->text == edited->text, "a second run with the same entries must change nothing");
}

void TestPlateNamesLine::textWithoutTheKeyIsNotEdited_data()
{
    QTest::addColumn<QString>("text");

    // A null QString counts as a text without the key.
    QTest::newRow("empty text") << QString();
    QTest::newRow("no key at all") << QStringLiteral("[General]\nLanguage=en\n");
    // The key is matched only in its exact letter case.
    QTest::newRow("other letter case") << QStringLiteral("platenames=,A\nPLATENAMES=,B\n");
    // The "=" is part of what is searched, so the bare word "PlateNames" is not enough.
    QTest::newRow("key without its =") << QStringLiteral("PlateNames ,A\nPlateNames\n");
    // A zero byte stands between every pair of letters, so "PlateNames=" never appears as one run
    // of characters.
    QTest::newRow("16-bit file read as 8-bit text") << latin1("P\0l\0a\0t\0e\0N\0a\0m\0e\0s\0=\0,\0A\0\r\0\n\0");
}

void TestPlateNamesLine::textWithoutTheKeyIsNotEdited()
{
    QFETCH(QString, text);
    // One entry is passed so that a found key would have something to add; the optional must still
    // be empty.
    QVERIFY2(!PlateNamesLine::addEntries(text, { QStringLiteral(",A") }).has_value(), "no \"PlateNames=\" in the text, so there is no line to edit");
}

void TestPlateNamesLine::configPathIsCutAfterTheFirstRoaming_data()
{
    QTest::addColumn<QString>("location");
    QTest::addColumn<QString>("path");

    // The relative part starts with a backslash and is appended as it stands, right after the cut.
    const QString relative = QStringLiteral("\\Tessmarin\\Bravilon\\VESK2\\VESK2.ini");
    // Everything after "Roaming" is dropped: ".../AppData/Roaming/PlateImporter" gives
    // ".../AppData/Roaming" followed by the relative part.
    QTest::newRow("Qt's roaming location") << QStringLiteral("C:/Users/someone/AppData/Roaming/PlateImporter")
                                           << QStringLiteral("C:/Users/someone/AppData/Roaming") + relative;
    // The first occurrence counts even inside a longer word: "C:/Users/Roamingo/..." is cut after
    // the seven letters of "Roaming", giving "C:/Users/Roaming".
    QTest::newRow("Roaming inside the user name comes first")
        << QStringLiteral("C:/Users/Roamingo/AppData/Roaming/PlateImporter") << QStringLiteral("C:/Users/Roaming") + relative;
    // A location that ends with "Roaming" keeps all of it.
    QTest::newRow("nothing after Roaming") << QStringLiteral("D:/Roaming") << QStringLiteral("D:/Roaming") + relative;
    // Matching is case-sensitive, so "roaming" is not taken.
    QTest::newRow("other letter case is no roaming folder") << QStringLiteral("C:/Users/someone/AppData/roaming/PlateImporter") << QString();
    // Without "Roaming" anywhere there is nothing to cut at, so no path comes back.
    QTest::newRow("redirected folder") << QStringLiteral("//server/profiles/someone/PlateImporter") << QString();
    QTest::newRow("empty location") << QString() << QString();
}

void TestPlateNamesLine::configPathIsCutAfterTheFirstRoaming()
{
    QFETCH(QString, location);
    QFETCH(QString, path);

    const std::optional<QString> found = VeskConfigPath::fromAppDataLocation(location, QStringLiteral("\\Tessmarin\\Bravilon\\VESK2\\VESK2.ini"));
    // A null expected path marks the rows where no path may come back; QString() is null, while
    // every expected path is non-empty.
    if (path.isNull()) {
        // value_or puts whatever path did come back into the failure message.
        QVERIFY2(!found.has_value(), qPrintable(QStringLiteral("expected no path, got ") + found.value_or(QString())));
        return;
    }
    QVERIFY2(found.has_value(), "the location holds \"Roaming\"");
    QCOMPARE(*found, path);
}

// Both functions work on plain strings, so no application object is made.
QTEST_APPLESS_MAIN(TestPlateNamesLine)
#include "tst_platenamesline.moc"

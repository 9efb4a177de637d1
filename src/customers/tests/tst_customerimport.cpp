// The customer import over real files the tests write (fixed-width text, CSV, .xlsx) and the
// checked-in .xls and broken fixtures: kind checks, columns, the two modes, encodings, the check
// of every row before anything is written, a second station holding the write lock, and files cut
// and mutated at fixed places.

#include "customers/customerimport.h"

#include "platform/sheet/workbookreader.h"
#include "platform/sheet/xlsxwriter.h"
#include "platform/text/big5.h"
#include "testsupport/storesite.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>
#include <minizip/zip.h>

using namespace vm;
using namespace vm::customers;

namespace {

// The data folder hangs off VMERP_SOURCE_DIR. With the variable unset the path starts at
// "/src/...", so the tests that use a checked-in file need it in their environment.
QString fixture(const QString &name)
{
    return qEnvironmentVariable("VMERP_SOURCE_DIR") + QStringLiteral("/src/customers/tests/data/") + name;
}

// The parent folder is made first, which lets a row name a path such as "x.TXT/in.csv". A failed
// QVERIFY returns from this helper alone: the calling test is marked failed but keeps running.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that can't be opened reads as empty bytes, the same as an empty file. A caller that needs
// real content has to check for that itself.
QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The customers as "number|name|visits|birth" lines in number order.
QStringList storedCustomers(const test::StoreSite &s)
{
    // Besides the four values named above, tel1 closes each line, so a customer without a phone
    // ends in a bare "|". In SQL a NULL operand turns the whole || chain into NULL; the expected
    // lines therefore count on blanks being stored as empty text or 0, as in "N1||0||".
    return s.column(QStringLiteral("SELECT ctmno || '|' || ctmname || '|' || visitcycle || '|' || birthdate "
                                   "|| '|' || tel1 FROM ctm ORDER BY ctmno"));
}

// A workbook of one sheet whose cells are the given <sheetData> content, as a spreadsheet
// program writes it (about a kilobyte).
void writeWorkbook(const QString &path, const QByteArray &sheetData)
{
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    QVERIFY(zip);
    // A failed QCOMPARE in here leaves only the lambda, and the remaining parts are still
    // attempted.
    auto put = [&](const char *name, const QByteArray &data) {
        // The entries are deflated, so a sheet padded with millions of equal bytes still makes a
        // small archive. outsizedPartsAndCells() depends on that.
        QCOMPARE(zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                                       Z_DEFAULT_COMPRESSION, 0),
                 ZIP_OK);
        zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(zip);
    };
    // The parts form a chain: the workbook names its sheet by the id rId1, the relationships part
    // turns rId1 into worksheets/sheet1.xml relative to xl/, and that part holds the cells. An id
    // or target changed in one place breaks the lookup.
    put("xl/workbook.xml", "<workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
                           "<sheets><sheet name=\"客戶\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    put("xl/_rels/workbook.xml.rels",
        "<Relationships><Relationship Id=\"rId1\" Target=\"worksheets/sheet1.xml\"/></Relationships>");
    // No shared string part is written, so text cells in sheetData have to carry their text
    // themselves, as t="inlineStr" or t="str".
    put("xl/worksheets/sheet1.xml", "<worksheet><sheetData>" + sheetData + "</sheetData></worksheet>");
    zipClose(zip, nullptr);
}

// The position in this list is the column in the file: the first column goes to ctmno, the fourth
// to birthdate. The text, CSV and spreadsheet samples are all laid out in this order.
const QStringList kSlots{QStringLiteral("ctmno"), QStringLiteral("ctmname"), QStringLiteral("visitcycle"),
                         QStringLiteral("birthdate")};

// The two customers of the spreadsheet fixture, as the same text in each kind.
QByteArray fixedText()
{
    // A line is 10 + 100 + 3 + 8 positions wide. In "  319800517" the first three characters "  3"
    // are the visit cycle and "19800517" is the birth date; "01220011201" splits into "012" and
    // "20011201".
    const auto line = [](const char *no, const char *name, const char *rest) {
        return text::big5PadRight(no, 10) + text::big5PadRight(QString::fromUtf8(name), 100) + rest + "\r\n";
    };
    // The padding is measured in Big5 bytes although the result is UTF-8. 王小明 fills 6 of the 100
    // positions but takes 9 bytes in UTF-8, so a reader that counted raw UTF-8 bytes would cut the
    // later columns at the wrong place.
    return (line("A001", "王小明", "  319800517") + line("A002", "李美華", "01220011201")).toUtf8();
}
// Quoted and bare cells and both date forms are mixed on purpose. The first line is a heading the
// import passes over; the fields come from the slot names, which is why other samples get by with
// a plain "h".
QByteArray csvText() { return "ctmno,ctmname,visitcycle,birthdate\r\nA001,\"王小明\",3,1980-05-17\r\n\"A002\",李美華,12,20011201\r\n"; }
// What both samples must become: "012" is stored as 12, and either date form comes out as
// year-month-day with dashes.
const QStringList kTwo{QStringLiteral("A001|王小明|3|1980-05-17|"), QStringLiteral("A002|李美華|12|2001-12-01|")};

} // namespace

// Qt Test calls a slot once for each row its _data twin adds, and the slots without a twin once.
// The test bodies build their own store and temporary folder, so no row sees customers left by
// another.
class TstCustomerImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void checksBeforeReading_data();
    void checksBeforeReading();
    void kindsAndEncodings_data();
    void kindsAndEncodings();
    void modesAndSlots_data();
    void modesAndSlots();
    void badRowsWriteNothing_data();
    void badRowsWriteNothing();
    void lockedStoreWritesNothing();
    void brokenFilesNeverCrash();
    void cellsBeyondTheSheet_data();
    void cellsBeyondTheSheet();
    void outsizedPartsAndCells_data();
    void outsizedPartsAndCells();
};

// The rows also fix the order of the checks. "a.xlsx" and "a.csv" are never created, yet they must
// be answered with the kind, duplicate or field message, so those checks come before the file is
// looked for.
void TstCustomerImport::checksBeforeReading_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");
    const QStringList one{"ctmno"};
    QTest::newRow("no kind") << 0 << "a.txt" << one << CustomerImport::noKindText();
    QTest::newRow("default path") << 1 << "C:\\TEMP\\" << one << CustomerImport::kindMismatchText();
    // The ".TXT" belongs to the folder here. Only the ending of the file name may decide the kind,
    // so a text import of this path is refused.
    QTest::newRow("csv named TXT folder") << 1 << "x.TXT/a.csv" << one << CustomerImport::kindMismatchText();
    QTest::newRow("xlsx is no csv") << 2 << "a.xlsx" << one << CustomerImport::kindMismatchText();
    // Field names are compared without regard to case, and the blank slot between them is no
    // duplicate. The message ends with the second name as it was typed, "CtmNo".
    QTest::newRow("ctmno again") << 2 << "a.csv" << QStringList{"ctmno", "ctmname", "", "CtmNo"}
                                 << CustomerImport::duplicateText() + "CtmNo";
    QTest::newRow("unknown field") << 2 << "a.csv" << QStringList{"ctmno", "nosuch"} << CustomerImport::noFieldText();
    // Kind and field name are both valid here, so the run gets as far as looking for the file.
    QTest::newRow("missing file") << 3 << "nothere.xlsx" << one << CustomerImport::notFoundText() + "\nnothere.xlsx";
}

void TstCustomerImport::checksBeforeReading()
{
    QFETCH(int, kind);
    QFETCH(QString, path);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    test::StoreSite s;
    QVERIFY(s.ok);
    QTemporaryDir dir;
    // Only a path with a "/" is created below the temporary folder. The others are handed over as
    // written, and the import has to refuse them without finding a file.
    const QString full = path.contains('/') ? dir.filePath(path) : path;
    if (path.contains('/'))
        writeFile(full, csvText());
    CustomerImport imp(s.db());
    // The cast lets a row pass 0, which is how the import is told that no kind was chosen.
    const ImportResult r = imp.run(ImportKind(kind), full, names, ImportMode::Replace);
    QVERIFY(!r.ok);
    QCOMPARE(r.message, message);
    QCOMPARE(s.count("ctm"), 0);
}

void TstCustomerImport::kindsAndEncodings_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");
    const QByteArray fixed = fixedText(), csv = csvText();
    QTest::newRow("txt utf-8") << 1 << "in.TXT" << fixed << kTwo;
    // The byte order mark has to be dropped before the columns are cut; left in place it would
    // become part of the first customer number.
    QTest::newRow("txt utf-8 bom") << 1 << "in.txt" << QByteArray("\xEF\xBB\xBF") + fixed << kTwo;
    // The same text in Big5 and in UTF-8 must give identical customers, though nothing in the call
    // tells the import which encoding it gets.
    QTest::newRow("txt big5") << 1 << "in.txt" << text::toBig5(QString::fromUtf8(fixed)) << kTwo;
    QTest::newRow("csv utf-8") << 2 << "in.csv" << csv << kTwo;
    QTest::newRow("csv big5") << 2 << "in.CSV" << text::toBig5(QString::fromUtf8(csv)) << kTwo;
    QTest::newRow("csv in a x.TXT folder") << 2 << "x.TXT/in.csv" << csv << kTwo;
    // Inside quotes the comma is text and a doubled quote stands for one, so the name reads 陳,"大".
    // The two empty cells after it are accepted: the visit cycle is stored as 0 and the birth date
    // as blank.
    QTest::newRow("csv quotes and commas") << 2 << "q.csv"
        << QByteArray("h\nB1,\"陳,\"\"大\"\"\",,\n") << QStringList{"B1|陳,\"大\"|0||"};
    // A file of zero bytes is a successful import of nobody, not an error.
    QTest::newRow("empty file") << 2 << "e.csv" << QByteArray() << QStringList();
    // No bytes are given for the two spreadsheet rows: the .xls is a checked-in file and the .xlsx
    // is built in the test body.
    QTest::newRow("xls") << 3 << "customers.xls" << QByteArray() << kTwo;
    QTest::newRow("xlsx") << 3 << "in.xlsx" << QByteArray() << kTwo;
}

void TstCustomerImport::kindsAndEncodings()
{
    QFETCH(int, kind);
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);
    test::StoreSite s;
    QVERIFY(s.ok);
    QTemporaryDir dir;
    QString path = dir.filePath(name);
    if (name == "customers.xls") {
        path = fixture(name);
    } else if (name.endsWith("xlsx")) {
        // The first customer uses a number cell and a date cell, the second plain text for the
        // same columns; both must arrive as the CSV values do. Row 0 is already a customer, since
        // spreadsheets have no heading line to pass over.
        sheet::XlsxWriter w(path);
        w.writeText(0, 0, "A001"); w.writeText(0, 1, "王小明"); w.writeNumber(0, 2, 3);
        w.writeDate(0, 3, QDate(1980, 5, 17));
        w.writeText(1, 0, "A002"); w.writeText(1, 1, "李美華"); w.writeText(1, 2, "12");
        w.writeText(1, 3, "2001-12-01");
        QString error;
        // The workbook has to be closed before the import opens it, because the archive is
        // complete only then.
        QVERIFY2(w.close(&error), qPrintable(error));
    } else {
        writeFile(path, bytes);
    }
    CustomerImport imp(s.db());
    const ImportResult r = imp.run(ImportKind(kind), path, kSlots, ImportMode::Replace);
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(r.message, CustomerImport::doneText());
    QCOMPARE(storedCustomers(s), expected);
}

void TstCustomerImport::modesAndSlots_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QByteArray>("csv");
    QTest::addColumn<QStringList>("expected");
    // A001 is stored with name 舊名, 5 visits, tel 123.
    const QByteArray twice = "h\nN9,first,1\nN9,second,2\nA001,新名,7\n";
    const QStringList three{"ctmno", "ctmname", "visitcycle"};
    // The second N9 row overwrites the first one from the same file. A001 gets the new name and
    // cycle but keeps tel 123, because no slot names tel1.
    QTest::newRow("replace: second row wins, named fields only")
        << 2 << three << twice << QStringList{"A001|新名|7||123", "N9|second|2||"};
    // In skip mode a number counts as taken as soon as an earlier row of the same file has brought
    // it, so N9 keeps "first" and 1.
    QTest::newRow("skip: first row wins, stored untouched")
        << 1 << three << twice << QStringList{"A001|舊名|5||123", "N9|first|1||"};
    // With one named slot a row needs one column: the bare "A001" is not too short, and the "x"
    // and "9" behind N1 are ignored.
    QTest::newRow("all slots blank: numbers only")
        << 2 << QStringList{"ctmno", "", "", ""} << QByteArray("h\nN1,x,9\nA001\n")
        << QStringList{"A001|舊名|5||123", "N1||0||"};
    // A blank slot uses up no column of the file. In "N2,555,4" the second column goes to tel1 and
    // the third to visitcycle, and " TEL1 " is matched after trimming and without regard to case.
    QTest::newRow("blank slot between two is skipped")
        << 2 << QStringList{"ctmno", "", " TEL1 ", "", "visitcycle"} << QByteArray("h\nN2,555,4\n")
        << QStringList{"A001|舊名|5||123", "N2||4||555"};
}

void TstCustomerImport::modesAndSlots()
{
    QFETCH(int, mode);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, expected);
    test::StoreSite s;
    QVERIFY(s.ok);
    // The phone number is there to show whether a replace touches a field that the slots leave
    // out.
    QVERIFY(s.add("ctm", {{"ctmno", "A001"}, {"ctmname", "舊名"}, {"visitcycle", 5}, {"tel1", "123"}}) > 0);
    QTemporaryDir dir;
    writeFile(dir.filePath("m.csv"), csv);
    CustomerImport imp(s.db());
    const ImportResult r = imp.run(ImportKind::Csv, dir.filePath("m.csv"), names, ImportMode(mode));
    QVERIFY2(r.ok, qPrintable(r.message));
    QCOMPARE(storedCustomers(s), expected);
}

void TstCustomerImport::badRowsWriteNothing_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("faults");
    QTest::newRow("csv values") << 2
        << QByteArray("h\nC1,ok,1,20200101\nC2,x,abc,20200101\nC3,x,1000,2020-13-01\n,blank,1,\nC5,x\n")
        << QStringList{"第 3 行 VISITCYCLE:不是數字", "第 4 行 VISITCYCLE:數值 1000 不合 N(3,0)",
                       "第 4 行 BIRTHDATE:不是日期", "第 5 行 CTMNO:客戶編號空白", "第 6 行 欄數不足"};
    // 51 letters twice make 102 bytes, two more than the name column holds. Over-long text is
    // reported, not cut.
    QTest::newRow("csv wide text") << 2 << ("h\nC1," + QByteArray(51, 'x').repeated(2) + ",1,\n")
                                   << QStringList{"第 2 行 CTMNAME:文字 102 位元組,超過欄寬 100"};
    // Fixed widths of 10, 100, 3, 8: a line cut short, a column ending inside a character.
    const QByteArray name = QByteArray(99, ' ');
    // After 99 blanks the two Big5 bytes of 王 would fall on positions 100 and 101, so the 100-wide
    // column ends inside the character. The second line has 2 of the 10 bytes its first column
    // needs. Text files have no heading, so counting starts at the first customer.
    QTest::newRow("txt cut and short") << 1
        << ("C1        " + name + "王" + "00120200101\nC2\n")
        << QStringList{"第 1 行 欄位 CTMNAME 的寬度切在一個字的中間", "第 2 行 資料長度不足,欄位 CTMNO 不完整"};
}

void TstCustomerImport::badRowsWriteNothing()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, faults);
    test::StoreSite s;
    QVERIFY(s.ok);
    QTemporaryDir dir;
    // The ending has to fit the kind, or the kind check would refuse the file before any row is
    // read.
    const QString path = dir.filePath(kind == 1 ? "bad.txt" : "bad.csv");
    writeFile(path, bytes);
    const ImportResult r = CustomerImport(s.db()).run(ImportKind(kind), path, kSlots, ImportMode::Replace);
    QVERIFY(!r.ok);
    QVERIFY2(r.message.startsWith('W') && r.message.contains(path), qPrintable(r.message));
    // One message must carry all the expected faults, which shows that checking goes on after the
    // first bad row.
    for (const QString &f : faults)
        QVERIFY2(r.message.contains(f), qPrintable(r.message + "\n-- lacks: " + f));
    QCOMPARE(s.count("ctm"), 0);
}

void TstCustomerImport::lockedStoreWritesNothing()
{
    test::StoreSite s(300);
    QVERIFY(s.ok);
    QVERIFY(s.add("ctm", {{"ctmno", "A001"}, {"ctmname", "舊名"}}) > 0);
    QTemporaryDir dir;
    writeFile(dir.filePath("in.csv"), csvText());
    QSqlQuery other(s.otherStation());
    // BEGIN IMMEDIATE takes SQLite's write lock at once, before the other station changes
    // anything. This station can still read, so the import gets as far as saving and fails there.
    QVERIFY(other.exec("BEGIN IMMEDIATE"));
    const ImportResult r = CustomerImport(s.db()).run(ImportKind::Csv, dir.filePath("in.csv"), kSlots, ImportMode::Replace);
    // The lock is given back before the checks, so a failing comparison can't leave it held and
    // the second import below can write.
    QVERIFY(other.exec("ROLLBACK"));
    QCOMPARE(r.message, CustomerImport::saveFailedText());
    // The file holds an A001 of its own and the mode is Replace, so an unchanged 舊名 shows that no
    // part of the batch went in.
    QCOMPARE(storedCustomers(s), QStringList{"A001|舊名|0||"});
    // The next import reads the file anew and writes it.
    QVERIFY(CustomerImport(s.db()).run(ImportKind::Csv, dir.filePath("in.csv"), kSlots, ImportMode::Replace).ok);
    QCOMPARE(storedCustomers(s), kTwo);
}

void TstCustomerImport::brokenFilesNeverCrash()
{
    test::StoreSite s;
    QVERIFY(s.ok);
    QVERIFY(s.add("ctm", {{"ctmno", "A001"}, {"ctmname", "舊名"}}) > 0);
    // This snapshot is what the store must equal after each refused file. It stays valid through
    // the loops because A001 itself is never changed or deleted.
    const QStringList before = storedCustomers(s);
    QTemporaryDir dir;
    // The checked-in broken files each stop with a box naming the file.
    const QList<QPair<QString, int>> broken{{"truncated.xls", 3}, {"brokensheet.xlsx", 3},
                                            {"unterminated.csv", 2}, {"junk.txt", 1}};
    for (const auto &[name, kind] : broken) {
        const ImportResult r = CustomerImport(s.db()).run(ImportKind(kind), fixture(name), kSlots, ImportMode::Replace);
        QVERIFY2(!r.ok && r.message.startsWith('W') && r.message.contains(name), qPrintable(name + ": " + r.message));
        QCOMPARE(storedCustomers(s), before);
    }
    // Every good file cut and mutated at fixed places: never a crash or a hang, and either a
    // clean import or nothing written.
    sheet::XlsxWriter w(dir.filePath("good.xlsx"));
    w.writeText(0, 0, "B001"); w.writeText(0, 1, "甲"); w.writeNumber(0, 2, 1);
    // Closing finishes good.xlsx, which is read back as raw bytes for the list below.
    QVERIFY(w.close());
    // Both encodings and both spreadsheet formats are covered. The last entry is a single line of
    // 200000 letters, for the handling of very long cells.
    const QList<QPair<QByteArray, QString>> goods{
        {fixedText(), "txt"}, {text::toBig5(QString::fromUtf8(fixedText())), "txt"}, {csvText(), "csv"},
        {readBytes(fixture("customers.xls")), "xls"}, {readBytes(dir.filePath("good.xlsx")), "xlsx"},
        {QByteArray("h\n") + QByteArray(200000, 'Z') + "\n", "csv"}};
    for (int g = 0; g < goods.size(); ++g) {
        const QByteArray good = goods.at(g).first;
        // A missing fixture would read as empty bytes. Stopping here keeps the rounds from cutting
        // and changing nothing, and rng.bounded() from being asked for a position below 0.
        QVERIFY(!good.isEmpty());
        const ImportKind kind = goods.at(g).second == "txt" ? ImportKind::Txt
                                : goods.at(g).second == "csv" ? ImportKind::Csv : ImportKind::Xls;
        // The fixed seed, different for each source file, makes the same damage on every run, so a
        // failure can be repeated from the names g and round.
        QRandomGenerator rng(quint32(1000 + g));
        for (int round = 0; round < 12; ++round) {
            QByteArray bad = good;
            // Rounds 0 to 3 keep one to four fifths of the bytes. Rounds 4 to 11 keep the full
            // length and overwrite as many randomly chosen positions as the round's number; a
            // position may be hit more than once.
            if (round < 4) {
                bad.truncate(good.size() * (round + 1) / 5);
            } else {
                for (int k = 0; k < round; ++k)
                    bad[rng.bounded(int(bad.size()))] = char(rng.bounded(256));
            }
            // Source and round are in the name, so the message check below can tell that the box
            // names exactly this file.
            const QString path = dir.filePath(QStringLiteral("f%1_%2.%3").arg(g).arg(round).arg(goods.at(g).second));
            writeFile(path, bad);
            // Customers from an earlier round that did import are removed first; otherwise a later
            // refusal could not be compared with the snapshot.
            s.exec("DELETE FROM ctm WHERE ctmno <> 'A001'");
            // Skip mode keeps the stored A001 even when a damaged file still contains that number,
            // which the snapshot needs.
            const ImportResult r = CustomerImport(s.db()).run(kind, path, kSlots, ImportMode::Skip);
            if (!r.ok) {
                // Damage may leave a file that still reads well, so success is accepted as it is.
                // A refusal has to name the file, or be the save message, which carries no file
                // name.
                QVERIFY2(r.message.contains(QFileInfo(path).fileName()) || r.message == CustomerImport::saveFailedText(),
                         qPrintable(r.message));
                QCOMPARE(storedCustomers(s), before);
            }
        }
    }
}

// A tiny workbook naming a cell far beyond the sheet limits is refused naming that cell, with
// nothing written; a cell at the sheet's very last row is read without the rows before it
// costing anything.
void TstCustomerImport::cellsBeyondTheSheet_data()
{
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<QString>("named");   // empty: the import runs
    // This row is a good customer in front of the bad cell. If rows were written as they are read,
    // B001 would be in the store after the refusal.
    const QByteArray first = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>B001</t></is></c>"
                             "<c r=\"B1\" t=\"inlineStr\"><is><t>甲</t></is></c></row>";
    QTest::newRow("row two thousand million") << first + "<row r=\"2000000000\"><c r=\"A2000000000\"><v>1</v></c></row>"
                                              << "A2000000000";
    // A sheet has 1048576 rows, so this is the first number too large. The row element carries no
    // number here, and the cell's own reference has to be checked.
    QTest::newRow("row past the last") << first + "<row><c r=\"B1048577\"><v>1</v></c></row>" << "B1048577";
    // Twenty nines don't fit even an unsigned 64-bit integer, so the number must be refused
    // without wrapping round to a small, valid row.
    QTest::newRow("row number past every integer")
        << first + "<row><c r=\"A99999999999999999999\"><v>1</v></c></row>" << "A99999999999999999999";
    // XFD is the last column of a sheet, number 16384; XFE is one further.
    QTest::newRow("column past the last") << first + "<row r=\"2\"><c r=\"XFE2\"><v>1</v></c></row>" << "XFE2";
    // The cell has no reference, so the row's attribute is the only source of its position.
    // 3000000000 is also above the signed 32-bit limit of 2147483647.
    QTest::newRow("row attribute alone") << first + "<row r=\"3000000000\"><c><v>1</v></c></row>" << "3000000000";
    // This cell is valid but lies far right of the four slots. Its row has nothing in the columns
    // that are read, so it brings neither a customer nor a blank-number fault.
    QTest::newRow("the last cell of the sheet")
        << first + "<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>遠</t></is></c></row>" << QString();
}
void TstCustomerImport::cellsBeyondTheSheet()
{
    QFETCH(QByteArray, cells);
    QFETCH(QString, named);
    test::StoreSite s;
    QVERIFY(s.ok);
    QTemporaryDir dir;
    const QString path = dir.filePath("far.xlsx");
    writeWorkbook(path, cells);
    // The file must stay tiny, so that the trouble comes from the position it names and not from
    // its size.
    QVERIFY(QFileInfo(path).size() < 2048);
    const ImportResult r = CustomerImport(s.db()).run(ImportKind::Xls, path, kSlots, ImportMode::Replace);
    if (named.isEmpty()) {
        QVERIFY2(r.ok, qPrintable(r.message));
        // B001 has only two cells and is still accepted: a spreadsheet row may end early, where a
        // CSV row with missing columns is a fault.
        QCOMPARE(s.column("SELECT ctmno || '|' || ctmname FROM ctm"), QStringList{"B001|甲"});
    } else {
        QVERIFY(!r.ok);
        QVERIFY2(r.message.startsWith('W') && r.message.contains("far.xlsx") && r.message.contains(named),
                 qPrintable(r.message));
        QCOMPARE(s.column("SELECT ctmno FROM ctm"), QStringList{});
    }
}

// A small workbook whose worksheet unpacks to more than the reader takes, one that only says
// so, and a cell or shared string longer than a cell may be: refused naming the file and the
// part or cell, before the memory is taken, with nothing written.
void TstCustomerImport::outsizedPartsAndCells_data()
{
    QTest::addColumn<QByteArray>("cells");
    QTest::addColumn<bool>("claimOnly");   // the sheet says it is larger than it is
    QTest::addColumn<QString>("named");
    const QByteArray first = "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>B001</t></is></c></row>";
    // The blanks alone equal the bound and the markup around them takes the part over it, while
    // deflate shrinks them to very little.
    QTest::newRow("sheet inflating past the bound")
        << first + QByteArray(int(sheet::kMaxWorkbookPartBytes), ' ') << false << "xl/worksheets/sheet1.xml";
    QTest::newRow("sheet claiming past the bound") << first << true << "xl/worksheets/sheet1.xml";
    // One character over the limit, so the bound itself is tested and not merely some very large
    // text.
    QTest::newRow("inline cell past the bound")
        << first + "<row r=\"2\"><c r=\"B2\" t=\"inlineStr\"><is><t>" + QByteArray(sheet::kMaxCellCharacters + 1, 'x')
               + "</t></is></c></row>"
        << false << "B2";
    // With t="str" the text stands in the v element, a different place from the inline string
    // above; the limit has to hold for both.
    QTest::newRow("value past the bound")
        << first + "<row r=\"3\"><c r=\"C3\" t=\"str\"><v>" + QByteArray(sheet::kMaxCellCharacters + 1, '9') + "</v></c></row>"
        << false << "C3";
}
void TstCustomerImport::outsizedPartsAndCells()
{
    QFETCH(QByteArray, cells);
    QFETCH(bool, claimOnly);
    QFETCH(QString, named);
    test::StoreSite s;
    QVERIFY(s.ok);
    QTemporaryDir dir;
    const QString path = dir.filePath("big.xlsx");
    writeWorkbook(path, cells);
    // A small file shows that the refusal can't come from the size on disk; it has to come from
    // what the parts unpack to.
    QVERIFY(QFileInfo(path).size() < 1024 * 1024);
    if (claimOnly) {
        // The sheet's sizes as the archive's local header and central directory give them.
        QByteArray bytes = readBytes(path);
        // In a zip both headers are followed by the entry's name, so finding the name and stepping
        // back over the fixed part, 30 bytes in the local header and 46 in the central one, leads
        // to the header's start.
        const QByteArray name = "xl/worksheets/sheet1.xml";
        const quint32 claim = quint32(sheet::kMaxWorkbookPartBytes + 1);
        // Zip numbers are little-endian: the lowest byte goes first, so byte k is the claim
        // shifted right by 8 * k bits.
        const auto put32 = [&](qsizetype at) {
            for (int k = 0; k < 4; ++k)
                bytes[at + k] = char((claim >> (8 * k)) & 0xff);
        };
        int patched = 0;
        for (qsizetype at = bytes.indexOf(name); at >= 0; at = bytes.indexOf(name, at + 1)) {
            if (bytes.mid(at - 30, 4) == QByteArray("PK\x03\x04", 4)) {
                // The unpacked size stands at offset 22 of the local header and at offset 24 of
                // the central directory entry. Both are changed so that the two agree.
                put32(at - 30 + 22);
                ++patched;
            } else if (bytes.mid(at - 46, 4) == QByteArray("PK\x01\x02", 4)) {
                put32(at - 46 + 24);
                ++patched;
            }
        }
        // One local and one central header must have been found. With fewer changed the archive
        // would not make the full claim, and the test would prove less than it says.
        QCOMPARE(patched, 2);
        writeFile(path, bytes);
    }
    const ImportResult r = CustomerImport(s.db()).run(ImportKind::Xls, path, kSlots, ImportMode::Replace);
    QVERIFY(!r.ok);
    QVERIFY2(r.message.startsWith('W') && r.message.contains("big.xlsx") && r.message.contains(named),
             qPrintable(r.message));
    QCOMPARE(s.column("SELECT ctmno FROM ctm"), QStringList{});
}

// The test class is declared in this .cpp, so moc's output for it has to be included below;
// without it the signals and slots code is missing at link time.
QTEST_MAIN(TstCustomerImport)
#include "tst_customerimport.moc"

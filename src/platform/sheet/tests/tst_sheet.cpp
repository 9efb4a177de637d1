/*
 * Checks the sheet code by round trips and by hand-made input. A workbook written with XlsxWriter
 * or convertReport is read back through readWorkbook, and details the reader does not take over,
 * such as merged cells and number formats, are looked up in the raw XML that zipPart unpacks.
 * Other tests feed the readers a workbook zipped on the spot, an .xls file from the source tree,
 * and input that must be refused with a message. Files made by a test go into its own
 * QTemporaryDir, so no test depends on another. readsXls needs VMERP_SOURCE_DIR to point at the
 * source tree.
 */
#include "platform/sheet/reportconvert.h"
#include "platform/sheet/workbookreader.h"
#include "platform/sheet/xlsxwriter.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <minizip/unzip.h>
#include <minizip/zip.h>

using namespace vm::sheet;

namespace {
// Unpacks one member of the archive and returns its bytes. A missing archive or member gives an
// empty array and no failure, so a check that something is absent proves nothing unless another
// check finds something present.
QByteArray zipPart(const QString &path, const QString &name)
{
    unzFile zip = unzOpen64(QFile::encodeName(path).constData());
    QByteArray data;
    if (zip && unzLocateFile(zip, name.toUtf8().constData(), 0) == UNZ_OK
        && unzOpenCurrentFile(zip) == UNZ_OK) {
        char buf[4096];
        int n;
        while ((n = unzReadCurrentFile(zip, buf, sizeof buf)) > 0)
            data.append(buf, n);
        unzCloseCurrentFile(zip);
    }
    if (zip)
        unzClose(zip);
    return data;
}
QString fixture(const QString &name)
{
    // With the variable unset the path begins at /src, and the fixture is looked for there.
    return qEnvironmentVariable("VMERP_SOURCE_DIR") + QStringLiteral("/src/platform/sheet/tests/data/") + name;
}
} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data supplies the rows for
// the test of the same name, which then runs once per row.
class TestSheet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void writesAndReadsBackXlsx()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.xlsx"));
        {
            // The writer has a block of its own, so it is closed and destroyed before the file is
            // read back.
            XlsxWriter w(path, QStringLiteral("報表"));
            QVERIFY(w.isOpen());
            CellFormat title;
            title.fontName = QStringLiteral("標楷體");
            title.fontSize = 18;
            title.bold = true;
            title.centre = true;
            w.mergeRange(0, 0, 0, 3, QStringLiteral("民宿住宿報表"), title);
            CellFormat boxed;
            boxed.left = boxed.right = Border::Thin;
            boxed.top = boxed.bottom = Border::Medium;
            w.writeText(1, 0, QStringLiteral("房號"), boxed);
            w.writeNumber(1, 1, 1234.5, boxed);
            w.writeDate(1, 2, QDate(2026, 12, 22));
            CellFormat text;
            text.textNumberFormat = true;
            w.writeText(1, 3, QStringLiteral("=1+1"), text);
            w.writeBlank(2, 0, boxed);
            w.writeText(3, 5, QStringLiteral("遠處"));
            w.setColumnWidth(0, 0.01);
            w.setColumnWidth(1, 12.5);
            w.hideGridlines();
            QString error;
            QVERIFY2(w.close(&error), qPrintable(error));
        }
        QString error;
        const auto book = readWorkbook(path, &error);
        QVERIFY2(book, qPrintable(error));
        QCOMPARE(book->sheets.size(), 1);
        const SheetData &s = book->sheets.first();
        QCOMPARE(s.name, QStringLiteral("報表"));
        QCOMPARE(s.cell(0, 0).toString(), QStringLiteral("民宿住宿報表"));
        QCOMPARE(s.cell(1, 0).toString(), QStringLiteral("房號"));
        QCOMPARE(s.cell(1, 1).typeId(), int(QMetaType::Double));
        QCOMPARE(s.cell(1, 1).toDouble(), 1234.5);
        QCOMPARE(s.cell(1, 2).toDate(), QDate(2026, 12, 22));
        QCOMPARE(s.cell(1, 3).toString(), QStringLiteral("=1+1"));   // text, not a formula
        // The blank cell was written with borders only. The reader stores nothing for a cell
        // without a value, so the variant is invalid and not an empty string.
        QVERIFY(!s.cell(2, 0).isValid());
        QCOMPARE(s.text(3, 5), QStringLiteral("遠處"));
        // The count is one past the furthest column that holds a value: the lone text at column 5
        // gives 6.
        QCOMPARE(s.columnCount(), 6);

        // The reader takes over no merges, gridlines or column widths, so these are checked in the
        // XML. Row 0, columns 0 to 3 must come out as A1:D1.
        const QByteArray xml = zipPart(path, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(xml.contains("<mergeCell ref=\"A1:D1\"/>"));
        QVERIFY(xml.contains("showGridLines=\"0\""));
        QVERIFY(xml.contains("<col min=\"1\" max=\"1\" width=\"0\""));   // 0.01 is below one pixel
        // This would hold for an empty part too; the checks above show that the part was really
        // found.
        QVERIFY(!xml.contains("<f>"));
    }

    void readsInlineAndRichStrings()
    {
        // A workbook as other programs write it: inline strings, rich shared strings with
        // phonetic runs, cells without references, a custom date format and booleans.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("hand.xlsx"));
        zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
        QVERIFY(zip);
        auto put = [&](const char *name, const QByteArray &data) {
            QCOMPARE(zipOpenNewFileInZip64(zip, name, nullptr, nullptr, 0, nullptr, 0, nullptr,
                                           Z_DEFLATED, Z_DEFAULT_COMPRESSION, 0), ZIP_OK);
            zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
            zipCloseFileInZip(zip);
        };
        put("xl/workbook.xml",
            "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
            "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
            "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId7\"/></sheets></workbook>");
        // The id rId7 and the name other.xml follow no usual numbering, so the sheet can be found
        // only through its relationship.
        put("xl/_rels/workbook.xml.rels",
            "<Relationships><Relationship Id=\"rId7\" Target=\"worksheets/other.xml\"/></Relationships>");
        // Two runs must join to 台北 with the trailing space kept, and the phonetic たい must not
        // appear in the result.
        put("xl/sharedStrings.xml",
            "<sst><si><r><t>台</t></r><r><t xml:space=\"preserve\">北 </t></r><rPh><t>たい</t></rPh></si></sst>");
        // A cell's style is a position in cellXfs: 0 and 3 are plain numbers, 1 is the custom date
        // format 170 and 2 the built-in date format 14.
        put("xl/styles.xml",
            "<styleSheet><numFmts><numFmt numFmtId=\"170\" formatCode=\"e/m/d\"/></numFmts>"
            "<cellXfs><xf numFmtId=\"0\"/><xf numFmtId=\"170\"/><xf numFmtId=\"14\"/><xf numFmtId=\"4\"/></cellXfs></styleSheet>");
        // The first two cells have no reference and fall into columns 0 and 1. E2 jumps to column
        // 4, and the cell after it continues at 5. The second row has no number, so it follows row
        // 2 as row 3.
        put("xl/worksheets/other.xml",
            "<worksheet><sheetData>"
            "<row r=\"2\"><c t=\"s\"><v>0</v></c><c t=\"inlineStr\"><is><t>行內</t></is></c>"
            "<c r=\"E2\" s=\"1\"><v>46013</v></c><c s=\"3\"><v>12.25</v></c></row>"
            "<row><c r=\"A3\" t=\"b\"><v>1</v></c><c r=\"B3\" s=\"2\"><v>1</v></c><c r=\"C3\" t=\"str\"><v>x</v></c></row>"
            "</sheetData></worksheet>");
        zipClose(zip, nullptr);

        QString error;
        const auto book = readXlsx(path, &error);
        QVERIFY2(book, qPrintable(error));
        const SheetData &s = book->sheets.first();
        QCOMPARE(s.cell(1, 0).toString(), QStringLiteral("台北 "));
        QCOMPARE(s.cell(1, 1).toString(), QStringLiteral("行內"));
        // Serial 46013 is counted from 30 December 1899, while serial 1 below lies before the 1900
        // leap day and is counted from 31 December 1899.
        QCOMPARE(s.cell(1, 4).toDate(), QDate(2025, 12, 22));
        QCOMPARE(s.cell(1, 5).toDouble(), 12.25);
        QCOMPARE(s.cell(2, 0).toBool(), true);
        QCOMPARE(s.cell(2, 1).toDate(), QDate(1900, 1, 1));
        QCOMPARE(s.text(2, 2), QStringLiteral("x"));
        QCOMPARE(s.text(1, 5), QStringLiteral("12.25"));
    }

    void readsXls()
    {
        QString error;
        const auto book = readWorkbook(fixture(QStringLiteral("sample.xls")), &error);
        QVERIFY2(book, qPrintable(error));
        QCOMPARE(book->sheets.size(), 2);
        const SheetData &s = book->sheets.first();
        QCOMPARE(s.name, QStringLiteral("客戶"));
        QCOMPARE(s.rowCount(), 3);
        QCOMPARE(s.text(0, 1), QStringLiteral("姓名"));
        QCOMPARE(s.text(1, 1), QStringLiteral("王小明"));
        QCOMPARE(s.cell(1, 2).toDouble(), 1200.5);
        // Numbers are held as double, and text() prints a whole one without a decimal part.
        QCOMPARE(s.text(2, 2), QStringLiteral("36"));
        QCOMPARE(s.cell(1, 3).toDate(), QDate(1980, 5, 17));
        QCOMPARE(book->sheets[1].text(0, 0), QStringLiteral("x"));
    }

    void refusesWhatIsNoWorkbook_data()
    {
        // The suffix only names the file. The reader goes by the first bytes, so the row starting
        // with PK reaches the .xlsx reader and the other two the .xls reader.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("text as xls") << QByteArray("plain text, not a workbook") << "xls";
        QTest::newRow("broken zip") << QByteArray("PK\x03\x04garbage") << "xlsx";
        QTest::newRow("empty") << QByteArray() << "xls";
    }
    void refusesWhatIsNoWorkbook()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, suffix);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.") + suffix);
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QString error;
        QVERIFY(!readWorkbook(path, &error));
        QVERIFY(!error.isEmpty());
        // A path that does not exist already fails when readWorkbook opens it, before either
        // format is tried.
        QVERIFY(!readWorkbook(dir.filePath(QStringLiteral("missing.xlsx")), &error));
    }

    // An .xls file larger than the bound is refused before the reader takes it, however it is
    // made (a sparse file costs nothing on disk), and so is what is no regular file.
    void xlsOverTheBoundIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("huge.xls"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One byte over is the smallest size refused, as a file of exactly the bound is accepted.
        // The content does not begin with PK, so it goes to the .xls reader.
        QVERIFY(f.resize(kMaxWorkbookPartBytes + 1));
        f.close();
        QString error;
        QVERIFY(!readWorkbook(path, &error));
        // This word stands in the message about the size but not in the one about an unreadable
        // workbook, so it shows which check refused the file.
        QVERIFY2(error.contains(QStringLiteral("超過")), qPrintable(error));
        QVERIFY(!readWorkbook(dir.path(), &error));
    }

    void unwritableTargetIsReported()
    {
        // The folder does not exist. Writing a cell must still be possible without a crash, and
        // the failure has to come out of close with a message.
        XlsxWriter w(QStringLiteral("/nonexistent-folder/x.xlsx"));
        w.writeText(0, 0, QStringLiteral("a"));
        QString error;
        QVERIFY(!w.close(&error));
        QVERIFY(!error.isEmpty());
    }

    // Numbers of a converted report stay numbers and keep their decimals and separators.
    void reportNumbersKeepTheirLook()
    {
        QTemporaryDir dir;
        vm::report::PageList pages;
        pages.setPageSize(QSizeF(210, 297), false);
        pages.fontIndex(vm::report::FontSpec());
        vm::report::Page &page = pages.addPage();
        // The texts cover a thousands separator, fixed decimals, leading zeros, a whole number and
        // a negative one.
        const QStringList texts = {QStringLiteral("1,800.00"), QStringLiteral("12.50"), QStringLiteral("0012"),
                                   QStringLiteral("7"), QStringLiteral("-3.5")};
        for (int i = 0; i < texts.size(); ++i) {
            vm::report::PageOp op;
            // Equal tops make one text line and so one sheet row; starts 30 apart give each text
            // its own column, A to E.
            op.rect = QRectF(i * 30, 10, 28, 6);
            op.text = texts[i];
            page.ops.append(op);
        }
        const QString file = dir.filePath(QStringLiteral("report.xlsx"));
        QVERIFY(convertReport(pages, QStringLiteral("XLS"), file));
        const auto book = readWorkbook(file);
        QVERIFY(book);
        const SheetData &s = book->sheets.first();
        QCOMPARE(s.cell(0, 0), QVariant(1800.0));
        QCOMPARE(s.cell(0, 1), QVariant(12.5));
        // As a number this would lose its leading zeros, so it has to stay text.
        QCOMPARE(s.cell(0, 2), QVariant(QStringLiteral("0012")));
        QCOMPARE(s.cell(0, 3), QVariant(7.0));
        QCOMPARE(s.cell(0, 4), QVariant(-3.5));

        // The number format of each cell: sheet cell style -> cellXfs entry -> numFmt code.
        const QString sheet = QString::fromUtf8(zipPart(file, QStringLiteral("xl/worksheets/sheet1.xml")));
        const QString styles = QString::fromUtf8(zipPart(file, QStringLiteral("xl/styles.xml")));
        QHash<int, QString> codes;
        static const QRegularExpression numFmt(QStringLiteral("<numFmt numFmtId=\"(\\d+)\" formatCode=\"([^\"]*)\""));
        for (const auto &m : numFmt.globalMatch(styles))
            codes.insert(m.captured(1).toInt(), m.captured(2));
        // Cell styles count only the entries inside cellXfs, so xf entries of other lists in
        // styles.xml are cut away before counting.
        const QString xfs = styles.section(QStringLiteral("<cellXfs"), 1).section(QStringLiteral("</cellXfs>"), 0, 0);
        static const QRegularExpression xf(QStringLiteral("<xf numFmtId=\"(\\d+)\""));
        QList<int> xfFormat;
        for (const auto &m : xf.globalMatch(xfs))
            xfFormat << m.captured(1).toInt();
        // Gives the format code of a cell such as A1. A cell without a style, or with format 0,
        // gives General. An id without a numFmt entry comes back as its digits, so a failed
        // comparison shows which id was used.
        auto formatOf = [&](const QString &ref) {
            const auto m = QRegularExpression(QStringLiteral("<c r=\"%1\"(?: s=\"(\\d+)\")?").arg(ref)).match(sheet);
            const int id = m.captured(1).isEmpty() ? 0 : xfFormat.value(m.captured(1).toInt());
            return codes.value(id, id == 0 ? QStringLiteral("General") : QString::number(id));
        };
        QCOMPARE(formatOf(QStringLiteral("A1")), QStringLiteral("#,##0.00"));
        QCOMPARE(formatOf(QStringLiteral("B1")), QStringLiteral("0.00"));
        QCOMPARE(formatOf(QStringLiteral("D1")), QStringLiteral("General"));
        QCOMPARE(formatOf(QStringLiteral("E1")), QStringLiteral("0.0"));
    }

    void columnReferences()
    {
        // Letters are digits of base 26 counted from one: AA is 1 * 26 + 1 = 27, which is index
        // 26. A reference without letters gives -1.
        QCOMPARE(columnFromReference(QStringLiteral("A1")), 0);
        QCOMPARE(columnFromReference(QStringLiteral("Z9")), 25);
        QCOMPARE(columnFromReference(QStringLiteral("AA10")), 26);
        QCOMPARE(columnFromReference(QStringLiteral("1")), -1);
    }
};

// The guiless main needs no display. The moc output is included here because the Q_OBJECT class is
// defined in this source and not in a header.
QTEST_GUILESS_MAIN(TestSheet)
#include "tst_sheet.moc"

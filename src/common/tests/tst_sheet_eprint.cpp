/*
 * Runs the report export from column definitions and a small table to a workbook on disk, then
 * reads the cells back and compares them by row and column. Other tests cover the column parser,
 * expressions over a row and the CSV export. Around each test, init builds a fresh site and
 * installs a shell script as the program that opens files, and cleanup takes both away. That
 * script writes down the path it was given, which opened() reads to tell whether a finished file
 * was handed to the desktop.
 */
#include "common/appcontext.h"
#include "common/csvexport.h"
#include "common/eprint.h"
#include "common/settings.h"
#include "platform/desktop/opener.h"
#include "platform/sheet/workbookreader.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"
#include "testsupport/tempsite.h"

#include <QFile>
#include <QStandardItemModel>
#include <QtTest>

using vm::text::Decimal;

namespace {

// Built from text, so an amount such as 1200.4 is not first rounded to a binary double.
QVariant dec(const char *s) { return QVariant::fromValue(Decimal::fromString(QString::fromLatin1(s))); }

// Room type, room, amount, quantity as text, hidden cost.
vm::TableRows stays()
{
    vm::TableRows t;
    t.fields = {QStringLiteral("htype"), QStringLiteral("hno"), QStringLiteral("amt"), QStringLiteral("qty"),
                QStringLiteral("cost")};
    // The rows of a type stand together, which the subtotal test relies on. The quantities are
    // chosen for reading numbers from text: "2 晚" counts as 2, "3" as 3 and "x" as 0.
    t.rows = {
        {QStringLiteral("A"), QStringLiteral("101"), dec("1200.4"), QStringLiteral("2 晚"), dec("5")},
        {QStringLiteral("A"), QStringLiteral("102"), dec("800.5"), QStringLiteral("3"), dec("6")},
        {QStringLiteral("B"), QStringLiteral("201"), dec("2000"), QStringLiteral("x"), dec("7")},
    };
    return t;
}

vm::EprintParams params(const QString &file)
{
    vm::EprintParams p;
    // The parts are type, decimals, width, font code, size, carried text, caption and expression,
    // the order that columnDefinition checks. S and T columns get sums in the tests below; the X
    // column is the hidden one.
    p.cFldtype = {
        QStringLiteral("C,0,0010,12,12,  ,房型,htype"),
        QStringLiteral("C,0,0008,11,11,  ,房號,hno"),
        QStringLiteral("S,0,0012,11,11,  ,金額,amt"),
        QStringLiteral("T,0,0006,11,11,  ,數量,qty"),
        QStringLiteral("X,0,0006,11,11,  ,成本,cost"),
    };
    // The name, address and title lines are read back at column index 2, which is the third column
    // counted from 1.
    p.nmidcol = 3;
    p.cfunction = QStringLiteral("住宿明細表");
    // The leading ! is a mark and not text: the second heading is read back without it.
    p.cHead = {QStringLiteral("期間:115.12.01-115.12.31"), QStringLiteral("!換行的表頭")};
    p.ncontentline = 1;
    // With line type 1 a blank cell follows the last column; hooksChangeRowsAndStopInsideAGroup
    // sets 0 and checks that it is gone.
    p.nlinetype = 1;
    p.outputFile = file;
    return p;
}

// A file that can't be read gives an empty sheet, so the caller's cell comparisons fail while the
// warning tells why.
vm::sheet::SheetData readBack(const QString &file)
{
    QString error;
    const auto book = vm::sheet::readWorkbook(file, &error);
    if (!book)
        qWarning("%s", qPrintable(error));
    return book ? book->sheets.value(0) : vm::sheet::SheetData();
}

} // namespace

class TestEprint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QtTest calls this before each test function and again for each data row, so both rows of a
    // data-driven test start from a new site.
    void init()
    {
        m_site = std::make_unique<vm::test::TempSite>();
        QVERIFY(m_site->isValid());
        auto &ctx = vm::app();
        // The blanks around the name are deliberate: the workbook is expected to show it trimmed.
        ctx._xtitle = QStringLiteral("  快樂民宿  ");
        ctx._xaddress = QStringLiteral("花蓮市中山路1號");
        ctx._xtel = QStringLiteral("03-1234567");
        ctx._xfax = QStringLiteral("03-7654321");
        ctx._xtoday = QDate(2026, 12, 22);
        m_opened = m_site->filePath(QStringLiteral("opened.txt"));
        const QString recorder = m_site->filePath(QStringLiteral("record.sh"));
        QFile script(recorder);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // Appends instead of overwriting, so a second open would show up as an extra line. The
        // file does not exist until something is opened, which the failing runs check.
        script.write("#!/bin/sh\necho \"$1\" >> \"" + m_opened.toUtf8() + "\"\n");
        script.close();
        // A newly created file is not executable, so the owner's right to run it is added once the
        // content has been written and closed.
        script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
        vm::desktop::setOpenCommand(recorder);
    }
    void cleanup()
    {
        // The command is reset before the site goes, as it points at a script inside the site's
        // folder.
        vm::desktop::setOpenCommand(QString());
        m_site.reset();
    }

    void groupedWorkbookWithSubtotalsAndTotal()
    {
        const QString file = m_site->filePath(QStringLiteral("stays.xlsx"));
        auto p = params(file);
        // With "2" the two leading columns stay empty on the second row of type A, even though its
        // room differs. The subtotal still comes only after the last row of a type.
        p.cSubmark = QStringLiteral("2");
        // No script named "*" is registered in this test, yet subtotal and total lines appear: the
        // star asks for the built-in ones.
        p.cSubtotprg = QStringLiteral("*");
        p.cEndprg = QStringLiteral("*");
        const auto result = vm::eprint(p, stays());
        QVERIFY(result.ok);
        QCOMPARE(result.file, file);
        QCOMPARE(m_site->messenger().texts().value(0), QStringLiteral("C MS.Excel資料轉檔中,請稍待..........."));

        const auto s = readBack(file);
        QCOMPARE(s.text(0, 2), QStringLiteral("快樂民宿"));
        QCOMPARE(s.text(1, 2), QStringLiteral("花蓮市中山路1號     TEL:03-1234567     FAX:03-7654321"));
        QCOMPARE(s.text(2, 0), QStringLiteral("列印日期:") + vm::text::formatDate(QDate(2026, 12, 22), vm::app().dateFormatCode)
                                   + QStringLiteral("/頁次:0"));
        QCOMPARE(s.text(3, 2), QStringLiteral("住宿明細表"));
        QCOMPARE(s.text(4, 0), QStringLiteral("期間:115.12.01-115.12.31"));
        QCOMPARE(s.text(5, 0), QStringLiteral("換行的表頭"));
        const QStringList captions = {QStringLiteral("房型"), QStringLiteral("房號"), QStringLiteral("金額"),
                                      QStringLiteral("數量"), QStringLiteral("成本")};
        for (int c = 0; c < captions.size(); ++c)
            QCOMPARE(s.text(6, c), captions[c]);
        // First row of group A shows every column, the second leaves the two grouped ones empty.
        QCOMPARE(s.text(7, 0), QStringLiteral("A"));
        QCOMPARE(s.text(7, 1), QStringLiteral("101"));
        QCOMPARE(s.cell(7, 2).toDouble(), 1200.4);
        QCOMPARE(s.text(7, 3), QStringLiteral("2 晚"));
        QCOMPARE(s.text(7, 4), QStringLiteral("5"));        // hidden column still holds its value
        QCOMPARE(s.text(7, 5), QStringLiteral(" "));        // the blank right of the last column
        QVERIFY(!s.cell(8, 0).isValid());
        QVERIFY(!s.cell(8, 1).isValid());
        QCOMPARE(s.cell(8, 2).toDouble(), 800.5);
        // Subtotal of A: the sums rounded to 0 places (1200 + 801), quantity read from text (2 + 3).
        QCOMPARE(s.text(9, 1), QStringLiteral("小計:共   2 筆"));
        QCOMPARE(s.cell(9, 2).toDouble(), 2001.0);
        QCOMPARE(s.cell(9, 3).toDouble(), 5.0);
        QCOMPARE(s.text(10, 0), QStringLiteral("B"));
        QCOMPARE(s.text(10, 1), QStringLiteral("201"));
        QCOMPARE(s.text(11, 1), QStringLiteral("小計:共   1 筆"));
        QCOMPARE(s.cell(11, 2).toDouble(), 2000.0);
        // The quantity "x" holds no number, so it adds 0 instead of failing the run.
        QCOMPARE(s.cell(11, 3).toDouble(), 0.0);
        QCOMPARE(s.text(12, 0), QStringLiteral("總計:共   3 筆"));
        // 2001 for type A and 2000 for type B; the quantities add up as 5 and 0.
        QCOMPARE(s.cell(12, 2).toDouble(), 4001.0);
        QCOMPARE(s.cell(12, 3).toDouble(), 5.0);
        QVERIFY(!s.cell(12, 4).isValid());                 // a hidden column is not summed
        // Four title rows, two headings, the captions, three data rows, two subtotals and the
        // total make 13.
        QCOMPARE(s.rowCount(), 13);
        // The hook names are emptied after a run.
        QVERIFY(p.cSubtotprg.isEmpty() && p.cEndprg.isEmpty() && p.cSubmark.isEmpty());

        // The recorder runs as a separate process and may finish after eprint returns, so the
        // comparison is retried until it holds or times out.
        QTRY_COMPARE(opened(), file);
    }

    void malformedDefinitionStopsBeforeAnything()
    {
        const QString file = m_site->filePath(QStringLiteral("bad.xlsx"));
        auto p = params(file);
        // Six commas give only seven parts, with the expression missing. The entry comes after
        // five good ones, so a run that checked columns while writing would already have begun its
        // output.
        p.cFldtype << QStringLiteral("C,0,0008,11,11,  ,no seventh comma");
        QVERIFY(!vm::eprint(p, stays()).ok);
        // The whole list is compared, so this also shows that the notice about the running
        // conversion was not sent.
        QCOMPARE(m_site->messenger().texts(),
                 QStringList{QStringLiteral("DW欄位設定格式錯誤!C,0,0008,11,11,  ,no seventh comma")});
        QVERIFY(!QFile::exists(file));
        // That nothing was opened can't be polled for; the pause gives a wrongly started recorder
        // time to leave its file.
        QTest::qWait(100);
        QVERIFY(!QFile::exists(m_opened));
    }

    // A column expression that never ends is stopped by the scripts' watchdog: no workbook,
    // nothing opened, and the message names the report and the column.
    void loopingColumnExpressionStopsTheRun()
    {
        const QString file = m_site->filePath(QStringLiteral("loop.xlsx"));
        auto p = params(file);
        // Replaces the quantity column. The loop stands before the return, so the expression never
        // gives a value and only the watchdog can end it.
        p.cFldtype[3] = QStringLiteral("T,0,0006,11,11,  ,數量,(function () { for (;;) {} return qty; })()");
        QVERIFY(!vm::eprint(p, stays()).ok);
        // Only the last message is compared, because others may come before it in the same run.
        QCOMPARE(m_site->messenger().texts().last(),
                 QStringLiteral("W報表「住宿明細表」欄位「數量」的運算式執行過久,已停止,報表未產生"));
        QVERIFY(!QFile::exists(file));
        QTest::qWait(100);
        QVERIFY(!QFile::exists(m_opened));
    }

    void endConditionOnFirstRowGivesTitleAndEmptyTotal()
    {
        const QString file = m_site->filePath(QStringLiteral("empty.xlsx"));
        auto p = params(file);
        p.cHead.clear();
        p.cEndprg = QStringLiteral("*");
        // The first row is of type A, so the condition already holds there and no row is written,
        // but the total line still is, with a count of 0.
        p.cEndstatus = [](const vm::EprintRun &run) { return run.value(QStringLiteral("htype")) == QStringLiteral("A"); };
        // Blank hook names are no hooks: the built-in title block and title line stay.
        p.cTitleprg = QStringLiteral("  ");
        p.cFuncprg = QStringLiteral(" ");
        vm::app()._xaddress = QStringLiteral("   ");
        QVERIFY(vm::eprint(p, stays()).ok);
        const auto s = readBack(file);
        // No address line: the print date moves up one row.
        QVERIFY(s.text(1, 0).startsWith(QStringLiteral("列印日期:")));
        QCOMPARE(s.text(0, 2), QStringLiteral("快樂民宿"));
        QCOMPARE(s.text(2, 2), QStringLiteral("住宿明細表"));
        QCOMPARE(s.text(3, 0), QStringLiteral("房型"));
        QCOMPARE(s.text(4, 0), QStringLiteral("總計:共   0 筆"));
        // Name, print date, title, captions and total: five rows without address, headings or
        // data.
        QCOMPARE(s.rowCount(), 5);
    }

    void hooksChangeRowsAndStopInsideAGroup_data()
    {
        QTest::addColumn<bool>("byEndStatus");
        QTest::newRow("cexitmark") << false;
        QTest::newRow("cEndstatus") << true;
    }
    void hooksChangeRowsAndStopInsideAGroup()
    {
        QFETCH(bool, byEndStatus);
        QVERIFY(vm::setSetting(QStringLiteral("excel_page_rows"), QStringLiteral("000")));
        const QString file = m_site->filePath(QStringLiteral("hooks.xlsx"));
        auto p = params(file);
        p.cHead.clear();
        p.cSubmark = QStringLiteral("1");
        p.cSubtotprg = QStringLiteral("*");
        p.cPlistprg = QStringLiteral("mark");
        p.cListprg = QStringLiteral("stop");
        p.cTitleprg = QStringLiteral("title");
        p.nlinetype = 0;
        // In a row string, # separates the cells, each holding font code, size and content, and @
        // marks the content as literal text. This hook takes the place of the whole built-in title
        // block, so no print date row follows.
        p.scripts.insert(QStringLiteral("title"), [](vm::EprintRun &run) {
            run.listdata(1, QStringLiteral("#21,16,@自訂抬頭#"), 0);
        });
        // Room numbers get a literal text in place of the field.
        p.scripts.insert(QStringLiteral("mark"), [](vm::EprintRun &run) {
            // csavedata holds the row string before it is written. For room 101 the end of the
            // cell changes from ",hno#" to ",@房101#", so the cell shows that text and the field is
            // no longer looked up.
            run.csavedata.replace(QStringLiteral(",hno#"), QStringLiteral(",@房") + run.value(QStringLiteral("hno")).toString()
                                                               + QLatin1Char('#'));
        });
        // Stop after the first row, in the middle of group A.
        int rowsPerPage = 0;
        // The captures are references to locals, which is sound because the hook runs inside the
        // eprint call below.
        p.scripts.insert(QStringLiteral("stop"), [&](vm::EprintRun &run) {
            rowsPerPage = run.nejectrow;
            // The exit mark stops the run after the first row was written, whereas cEndstatus
            // stops it on reaching room 102. Both ways leave exactly one data row.
            if (run.ncounter == 1 && !byEndStatus)
                run.cexitmark = QStringLiteral("1");
        });
        if (byEndStatus)
            p.cEndstatus = [](const vm::EprintRun &run) { return run.value(QStringLiteral("hno")) == QStringLiteral("102"); };
        QVERIFY(vm::eprint(p, stays()).ok);
        const auto s = readBack(file);
        QCOMPARE(s.text(0, 0), QStringLiteral("自訂抬頭"));
        QCOMPARE(s.text(1, 2), QStringLiteral("住宿明細表"));
        QCOMPARE(s.text(3, 1), QStringLiteral("房101"));
        QVERIFY(!s.cell(3, 5).isValid());   // line type 0: no trailing blank
        // The run stopped in the middle of group A: no subtotal row.
        QCOMPARE(s.rowCount(), 4);
        QCOMPARE(rowsPerPage, 60);   // "000" rows per page means 60
        QVERIFY(p.cTitleprg.isEmpty());
        QCOMPARE(p.cPlistprg, QStringLiteral("mark"));   // kept after the run
    }

    void rowStringValues()
    {
        const QString file = m_site->filePath(QStringLiteral("cells.xlsx"));
        auto p = params(file);
        p.cHead.clear();
        p.ncontentline = 0;
        p.cFuncprg = QStringLiteral("cells");
        p.cTitleprg = QStringLiteral("none");
        const QString roc = vm::text::formatDate(QDate(2026, 1, 2), vm::app().dateFormatCode);
        // A hook that writes nothing still replaces the built-in title block, so the first row of
        // cells lands on sheet row 0.
        p.scripts.insert(QStringLiteral("none"), [](vm::EprintRun &) {});
        p.scripts.insert(QStringLiteral("cells"), [roc](vm::EprintRun &run) {
            // One cell for each kind of content: $ gives a number, @ a text even when it starts
            // with =, and ! a date read from its text. A bare @ and NULL leave the cell empty, and
            // content without a mark is an expression.
            run.listdata(6, QStringLiteral("#11,11,$12.5#11,11,@=1+2#11,11,!") + roc
                                + QStringLiteral("#@#11,11,NULL#99,10,amt * 2#"), 3);
            run.listdata(3, QStringLiteral("#11,11,@a##11,11,@never#"), 1);
        });
        // Holds on the first row, so no data rows are written and the sheet contains only what the
        // cells hook put there.
        p.cEndstatus = [](const vm::EprintRun &) { return true; };
        QVERIFY(vm::eprint(p, stays()).ok);
        const auto s = readBack(file);
        QCOMPARE(s.cell(0, 0).toDouble(), 12.5);
        QCOMPARE(s.text(0, 1), QStringLiteral("=1+2"));
        QCOMPARE(s.cell(0, 2).toDate(), QDate(2026, 1, 2));
        QVERIFY(!s.cell(0, 3).isValid());
        QVERIFY(!s.cell(0, 4).isValid());
        // 1200.4 * 2: the hook already sees the first row, although the end condition keeps that
        // row from being printed.
        QCOMPARE(s.cell(0, 5).toDouble(), 2400.8);   // an expression over the first row
        QCOMPARE(s.text(0, 6), QStringLiteral(" "));
        QCOMPARE(s.text(1, 0), QStringLiteral("a"));
        QVERIFY(!s.cell(1, 2).isValid());             // an empty cell ended the row
        QCOMPARE(s.rowCount(), 2);
    }

    // Expressions see a date as the other scripts do: text in the date format.
    void expressionsSeeDatesInTheDateFormat()
    {
        vm::TableRows t;
        t.fields = {QStringLiteral("sold"), QStringLiteral("amt")};
        t.rows = {{QDate(2026, 1, 5), dec("12.5")}};
        vm::EprintParams p;
        const vm::EprintRun run(p, t);
        // Adding an empty string makes the script turn the value into text, so a date passed in
        // another form would show up here.
        QCOMPARE(run.value(QStringLiteral("sold + ''")).toString(),
                 vm::text::formatDate(QDate(2026, 1, 5), vm::app().dateFormatCode));
        // Decimals must reach the scripts as plain numbers; as text, a + between two amounts would
        // join them instead of adding.
        QCOMPARE(run.value(QStringLiteral("typeof amt")).toString(), QStringLiteral("number"));
    }

    void columnDefinition()
    {
        vm::EprintColumn c;
        // The lower-case type is expected back as S. Only the first seven commas separate parts,
        // so the comma inside "price * 1.05, rounded" stays in the expression.
        QVERIFY(vm::parseColumnDefinition(QStringLiteral("s,2,0000,23,14,ab,單價,price * 1.05, rounded"), &c));
        QCOMPARE(c.type, QLatin1Char('S'));
        QVERIFY(c.summed());
        QCOMPARE(c.decimals, 2);
        // A width of 0000 does not give a column of no width but 8.38.
        QCOMPARE(c.width, 8.38);
        QCOMPARE(c.fontCode, QStringLiteral("23"));
        QCOMPARE(c.size, 14);
        QCOMPARE(c.carried, QStringLiteral("ab"));
        QCOMPARE(c.caption, QStringLiteral("單價"));
        QCOMPARE(c.expression, QStringLiteral("price * 1.05, rounded"));
        QVERIFY(!vm::parseColumnDefinition(QStringLiteral("S,2,0010,11,11,ab,caption"), &c));
    }

    void csvCells_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("cell");
        // Text that starts with =, +, - or @ gets a leading apostrophe so that a spreadsheet shows
        // it instead of calculating it. Such cells are also quoted, with inner quotes doubled.
        QTest::newRow("formula") << QVariant(QStringLiteral("=HYPERLINK(\"x\")")) << "\"'=HYPERLINK(\"\"x\"\")\"";
        QTest::newRow("plus") << QVariant(QStringLiteral("+886912")) << "\"'+886912\"";
        QTest::newRow("minus text") << QVariant(QStringLiteral("-2+3")) << "\"'-2+3\"";
        QTest::newRow("at") << QVariant(QStringLiteral("@SUM(A1)")) << "\"'@SUM(A1)\"";
        QTest::newRow("plain") << QVariant(QStringLiteral("王小明")) << "王小明";
        QTest::newRow("comma") << QVariant(QStringLiteral("a,b")) << "\"a,b\"";
        QTest::newRow("quote") << QVariant(QStringLiteral("5\" tall")) << "\"5\"\" tall\"";
        // The apostrophe depends on the type and not only on the first character: a Decimal or int
        // below zero stays a number that can be summed.
        QTest::newRow("negative amount stays a number") << dec("-12.5") << "-12.5";
        QTest::newRow("int") << QVariant(-3) << "-3";
        QTest::newRow("date") << QVariant(QDate(2026, 3, 4)) << "2026/03/04";
        // A null date gives an empty cell, not a placeholder date.
        QTest::newRow("empty date") << QVariant(QDate()) << "";
        QTest::newRow("logical") << QVariant(true) << "T";
    }
    void csvCells()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, cell);
        QCOMPARE(vm::csvCell(value), cell);
    }

    void rawCsvExportFromAModel()
    {
        QStandardItemModel model(2, 2);
        model.setHorizontalHeaderLabels({QStringLiteral("ctmname"), QStringLiteral("amt")});
        model.setData(model.index(0, 0), QStringLiteral("=cmd|' /C calc'!A0"), Qt::EditRole);
        model.setData(model.index(0, 1), dec("10.25"), Qt::EditRole);
        model.setData(model.index(1, 0), QStringLiteral("李四"), Qt::EditRole);
        model.setData(model.index(1, 1), dec("-3"), Qt::EditRole);
        const QString path = vm::exportRawCsv(vm::TableRows::fromModel(model));
        QVERIFY(path.endsWith(QStringLiteral(".csv")));
        QVERIFY(path.startsWith(vm::app().tempFolder()));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The literal is split after \xBF because the c of ctmname is a hex digit and would be
        // read as part of the escape. The three bytes are the UTF-8 byte order mark, and lines end
        // in CR LF.
        QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF" "ctmname,amt\r\n\"'=cmd|' /C calc'!A0\",10.25\r\n")
                                  + QStringLiteral("李四,-3\r\n").toUtf8());
        QTRY_COMPARE(opened(), path);

        // No program to open it with, or one that gives up at once as xdg-open does for a type it
        // knows no program for: the file stays and the user is told where it is.
        for (const QString &program : {m_site->filePath(QStringLiteral("no-such-program")), QStringLiteral("false")}) {
            // Earlier messages are cleared so that the comparison below sees only this export's.
            // The second program, false, does start but exits at once with an error, unlike the
            // first, which can't be started.
            m_site->messenger().clear();
            vm::desktop::setOpenCommand(program);
            const QString again = vm::exportRawCsv(vm::TableRows::fromModel(model));
            QVERIFY(QFile::exists(again));
            QCOMPARE(m_site->messenger().texts(),
                     QStringList{QStringLiteral("W檔案已寫入:") + again + QStringLiteral("\r沒有程式開啟此檔案,請以其他程式開啟")});
        }
    }

private:
    // What the recording stand-in of the desktop's program was asked to open.
    QString opened() const
    {
        // Gives an empty string while the recorder has not written yet, which lets QTRY_COMPARE
        // keep polling. Trimming removes the newline that echo adds.
        QFile f(m_opened);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).trimmed() : QString();
    }

    // Held by pointer so that init can replace the site and cleanup can destroy it between tests
    // on the same object.
    std::unique_ptr<vm::test::TempSite> m_site;
    QString m_opened;
};

QTEST_MAIN(TestEprint)
#include "tst_sheet_eprint.moc"

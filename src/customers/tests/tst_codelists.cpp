// The customer code lists driven through their list bar and grid over a real store: blank keys
// dropped, duplicates kept, line numbers with both keep_line_numbers values, rows found by their
// own identity, rights, the English captions and the category pick list.

#include "customers/customers.h"

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace vm;
using vm::text::Decimal;

namespace {

// Each run of a test function builds its own Site on the stack, so the constructor's settings are
// in place before the test body overrides them. The destructor also runs when a failed QVERIFY or
// QCOMPARE returns early.
class Site : public test::StoreSite
{
public:
    Site()
    {
        // The lists are created by name through FormFactory, so registration has to come before
        // the first open().
        registerCustomers();
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        setSetting(QStringLiteral("english_ui"), QStringLiteral("0"));
    }
    ~Site() override
    {
        // topLevelWidgets() returns its list by value, so deleting a form does not change the list
        // being walked. The cast leaves other kinds of top-level widget alone.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<stdforms *>(w)) {
                f->release();
                delete f;
            }
    }
    // Adds one row with the given line number, replacing any line_no already in `values`. A failed
    // insert marks the test as failed but returns only from this helper, so the caller carries on.
    // A line passed as 3 reads back as 30 in the SQL checks below.
    void row(const QString &table, double line, const QVariantHash &values) const
    {
        QVariantHash v = values;
        v.insert(QStringLiteral("line_no"), QVariant::fromValue(Decimal::fromString(QString::number(line))));
        QVERIFY(add(table, v) > 0);
    }
    // Returns null when the factory yields nothing or something other than a listform. The caller
    // does not delete the form, because the destructor releases and deletes it. A window that is
    // not exposed in time only causes a warning, and the form is still returned.
    listform *open(const QString &name, const QVariantList &args)
    {
        auto *f = qobject_cast<listform *>(FormFactory::instance().create(name));
        if (!f)
            return nullptr;
        f->open(args);
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("list not exposed");
        return f;
    }
};

} // namespace

// Qt Test runs a slot once per row of the slot with the same name plus _data.
// rowsFoundByIdentityAndOnlyChangedWritten has no such partner and runs once.
class TstCodeLists : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void blankKeysDroppedDuplicatesKept_data();
    void blankKeysDroppedDuplicatesKept();
    void lineNumbers_data();
    void lineNumbers();
    void rowsFoundByIdentityAndOnlyChangedWritten();
    void rightsAndEnglish_data();
    void rightsAndEnglish();
    void categoryPickList_data();
    void categoryPickList();
};

void TstCodeLists::blankKeysDroppedDuplicatesKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("other");   // a second column filled on the blank-key row ("" none)
    QTest::newRow("categories") << "ckind" << "ckind" << "ckindno" << "";
    QTest::newRow("trades") << "job" << "job" << "jobname" << "";
    QTest::newRow("titles") << "posin" << "posin" << "posiname" << "";
    // The only case whose third row is not wholly empty: it has an areaname but no areano, and it
    // must still be dropped. Blankness is therefore judged by the key column alone.
    QTest::newRow("districts: a name without a code") << "ctmarea" << "ctmarea" << "areano" << "areaname";
}

void TstCodeLists::blankKeysDroppedDuplicatesKept()
{
    QFETCH(QString, name);
    QFETCH(QString, table);
    QFETCH(QString, key);
    QFETCH(QString, other);
    Site s;
    QVERIFY(s.ok);
    listform *f = s.open(name, {1, 1});
    QVERIFY(f);
    test::click(f->listBar()->button(cmdmenu2::editbtn));
    // The flag reads 3 once Edit is clicked and goes back to 2 when the save has finished.
    QCOMPARE(f->pcondflag(), 3);
    QVERIFY(f->grid()->enter(true));   // an empty list gets its first row
    db::BufferedView *v = f->view();
    // setValue() without a row index writes to the current row, so the steps below rely on
    // insertLine() moving to the new row. If it stayed put, the second 甲 would overwrite the first
    // and only one row would be saved.
    v->setValue(key, QStringLiteral("甲"));
    QVERIFY(f->grid()->insertLine());
    v->setValue(key, QStringLiteral("甲"));    // the same text again
    QVERIFY(f->grid()->insertLine());
    if (!other.isEmpty())
        v->setValue(other, QStringLiteral("只有名稱"));
    // Earlier messages are cleared so that entry 0 is the one from the save. value(0) gives an
    // empty string when nothing was reported, which fails the comparison instead of reading out of
    // range.
    s.messenger().clear();
    test::click(f->listBar()->button(cmdmenu2::savebtn));
    QCOMPARE(s.messenger().texts().value(0), QStringLiteral("S存檔完畢!"));
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(s.column(QStringLiteral("SELECT %1 || '@' || line_no FROM %2 ORDER BY line_no").arg(key, table)),
             (QStringList{QStringLiteral("甲@10"), QStringLiteral("甲@20")}));
}

void TstCodeLists::lineNumbers_data()
{
    QTest::addColumn<QString>("keep");
    QTest::addColumn<QStringList>("afterDelete");
    QTest::newRow("kept: a gap") << "1" << QStringList{"A@10", "C@30"};
    QTest::newRow("renumbered") << "0" << QStringList{"A@10", "C@20"};
}

void TstCodeLists::lineNumbers()
{
    QFETCH(QString, keep);
    QFETCH(QStringList, afterDelete);
    Site s;
    QVERIFY(s.ok);
    setSetting(QStringLiteral("keep_line_numbers"), keep);
    // The rows are stored before the list opens, so that it loads them. Adding i to 'A' gives the
    // names A, B and C.
    for (int i = 0; i < 3; ++i)
        s.row(QStringLiteral("job"), i + 1, {{QStringLiteral("jobname"), QString(QChar('A' + i))}});
    listform *f = s.open(QStringLiteral("job"), {1, 2});
    test::click(f->listBar()->button(cmdmenu2::editbtn));
    // Row positions count from 0, so this selects B, the row that deleteLine() then removes.
    f->view()->goTo(1);
    QVERIFY(f->grid()->deleteLine());
    test::click(f->listBar()->button(cmdmenu2::savebtn));
    QCOMPARE(s.column(QStringLiteral("SELECT jobname || '@' || line_no FROM job ORDER BY line_no")), afterDelete);

    // Inserting renumbers every row 1 to n whatever the setting says.
    test::click(f->listBar()->button(cmdmenu2::editbtn));
    // The saved list is idle again, hence the second click on Edit. With A current, the new row
    // lands between A and C, which is why B is expected on 20. C ends on 30 in both cases: it
    // already had 30 when numbers were kept and moves there from 20 when they were not.
    f->view()->goTo(0);
    QVERIFY(f->grid()->insertLine());
    f->view()->setValue(QStringLiteral("jobname"), QStringLiteral("B"));
    test::click(f->listBar()->button(cmdmenu2::savebtn));
    QCOMPARE(s.column(QStringLiteral("SELECT jobname || '@' || line_no FROM job ORDER BY line_no")),
             (QStringList{QStringLiteral("A@10"), QStringLiteral("B@20"), QStringLiteral("C@30")}));
}

// Two rows share a line number (typed so, or added past the end): each is written as itself, and a
// save writes only what this window changed, so another station's edit of another row stays.
void TstCodeLists::rowsFoundByIdentityAndOnlyChangedWritten()
{
    Site s;
    QVERIFY(s.ok);
    // With renumbering on, the save could change line numbers in rows this test means to leave
    // untouched.
    setSetting(QStringLiteral("keep_line_numbers"), QStringLiteral("1"));
    s.row(QStringLiteral("posin"), 0, {{QStringLiteral("posiname"), QStringLiteral("經理")}});
    s.row(QStringLiteral("posin"), 0, {{QStringLiteral("posiname"), QStringLiteral("主任")}});
    s.row(QStringLiteral("posin"), 5, {{QStringLiteral("posiname"), QStringLiteral("專員")}});
    listform *f = s.open(QStringLiteral("posin"), {1, 3});
    QCOMPARE(f->view()->rowCount(), 3);
    test::click(f->listBar()->button(cmdmenu2::editbtn));
    const int second = f->view()->value(0, QStringLiteral("posiname")).toString() == QStringLiteral("主任") ? 0 : 1;
    f->view()->setValue(second, QStringLiteral("posiname"), QStringLiteral("副理"));
    // The other station changes the third row after this window loaded it and before the save. The
    // window still holds 專員, so writing back all its rows would undo 協理.
    QSqlQuery q(s.otherStation());
    QVERIFY(q.exec(QStringLiteral("UPDATE posin SET posiname = '協理' WHERE posiname = '專員'")));
    test::click(f->listBar()->button(cmdmenu2::savebtn));
    // Ordering by _id gives the order of insertion, which the shared line number could not.
    QCOMPARE(s.column(QStringLiteral("SELECT posiname FROM posin ORDER BY _id")),
             (QStringList{QStringLiteral("經理"), QStringLiteral("副理"), QStringLiteral("協理")}));
}

void TstCodeLists::rightsAndEnglish_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("english");
    QTest::addColumn<bool>("editShown");
    QTest::addColumn<QStringList>("captions");   // save, undo, quit, edit, adjust
    const QStringList zh{QStringLiteral("存檔"), QStringLiteral("還原"), QStringLiteral("離開"), QStringLiteral("修改"),
                         QStringLiteral("調整")};
    QTest::newRow("full rights") << "1111111111" << false << true << zh;
    // This string differs from the full one only in its fourth character, and the one expected
    // effect is that the Edit button is hidden.
    QTest::newRow("edit denied") << "1110111111" << false << false << zh;
    QTest::newRow("English") << "1111111111" << true << true
                             << QStringList{"Save", "Undo", "Quit", "Edit", "Modi"};
}

void TstCodeLists::rightsAndEnglish()
{
    QFETCH(QString, rights);
    QFETCH(bool, english);
    QFETCH(bool, editShown);
    QFETCH(QStringList, captions);
    Site s;
    QVERIFY(s.ok);
    // These settings and the rights cell are set before the form is created, so it is built under
    // them. The English switch is turned on with "!", whereas login_required takes "1".
    setSetting(QStringLiteral("login_required"), QStringLiteral("1"));
    setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
    setSetting(QStringLiteral("hide_adjust_buttons"), QStringLiteral("0"));
    app()._xUr.setCell(1, 4, rights);
    listform *f = s.open(QStringLiteral("ctmarea"), {1, 4});
    QVERIFY(f);
    // isVisible() is true only when the window itself is shown, so this check depends on open()
    // having called show().
    QCOMPARE(f->listBar()->button(cmdmenu2::editbtn)->isVisible(), editShown);
    // These two buttons stay hidden in every case, full rights included.
    QVERIFY(!f->listBar()->button(cmdmenu2::prnbtn)->isVisible());
    QVERIFY(!f->listBar()->button(cmdmenu2::seabtn)->isVisible());
    // The order must match the captions list in the data function, since both are read with the
    // same index.
    const cmdmenu2::Button order[] = {cmdmenu2::savebtn, cmdmenu2::abortbtn, cmdmenu2::closebtn, cmdmenu2::editbtn,
                                      cmdmenu2::showbtn};
    // The '&' mnemonic marks are removed first, and only the start is compared, so text after the
    // caption is tolerated. The Edit caption is checked even where that button is hidden.
    for (int i = 0; i < 5; ++i)
        QVERIFY2(f->listBar()->button(order[i])->text().remove('&').startsWith(captions.at(i)),
                 qPrintable(f->listBar()->button(order[i])->text()));
    // With Edit denied there is no button to click, so the save message is checked in the other
    // two cases only. The list is saved without a change and must still report completion.
    if (editShown) {
        test::click(f->listBar()->button(cmdmenu2::editbtn));
        s.messenger().clear();
        test::click(f->listBar()->button(cmdmenu2::savebtn));
        QCOMPARE(s.messenger().texts().value(0), english ? QStringLiteral("SSave completed!") : QStringLiteral("S存檔完畢!"));
    }
}

void TstCodeLists::categoryPickList_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("empty text: every category") << "" << QStringList{"A1", "B2", "C3"};
    // "B" is not itself a stored code. The list starts at B2, the first code that sorts at or
    // after it, and A1 is left out.
    QTest::newRow("from the first at or after the text") << "B" << QStringList{"B2", "C3"};
}

void TstCodeLists::categoryPickList()
{
    QFETCH(QString, start);
    QFETCH(QStringList, listed);
    Site s;
    QVERIFY(s.ok);
    for (const char *c : {"C3", "A1", "B2"})
        s.row(QStringLiteral("ckind"), 1, {{QStringLiteral("ckindno"), QString::fromUtf8(c)}});
    auto *w = qobject_cast<seekwindow *>(FormFactory::instance().create(QStringLiteral("seekckind")));
    QVERIFY(w);
    // The window is never shown; open() alone has to set the title and fill the grid that is read
    // below.
    w->open({start, 5, 20});
    QCOMPARE(w->windowTitle(), QStringLiteral("客戶類別查詢視窗"));
    QAbstractItemModel *m = w->grid()->Grid1()->model();
    QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("對象名稱"));
    QStringList got;
    for (int r = 0; r < m->rowCount(); ++r)
        got << m->index(r, 0).data().toString();
    QCOMPARE(got, listed);
    w->release();
    delete w;
}

// The test class is declared in this source file, so the moc output has to be included after it
// for Q_OBJECT to link.
QTEST_MAIN(TstCodeLists)
#include "tst_codelists.moc"

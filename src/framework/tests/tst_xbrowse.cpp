// The detail line grid driven through its widgets over a real line view (the customer-kind
// list, numbered by line_no): lines inserted, copied and deleted with their numbers kept in
// order, the blank row of an empty source, the read-only mask, the mode and the cell memory.

#include "framework/bgetkey.h"
#include "framework/xbrowse.h"
#include "inputsfixture.h"

#include "platform/db/queryresult.h"

#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>
#include <QToolButton>

using namespace vm;
using vm::testing::TestForm;

class tst_xbrowse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void lineOperations_data();
    void lineOperations();
    void blankRowOnEntry();
    void modeAndMask();
    void typingAndCellMemory();
    void badCellsRefused();
    void readAgain_data();
    void readAgain();
    void workedColumnFollowsItsRow();

private:
    bool makeForm(int mode, const QStringList &rows);
    // "1:A" per row: line number and key, in the grid's order.
    QStringList lines() const;

    std::unique_ptr<vm::testing::Site> m_site;
    TestForm *m_form = nullptr;
    xbrowse *m_grid = nullptr;
    QLineEdit *m_other = nullptr;
    db::BufferedView *m_view = nullptr;
};

void tst_xbrowse::initTestCase()
{
    m_site = std::make_unique<vm::testing::Site>();
    QVERIFY(m_site->ok);
    QVERIFY(db::SchemaRegistry::instance().view("ckind_v"));
}

void tst_xbrowse::init()
{
    setSetting("log_changes", "0");
    setSetting("keep_line_numbers", " ");
    m_site->site.messenger().clear();
}

void tst_xbrowse::cleanup()
{
    delete m_form;
    m_form = nullptr;
    m_site->exec("DELETE FROM ckind");
}

bool tst_xbrowse::makeForm(int mode, const QStringList &rows)
{
    for (int i = 0; i < rows.size(); ++i)
        if (!m_site->exec("INSERT INTO ckind (line_no, ckindno) VALUES (?, ?)", {(i + 1) * 100, rows.at(i)}))   // 10.0, 20.0 ...
            return false;
    m_form = new TestForm([this](TestForm *f) {
        m_grid = f->add(new xbrowse, "xbrowse1");
        m_other = f->add(new QLineEdit, "other");
        m_grid->pbrowselect = "ckind_v";
        m_grid->setColumns({{"line_no", "序號"}, {"ckindno", "類別"}});
        m_view = f->session->openView("ckind_v");
    });
    if (!m_form->showUp() || !m_view)
        return false;
    m_form->setPcondflag(mode);
    m_other->setFocus();
    return true;
}

QStringList tst_xbrowse::lines() const
{
    QStringList out;
    const QAbstractItemModel *m = m_grid->Grid1()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 0).data().toString() + ":" + m->index(r, 1).data().toString();
    return out;
}

void tst_xbrowse::lineOperations_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("keep");        // keep_line_numbers
    QTest::addColumn<int>("currentBefore");   // 0-based
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("currentAfter");

    // The stored numbers are 10, 20, 30: any numbering shows as 1, 2 ... (whole numbers)
    QTest::newRow("insert after line 2") << "insert" << "0" << 1
                                         << QStringList{"1:A", "2:B", "3:", "4:C"} << 2;
    QTest::newRow("insert after the last line") << "insert" << "1" << 2
                                                << QStringList{"1:A", "2:B", "3:C", "4:"} << 3;
    QTest::newRow("delete line 2, renumbered") << "delete" << "0" << 1
                                               << QStringList{"1:A", "2:C"} << 0;
    QTest::newRow("delete line 2, numbers kept") << "delete" << "1" << 1
                                                 << QStringList{"10:A", "30:C"} << 0;
    QTest::newRow("delete line 3, blank setting keeps") << "delete" << " " << 2
                                                       << QStringList{"10:A", "20:B"} << 1;
    QTest::newRow("delete the first line") << "delete" << "0" << 0
                                           << QStringList{"1:B", "2:C"} << 0;
    QTest::newRow("copy line 2 to the end") << "copy" << "1" << 1
                                            << QStringList{"1:A", "2:B", "3:C", "4:B"} << 3;
}

void tst_xbrowse::lineOperations()
{
    QFETCH(QString, button);
    QFETCH(QString, keep);
    QFETCH(int, currentBefore);
    QFETCH(QStringList, expected);
    QFETCH(int, currentAfter);
    setSetting("keep_line_numbers", keep);
    QVERIFY(makeForm(3, {"A", "B", "C"}));

    QTableView *g = m_grid->Grid1();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(currentBefore, 1)).center());
    QCOMPARE(m_view->currentRow(), currentBefore);
    QToolButton *b = button == "insert" ? m_grid->Scmdbtn1() : button == "delete" ? m_grid->Scmdbtn2() : m_grid->Scmdbtn3();
    QTest::mouseClick(b, Qt::LeftButton);

    QCOMPARE(lines(), expected);
    QCOMPARE(m_view->currentRow(), currentAfter);
    QCOMPARE(g->currentIndex().row(), currentAfter);
    QCOMPARE(g->currentIndex().column(), 0);   // the focus goes to the first column
}

void tst_xbrowse::blankRowOnEntry()
{
    // Adding a document with no lines: entering the grid gives one blank line to type into.
    QVERIFY(makeForm(1, {}));
    QCOMPARE(m_view->rowCount(), 0);
    QTest::mouseClick(m_grid->Grid1()->viewport(), Qt::LeftButton, {}, QPoint(30, 10));
    QTRY_VERIFY(m_grid->Grid1()->hasFocus() || m_grid->Grid1()->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(m_view->rowCount(), 1);
    QCOMPARE(m_grid->Grid1()->currentIndex().row(), 0);

    // Moving down from the last row appends another blank row.
    m_grid->Grid1()->setFocus();
    QTest::keyClick(m_grid->Grid1(), Qt::Key_Escape);
    QTest::keyClick(m_grid->Grid1(), Qt::Key_Down);
    QCOMPARE(m_view->rowCount(), 2);
    QCOMPARE(m_grid->Grid1()->currentIndex().row(), 1);
}

void tst_xbrowse::modeAndMask()
{
    // Idle: no blank row, nothing editable, the buttons do nothing.
    QVERIFY(makeForm(2, {}));
    m_grid->Grid1()->setFocus();
    QTRY_VERIFY(!m_grid->Grid1()->hasFocus());
    QCOMPARE(m_view->rowCount(), 0);
    QTest::mouseClick(m_grid->Scmdbtn3(), Qt::LeftButton);
    QCOMPARE(m_view->rowCount(), 0);
    QVERIFY(!m_grid->Scmdbtn1()->isEnabled());
    delete m_form;
    m_form = nullptr;

    // Editing with the mask "01": the first column is read-only, the second editable; a mask
    // shorter than the columns leaves the rest editable.
    QVERIFY(makeForm(3, {"A"}));
    m_grid->pbrowmark = "01";
    const QAbstractItemModel *m = m_grid->Grid1()->model();
    QVERIFY(!(m->flags(m->index(0, 0)) & Qt::ItemIsEditable));
    QVERIFY(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    m_grid->pbrowmark = "1";
    QVERIFY(m->flags(m->index(0, 1)) & Qt::ItemIsEditable);
    m_form->setPcondflag(2);
    QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable));
    QVERIFY(!m_grid->Scmdbtn2()->isEnabled());
}

void tst_xbrowse::typingAndCellMemory()
{
    QVERIFY(makeForm(3, {"A", "B", "C"}));
    QTableView *g = m_grid->Grid1();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(2, 1)).center());
    QTest::keyClick(g, Qt::Key_Z);   // typing opens the cell editor
    QTRY_VERIFY(g->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClicks(QApplication::focusWidget(), "9");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(m_view->value(2, "ckindno").toString(), QString("z9"));   // committed when the editor closes
    QCOMPARE(m_grid->pactiverow, 3);
    QCOMPARE(m_grid->pactivecol, 2);
    QCOMPARE(m_grid->pnowrecno, 3);

    // Leaving and entering again returns to the remembered cell.
    m_other->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), m_other);
    g->setCurrentIndex(g->model()->index(0, 0));
    m_grid->pactiverow = 3;
    m_grid->pactivecol = 2;
    g->setFocus(Qt::TabFocusReason);
    QCOMPARE(g->currentIndex(), g->model()->index(2, 1));
}

// A key cell that names no code, and a number cell that holds no number, keep the editor open
// with what was typed, after one message.
void tst_xbrowse::badCellsRefused()
{
    QVERIFY(makeForm(3, {"A"}));
    QVERIFY(m_site->exec("INSERT INTO sales (salesno) VALUES ('S1')"));
    XColumn key("ckindno", "類別", true);
    key.keyProps.pshowselect = "sales";
    key.keyProps.pshowkey = "salesno";
    m_grid->setColumns({{"line_no", "序號"}, key});
    QTableView *g = m_grid->Grid1();
    auto &m = m_site->site.messenger();

    struct Case { int column; const char *typed; const char *message; };
    for (const Case &c : {Case{1, "X9", "此資料不在檔內"}, Case{0, "1x", "W數值格式不正確,請重新輸入"}}) {
        m.clear();
        g->setFocus();
        g->setCurrentIndex(g->model()->index(0, c.column));
        QTest::keyClick(g, Qt::Key_Space);
        auto *e = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(e && g->isAncestorOf(e));
        if (c.column == 1)   // a bare key box, with the bare box's lookup position
            QCOMPARE(qobject_cast<bgetkey *>(e)->pshowcol, 5.0);
        e->selectAll();
        QTest::keyClicks(e, c.typed);
        QTest::keyClick(e, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(m.texts(), QStringList{QString::fromUtf8(c.message)});
        QCOMPARE(QApplication::focusWidget(), e);   // still editing, the text kept
        QCOMPARE(e->text(), QString::fromLatin1(c.typed));
        QTest::keyClick(e, Qt::Key_Escape);
    }
    // A code that exists goes in.
    g->setCurrentIndex(g->model()->index(0, 1));
    QTest::keyClick(g, Qt::Key_Space);
    auto *e = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(e);
    e->selectAll();
    QTest::keyClicks(e, "S1");
    QTest::keyClick(e, Qt::Key_Return);
    QTRY_COMPARE(m_view->value(0, "ckindno").toString(), QString("S1"));
}

QTEST_MAIN(tst_xbrowse)

// The lines read again (after a save, unchanged; or afresh): the grid is left on the first line's
// first cell with only it selected and the record mark on it, whether or not the model was reset.
void tst_xbrowse::readAgain_data()
{
    QTest::addColumn<bool>("unchanged");   // reread() of rows as stored, else requery()
    QTest::newRow("rows as they were") << true;
    QTest::newRow("requery") << false;
}

void tst_xbrowse::readAgain()
{
    QFETCH(bool, unchanged);
    QVERIFY(makeForm(2, {"A", "B", "C"}));
    QTableView *g = m_grid->Grid1();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(2, 1)).center());
    QCOMPARE(g->currentIndex(), g->model()->index(2, 1));
    QSignalSpy resets(g->model(), &QAbstractItemModel::modelReset);
    QSignalSpy cells(g->selectionModel(), &QItemSelectionModel::currentChanged);
    QVERIFY(unchanged ? m_view->reread() : m_view->requery());
    QCOMPARE(resets.size(), unchanged ? 0 : 1);
    QCOMPARE(cells.size(), 1);
    QCOMPARE(cells.at(0).at(1).value<QModelIndex>(), QModelIndex());   // from no cell, as after a reset
    QCOMPARE(g->currentIndex(), g->model()->index(0, 0));
    QCOMPARE(g->selectionModel()->selectedIndexes(), QModelIndexList{g->model()->index(0, 0)});
    QCOMPARE(g->model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("\u25B8"));
    QCOMPARE(g->model()->headerData(2, Qt::Vertical).toString(), QString());
    QCOMPARE(lines(), (QStringList{"10:A", "20:B", "30:C"}));
}

// A column worked out from the line (a name looked up by the line's code) shows what the row and
// the looked-up table hold now: after the code is changed, after lines are added and removed
// before it, and after the lines are read again when the other table changed.
void tst_xbrowse::workedColumnFollowsItsRow()
{
    QVERIFY(makeForm(3, {"A", "B"}));
    for (const auto &[no, name] : {std::pair{"A", "甲"}, std::pair{"B", "乙"}, std::pair{"C", "丙"}})
        QVERIFY(m_site->exec("INSERT INTO sales (salesno, salesname) VALUES (?, ?)", {no, name}));
    int asked = 0;
    XColumn name(QString(), "名稱");
    name.value = [&asked](const db::BufferedView &v, int row) {
        ++asked;
        return db::runQuery(v.database(), "SELECT salesname FROM sales WHERE salesno = ?", {v.value(row, "ckindno")})
            .value("salesname");
    };
    m_grid->setColumns({{"line_no", "序號"}, {"ckindno", "類別"}, name});
    const QAbstractItemModel *m = m_grid->Grid1()->model();
    const auto names = [m] {
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, 2).data().toString();
        return out;
    };
    QCOMPARE(names(), (QStringList{"甲", "乙"}));
    const int once = asked;
    QCOMPARE(names(), (QStringList{"甲", "乙"}));
    QCOMPARE(asked, once);   // asked again, not worked out again

    QVERIFY(m_view->setValue(1, m_view->columnIndex("ckindno"), "C"));
    QCOMPARE(names(), (QStringList{"甲", "丙"}));
    QVERIFY(m_view->goTo(0));
    QCOMPARE(m_view->insertAfter(), 1);
    QCOMPARE(names(), (QStringList{"甲", "", "丙"}));
    QVERIFY(m_view->deleteRowAt(0));
    QCOMPARE(names(), (QStringList{"", "丙"}));

    // Read again, afresh and as they were stored, after the other table changed.
    QVERIFY(m_site->exec("UPDATE sales SET salesname = '丁' WHERE salesno = 'A'"));
    QVERIFY(m_view->requery());
    QCOMPARE(names(), (QStringList{"丁", "乙"}));
    QVERIFY(m_site->exec("UPDATE sales SET salesname = '戊' WHERE salesno = 'B'"));
    QVERIFY(m_view->reread());
    QCOMPARE(names(), (QStringList{"丁", "戊"}));
}

#include "tst_xbrowse.moc"

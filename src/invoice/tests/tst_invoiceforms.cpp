// The company, track and range windows driven through their widgets on a real store: the
// company save refusals, name displays and query; the track lines kept and dropped; the range's
// end-month proposal, the blocked save of a hidden pair, the duplicate row following the mark,
// the letters list, running numbers from two stations, and a print run moving the counter while
// the clerk edits. The menu cells open their windows in both languages.

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "invoice/invoice.h"
#include "invoice/invoiceforms.h"
#include "invoice/invoicerules.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QCheckBox>
#include <QToolButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QtTest>

using namespace vm;
using namespace vm::invoice;
using test::typeText;

namespace {

class Site : public test::StoreSite
{
public:
    // With "1" the clerk types the range number; with "0" the form proposes a running number
    // behind the prefix, such as P00001. Tests that need running numbers pass "0".
    explicit Site(const QString &rangeNumbering = QStringLiteral("1"))
    {
        registerInvoice();
        setSetting(QStringLiteral("invoice_range_numbering"), rangeNumbering);
        setSetting(QStringLiteral("invoice_range_number_prefix"), QStringLiteral("P"));
    }
    ~Site() override
    {
        // The forms are collected first and deleted afterwards, so the list of top-level windows
        // isn't walked while it changes. The guarded pointers skip a form that went away together
        // with an earlier one, or that a test already released and deleted.
        QList<QPointer<stdforms>> forms;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<stdforms *>(w))
                forms << f;
        for (const QPointer<stdforms> &f : forms)
            if (f) {
                f->release();
                delete f.data();
            }
    }
    void addCompany(const QString &code, const QString &busitype, const QString &name = QString())
    {
        // A failed QVERIFY in a helper returns from the helper alone; the test is marked as failed
        // but runs on.
        QVERIFY(add(QStringLiteral("company"), {{QStringLiteral("titleno"), code},
                                                {QStringLiteral("busitypeno"), busitype},
                                                {QStringLiteral("titlename"), name}}) > 0);
    }
};

// Returns the concrete type it was given, so a test can reach the members of its own window. A
// form still alive when the test ends is deleted by Site, also after a check has failed halfway.
template<class Form>
Form *openShown(Form *f)
{
    f->open();
    f->show();
    f->activateWindow();
    if (!QTest::qWaitForWindowExposed(f))
        qWarning("window not exposed");
    return f;
}

void leave(QWidget *w)
{
    // A real Tab key press, so the checks tied to leaving an input run as they do for a clerk.
    QTest::keyClick(w, Qt::Key_Tab);
}

void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    // Selecting the old text first makes the typed text replace it instead of joining it.
    box->selectAll();
    typeText(box, text);
}

} // namespace

// A slot whose name ends in _data fills the table for the slot of the same name, which then runs
// once for each row.
class TstInvoiceForms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void companySave();
    void companyQuery();
    void companyBrowse();
    void trackLines();
    void endMonth_data();
    void endMonth();
    void rangeInputsRefuseBadText_data();
    void rangeInputsRefuseBadText();
    void typedRangeNumberAndEntryDate();
    void hiddenPairBlocksSave();
    void duplicateRowFollowsMark();
    void lettersList();
    void calendarButtons();
    void runningNumbersFromTwoStations();
    void printRunMovesCounterWhileEditing();
    void menuCellsOpen_data();
    void menuCellsOpen();
};

// Walks one new company through its refusals in turn: blank code, neither choice made, one of two
// choices made. The last save succeeds, and the same unsaved record serves throughout.
void TstInvoiceForms::companySave()
{
    Site s;
    QVERIFY(s.ok);
    s.add(QStringLiteral("taxarea"), {{QStringLiteral("areano"), QStringLiteral("A1")}, {QStringLiteral("areaname"), QStringLiteral("台北")}});
    auto *f = openShown(new CompanyForm);
    QVERIFY(f->bindErrors().isEmpty());
    // A new store has the delivered filing kinds.
    QCOMPARE(s.column(QStringLiteral("SELECT busitypeno FROM busitype WHERE busitypeno = '1'")), QStringList{QStringLiteral("1")});

    test::click(f->bar()->button(CmdButtons::newbtn));
    QCOMPARE(f->pcondflag(), 1);
    // Cleared before each save, so the first text in the list belongs to the save under test.
    s.messenger().clear();
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(s.messenger().texts().value(0), QStringLiteral("W公司代號 不可空白,請輸入"));

    typeInto(f->keyInput()->Text1(), QStringLiteral("C1"));
    auto *area = f->input<QComboBox>(QStringLiteral("areano"));
    typeInto(area->lineEdit(), QStringLiteral("A1"));
    QCOMPARE(f->nameDisplay(QStringLiteral("areano"))->text(), QStringLiteral("台北"));
    auto *kind = f->input<QComboBox>(QStringLiteral("busitypeno"));
    // An unknown filing kind isn't refused: it ends up in the stored row as 9, and its name
    // display stays empty.
    typeInto(kind->lineEdit(), QStringLiteral("9"));   // not in the table: kept, no name
    QCOMPARE(f->nameDisplay(QStringLiteral("busitypeno"))->text(), QString());
    s.messenger().clear();
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(s.messenger().texts().value(0), QStringLiteral("W發票格式 或 檢查碼 沒有選擇，請先選擇"));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(s.count(QStringLiteral("company")), 0);

    // One of the two choices isn't enough: the same message comes again until the invoice format
    // is chosen as well.
    f->input<QComboBox>(QStringLiteral("chkrpno"))->setCurrentIndex(1);
    s.messenger().clear();
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(s.messenger().texts().value(0), QStringLiteral("W發票格式 或 檢查碼 沒有選擇，請先選擇"));
    f->input<QComboBox>(QStringLiteral("recpform"))->setCurrentIndex(9);
    // Answers the question whether to go on adding; No brings the window back to idle, which the
    // condition flag 2 confirms.
    s.messenger().answer(BoxNo);
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    // Reads the row from the store, not from the window. The two choices are stored as 1 and 9,
    // the same numbers as the list positions picked above.
    QCOMPARE(s.column(QStringLiteral("SELECT titleno || '|' || areano || '|' || busitypeno || '|' || chkrpno || '|' || recpform FROM company")),
             QStringList{QStringLiteral("C1|A1|9|1|9")});
    f->release();
}

void TstInvoiceForms::companyQuery()
{
    Site s;
    QVERIFY(s.ok);
    s.addCompany(QStringLiteral("C1"), QStringLiteral("1"), QStringLiteral("甲公司"));
    s.addCompany(QStringLiteral("C2"), QStringLiteral("2"), QStringLiteral("乙公司"));
    auto *f = openShown(new CompanyForm);
    // Opens the search, types, closes it by OK or cancel and returns the key the window then
    // shows. The calls below depend on each other, since each starts from the company the one
    // before left.
    auto query = [&](const QString &typed, bool ok) {
        test::onNextModal<keysearch>([typed, ok](keysearch *w) {
            // The box opens filled with 15 blanks and the text is typed in front of them, so the
            // search has to cope with trailing blanks.
            QCOMPARE(w->keyInput()->Text1()->text(), QString(15, QLatin1Char(' ')));
            typeText(w->keyInput()->Text1(), typed);   // in front of the blanks
            ok ? w->ok() : w->cancel();
        });
        test::click(f->bar()->button(CmdButtons::seabtn));
        return f->keyInput()->Text1()->text();
    };
    QCOMPARE(query(QStringLiteral("C2"), true), QStringLiteral("C2"));
    // Types C1 while C2 is shown, so staying put can be told both from a search that ran and from
    // a jump to the first company.
    QCOMPARE(query(QStringLiteral("C1"), false), QStringLiteral("C2"));     // cancel stays
    QCOMPARE(query(QStringLiteral("C9"), true), QStringLiteral("C1"));      // none: the first
    // The first ten characters still hold a letter behind the blanks, so they match no code and
    // the search falls back to C1. Cutting at the first blank would have found C2.
    QCOMPARE(query(QStringLiteral("C2       long text"), true), QStringLiteral("C1"));   // cut to 10
    QCOMPARE(query(QStringLiteral("C2"), true), QStringLiteral("C2"));
    QCOMPARE(f->pcondflag(), 2);
    f->release();
}

void TstInvoiceForms::companyBrowse()
{
    Site s;
    QVERIFY(s.ok);
    // The names are chosen so that their order differs from the code order: by name the rows run
    // C2, C1, C3. A list still sorted by code would show C1 at the top.
    s.addCompany(QStringLiteral("C1"), QStringLiteral("1"), QStringLiteral("丙公司"));
    s.addCompany(QStringLiteral("C2"), QStringLiteral("2"), QStringLiteral("乙公司"));
    s.addCompany(QStringLiteral("C3"), QStringLiteral("2"), QStringLiteral("甲公司"));
    auto *f = openShown(new CompanyForm);
    // The whole visit to the list is prepared here and runs inside the click on the browse button
    // further down, which returns once the modal window closes.
    test::onNextModal<browsewindow>([](browsewindow *w) {
        QCOMPARE(w->grid()->model()->columnCount(), 15);
        QCOMPARE(w->sortChoice()->count(), 7);
        w->sortChoice()->setCurrentIndex(1);   // by name, Big5 order: 乙 丙 甲
        const QModelIndex cur = w->grid()->Grid1()->currentIndex();
        QCOMPARE(cur.row(), 0);
        QCOMPARE(cur.column(), 1);
        // The highlight belongs to the current cell of the sorted column; the code cell in the
        // same row must not have it.
        QVERIFY(cur.data(Qt::BackgroundRole).isValid());
        QVERIFY(!cur.sibling(0, 0).data(Qt::BackgroundRole).isValid());
        QCOMPARE(w->grid()->currentKey(), QStringLiteral("C2"));
        w->quickFind(QStringLiteral("甲"));
        QCOMPARE(w->grid()->currentKey(), QStringLiteral("C3"));
        QCOMPARE(w->grid()->Grid1()->currentIndex().column(), 1);
        // A double click on any cell chooses its row.
        QTableView *g = w->grid()->Grid1();
        // Column 2 is neither the code nor the sorted name, so the pick can't depend on which cell
        // was hit.
        const QModelIndex phone = g->model()->index(g->currentIndex().row(), 2);
        // The cell may lie outside the visible part of the grid, and a mouse event needs a point
        // inside the viewport.
        g->scrollTo(phone);
        const QPoint at = g->visualRect(phone).center();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
        if (!w->isReleased())
            w->grid()->cancel();   // no pick: the check below fails, nothing hangs
    });
    test::click(f->navigator()->button(NavButtons::browbtn));
    // C3 is the row that the quick find reached, so the double click handed over the found row and
    // not the first one.
    QCOMPARE(f->keyInput()->Text1()->text(), QStringLiteral("C3"));
    test::onNextModal<browsewindow>([](browsewindow *w) { w->grid()->cancel(); });
    test::click(f->navigator()->button(NavButtons::browbtn));
    QCOMPARE(f->keyInput()->Text1()->text(), QStringLiteral("C1"));   // cancel: the first company
    f->release();
}

void TstInvoiceForms::trackLines()
{
    Site s;
    QVERIFY(s.ok);
    auto *f = openShown(new TrackForm);
    QVERIFY(f->bindErrors().isEmpty());
    test::click(f->bar()->button(CmdButtons::newbtn));
    typeInto(f->keyInput()->Text1(), QStringLiteral("9010"));
    db::BufferedView *lines = f->lineView(1);
    // The grid has to be entered before values are set, so that there is a current line to take
    // them.
    QVERIFY(f->lineGrid(1)->enter(true));
    lines->setValue(QStringLiteral("line_no"), QVariant::fromValue(text::Decimal(0)));   // never numbered
    lines->setValue(QStringLiteral("taxtype"), QStringLiteral("3"));
    lines->setValue(QStringLiteral("recphead"), QStringLiteral("QW"));
    // This line gets no values before the next one is inserted. The saved rows below are two, not
    // three, so the empty one was left out.
    QVERIFY(f->lineGrid(1)->insertLine());   // left empty: dropped
    QVERIFY(f->lineGrid(1)->insertLine());
    // The kind's cell offers "3" and "2" and keeps any typed kind.
    QTableView *grid = f->lineGrid(1)->Grid1();
    const QModelIndex cell = grid->model()->index(lines->currentRow(), 1);
    grid->setCurrentIndex(cell);
    grid->edit(cell);
    // The editor exists only while the cell is being edited, so it is looked up as a child of the
    // grid after edit().
    auto *kind = grid->findChild<QComboBox *>();
    QVERIFY(kind);
    QCOMPARE(kind->count(), 2);
    QCOMPARE(kind->itemText(0) + kind->itemText(1), QStringLiteral("32"));
    kind->setEditText(QStringLiteral("7"));
    // commitData is a protected slot of the view, so it is called by name. It carries the typed
    // kind from the editor into the line, as leaving the cell would.
    QVERIFY(QMetaObject::invokeMethod(grid, "commitData", Q_ARG(QWidget *, kind)));
    QCOMPARE(lines->value(QStringLiteral("taxtype")).toString(), QStringLiteral("7"));
    lines->setValue(QStringLiteral("recphead"), QStringLiteral("XY"));
    s.messenger().answer(BoxNo);
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    // Joining with a null would make the whole text null, so these results also show that the two
    // dates are stored as empty and not as null.
    QCOMPARE(s.column(QStringLiteral("SELECT monthno || '|' || taxtype || recphead || '|' || rpbdate || rpedate "
                                     "FROM rphitem ORDER BY _id")),
             (QStringList{QStringLiteral("9010|3QW|"), QStringLiteral("9010|7XY|")}));
    // The line was given number 0 by hand, so a stored value that doesn't start with 0 shows that
    // the save numbered it itself.
    QVERIFY(!s.column(QStringLiteral("SELECT line_no FROM rphitem WHERE recphead = 'QW'")).value(0).startsWith(QLatin1Char('0')));

    // A period without lines is saved too.
    test::click(f->bar()->button(CmdButtons::newbtn));
    typeInto(f->keyInput()->Text1(), QStringLiteral("9012"));
    s.messenger().answer(BoxNo);
    test::click(f->bar()->button(CmdButtons::savebtn));
    // Two periods: 9010 with its lines and 9012 with none.
    QCOMPARE(s.count(QStringLiteral("rphead")), 2);
    f->release();
}

void TstInvoiceForms::endMonth_data()
{
    QTest::addColumn<QString>("company");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("proposed");

    // C1 has filing kind 1 and C2 kind 2. Starting at 9010, the first covers two months and ends
    // at 9011, the second ends in its own month.
    QTest::newRow("two-month filing") << "C1" << "9010" << "" << "9011";
    QTest::newRow("monthly filing") << "C2" << "9010" << "" << "9010";
    QTest::newRow("unknown company") << "C9" << "9010" << "" << "";
    QTest::newRow("empty company code") << "" << "9010" << "" << "";
    // A last month that the clerk has already entered is kept, although the proposal would have
    // been 9011.
    QTest::newRow("last month filled") << "C1" << "9010" << "9012" << "9012";
    // The month carries into the year: December of year 90 is followed by 9101, not 9013.
    QTest::newRow("December of a two-month filing") << "C1" << "9012" << "" << "9101";
    // With a three-digit year the month is still the last two digits, so 11312 becomes 11401.
    QTest::newRow("ROC year 113") << "C1" << "11312" << "" << "11401";
}

void TstInvoiceForms::endMonth()
{
    QFETCH(QString, company);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, proposed);
    Site s;
    QVERIFY(s.ok);
    s.addCompany(QStringLiteral("C1"), QStringLiteral("1"), QStringLiteral("甲公司"));
    s.addCompany(QStringLiteral("C2"), QStringLiteral("2"), QStringLiteral("乙公司"));
    auto *f = openShown(new RangeForm);
    test::click(f->bar()->button(CmdButtons::newbtn));
    typeInto(f->keyInput()->Text1(), QStringLiteral("R1"));
    // The company is entered before the first month, because its filing kind decides how long the
    // proposed period is.
    auto *code = f->input<fgetkey>(QStringLiteral("titleno"));
    typeInto(code->Text1(), company);
    leave(code->Text1());
    // An unknown or empty code shows no name, and the same rows expect no proposed month.
    QCOMPARE(f->companyName()->text(), company == QLatin1String("C1") ? QStringLiteral("甲公司")
                                       : company == QLatin1String("C2") ? QStringLiteral("乙公司") : QString());
    auto *end = f->input<QLineEdit>(QStringLiteral("erecpmoth"));
    // Filled and left before the first month is touched, since the proposal comes when the first
    // month is left.
    if (!last.isEmpty()) {
        typeInto(end, last);
        leave(end);
    }
    auto *begin = f->input<QLineEdit>(QStringLiteral("brecpmoth"));
    typeInto(begin, first);
    leave(begin);
    QCOMPARE(end->text(), proposed);
    f->release();
}

void TstInvoiceForms::rangeInputsRefuseBadText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");

    // The rows with a message must be refused; the rows with an empty one must be accepted without
    // a word. Together they cover the numerals, the counters and the months.
    QTest::newRow("start of seven digits") << "init3" << "1234567" << "W三聯啟始號碼 必須為8位數字";
    QTest::newRow("end with a letter") << "final2" << "0000005A" << "W二聯終止號碼 必須為8位數字";
    QTest::newRow("counter with a letter") << "nowcount3" << "12a" << "W三聯目前號碼 只能輸入數字";
    QTest::newRow("month 13") << "brecpmoth" << "9013" << "W始迄月份 輸入錯誤(例如：90年10月，請輸入 9010)";
    QTest::newRow("month without a year") << "erecpmoth" << "10" << "W始迄月份(迄) 輸入錯誤(例如：90年10月，請輸入 9010)";
    QTest::newRow("eight digits") << "init3" << "00000001" << "";
    // A blank counter is allowed, while a start or end number needs its full eight digits.
    QTest::newRow("blank counter") << "nowcount2" << "" << "";
    // Five digits are accepted when the first three are the year, so a check on length four alone
    // would be wrong.
    QTest::newRow("ROC year 100") << "brecpmoth" << "10001" << "";
}

// A bad text is refused when the input is left, naming the input; the text and the focus stay.
void TstInvoiceForms::rangeInputsRefuseBadText()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    Site s;
    QVERIFY(s.ok);
    auto *f = openShown(new RangeForm);
    test::click(f->bar()->button(CmdButtons::newbtn));
    auto *box = f->input<QLineEdit>(field);
    QVERIFY(box);
    typeInto(box, typed);
    // Drops what opening the window and typing may have shown, so that the messages checked come
    // from leaving the input.
    s.messenger().clear();
    leave(box);
    if (message.isEmpty()) {
        QVERIFY(s.messenger().texts().isEmpty());
        // Focus must have moved on; an input that kept it without a message would hold the clerk
        // there without a reason.
        QVERIFY(QApplication::focusWidget() != box);
    } else {
        QCOMPARE(s.messenger().texts().value(0), message);
        QCOMPARE(QApplication::focusWidget(), box);
        QCOMPARE(box->text(), typed);
    }
    f->release();
}

void TstInvoiceForms::typedRangeNumberAndEntryDate()
{
    Site s;
    QVERIFY(s.ok);
    auto *f = openShown(new RangeForm);
    // Set after the window was opened, because the opening would overwrite it. The date differs
    // from today's, so the check below can tell the two apart.
    app()._xtoday = QDate(2001, 10, 5);   // the working date (the opening set today's)
    test::click(f->bar()->button(CmdButtons::newbtn));
    QVERIFY(f->keyInput()->isEnabled());
    auto *date = f->input<QLineEdit>(QStringLiteral("datadate"));
    // Putting the focus in the empty entry date is enough to have the working date in the record;
    // nothing is typed.
    date->setFocus();
    QCOMPARE(f->master()->value(QStringLiteral("datadate")).toDate(), QDate(2001, 10, 5));
    s.messenger().clear();
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(s.messenger().texts().value(0), QStringLiteral("W序號 不可空白,請輸入"));
    QCOMPARE(s.count(QStringLiteral("recpseq")), 0);
    f->release();
}

void TstInvoiceForms::hiddenPairBlocksSave()
{
    // Running numbers are needed here, because the test also checks that a refused save doesn't
    // use one up.
    Site s(QStringLiteral("0"));
    QVERIFY(s.ok);
    auto *f = openShown(new RangeForm);
    test::click(f->bar()->button(CmdButtons::newbtn));
    db::BufferedView *m = f->master();
    // The values go straight into the record, past the checks made on leaving an input, so the
    // save has to find the bad pair itself.
    m->setValue(QStringLiteral("init3"), QStringLiteral("00000001"));
    m->setValue(QStringLiteral("final3"), QStringLiteral("00000001"));   // equal: accepted
    m->setValue(QStringLiteral("init2"), QStringLiteral("00000050"));
    m->setValue(QStringLiteral("final2"), QStringLiteral("00000049"));
    // Sets the mark, which hides the duplicate track's inputs. Its pair 50 to 49 stays in the
    // record and still blocks the save, though the clerk can't see it.
    test::click(f->input<QCheckBox>(QStringLiteral("rfixmark")));
    QVERIFY(f->duplicateRow().value(1)->isHidden());
    s.messenger().clear();
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(s.messenger().texts().value(0), QStringLiteral("W發票終止號碼不可小於啟始號碼"));
    QCOMPARE(f->pcondflag(), 1);
    // No running number was taken.
    QCOMPARE(s.column(QStringLiteral("SELECT recpseqno FROM seqno")).value(0).trimmed(), QString());

    // Start and end are now equal, which counts as a range of one number and is accepted.
    m->setValue(QStringLiteral("final2"), QStringLiteral("00000050"));
    s.messenger().answer(BoxNo);
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    // The range gets P00001, the first running number, which confirms that the refused attempt
    // spent nothing.
    QCOMPARE(s.column(QStringLiteral("SELECT tradeno || '|' || rfixmark || '|' || final2 FROM recpseq")),
             QStringList{QStringLiteral("P00001|1|00000050")});
    f->release();
}

void TstInvoiceForms::duplicateRowFollowsMark()
{
    Site s;
    QVERIFY(s.ok);
    // The two ranges have opposite marks. The first one shows on opening, so the duplicate row
    // must start hidden and appear on moving to the second.
    QVERIFY(s.add(QStringLiteral("recpseq"), {{QStringLiteral("tradeno"), QStringLiteral("R1")}, {QStringLiteral("rfixmark"), 1}}) > 0);
    QVERIFY(s.add(QStringLiteral("recpseq"), {{QStringLiteral("tradeno"), QStringLiteral("R2")}, {QStringLiteral("rfixmark"), 0}}) > 0);
    auto *f = openShown(new RangeForm);
    const QList<QWidget *> row = f->duplicateRow();
    QCOMPARE(row.size(), 7);
    // Counts instead of giving yes or no, so a single widget that fails to follow the mark shows
    // up as 1 or 6. isHidden looks at the widget's own state and not at whether the window is on
    // screen.
    auto hidden = [&row] {
        int n = 0;
        for (QWidget *w : row)
            n += w->isHidden() ? 1 : 0;
        return n;
    };
    QCOMPARE(hidden(), 7);
    test::click(f->navigator()->button(NavButtons::nextbtn));
    QCOMPARE(hidden(), 0);
    // While editing, the row must follow each click at once, before any save.
    test::click(f->bar()->button(CmdButtons::editbtn));
    test::click(f->input<QCheckBox>(QStringLiteral("rfixmark")));
    QCOMPARE(hidden(), 7);
    test::click(f->input<QCheckBox>(QStringLiteral("rfixmark")));
    QCOMPARE(hidden(), 0);
    f->release();
}

void TstInvoiceForms::lettersList()
{
    Site s;
    QVERIFY(s.ok);
    // One track differs in kind and one in month, so a list that ignored either condition would
    // show ZX or CD among the triplicate letters.
    const QList<QStringList> tracks{{QStringLiteral("9010"), QStringLiteral("3"), QStringLiteral("QW")},
                                    {QStringLiteral("9010"), QStringLiteral("2"), QStringLiteral("ZX")},
                                    {QStringLiteral("9010"), QStringLiteral("3"), QStringLiteral("AB")},
                                    {QStringLiteral("9009"), QStringLiteral("3"), QStringLiteral("CD")}};
    for (const QStringList &t : tracks)
        QVERIFY(s.add(QStringLiteral("rphitem"), {{QStringLiteral("monthno"), t.at(0)}, {QStringLiteral("taxtype"), t.at(1)},
                                                  {QStringLiteral("recphead"), t.at(2)}}) > 0);
    // The month is passed with trailing blanks, which must not matter. QW before AB is the order
    // in which the tracks were added, not the alphabet.
    QCOMPARE(trackLetters(s.db(), QStringLiteral("3"), QStringLiteral("9010  ")), (QStringList{QStringLiteral("QW"), QStringLiteral("AB")}));
    QCOMPARE(trackLetters(s.db(), QStringLiteral("2"), QStringLiteral("9010")), QStringList{QStringLiteral("ZX")});
    // Without a month the list is empty; it doesn't fall back to the tracks of all months.
    QCOMPARE(trackLetters(s.db(), QStringLiteral("3"), QString()), QStringList{});
    QCOMPARE(trackLetters(s.db(), QStringLiteral("3"), QStringLiteral("9011")), QStringList{});

    auto *f = openShown(new RangeForm);
    test::click(f->bar()->button(CmdButtons::newbtn));
    typeInto(f->keyInput()->Text1(), QStringLiteral("R1"));
    auto *end = f->input<QLineEdit>(QStringLiteral("erecpmoth"));
    // The end month comes first, since the letters offered are those of that month.
    typeInto(end, QStringLiteral("9010"));
    leave(end);
    auto *letters = f->input<QComboBox>(QStringLiteral("rphead3"));
    letters->lineEdit()->setFocus();
    QStringList shown;
    for (int i = 0; i < letters->count(); ++i)
        shown << letters->itemText(i);
    QCOMPARE(shown, (QStringList{QStringLiteral("QW"), QStringLiteral("AB")}));
    typeText(letters->lineEdit(), QStringLiteral("MN"));   // letters in no list are taken
    QCOMPARE(f->master()->value(QStringLiteral("rphead3")).toString(), QStringLiteral("MN"));
    // A pick from the drop-down (Alt+Down, Down, Enter) fills the box and the record.
    auto *duplicate = f->input<QComboBox>(QStringLiteral("rphead2"));
    duplicate->lineEdit()->setFocus();
    // Focus moves through the event loop, so the test waits for it before sending keys.
    QTRY_VERIFY(duplicate->lineEdit()->hasFocus());
    QCOMPARE(duplicate->count(), 1);
    QTest::keyClick(duplicate->lineEdit(), Qt::Key_Down, Qt::AltModifier);
    // The drop-down opens and closes with a delay on some platforms; waiting for its state keeps
    // the keys from going to the wrong widget.
    QTRY_VERIFY(duplicate->view()->isVisible());
    QTest::keyClick(duplicate->view(), Qt::Key_Down);
    QTest::keyClick(duplicate->view(), Qt::Key_Return);
    QTRY_VERIFY(!duplicate->view()->isVisible());
    // Lets events still queued after the list closed run, so that the box and the record are
    // compared in their final state.
    QCoreApplication::processEvents();
    QCOMPARE(duplicate->currentText(), QStringLiteral("ZX"));
    QCOMPARE(f->master()->value(QStringLiteral("rphead2")).toString().trimmed(), QStringLiteral("ZX"));
    f->release();
}

// A date button opens the calendar on its field while adding or editing, and nothing otherwise.
void TstInvoiceForms::calendarButtons()
{
    Site s;
    QVERIFY(s.ok);
    auto *f = openShown(new RangeForm);
    int asked = 0;
    const auto standard = masterform::calendarPicker();
    // Replaces the picker shared by the windows with one that answers at once, since a real
    // calendar would wait for a click. It counts its calls through a local variable, so the
    // standard one is put back before the test ends.
    masterform::calendarPicker() = [&asked](QWidget *, const QDate &) {
        ++asked;
        return QDate(2001, 10, 5);
    };
    auto *dateButton = f->findChild<QToolButton *>(QStringLiteral("rpdate3_calendar"));
    QVERIFY(dateButton);
    // The same button is pressed in both states: idle it must not ask at all, while adding it must
    // bring the date into the record.
    dateButton->click();
    QCOMPARE(asked, 0);   // idle: nothing
    test::click(f->bar()->button(CmdButtons::newbtn));
    dateButton->click();
    QCOMPARE(f->master()->value(QStringLiteral("rpdate3")).toDate(), QDate(2001, 10, 5));
    // The duplicate row's date has its button in the row.
    QVERIFY(f->duplicateRow().contains(f->findChild<QToolButton *>(QStringLiteral("rpdate2_calendar"))));
    QVERIFY(f->findChild<QToolButton *>(QStringLiteral("datadate_calendar")));
    masterform::calendarPicker() = standard;
    f->release();
}

void TstInvoiceForms::runningNumbersFromTwoStations()
{
    Site s(QStringLiteral("0"));
    QVERIFY(s.ok);
    // Two windows on one store stand in for two stations. Both start a new range before either
    // saves, which is the case where the numbers could collide.
    auto *a = openShown(new RangeForm);
    auto *b = openShown(new RangeForm);
    test::click(a->bar()->button(CmdButtons::newbtn));
    test::click(b->bar()->button(CmdButtons::newbtn));
    QCOMPARE(a->keyInput()->Text1()->text(), QStringLiteral("P00001"));
    // Both show P00001, because the number shown while adding is a proposal and reserves nothing.
    QCOMPARE(b->keyInput()->Text1()->text(), QStringLiteral("P00001"));
    QVERIFY(!a->keyInput()->isEnabled());
    // The saves run one after the other: the first keeps P00001, and the second is moved on to
    // P00002 without an error or a repeated key.
    for (RangeForm *f : {a, b}) {
        s.messenger().answer(BoxNo);
        test::click(f->bar()->button(CmdButtons::savebtn));
        QCOMPARE(f->pcondflag(), 2);
    }
    QCOMPARE(s.column(QStringLiteral("SELECT tradeno FROM recpseq ORDER BY tradeno")),
             (QStringList{QStringLiteral("P00001"), QStringLiteral("P00002")}));
    QVERIFY(!a->keyInput()->isEnabled());   // for the rest of the form's life
    a->release();
    b->release();
}

// A print run takes a number while the clerk edits the range: the save keeps the new counter.
void TstInvoiceForms::printRunMovesCounterWhileEditing()
{
    Site s;
    QVERIFY(s.ok);
    // The counter stands at 10 when the window reads the range; this is the value the window holds
    // while the clerk edits.
    QVERIFY(s.add(QStringLiteral("recpseq"), {{QStringLiteral("tradeno"), QStringLiteral("R1")},
                                              {QStringLiteral("brecpmoth"), QStringLiteral("9010")},
                                              {QStringLiteral("nowcount3"), QStringLiteral("00000010")},
                                              {QStringLiteral("final3"), QStringLiteral("00000050")}}) > 0);
    auto *f = openShown(new RangeForm);
    test::click(f->bar()->button(CmdButtons::editbtn));
    auto *end = f->input<QLineEdit>(QStringLiteral("erecpmoth"));
    typeInto(end, QStringLiteral("9011"));
    leave(end);
    // A second connection to the same store changes the row after the clerk's edit and before the
    // save, so the window's copy of the counter is out of date.
    QSqlQuery q(s.otherStation());
    QVERIFY(q.exec(QStringLiteral("UPDATE recpseq SET nowcount3 = '00000011', rpdate3 = '2001-10-05'")));
    s.messenger().answer(BoxNo);
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    // The month comes from the clerk, the counter and the last date from the other station. A save
    // that wrote back all fields as they were read would reset the counter to 00000010, and
    // numbers already used would be taken again.
    QCOMPARE(s.column(QStringLiteral("SELECT erecpmoth || '|' || nowcount3 || '|' || rpdate3 FROM recpseq")),
             QStringList{QStringLiteral("9011|00000011|2001-10-05")});
    f->release();
}

void TstInvoiceForms::menuCellsOpen_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("english");
    // Both languages expect the same Chinese title. The suffix keeps the row names distinct, so a
    // failure tells which language it was.
    for (bool english : {false, true}) {
        const char *lang = english ? " in English" : "";
        QTest::newRow(qPrintable(QStringLiteral("company") + lang)) << "company" << "公司資料建立系統" << english;
        QTest::newRow(qPrintable(QStringLiteral("recphead") + lang)) << "recphead" << "發票字軌建立系統" << english;
        QTest::newRow(qPrintable(QStringLiteral("recpseq") + lang)) << "recpseq" << "發票購買設定管理系統" << english;
        QTest::newRow(qPrintable(QStringLiteral("badrecp") + lang)) << "badrecp" << "發票作廢作業處理" << english;
        QTest::newRow(qPrintable(QStringLiteral("precp") + lang)) << "precp" << "發票期間明細表" << english;
        QTest::newRow(qPrintable(QStringLiteral("paytax") + lang)) << "paytax" << "繳款發票列印處理" << english;
        QTest::newRow(qPrintable(QStringLiteral("spaytax") + lang)) << "spaytax" << "預收發票列印處理" << english;
    }
}

void TstInvoiceForms::menuCellsOpen()
{
    QFETCH(QString, name);
    QFETCH(QString, title);
    QFETCH(bool, english);
    Site s;
    QVERIFY(s.ok);
    // Set before the window is created, so the language is already known while it is being built.
    setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
    // Created by name through the factory, the way a menu does it, so a window that was never
    // registered shows up as null here.
    QPointer<stdforms> f = FormFactory::instance().create(name);
    QVERIFY(f);
    // The position handed to open differs for each window and must match its name; the value for
    // badrecp is the one that its own test uses as well.
    const QHash<QString, int> bars{{"company", 33}, {"recphead", 34}, {"recpseq", 35}, {"badrecp", 38}, {"precp", 39}, {"paytax", 36}, {"spaytax", 37}};
    f->open({6, bars.value(name)}, name);
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QCOMPARE(f->windowTitle(), title);
    f->release();
}

QTEST_MAIN(TstInvoiceForms)
#include "tst_invoiceforms.moc"

// The booking query window and its hit list: a typed number answered whole, the state choices,
// the stored order of several rows, the cancelled hit list and the customer number kept as
// typed; the browse window's sorts and quick find; the customer search of the booking form.

#include "bookingfixture.h"

#include "common/appcontext.h"
#include "framework/shapes.h"

#include <QComboBox>
#include <QDir>
#include <QTableView>

using namespace vm;
using namespace vm::test;
using vm::booking::BookingForm;

namespace {

// The text comes back as the input holds it, so callers trim it before comparing it with a short
// number such as A1.
QString keyText(BookingForm *f)
{
    return f->keyInput()->Text1()->text();
}

// The unnamed parameter makes a caller have a BookingSite at hand before the window opens, though
// the body reads nothing from it. The window is made by its registered name, and the cast gives
// null when that name yields some other kind of form, which is why the tests check the result
// first. The helper does not delete the window; a test that opens several does so itself.
querywindow *openQuery(BookingSite &)
{
    stdforms *f = FormFactory::instance().create(QStringLiteral("orsalcsfmt"));
    f->open({QString()}, QStringLiteral("orsalcsfmt"));
    f->show();
    return qobject_cast<querywindow *>(f);
}

// Works as openQuery does, for the customer window. It takes no site, so the caller has to have
// built one before calling.
querywindow *openCustomerSearch()
{
    stdforms *f = FormFactory::instance().create(QStringLiteral("ctmsfmt2"));
    f->open({QString()}, QStringLiteral("ctmsfmt2"));
    f->show();
    return qobject_cast<querywindow *>(f);
}

// The files of the temporary folder.
QStringList tempFiles()
{
    return QDir(app().tempFolder()).entryList(QDir::Files);
}

// Scrolling comes first because visualRect is only useful for a cell inside the visible part. The
// rectangle is in viewport coordinates, so the mouse events go to the viewport and not to the
// table itself.
void doubleClick(QTableView *g, const QModelIndex &idx)
{
    g->scrollTo(idx);
    const QPoint at = g->visualRect(idx).center();
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, at);
}

// The combo boxes carry their field's name as object name, so "clsmark" finds the state choice.
// The result is null when no combo has that name.
QComboBox *choice(querywindow *w, const char *field)
{
    return w->findChild<QComboBox *>(QString::fromLatin1(field));
}

} // namespace

// Each test builds its own BookingSite, stores rows through it and only then opens a window, so no
// test counts on rows of another. A slot ending in _data supplies the rows for the slot of the
// same name without that ending, which Qt Test then runs once per row.
class TestBookingSearch : public QObject
{
    Q_OBJECT
private slots:
    void typedNumberIsTheAnswer();
    void stateChoices_data();
    void stateChoices();
    void severalRowsInStoredOrder();
    void stateAndNameTogether();
    void customerNumberKeptAsTyped();
    void browseSortsAndFinds();
    void customerSearch_data();
    void customerSearch();
    void customerSearchKeysDisableOthers();
    void customerSearchListsFromATemporaryTable();
    void customerSearchLeavesFocusOnTheNumber_data();
    void customerSearchLeavesFocusOnTheNumber();
};

void TestBookingSearch::typedNumberIsTheAnswer()
{
    BookingSite site;
    // The number is 15 characters long, as wide as the blank answer that stateChoices expects, so
    // a number cut short anywhere on its way would show.
    QVERIFY(
        site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("ABCDEFGHIJKLMNO")}})
        > 0);
    querywindow *w = openQuery(site);
    QVERIFY(w);
    typeText(w->keyInput()->Text1(), QStringLiteral("ABCDEFGHIJKLMNO"));
    // No booking carries this name, so a search that joined both inputs would find nothing.
    // Getting the number back shows that the typed number decides alone.
    typeText(w->condition(1), QStringLiteral("nobody"));
    w->ok();
    QCOMPARE(w->pkeyvalue, QStringLiteral("ABCDEFGHIJKLMNO")); // all 15 characters
}

void TestBookingSearch::stateChoices_data()
{
    QTest::addColumn<QString>("typed");
    // The answer is the expected booking number, except for the word "many", which stateChoices
    // takes as a mark that all three bookings should be listed.
    QTest::addColumn<QString>("answer");
    QTest::newRow("結清 finds state 1 only") << QStringLiteral("結清") << QStringLiteral("B1");
    QTest::newRow("保留") << QStringLiteral("保留") << QStringLiteral("B2");
    QTest::newRow("no choice: nothing") << QStringLiteral("訂房") << QStringLiteral("many");
}

void TestBookingSearch::stateChoices()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    BookingSite site;
    // Number and state run together: B0 has state 0, B1 state 1 and B2 state 2. The booking number
    // that comes back therefore tells which state was searched for.
    for (int i = 0; i < 3; ++i)
        QVERIFY(site.add(QStringLiteral("orsalc"),
                         {{QStringLiteral("salcno"), QStringLiteral("B%1").arg(i)},
                          {QStringLiteral("clsmark"), i}})
                > 0);
    querywindow *w = openQuery(site);
    QVERIFY(w);
    QComboBox *state = choice(w, "clsmark");
    // The box has to be editable, since the last data row sets a text that is not among its
    // choices.
    QVERIFY(state && state->isEditable());
    state->setEditText(typed);
    QStringList listed;
    // The handler is set before ok() because the hit list opens during that call, and the checks
    // right after it already need the result. The rows with a single answer do not look at the
    // collected list.
    whenOpen<hitlist>([&listed](hitlist *h) {
        for (int r = 0; r < h->grid()->model()->rowCount(); ++r)
            listed << h->grid()->model()->index(r, 0).data().toString();
        h->grid()->cancel();
    });
    w->ok();
    if (answer == QLatin1String("many")) {
        QCOMPARE(listed.size(), 3); // a text that is no choice adds no condition
        // A cancelled list answers with 15 blanks, not with an empty string, so this comparison is
        // made without trimming.
        QCOMPARE(w->pkeyvalue, QString(15, QLatin1Char(' ')));
    } else {
        QCOMPARE(w->pkeyvalue.trimmed(), answer);
    }
}

void TestBookingSearch::severalRowsInStoredOrder()
{
    BookingSite site;
    // Z9, A1, M5 is neither rising nor falling, so a list sorted by number (A1, M5, Z9) could not
    // pass for the stored order. The apostrophe in the names checks that a quote in the search
    // text does no harm to the query.
    for (const char *no : {"Z9", "A1", "M5"})
        QVERIFY(
            site.add(QStringLiteral("orsalc"),
                     {{QStringLiteral("salcno"), QString::fromLatin1(no)},
                      {QStringLiteral("ctmname"), QStringLiteral("O'Neil %1").arg(QString::fromLatin1(no))}})
            > 0);
    // This booking has a different name and must stay out of the list; without it a search that
    // ignored the name would pass too.
    QVERIFY(site.add(QStringLiteral("orsalc"),
                     {{QStringLiteral("salcno"), QStringLiteral("X1")},
                      {QStringLiteral("ctmname"), QStringLiteral("Other")}})
            > 0);
    querywindow *w = openQuery(site);
    QVERIFY(w);
    typeText(w->condition(1), QStringLiteral("O'Neil"));
    QStringList listed, states;
    whenOpen<hitlist>([&](hitlist *h) {
        for (int r = 0; r < h->grid()->model()->rowCount(); ++r) {
            listed << h->grid()->model()->index(r, 0).data().toString().trimmed();
            QStringList codes;
            // Columns 5 to 8 hold the four coded fields. Joining their shown texts with a slash
            // lets one string stand for the whole row in the comparison below.
            for (int c = 5; c <= 8; ++c)
                codes << h->grid()->model()->index(r, c).data().toString();
            states << codes.join('/');
        }
        // ok() takes the current row, so the third row is made current first. Counting from 0, row
        // 2 of Z9, A1, M5 is M5, the number expected at the end.
        h->grid()->Grid1()->setCurrentIndex(h->grid()->model()->index(2, 0));
        h->grid()->ok();
    });
    w->ok();
    QCOMPARE(listed, (QStringList{QStringLiteral("Z9"), QStringLiteral("A1"), QStringLiteral("M5")}));
    // Saved with no choice (0): 狀態, 稅別, 確認 and 類別 show their last texts.
    const QString none = QStringLiteral("取消/免稅/已確認/備取");
    QCOMPARE(states, (QStringList{none, none, none}));
    QCOMPARE(w->pkeyvalue.trimmed(), QStringLiteral("M5"));
}

// A state with a name: the rows of that state whose name holds the text (any case of Latin
// letters), in the order they were stored.
void TestBookingSearch::stateAndNameTogether()
{
    BookingSite site;
    // The four rows with state 2 and 王五 hold the text at the start, within a longer name, or at
    // the end. K1 and K6 match by name but have states 1 and 3, and K0 has state 2 but another
    // name, so each condition has rows that it alone must drop.
    const QList<std::tuple<const char *, const char *, int>> rows{
        {"K3", "王五", 2}, {"K1", "王五", 1}, {"K2", "王五五", 2}, {"K0", "李四", 2},
        {"K5", "小王五", 2}, {"K6", "Wang 王五", 3}, {"K4", "wang王五", 2}};
    for (const auto &[no, name, state] : rows)
        QVERIFY(site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QString::fromLatin1(no)},
                                                    {QStringLiteral("ctmname"), QString::fromUtf8(name)},
                                                    {QStringLiteral("clsmark"), state}})
                > 0);
    // 保留 is state 2. With 王五 that leaves K3, K2, K5 and K4 in stored order. With WANG both K6 and
    // K4 match by name, but K6 has state 3, so K4 is the only one left.
    const QList<QPair<QString, QStringList>> cases{
        {QStringLiteral("王五"), {QStringLiteral("K3"), QStringLiteral("K2"), QStringLiteral("K5"), QStringLiteral("K4")}},
        {QStringLiteral("WANG"), {QStringLiteral("K4")}}};
    for (const auto &[typed, expected] : cases) {
        querywindow *w = openQuery(site);
        QVERIFY(w);
        typeText(w->condition(1), typed);
        choice(w, "clsmark")->setEditText(QStringLiteral("保留"));
        QStringList listed;
        if (expected.size() > 1)   // one row is the answer, with no list
            whenOpen<hitlist>([&listed](hitlist *h) {
                for (int r = 0; r < h->grid()->model()->rowCount(); ++r)
                    listed << h->grid()->model()->index(r, 0).data().toString().trimmed();
                h->grid()->cancel();
            });
        w->ok();
        if (expected.size() == 1)
            QCOMPARE(w->pkeyvalue.trimmed(), expected.first());
        else
            QCOMPARE(listed, expected);
        // Each case opens a window of its own, and the old one goes before the next is made, so no
        // typed text carries over.
        delete w;
    }
}

void TestBookingSearch::customerNumberKeptAsTyped()
{
    BookingSite site;
    // With this setting on, the test can tell the two inputs apart: the booking number is turned
    // to upper case while the customer number must not be.
    setSetting(QStringLiteral("uppercase_key_input"), QStringLiteral("1"));
    // The two customers differ only in the case of one letter, so a search that ignored case would
    // mix up their bookings.
    for (const char *no : {"c1", "C1"})
        QVERIFY(site.add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), QString::fromLatin1(no)}}) > 0);
    const QList<QPair<const char *, const char *>> bookings{{"B1", "c1"}, {"B2", "C1"}, {"B3", "c1"}};
    for (const auto &[no, ctm] : bookings)
        QVERIFY(site.add(QStringLiteral("orsalc"),
                         {{QStringLiteral("salcno"), QString::fromLatin1(no)},
                          {QStringLiteral("ctmno"), QString::fromLatin1(ctm)},
                          {QStringLiteral("ctmname"), QStringLiteral("N%1").arg(QString::fromLatin1(no))}})
                > 0);
    querywindow *w = openQuery(site);
    QVERIFY(w);
    typeText(w->keyInput()->Text1(), QStringLiteral("b"));
    QCOMPARE(w->keyInput()->Text1()->text(), QStringLiteral("B")); // the booking number in upper case
    // The key is emptied again because a typed booking number would decide the search by itself,
    // and the customer condition would then not be tested.
    w->keyInput()->Text1()->clear();
    typeText(w->condition(0), QStringLiteral("c1"));
    QCOMPARE(w->condition(0)->text(), QStringLiteral("c1"));
    QStringList listed;
    // It starts as false so that the check after ok() also fails when the handler has not run.
    bool stayedOpen = false;
    whenOpen<hitlist>([&](hitlist *h) {
        QTableView *g = h->grid()->Grid1();
        for (int r = 0; r < g->model()->rowCount(); ++r)
            listed << g->model()->index(r, 0).data().toString().trimmed();
        // Row 1 is B3, the second of the two bookings of c1. Both double clicks aim at that row
        // and differ only in the column.
        doubleClick(g, g->model()->index(1, 2)); // the name column picks nothing
        // The state is read between the two double clicks, since the second one picks the row and
        // ends the list.
        stayedOpen = !h->isReleased();
        doubleClick(g, g->model()->index(1, 1)); // the customer number picks the row
    });
    w->ok();
    // B2 belongs to C1 in upper case and is missing here, which shows that the match respects
    // case.
    QCOMPARE(listed, (QStringList{QStringLiteral("B1"), QStringLiteral("B3")}));
    QVERIFY(stayedOpen);
    QCOMPARE(w->pkeyvalue.trimmed(), QStringLiteral("B3"));
}

void TestBookingSearch::browseSortsAndFinds()
{
    BookingSite site;
    // The telephones run in another order than the numbers: sorted by telephone the bookings come
    // as A2 (02), A3 (05), A1 (07). The two orders can therefore not be mistaken for each other.
    const QList<QPair<const char *, const char *>> bookings{{"A1", "07-300"}, {"A2", "02-100"}, {"A3", "05-200"}};
    for (const auto &[no, tel] : bookings)
        QVERIFY(site.add(QStringLiteral("orsalc"),
                         {{QStringLiteral("salcno"), QString::fromLatin1(no)},
                          {QStringLiteral("tel1"), QString::fromLatin1(tel)}})
                > 0);
    BookingForm *f = site.openForm();
    QVERIFY(f);
    QCOMPARE(keyText(f).trimmed(), QStringLiteral("A1"));
    QStringList firstOrder, telOrder;
    // The starting values differ from the expected ones (3, -1 and 3), so a handler that did not
    // run cannot pass unnoticed.
    int telColumn = -1, afterTypedSort = 0, focusColumn = -1;
    QString typedSortOrder;
    whenOpen<browsewindow>([&](browsewindow *b) {
        for (int r = 0; r < b->rowCount(); ++r)
            firstOrder << b->keyAt(r).trimmed();
        b->sortByCaption(QStringLiteral("電話"));
        telColumn = b->highlightedColumn();
        for (int r = 0; r < b->rowCount(); ++r)
            telOrder << b->keyAt(r).trimmed();
        b->sortByCaption(QStringLiteral("nothing")); // keeps the order, drops the highlight
        afterTypedSort = b->highlightedColumn();
        typedSortOrder = b->keyAt(0).trimmed();
        // The unknown caption dropped the highlight, so the telephone sort is made again before
        // the quick find. With 04 the find passes 02-100 and stops at 05-200, which is A3.
        b->sortByCaption(QStringLiteral("電話"));
        b->quickFind(QStringLiteral("04"));
        focusColumn = b->grid()->Grid1()->currentIndex().column();
        // Closing with ok() hands the row found to the booking form, whose key input is checked at
        // the end.
        b->grid()->ok();
    });
    click(f->navigator()->button(NavButtons::browbtn));
    QCOMPARE(firstOrder, (QStringList{QStringLiteral("A1"), QStringLiteral("A2"), QStringLiteral("A3")}));
    QCOMPARE(telOrder, (QStringList{QStringLiteral("A2"), QStringLiteral("A3"), QStringLiteral("A1")}));
    QCOMPARE(telColumn, 3);
    QCOMPARE(afterTypedSort, -1);
    QCOMPARE(typedSortOrder, QStringLiteral("A2"));
    QCOMPARE(focusColumn, 3);
    QCOMPARE(keyText(f).trimmed(), QStringLiteral("A3")); // the first telephone at or after 04
}

void TestBookingSearch::customerSearchLeavesFocusOnTheNumber_data()
{
    // The value serves twice: as the number typed into the search and as the number expected in
    // the form afterwards. In the blank case the customer input has to stay blank.
    QTest::addColumn<QString>("chosen");   // blank: the search closed without one
    QTest::newRow("a customer chosen") << QStringLiteral("C1");
    QTest::newRow("closed without one") << QString();
}

// The "..." button takes no focus; after the customer search the clerk types on from 客戶編號,
// not from the input that had the focus before the click.
void TestBookingSearch::customerSearchLeavesFocusOnTheNumber()
{
    QFETCH(QString, chosen);
    BookingSite site;
    QVERIFY(site.add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), QStringLiteral("C1")},
                                             {QStringLiteral("ctmname"), QStringLiteral("王一")}})
            > 0);
    BookingForm *f = site.openForm();
    QVERIFY(f);
    click(f->bar()->button(CmdButtons::newbtn));
    QCOMPARE(f->pcondflag(), 1);
    auto *tel = f->input<QLineEdit>(QStringLiteral("tel1"));
    // The focus is put on a different input on purpose. If the search simply gave it back to where
    // it was, the last check would find the telephone and fail. The check that follows waits,
    // because focus may change only once events are handled.
    tel->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), tel);
    whenOpen<querywindow>([chosen](querywindow *w) {
        if (chosen.isEmpty()) {
            w->cancel();
            return;
        }
        typeText(w->keyInput()->Text1(), chosen);
        w->ok();
    });
    click(f->button(QStringLiteral("ctmsearch")));
    // The key field is a composite widget. The focus lands on the line edit inside it, so that is
    // the widget to compare.
    QLineEdit *number = f->input<fgetkey>(QStringLiteral("ctmno"))->Text1();
    QCOMPARE(number->text().trimmed(), chosen);
    // The window's own focus input: the one it gives the keyboard back to when active again.
    QTRY_COMPARE(f->window()->focusWidget(), number);
}

void TestBookingSearch::customerSearch_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    // The name 王 fits C1 only, while the number typed is C2. The answer C2 shows that the number
    // wins over the name.
    QTest::newRow("number with a name: the number") << "C2" << 2 << "王"
                                                    << "C2";
    // Condition 4 is the telephone and condition 2, used by the other rows, is the name. C2 has
    // 0912 in tel2 and motel2, so searching those fields as well would find two customers instead
    // of C1 alone.
    QTest::newRow("phone: tel1 only") << "" << 4 << "0912"
                                      << "C1";
    QTest::newRow("name with an apostrophe") << "" << 2 << "O'Neil"
                                             << "C2";
    QTest::newRow("none found: blank") << "" << 2 << "nobody"
                                       << "";
}

void TestBookingSearch::customerSearch()
{
    QFETCH(QString, key);
    QFETCH(int, condition);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    BookingSite site;
    QVERIFY(site.add(QStringLiteral("ctm"),
                     {{QStringLiteral("ctmno"), QStringLiteral("C1")},
                      {QStringLiteral("ctmname"), QStringLiteral("王大同")},
                      {QStringLiteral("tel1"), QStringLiteral("0912-111")}})
            > 0);
    QVERIFY(site.add(QStringLiteral("ctm"),
                     {{QStringLiteral("ctmno"), QStringLiteral("C2")},
                      {QStringLiteral("ctmname"), QStringLiteral("O'Neil")},
                      {QStringLiteral("tel2"), QStringLiteral("0912-222")},
                      {QStringLiteral("motel2"), QStringLiteral("0912-333")}})
            > 0);
    stdforms *f = FormFactory::instance().create(QStringLiteral("ctmsfmt2"));
    f->open({QString()}, QStringLiteral("ctmsfmt2"));
    f->show();
    auto *w = qobject_cast<querywindow *>(f);
    QVERIFY(w);
    // A blank key is not typed at all, so these rows search by the condition alone.
    if (!key.isEmpty())
        typeText(w->keyInput()->Text1(), key);
    typeText(w->condition(condition), text);
    w->ok();
    // The answer is trimmed because a search without a hit gives blanks, which then compare equal
    // to the empty text of the last data row.
    QCOMPARE(w->pkeyvalue.trimmed(), answer);
}

void TestBookingSearch::customerSearchKeysDisableOthers()
{
    BookingSite site;
    // The setting is on here as well, yet the letters typed into this window's key and kind are
    // expected to stay in lower case.
    setSetting(QStringLiteral("uppercase_key_input"), QStringLiteral("1"));
    QVERIFY(site.add(QStringLiteral("ckind"), {{QStringLiteral("ckindno"), QStringLiteral("vip")}}) > 0);
    // C1 and C3 get the kind vip and C2 gets std, while 王 begins the names of C1 and C2. Only C1
    // meets both conditions, so the last search has one answer.
    const QList<QPair<const char *, const char *>> customers{{"C1", "王一"}, {"C2", "王二"}, {"C3", "李三"}};
    for (const auto &[no, name] : customers)
        QVERIFY(site.add(QStringLiteral("ctm"),
                         {{QStringLiteral("ctmno"), QString::fromLatin1(no)},
                          {QStringLiteral("ctmname"), QString::fromUtf8(name)},
                          {QStringLiteral("ckindno"), no[1] == '2' ? QStringLiteral("std") : QStringLiteral("vip")}})
                > 0);
    querywindow *w = openCustomerSearch();
    QVERIFY(w);
    QLineEdit *key = w->keyInput()->Text1();
    QLineEdit *kind = w->condition(0);
    QLineEdit *name = w->condition(2);
    // Gives one digit per input, 1 for enabled, in the order key, kind, condition 1, name,
    // condition 3, condition 4. So "010000" means that only the kind can still be typed into.
    const auto enabled = [&] {
        QString s;
        for (QLineEdit *e : {key, kind, w->condition(1), name, w->condition(3), w->condition(4)})
            s += e->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        return s;
    };
    typeText(name, QStringLiteral("王"));
    QCOMPARE(enabled(), QStringLiteral("111111")); // a text input toggles nothing
    typeText(kind, QStringLiteral("vip"));
    QCOMPARE(kind->text(), QStringLiteral("vip")); // letters as typed
    QCOMPARE(enabled(), QStringLiteral("010000"));
    QCOMPARE(name->text(), QStringLiteral("王")); // kept, and still narrowing
    // Emptying the input that disabled the others must enable them again; the same is checked for
    // the key further down.
    kind->clear();
    QCOMPARE(enabled(), QStringLiteral("111111"));
    typeText(key, QStringLiteral("c"));
    QCOMPARE(key->text(), QStringLiteral("c"));
    QCOMPARE(enabled(), QStringLiteral("100000"));
    key->clear();
    QCOMPARE(enabled(), QStringLiteral("111111"));
    // The name still holds 王 from the start of the test, although its input is disabled once the
    // kind is typed. Kind alone would give C1 and C3.
    typeText(kind, QStringLiteral("vip"));
    w->ok();
    QCOMPARE(w->pkeyvalue.trimmed(), QStringLiteral("C1")); // vip and 王: one customer, at once
}

void TestBookingSearch::customerSearchListsFromATemporaryTable()
{
    BookingSite site;
    // The customer hit list is the customers area's; a plain one under its name stands in here.
    if (!FormFactory::instance().has(QStringLiteral("lookctm")))
        registerShape(HitListDecl{QStringLiteral("lookctm"),
                                  "客戶資料瀏覽視窗",
                                  QStringLiteral("ctmno"),
                                  {{QStringLiteral("ctmno"), QStringLiteral("客戶代號")}},
                                  QString(10, QLatin1Char(' '))});
    for (const char *no : {"C9", "C1", "C5"})
        QVERIFY(site.add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), QString::fromLatin1(no)}}) > 0);
    // The folder may already hold files, so the test compares with this list, taken before the
    // window opens, and does not expect an empty folder.
    const QStringList before = tempFiles();
    querywindow *w = openCustomerSearch();
    QVERIFY(w);
    QStringList listed, whileOpen;
    whenOpen<hitlist>([&](hitlist *h) {
        // The files are read inside the handler because the extra one exists only while the list
        // is open; after ok() it is gone again.
        whileOpen = tempFiles();
        for (int r = 0; r < h->grid()->model()->rowCount(); ++r)
            listed << h->grid()->model()->index(r, 0).data().toString().trimmed();
        h->grid()->cancel();
    });
    w->ok(); // every input blank: every customer
    QCOMPARE(listed, (QStringList{QStringLiteral("C9"), QStringLiteral("C1"), QStringLiteral("C5")}));
    QCOMPARE(whileOpen.size(), before.size() + 1);
    QCOMPARE(tempFiles(), before); // erased before the window closed
    // The cancelled search gives 10 blanks, the width of a customer number's blank value, where
    // the booking search gives 15.
    QCOMPARE(w->pkeyvalue, QString(10, QLatin1Char(' ')));
}

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestBookingSearch)
#include "tst_bookingsearch.moc"

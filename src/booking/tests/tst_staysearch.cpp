// The stay search and pick windows and the customer stay history, through their widgets: what
// each hands back, which rows its hit list gets, the mutual disabling of the criteria, the browse
// window's sorts and seek, and the customer stay history.

#include "stayfixture.h"

#include "booking/staysearch.h"
#include "framework/shapes.h"
#include "framework/showgrid.h"

#include <QDateEdit>
#include <QImage>
#include <QPixmap>
#include <QTableView>

using namespace vm;
using namespace vm::test;
using namespace vm::booking;
using vm::text::Decimal;

namespace {

// Four stays, stored out of number order (S03, S01, S02, S04) so that a sorted list can be told
// from one in stored order. The same few records serve all the tests, so changing a date, phone or
// name here moves the expected rows in several data tables at once.
class SearchSite : public StaySite
{
public:
    SearchSite()
    {
        // The customer hit list belongs to the customers area, after this one: a list of its shape.
        if (!FormFactory::instance().has(QStringLiteral("lookctm"))) {
            // Form registration outlives one test, while a SearchSite is built again for every
            // data row, so the shape is added only when the factory doesn't have it yet.
            BrowseDecl hits;
            hits.name = QStringLiteral("lookctm");
            hits.title = "客戶資料瀏覽視窗";
            hits.view = QStringLiteral("ctm_v");
            hits.key = QStringLiteral("ctmno");
            hits.rowsFromOpener = true;
            hits.columns = {{QStringLiteral("ctmno"), QStringLiteral("客戶代號")},
                            {QStringLiteral("ctmname"), QStringLiteral("客戶名稱")}};
            // Ten blanks, the width customerSearch compares against: its row without hits cancels
            // this list and expects exactly this value.
            hits.cancelValue = QString(10, QLatin1Char(' '));
            registerShape(hits);
        }
        // The name comes as a QString because it holds Chinese text, which fromLatin1 would
        // garble. The other texts are plain ASCII.
        const auto stay = [this](const char *no, const QDate &day, const char *salcno, const char *ctmno,
                                 const QString &name, const char *tel, const char *mob) {
            add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QString::fromLatin1(no)},
                                         {QStringLiteral("datadate"), day},
                                         {QStringLiteral("salcno"), QString::fromLatin1(salcno)},
                                         {QStringLiteral("ctmno"), QString::fromLatin1(ctmno)},
                                         {QStringLiteral("ctmname"), name},
                                         {QStringLiteral("tel1"), QString::fromLatin1(tel)},
                                         {QStringLiteral("mobtel"), QString::fromLatin1(mob)}});
        };
        // Dates count from the program's working date, the same value the tests offset from, so
        // the expected rows don't depend on the day the tests run.
        const QDate today = app()._xtoday;
        stay("S03", today, "B1", "C1", QStringLiteral("王大明"), "02-1111", "0911");
        stay("S01", today, "B2", "C2", QStringLiteral("李小華"), "03-2222", "0922");
        // The one stay dated the day before: a search limited to the working date has to leave it
        // out.
        stay("S02", today.addDays(-1), "B1", "C1", QStringLiteral("王大明"), "02-3333", "0933");
        // A guest with neither booking nor customer number. A search for a blank customer would
        // match this stay on plain equality, which the blank row of history guards against.
        stay("S04", today, "", "", QStringLiteral("路人"), "04-4444", "0944");
        // Only B1 gets a booking record. B2 is named on S01 but has none here, and
        // staySearchFillsFromStayAndBooking uses it as the missing booking.
        add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B1")},
                                       {QStringLiteral("ctmno"), QStringLiteral("C1")},
                                       {QStringLiteral("ctmname"), QStringLiteral("王大明")}});
        // The two customers are made to collide: 1234 is also the start of C2's 12345678, and 0987
        // stands in motel here but in motel2 there. A search that compares prefixes or reads the
        // wrong column gives the wrong customer.
        add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), QStringLiteral("C1")},
                                    {QStringLiteral("ctmname"), QStringLiteral("王大明")},
                                    {QStringLiteral("idno"), QStringLiteral("1234")},
                                    {QStringLiteral("motel"), QStringLiteral("0987")}});
        add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), QStringLiteral("C2")},
                                    {QStringLiteral("ctmname"), QStringLiteral("李小華")},
                                    {QStringLiteral("idno"), QStringLiteral("12345678")},
                                    {QStringLiteral("motel2"), QStringLiteral("0987")},
                                    {QStringLiteral("addressr"), QStringLiteral("台中市")}});
    }
};

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data only fills the table for the
// slot named before the suffix, which then runs once per row with its own SearchSite.
class TestStaySearch : public QObject
{
    Q_OBJECT
private slots:
    void seekFromBlank();
    void staySearch_data();
    void staySearch();
    void staySearchFillsFromStayAndBooking();
    void settlementStaySearch_data();
    void settlementStaySearch();
    void customerSearch_data();
    void customerSearch();
    void browseSortsAndSeek();
    void history_data();
    void history();
};

void TestStaySearch::seekFromBlank()
{
    SearchSite site;
    QStringList listed;
    // The handler must be set before showForm, which returns only once the window is closed. It
    // reads the rows first and then accepts, so the current row, S01, becomes the answer.
    onNextModal<seekwindow>([&](seekwindow *w) {
        listed = keys(w->grid()->Grid1()->model());
        click(w->grid()->Command1());
    });
    const QString picked = showForm(QStringLiteral("seekstay"), {QString(), 1, 1});
    QCOMPARE(listed, (QStringList{"S01", "S02", "S03", "S04"}));
    QCOMPARE(picked.trimmed(), QStringLiteral("S01"));
}

// An empty hits list means the list opened without rows, while "-" means it never opened. An empty
// answer stands for blanks, as the test pads it to the key width.
void TestStaySearch::staySearch_data()
{
    QTest::addColumn<QString>("stay");
    QTest::addColumn<QString>("booking");
    QTest::addColumn<int>("fromDays");   // days after the working date
    QTest::addColumn<int>("toDays");
    QTest::addColumn<bool>("cancelHits");
    QTest::addColumn<QStringList>("hits");   // rows lookstay got; "-" when it did not open
    QTest::addColumn<QString>("answer");
    QTest::newRow("presets: today's stays") << "" << "" << 0 << 0 << false
                                            << QStringList{"S01", "S03", "S04"} << "S01";
    // The range runs from the day after to the working date, so no stay can fall in it. The list
    // still opens, and accepting it without a row gives blanks.
    QTest::newRow("from after to: nothing") << "" << "" << 1 << 0 << false << QStringList{} << "";
    // The two days cover all four stays, so it is the booking alone that cuts them to S02 and S03.
    QTest::newRow("a booking narrows") << "" << "B1" << -1 << 0 << false << QStringList{"S02", "S03"} << "S02";
    QTest::newRow("typed number: no list") << "S02" << "B1" << 0 << 0 << false << QStringList{"-"} << "S02";
    // The same rows as the first case, but cancelled, so the blanks come from the cancel and not
    // from a lack of hits.
    QTest::newRow("hit list cancelled") << "" << "" << 0 << 0 << true << QStringList{"S01", "S03", "S04"}
                                        << "";
}

void TestStaySearch::staySearch()
{
    QFETCH(QString, stay);
    QFETCH(QString, booking);
    QFETCH(int, fromDays);
    QFETCH(int, toDays);
    QFETCH(bool, cancelHits);
    QFETCH(QStringList, hits);
    QFETCH(QString, answer);
    SearchSite site;
    auto *w = openWindow<StaySearchWindow>(QStringLiteral("staysfmt"), {QString()});
    QVERIFY(w);
    if (!stay.isEmpty())
        typeText(w->stayInput()->Text1(), stay);
    if (!booking.isEmpty()) {
        w->bookingInput()->Text1()->setFocus();
        typeText(w->bookingInput()->Text1(), booking);
    }
    // A stay number turns the dates off once its field is left, so they are set only for rows that
    // search by criteria.
    if (stay.isEmpty()) {
        w->fromDate()->setDate(app()._xtoday.addDays(fromDays));
        w->toDate()->setDate(app()._xtoday.addDays(toDays));
    }
    // The marker survives only if the handler below never runs, which is how a search that skips
    // its hit list is recognised.
    QStringList got{QStringLiteral("-")};
    onNextModal<hitlist>([&](hitlist *h) {
        got = keys(h->grid()->Grid1()->model());
        click(cancelHits ? h->grid()->Command2() : h->grid()->Command1());
    });
    w->ok();
    QCOMPARE(got, hits);
    // The answer has the full key width of fifteen: S01 is followed by twelve blanks, and no pick
    // is fifteen blanks, not an empty string.
    QCOMPARE(w->pkeyvalue, answer.leftJustified(15, QLatin1Char(' ')));
    delete w;

    // Cancel: NOSHOW and four blanks.
    auto *c = openWindow<StaySearchWindow>(QStringLiteral("staysfmt"), {QString()});
    click(c->cancelButton());
    // Cancelling the window itself differs from cancelling its hit list: a marker ten characters
    // wide instead of fifteen blanks, so the two can be told apart.
    QCOMPARE(c->pkeyvalue, QStringLiteral("NOSHOW    "));
    delete c;
}

// Calls the leave handlers directly, so the look-ups are checked without relying on focus events.
// First a stay fills and locks the other criteria, then clearing it frees them, then a booking is
// looked up by itself.
void TestStaySearch::staySearchFillsFromStayAndBooking()
{
    SearchSite site;
    auto *w = openWindow<StaySearchWindow>(QStringLiteral("staysfmt"), {QString()});
    QVERIFY(w);
    w->stayInput()->Text1()->setFocus();
    typeText(w->stayInput()->Text1(), QStringLiteral("S02"));
    w->leaveStay();
    QVERIFY(!w->bookingInput()->Text1()->isEnabled());
    QVERIFY(!w->fromDate()->isEnabled());
    QCOMPARE(w->bookingInput()->value().trimmed(), QStringLiteral("B1"));
    QCOMPARE(w->customerName()->text(), QStringLiteral("王大明"));
    // The date is taken from the stay found: S02 lies one day before the working date.
    QCOMPARE(w->fromDate()->date(), app()._xtoday.addDays(-1));
    w->stayInput()->Text1()->clear();
    w->leaveStay();
    QVERIFY(w->bookingInput()->Text1()->isEnabled());
    // A booking gives its customer; a missing one blanks both.
    w->bookingInput()->Text1()->setText(QStringLiteral("B2"));
    // B2 appears on stay S01 but has no orsalc record, so this shows that the look-up goes by
    // bookings and not by stays.
    w->leaveBooking();
    QVERIFY(w->customerInput()->value().isEmpty());
    QVERIFY(w->customerName()->text().isEmpty());
    w->bookingInput()->Text1()->setText(QStringLiteral("B1"));
    w->leaveBooking();
    QCOMPARE(w->customerInput()->value().trimmed(), QStringLiteral("C1"));
    QCOMPARE(w->customerName()->text(), QStringLiteral("王大明"));
    delete w;
}

void TestStaySearch::settlementStaySearch_data()
{
    QTest::addColumn<QString>("stay");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("phone");
    QTest::addColumn<QStringList>("hits");
    QTest::addColumn<QString>("answer");
    QTest::newRow("number: no list") << "S04" << "" << "" << "" << QStringList{"-"} << "S04";
    // C2 is 李小華, whose name has no 王. Applying both criteria would find nothing, so getting S01
    // proves that the customer number wins.
    QTest::newRow("customer before name") << "" << "C2" << "王" << "" << QStringList{"S01"} << "S01";
    // Both stays carry the same name, so the sort leaves them tied and S03, stored first, stays
    // ahead of S02.
    QTest::newRow("name contained, by name") << "" << "" << "大" << "" << QStringList{"S03", "S02"} << "S03";
    // All four mobiles begin with 09 and no tel1 does. The order still follows tel1 (02-1111,
    // 02-3333, 03-2222, 04-4444); by mobile, S01 with 0922 would come before S02 with 0933.
    QTest::newRow("phone or mobile begins") << "" << "" << "" << "09" << QStringList{"S03", "S02", "S01", "S04"}
                                           << "S03";
    // The underscore stands for one character, so 0_- fits 02-, 03- and 04- in tel1. The mobiles
    // have no hyphen and can't match.
    QTest::newRow("a wildcard as in the query windows") << "" << "" << "" << "0_-" << QStringList{"S03", "S02", "S01", "S04"}
                                                        << "S03";
    QTest::newRow("nothing typed") << "" << "" << "" << "" << QStringList{"-"} << "";
}

void TestStaySearch::settlementStaySearch()
{
    QFETCH(QString, stay);
    QFETCH(QString, customer);
    QFETCH(QString, name);
    QFETCH(QString, phone);
    QFETCH(QStringList, hits);
    QFETCH(QString, answer);
    SearchSite site;
    auto *w = openWindow<SettlementStaySearch>(QStringLiteral("orcshstaysfmt"), {QString(15, QLatin1Char(' '))});
    QVERIFY(w);
    QVERIFY(w->phoneInput()->isEnabled());
    w->stayInput()->Text1()->setText(stay);
    // Setting the text is enough to switch the phone box; unlike the booking look-up above, no
    // leave call is needed.
    QCOMPARE(w->phoneInput()->isEnabled(), stay.isEmpty());
    w->customerInput()->Text1()->setText(customer);
    w->nameInput()->setText(name);
    // setText would fill even a disabled box, which a user can't do, so the phone is entered only
    // while the box is open.
    if (w->phoneInput()->isEnabled())
        w->phoneInput()->setText(phone);
    QStringList got{QStringLiteral("-")};
    onNextModal<hitlist>([&](hitlist *h) {
        got = keys(h->grid()->Grid1()->model());
        click(h->grid()->Command1());
    });
    w->ok();
    QCOMPARE(got, hits);
    QCOMPARE(w->pkeyvalue, answer.leftJustified(15, QLatin1Char(' ')));
    delete w;
}

// The box numbers are 0 code, 1 tax id, 2 mobile, 3 name and 4 invoice address. Code and tax id
// answer without a list; the other three open one even when nothing matches.
void TestStaySearch::customerSearch_data()
{
    QTest::addColumn<int>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("hits");
    QTest::addColumn<QString>("answer");
    QTest::newRow("code") << 0 << "C1" << QStringList{"-"} << "C1";
    QTest::newRow("tax id of 8") << 1 << "12345678" << QStringList{"-"} << "C2";
    // 1234 also begins C2's number, so C1 is right only if the whole field is compared, with
    // blanks after the typed digits.
    QTest::newRow("short tax id: the rest blank") << 1 << "1234" << QStringList{"-"} << "C1";
    QTest::newRow("tax id not on file: the preset") << 1 << "9" << QStringList{"-"} << "";
    QTest::newRow("mobile in motel2, not motel") << 2 << "0987" << QStringList{"C2"} << "C2";
    QTest::newRow("name contained") << 3 << "王" << QStringList{"C1"} << "C1";
    QTest::newRow("invoice address contained") << 4 << "台中" << QStringList{"C2"} << "C2";
    QTest::newRow("no hits: the list opens empty") << 3 << "無此人" << QStringList{} << "";
}

void TestStaySearch::customerSearch()
{
    QFETCH(int, box);
    QFETCH(QString, typed);
    QFETCH(QStringList, hits);
    QFETCH(QString, answer);
    SearchSite site;
    auto *w = openWindow<StayCustomerSearch>(QStringLiteral("staycsfmt"), {QString(10, QLatin1Char(' '))});
    QVERIFY(w);
    w->box(box)->setText(typed);
    for (int n = 0; n < 5; ++n)
        QCOMPARE(w->box(n)->isEnabled(), n == box); // one criterion at a time
    QStringList got{QStringLiteral("-")};
    onNextModal<browsewindow>([&](browsewindow *b) {
        // Dropping the marker first keeps a list that opened empty distinct from one that never
        // opened.
        got.clear();
        for (int r = 0; r < b->rowCount(); ++r)
            got << b->keyAt(r).trimmed();
        // An empty list has no row to accept, so it is cancelled, and the answer is then the
        // blanks expected for that row.
        if (b->rowCount() > 0)
            click(b->grid()->Command1());
        else
            click(b->grid()->Command2());
    });
    w->ok();
    QCOMPARE(got, hits);
    QCOMPARE(w->pkeyvalue, answer.leftJustified(10, QLatin1Char(' ')));
    delete w;
}

void TestStaySearch::browseSortsAndSeek()
{
    SearchSite site;
    auto *w = openWindow<browsewindow>(QStringLiteral("lookstaybrs"), {QString(15, QLatin1Char(' ')), 1, 1});
    QVERIFY(w);
    QCOMPARE(keys(w->grid()->Grid1()->model()), (QStringList{"S01", "S02", "S03", "S04"}));
    QCOMPARE(w->sortChoice()->count(), 7);
    w->quickFind(QStringLiteral("S0"));
    QCOMPARE(w->grid()->Grid1()->currentIndex().row(), 0);
    w->quickFind(QStringLiteral("S025"));   // none begins with it: the next number after it
    // S025 sorts between S02 and S03, so the seek lands on S03, the third row, counted from zero
    // as 2.
    QCOMPARE(w->grid()->Grid1()->currentIndex().row(), 2);
    w->sortBy(4); // phone
    // Ordered by tel1: 02-1111, 02-3333, 03-2222, 04-4444.
    QCOMPARE(keys(w->grid()->Grid1()->model()), (QStringList{"S03", "S02", "S01", "S04"}));
    QCOMPARE(w->highlightedColumn(), 4);
    // The marked header is tinted, the others keep the plain tint; the current row keeps the
    // cells' own colours (white, the sort column light green).
    QTableView *grid = w->grid()->Grid1();
    const auto header = [grid](int c) {
        return grid->model()->headerData(c, Qt::Horizontal, Qt::BackgroundRole).value<QColor>();
    };
    QCOMPARE(header(4), QColor(236, 236, 255));
    QCOMPARE(header(0), QColor(236, 233, 216));
    QCOMPARE(header(6), QColor(236, 233, 216));
    QCOMPARE(grid->model()->headerData(4, Qt::Horizontal, Qt::FontRole), QVariant());
    // The grid needs focus and a current row, or the picture wouldn't show whether highlighting
    // paints over the cells. The current cell is in column 1, away from columns 2 and 4 sampled
    // below.
    grid->setFocus();
    grid->setCurrentIndex(grid->model()->index(0, 1));
    const QImage shot = grid->viewport()->grab().toImage();
    const auto cellColour = [&](int c) {
        // The pixel is taken four in from the top right corner, to stay clear of the grid lines.
        const QRect r = grid->visualRect(grid->model()->index(0, c));
        return QColor(shot.pixel(r.right() - 4, r.top() + 4));
    };
    QCOMPARE(cellColour(2), QColor(Qt::white));
    QCOMPARE(cellColour(4), QColor(128, 255, 128));
    click(w->grid()->Command2());
    QCOMPARE(w->pkeyvalue, QString(15, QLatin1Char(' '))); // cancel leaves the blanks
    delete w;
}

void TestStaySearch::history_data()
{
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QStringList>("stays");
    // Stored order puts S03 before S02, the reverse of both number and date order.
    QTest::newRow("stored order") << "C1" << QStringList{"S03", "S02"};
    QTest::newRow("no stays") << "C9" << QStringList{};
    QTest::newRow("blank number: not the walk-in guests") << "" << QStringList{};
}

void TestStaySearch::history()
{
    QFETCH(QString, customer);
    QFETCH(QStringList, stays);
    SearchSite site;
    // Set before the window opens, so that the amount checked below shows two decimals.
    setSetting(QStringLiteral("amount_decimals"), QStringLiteral("2"));
    site.addRoom(QStringLiteral("101"), QStringLiteral("T1"), 1000, 1000, 0);
    // The stored amount counts ten-thousandths: 12345000 is shown as 1234.50.
    QVERIFY(site.exec(QStringLiteral("UPDATE stay SET hsno = '101', tamount = 12345000 WHERE stayno = 'S03'")));
    // No room has this number. The stay must still be listed, with its room and type names blank.
    QVERIFY(site.exec(QStringLiteral("UPDATE stay SET hsno = 'GONE' WHERE stayno = 'S02'")));
    auto *w = openWindow<CustomerStays>(QStringLiteral("ctmstay"), {customer, QStringLiteral("王大明")});
    QVERIFY(w);
    QAbstractItemModel *m = w->grid()->model();
    QCOMPARE(keys(m), stays);
    // The name is expected even for C9 and the blank number, which have no customer record, so it
    // comes from the opening arguments and not from a look-up.
    QCOMPARE(w->nameBox()->text(), QStringLiteral("王大明"));
    if (!stays.isEmpty()) {
        QCOMPARE(keys(m, 2), (QStringList{"101 room", ""}));   // a room since deleted: blank names
        QCOMPARE(keys(m, 3), (QStringList{"T1 type", ""}));
        QCOMPARE(m->index(0, 9).data().toString(), QStringLiteral("1234.50"));
        QCOMPARE(m->headerData(8, Qt::Horizontal).toString(), QStringLiteral("稅金"));
    }
    delete w;
}

QTEST_MAIN(TestStaySearch)
#include "tst_staysearch.moc"

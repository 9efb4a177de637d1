// The stay form through its widgets: the amounts, the room and nights fills, the numbering
// schemes and a save racing another station, the booking copy, the stayed mark of the booking
// line, the delete refusal, the guest turned into a customer and the opening cases.

#include "stayfixture.h"

#include "booking/roomsearch.h"
#include "booking/stayrules.h"
#include "framework/pchoice.h"
#include "framework/stextbox.h"
#include "framework/xbrowse.h"
#include "platform/text/datefmt.h"
#include "testsupport/drive.h"
#include "shell/funor.h"
#include "shell/mmenu.h"

#include <QComboBox>
#include <QTableView>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>

using namespace vm;
using namespace vm::test;
using namespace vm::booking;
using vm::text::Decimal;

namespace {

// Gives the number as the input box shows it. The tests trim it before comparing, since they care
// about the number and not about any padding around it.
QString keyText(StayForm *f)
{
    return f->keyInput()->Text1()->text();
}

// Only puts the text into the box. A test that needs the input's own check of the number has to
// leave the box afterwards, as duplicateNumberKeepsInput does.
void typeKey(StayForm *f, const QString &key)
{
    retype(f->keyInput()->Text1(), key);
}

// Reads the database and not the form, so a comparison proves what a save wrote. The amounts
// selected this way come back as whole numbers in 10^-4 units: 1000 reads as 10000000.
QStringList stored(StaySite &site, const QString &sql, const QVariantList &values = {})
{
    return site.column(sql, values);
}

// A booking with one room line and, for that room, goods lines numbered as given.
void addBooking(StaySite &site, const QString &salcno, int pkno, const QString &room, int eorpay)
{
    // The booking itself carries no identity number. It sits on customer C1, so the copy has to
    // follow ctmno to fill ctmidno.
    site.add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), QStringLiteral("C1")},
                                     {QStringLiteral("idno"), QStringLiteral("A123456789")}});
    site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), salcno},
                                        {QStringLiteral("ctmno"), QStringLiteral("C1")},
                                        {QStringLiteral("ctmname"), QStringLiteral("林大同")},
                                        {QStringLiteral("tel1"), QStringLiteral("02-555")},
                                        {QStringLiteral("taxmark"), 1}});
    // The figures agree with each other: three nights from the 21st end on the 23rd, and (1200 + 1
    // x 300) x 3 gives the 4500 that bookingCopy expects.
    site.add(QStringLiteral("orsitem"), {{QStringLiteral("salcno"), salcno},
                                         {QStringLiteral("pkno"), pkno},
                                         {QStringLiteral("hsno"), room},
                                         {QStringLiteral("hprice"), QVariant::fromValue(Decimal(1200))},
                                         {QStringLiteral("addqty"), QVariant::fromValue(Decimal(1))},
                                         {QStringLiteral("addprice"), QVariant::fromValue(Decimal(300))},
                                         {QStringLiteral("stdate"), QDate(2026, 12, 21)},
                                         {QStringLiteral("tradeqty"), QVariant::fromValue(Decimal(3))},
                                         {QStringLiteral("enddate"), QDate(2026, 12, 23)},
                                         {QStringLiteral("eorpay"), QVariant::fromValue(Decimal(eorpay))}});
    for (int line : {3, 5})
        site.add(QStringLiteral("orsitemg"), {{QStringLiteral("salcno"), salcno},
                                              {QStringLiteral("hsno"), room},
                                              {QStringLiteral("line_no"), QVariant::fromValue(Decimal(line))},
                                              {QStringLiteral("goodno"), QStringLiteral("G%1").arg(line)},
                                              {QStringLiteral("tradeqty"), QVariant::fromValue(Decimal(1))},
                                              {QStringLiteral("saleprice"), QVariant::fromValue(Decimal(10 * line))}});
}

// A new stay with the typed number, in adding mode.
StayForm *newStay(StaySite &site, const QString &number)
{
    // The form can fail to open; the null is handed on, so each caller checks the result before
    // using it.
    StayForm *f = site.openStay();
    if (!f)
        return nullptr;
    // The form must be adding before the key is typed. This works under the numbering the site
    // starts with; with schemes 1 to 3 the number comes from the form and numbering() finds the
    // input disabled.
    press(f, CmdButtons::newbtn);
    typeKey(f, number);
    return f;
}

} // namespace

// Each test builds its own StaySite and opens its form on it, so no test relies on rows left by
// another. The slots ending in _data feed the test of the same name, which then runs once for each
// row. Throughout, pcondflag() is 1 while a new stay is still being entered and 2 once a save has
// gone through.
class TestStay : public QObject
{
    Q_OBJECT
private slots:
    void amounts_data();
    void amounts();
    void recomputeAtSaveOnly();
    void roomFill();
    void nightsSetLastNight();
    void nightsZeroRefusedWithRoom();
    void numbering_data();
    void numbering();
    void runningNumberRacesAStation();
    void emptyDateCancelled();
    void bookingLineQuery();
    void bookingCopy();
    void bookingCopyRefusals();
    void markFollowsTheStay();
    void deleteRefusedWhilePaid();
    void guestToCustomer();
    void guestToCustomerNeedsTheRight();
    void opening();
    void duplicateNumberKeepsInput();
    void menuAndHotSpot_data();
    void menuAndHotSpot();
};

// The rows follow one chain: room price plus extra beds, times the discount percentage, gives the
// nightly price; times the nights gives the room amount; goods are added undiscounted; tax comes
// last, on the sum.
void TestStay::amounts_data()
{
    QTest::addColumn<QString>("hprice");
    QTest::addColumn<QString>("addqty");
    QTest::addColumn<QString>("addprice");
    QTest::addColumn<QString>("nights");
    QTest::addColumn<QString>("mdis");
    QTest::addColumn<int>("taxmark");
    QTest::addColumn<bool>("goods");
    // Expected: thprice hamount samount amount tax tamount, as stored (10^-4 units).
    QTest::addColumn<QString>("expected");
    // Nightly (1000 + 1 x 200) x 90% = 1080, three nights 3240, goods 2 x 150 = 300, together
    // 3540. Tax kind 1 adds 5%, 177, for a total of 3717.
    QTest::newRow("extra bed, discount 90, tax added")
        << "1000" << "1" << "200" << "3" << "90" << 1 << true
        << "10800000 32400000 3000000 35400000 1770000 37170000";
    // Same figures as the first row, so only the tax kind can make the difference: the tax is
    // stored as 0 and the total equals the amount, 3540.
    QTest::newRow("tax included: none added") << "1000" << "1" << "200" << "3" << "90" << 2 << true
                                              << "10800000 32400000 3000000 35400000 0 35400000";
    QTest::newRow("no tax kind") << "1000" << "1" << "200" << "3" << "90" << 0 << true
                                 << "10800000 32400000 3000000 35400000 0 35400000";
    // 1999 x 33% = 659.67, and 5% of that is 32.9835. The tax needs all four places, so rounding
    // to whole units or to two places anywhere in the chain would show here.
    QTest::newRow("kept to four places") << "1999" << "0" << "0" << "1" << "33" << 1 << false
                                         << "6596700 6596700 0 6596700 329835 6926535";
    // A discount of 0 means zero percent of the room price, not "no discount": the room amount
    // vanishes and the two goods lines alone make the 300.
    QTest::newRow("discount 0: goods still count") << "1000" << "0" << "0" << "2" << "0" << 0 << true
                                                   << "0 0 3000000 3000000 0 3000000";
}

// Puts the values straight into the master and goods views, then recomputes and saves through the
// buttons. What is compared is the stored row, so the recompute and the write are both covered.
void TestStay::amounts()
{
    QFETCH(QString, hprice);
    QFETCH(QString, addqty);
    QFETCH(QString, addprice);
    QFETCH(QString, nights);
    QFETCH(QString, mdis);
    QFETCH(int, taxmark);
    QFETCH(bool, goods);
    QFETCH(QString, expected);
    StaySite site;
    setSetting(QStringLiteral("amount_decimals"), QStringLiteral("2")); // no effect on what is stored
    StayForm *f = newStay(site, QStringLiteral("T1"));
    QVERIFY(f);
    db::BufferedView *m = f->master();
    // Builds the decimal from its text, so no binary fraction comes between the table's figures
    // and the field.
    const auto d = [](const QString &t) { return QVariant::fromValue(Decimal::fromString(t)); };
    m->setValue(QStringLiteral("hprice"), d(hprice));
    m->setValue(QStringLiteral("addqty"), d(addqty));
    m->setValue(QStringLiteral("addprice"), d(addprice));
    m->setValue(QStringLiteral("dayqty"), d(nights));
    m->setValue(QStringLiteral("mdis"), d(mdis));
    m->setValue(QStringLiteral("taxmark"), taxmark);
    if (goods) {
        f->goods()->appendValues({{QStringLiteral("goodno"), QStringLiteral("G1")},
                                  {QStringLiteral("tradeqty"), d(QStringLiteral("2"))},
                                  {QStringLiteral("saleprice"), d(QStringLiteral("150"))}});
        // A goods line with price 0 adds nothing to the 300 of the first line, yet has to be
        // accepted by the save.
        f->goods()->appendValues({{QStringLiteral("goodno"), QStringLiteral("G2")},
                                  {QStringLiteral("tradeqty"), d(QStringLiteral("1"))},
                                  {QStringLiteral("saleprice"), d(QStringLiteral("0"))}});
    }
    // The button is pressed while adding, when a recompute is allowed; the save must then store
    // the same totals.
    click(f->button(QStringLiteral("cmdcalc")));
    press(f, CmdButtons::savebtn);
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(stored(site, QStringLiteral("SELECT thprice || ' ' || hamount || ' ' || samount || ' ' || amount || ' ' "
                                         "|| tax || ' ' || tamount FROM stay")),
             QStringList{expected});
}

// A stay put on file without totals shows when they are computed: not by opening it, nor by the
// button while the form is at rest, but by a save, even when the recompute button was not pressed
// during the edit.
void TestStay::recomputeAtSaveOnly()
{
    StaySite site;
    // 500 a night for 2 nights at 100 percent should give 1000, but the row is stored without
    // hamount, so a zero there proves that nothing has been recomputed yet.
    QVERIFY(site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("A1")},
                                              {QStringLiteral("hprice"), QVariant::fromValue(Decimal(500))},
                                              {QStringLiteral("dayqty"), QVariant::fromValue(Decimal(2))},
                                              {QStringLiteral("mdis"), QVariant::fromValue(Decimal(100))}})
            > 0);
    QVERIFY(site.add(QStringLiteral("goods"), {{QStringLiteral("goodno"), QStringLiteral("G1")},
                                               {QStringLiteral("goodname"), QStringLiteral("咖啡")},
                                               {QStringLiteral("unit"), QStringLiteral("杯")}})
            > 0);
    StayForm *f = site.openStay();
    QVERIFY(f);
    // Idle: the recompute button changes nothing on the stay shown.
    click(f->button(QStringLiteral("cmdcalc")));
    QVERIFY(decOf(f->master()->value(QStringLiteral("hamount"))).isZero());
    // Pending changes on an idle form would mean that merely looking at a stay had altered it.
    QVERIFY(!f->master()->hasChanges());
    // A quantity typed into its cell and saved at once: the totals stored are those of the values.
    press(f, CmdButtons::editbtn);
    // The line is appended without a quantity, which follows as a separate change, and the save
    // comes directly after it with no recompute in between.
    f->goods()->appendValues({{QStringLiteral("goodno"), QStringLiteral("G1")},
                              {QStringLiteral("saleprice"), QVariant::fromValue(Decimal(40))}});
    f->goods()->setValue(0, QStringLiteral("tradeqty"), QVariant::fromValue(Decimal(3)));
    press(f, CmdButtons::savebtn);
    QCOMPARE(f->pcondflag(), 2);
    // Room 2 x 500 = 1000, goods 3 x 40 = 120, total 1120, each times 10000 as stored.
    QCOMPARE(stored(site, QStringLiteral("SELECT hamount || ' ' || samount || ' ' || tamount FROM stay")),
             QStringList{QStringLiteral("10000000 1200000 11200000")});
    // The save gives the goods line the stay's number, line number 10 and key 1. Line numbers go
    // up in tens, keys in ones, as bookingCopy shows with more lines.
    QCOMPARE(stored(site, QStringLiteral("SELECT stayno || ' ' || line_no || ' ' || pkno FROM stayg")),
             QStringList{QStringLiteral("A1 10 1")});
    // The goods grid shows the goods' name and unit and the line's total beside the typed cells.
    auto *grid = f->findChild<xbrowse *>(QStringLiteral("xbrowse1"));
    QVERIFY(grid);
    QAbstractItemModel *m = grid->Grid1()->model();
    QCOMPARE(m->columnCount(), 9);
    QStringList headers, row;
    for (int c = 0; c < m->columnCount(); ++c) {
        headers << m->headerData(c, Qt::Horizontal).toString();
        row << m->index(0, c).data().toString().trimmed();
    }
    // The order of the columns matters to the checks that follow, which address the cells by
    // position.
    QCOMPARE(headers, (QStringList{"項次", "品項編號", "品項名稱", "數量", "單位", "單價", "總價", "備註", "序"}));
    // Name and unit come from the goods file, as the line itself was given only the number, price
    // and quantity. The total is 3 x 40 = 120.
    QCOMPARE(row.mid(2, 5), (QStringList{"咖啡", "3", "杯", "40", "120"}));
    // Quantity, price and remark are the columns checked here: after the save the form is at rest
    // again, so they must be closed to typing.
    QVERIFY(!grid->columnEditable(3) && !grid->columnEditable(5) && !grid->columnEditable(7));
}

// Leaving the room input fetches the prices of the room's type into the master, along with today
// as first night, one night and the resulting amount.
void TestStay::roomFill()
{
    StaySite site;
    // The two room prices differ, 2000 for the list price and 2400 for the Friday price, so a
    // wrong choice of column shows at once; 300 is the extra-bed price.
    site.addRoom(QStringLiteral("101"), QStringLiteral("T1"), 2000, 2400, 300);
    site.addRoom(QStringLiteral("102"), QStringLiteral("NOTYPE"), 0, 0, 0);
    // Room 102 stays on file while its type is removed, which leaves a room pointing to a type
    // that can no longer be found.
    QVERIFY(site.exec(QStringLiteral("DELETE FROM housetype WHERE hstno = 'NOTYPE'")));
    StayForm *f = newStay(site, QStringLiteral("R1"));
    QVERIFY(f);
    db::BufferedView *m = f->master();
    auto *kinds = f->input<QComboBox>(QStringLiteral("tkindno"));
    QVERIFY(kinds);
    QCOMPARE(kinds->currentText(), QStringLiteral("定價"));
    QCOMPARE(kinds->itemText(2), QStringLiteral("週五價"));
    auto *room = f->input<fgetkey>(QStringLiteral("hsno"));
    retype(room->Text1(), QStringLiteral("101"));
    leave(room->Text1());
    // Polls until the price arrives, so the test does not depend on the fill being finished when
    // leave() returns.
    QTRY_COMPARE(decOf(m->value(QStringLiteral("hprice"))), Decimal(2000));
    QCOMPARE(decOf(m->value(QStringLiteral("addprice"))), Decimal(300));
    QCOMPARE(m->value(QStringLiteral("stdate")).toDate(), app()._xtoday);
    QCOMPARE(decOf(m->value(QStringLiteral("dayqty"))), Decimal(1));
    // One night at 2000 with no extra bed: the fill also recomputes the room amount, without the
    // recompute button.
    QCOMPARE(decOf(m->value(QStringLiteral("hamount"))), Decimal(2000));
    QCOMPARE(f->input<QLineEdit>(QStringLiteral("hstname"))->text(), QStringLiteral("T1 type"));
    // Another price kind prices by its column; the extra-bed price stays.
    m->setValue(QStringLiteral("addprice"), QVariant::fromValue(Decimal(111)));
    kinds->setCurrentIndex(2);
    // Setting the index from code does not emit activated, which Qt reserves for a choice by the
    // user, so the test emits it to stand in for that choice.
    emit kinds->activated(2);
    QCOMPARE(decOf(m->value(QStringLiteral("hprice"))), Decimal(2400));
    // 111 is neither the room's extra-bed price nor zero, so it can only survive if a change of
    // price kind leaves this field alone.
    QCOMPARE(decOf(m->value(QStringLiteral("addprice"))), Decimal(111));
    // Leaving the room again overwrites typed prices; a room without its type gives zeros.
    m->setValue(QStringLiteral("hprice"), QVariant::fromValue(Decimal(9)));
    // The room number is not retyped: entering and leaving with the same text is enough to fetch
    // the prices again. The kind is still the Friday one, hence 2400 and not 2000.
    room->Text1()->setFocus();
    leave(room->Text1());
    QTRY_COMPARE(decOf(m->value(QStringLiteral("hprice"))), Decimal(2400));
    QCOMPARE(decOf(m->value(QStringLiteral("addprice"))), Decimal(300));
    retype(room->Text1(), QStringLiteral("102"));
    leave(room->Text1());
    // The zeros must replace the 2400 and 300 of room 101; keeping them would charge one room at
    // the price of another.
    QTRY_COMPARE(decOf(m->value(QStringLiteral("hprice"))), Decimal(0));
    QCOMPARE(decOf(m->value(QStringLiteral("addprice"))), Decimal(0));
}

// The last night counts from the first one inclusively: first night plus nights minus one. Three
// nights from 15 March are the 15th, 16th and 17th, so the end is the 17th and not the day of
// departure.
void TestStay::nightsSetLastNight()
{
    StaySite site;
    StayForm *f = newStay(site, QStringLiteral("N1"));
    QVERIFY(f);
    f->master()->setValue(QStringLiteral("stdate"), QDate(2024, 3, 15));
    auto *nights = f->input<stextbox>(QStringLiteral("dayqty"));
    retype(nights, QStringLiteral("3"));
    leave(nights);
    QCOMPARE(f->master()->value(QStringLiteral("enddate")).toDate(), QDate(2024, 3, 17));
}

// A stay that names a room needs at least one night. The refusal comes at save, before anything is
// written, and leaves the form adding so that the user can correct the field.
void TestStay::nightsZeroRefusedWithRoom()
{
    StaySite site;
    StayForm *f = newStay(site, QStringLiteral("Z1"));
    QVERIFY(f);
    f->master()->setValue(QStringLiteral("hsno"), QStringLiteral("101"));
    f->master()->setValue(QStringLiteral("dayqty"), QVariant::fromValue(Decimal(0)));
    press(f, CmdButtons::savebtn);
    // The message names the field by its caption, spaces included, so the text must match the
    // caption as it is written here.
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("天        數")));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(keyText(f).trimmed(), QStringLiteral("Z1")); // the input is kept
    QCOMPARE(site.count(QStringLiteral("stay")), 0);
    // Only the nights are corrected. That the second save succeeds shows the refused one left the
    // form usable and the typed number still free.
    f->master()->setValue(QStringLiteral("dayqty"), QVariant::fromValue(Decimal(1)));
    press(f, CmdButtons::savebtn);
    QCOMPARE(site.count(QStringLiteral("stay")), 1);
}

// Taiwan years are the calendar year less 1911, so 2024 becomes 113. Each row lists the numbers of
// three stays saved one after the other, the first two on the same day.
void TestStay::numbering_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QStringList>("expected");   // stays on 2024-03-15, 2024-03-15, 2024-03-16
    // Year in four digits, month, day and a two-digit count. The count belongs to the day: 01 and
    // 02 on the 15th, and 01 again on the 16th.
    QTest::newRow("date, Taiwan years") << "2" << "0"
                                        << QStringList{"0113031501", "0113031502", "0113031601"};
    QTest::newRow("date, calendar years") << "2" << "2"
                                          << QStringList{"2024031501", "2024031502", "2024031601"};
    // S, a three-digit year, the month and a four-digit count. The count belongs to the month, so
    // the stay of the 16th goes on with 0003 instead of starting over.
    QTest::newRow("year-month, Taiwan years") << "3" << "0"
                                              << QStringList{"S113030001", "S113030002", "S113030003"};
    // The year keeps its three digits, so 2024 is cut to 024 and the number is as long as with
    // Taiwan years.
    QTest::newRow("year-month, calendar years") << "3" << "1"
                                                << QStringList{"S024030001", "S024030002", "S024030003"};
    // Here the date plays no part: the counter holds the last number given, so S00041 makes the
    // next one S00042.
    QTest::newRow("running after S00041") << "1" << "0" << QStringList{"S00042", "S00043", "S00044"};
}

// For each stay the number appears twice: proposed when the date box is left, and settled by the
// save. With a single station the two have to agree.
void TestStay::numbering()
{
    QFETCH(QString, scheme);
    QFETCH(QString, dateFormat);
    QFETCH(QStringList, expected);
    StaySite site;
    setSetting(QStringLiteral("stay_numbering"), scheme);
    setSetting(QStringLiteral("date_format"), dateFormat);
    // The counter row is present for every scheme but only scheme 1 continues from it; the
    // expected numbers of the others show that they ignore it.
    QVERIFY(site.exec(QStringLiteral("INSERT INTO seqno (stayseqno) VALUES ('S00041')")));
    StayForm *f = site.openStay({2, 5});
    QVERIFY(f);
    const QList<QDate> days{QDate(2024, 3, 15), QDate(2024, 3, 15), QDate(2024, 3, 16)};
    for (int i = 0; i < 3; ++i) {
        press(f, CmdButtons::newbtn);
        // With automatic numbering the user must not type a number, so the input is closed as soon
        // as a new stay is begun.
        QVERIFY(!f->keyInput()->isEnabled());
        auto *date = f->input<stextbox>(QStringLiteral("datadate"));
        // The box takes the focus before the date is set, so that the following leave is a real
        // one; the proposal for the new date is made on leaving.
        date->setFocus();
        f->master()->setValue(QStringLiteral("datadate"), days.at(i));
        leave(date);
        QCOMPARE(keyText(f).trimmed(), expected.at(i)); // the proposal
        press(f, CmdButtons::savebtn);
        QCOMPARE(f->pcondflag(), 2);
        QCOMPARE(keyText(f).trimmed(), expected.at(i)); // the number taken
    }
    // The text order of the numbers is also the order of saving, so this shows that three separate
    // stays were stored under exactly the proposed numbers.
    QCOMPARE(stored(site, QStringLiteral("SELECT stayno FROM stay ORDER BY stayno")), expected);
}

// The proposal is only a preview; the number is taken at save. With other stations saving in
// between, the form may end up with a later number than the S00001 it showed, and its goods line
// must carry that later one too.
void TestStay::runningNumberRacesAStation()
{
    StaySite site;
    setSetting(QStringLiteral("stay_numbering"), QStringLiteral("1"));
    StayForm *f = site.openStay();
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    QCOMPARE(keyText(f).trimmed(), QStringLiteral("S00001"));
    // The line is entered while the form still shows the proposed number, which makes it the one
    // that could be left behind under a wrong key.
    f->goods()->appendValues({{QStringLiteral("goodno"), QStringLiteral("G1")}});

    // Two more stations save stays meanwhile, under the same counter.
    const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/stay_station");
    QVERIFY2(QFile::exists(program), qPrintable(program));
    // The name of a file that does not exist yet. Both stations get it as their start signal, so
    // they begin together and not in the order they were launched.
    const QString go = site.site.filePath(QStringLiteral("go"));
    const int count = 20;
    QProcess a, b;
    for (QProcess *p : {&a, &b}) {
        p->start(program, {site.store->filePath(), go, QString::number(count), QStringLiteral("S")});
        QVERIFY(p->waitForStarted());
    }
    // Gives both processes time to get as far as waiting for the signal.
    QTest::qWait(300);
    // Opening for writing creates the empty file; the temporary QFile closes it again at the end
    // of the statement.
    QFile(go).open(QIODevice::WriteOnly);
    // A short head start lets the stations take numbers first, so the form's save falls into the
    // middle of their run.
    QTest::qWait(50);
    press(f, CmdButtons::savebtn); // races the stations
    QCOMPARE(f->pcondflag(), 2);
    QStringList all;
    for (QProcess *p : {&a, &b}) {
        // waitForFinished returns false for a process that has already ended, which may have
        // happened while the form was saving, so the state is asked first.
        QVERIFY(p->state() == QProcess::NotRunning || p->waitForFinished(60000));
        QCOMPARE(p->exitCode(), 0);
        // Each station prints the numbers it was given, one to a line; the empty piece after the
        // last line break is skipped.
        all << QString::fromLatin1(p->readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    const QString mine = keyText(f).trimmed();
    // Checked before the form's number joins the list, since afterwards it would naturally be
    // found there.
    QVERIFY(!all.contains(mine));
    all << mine;
    // The numbers have a fixed width with leading zeros, so sorting them as text puts them in
    // numerical order.
    all.sort();
    // Every number given once, with no gap.
    for (int i = 0; i < all.size(); ++i)
        QCOMPARE(all.at(i), QStringLiteral("S%1").arg(i + 1, 5, 10, QLatin1Char('0')));
    // The only goods line on file is the form's, and it must bear the number taken, not the one
    // proposed.
    QCOMPARE(stored(site, QStringLiteral("SELECT stayno FROM stayg")), QStringList{mine});
    // Two stations with 20 stays each and the form's own make 41, so no save was lost or overwrote
    // another.
    QCOMPARE(site.count(QStringLiteral("stay")), 2 * count + 1);
}

// Scheme 3 builds its number from the date, so without a date there is neither a proposal nor a
// save, and no counter row is created either.
void TestStay::emptyDateCancelled()
{
    StaySite site;
    setSetting(QStringLiteral("stay_numbering"), QStringLiteral("3"));
    StayForm *f = site.openStay();
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    auto *date = f->input<stextbox>(QStringLiteral("datadate"));
    date->setFocus();
    f->master()->setValue(QStringLiteral("datadate"), QDate());
    // The answer is laid ready beforehand, because the message comes up while the box is being
    // left.
    site.messenger().answer(BoxCancel);
    leave(date);
    QVERIFY(site.messenger().texts().contains(QStringLiteral("X登記日期未輸入")));
    QVERIFY(keyText(f).trimmed().isEmpty()); // nothing proposed
    press(f, CmdButtons::savebtn);
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("登記日期未輸入,故不可存檔")));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(site.count(QStringLiteral("stay")), 0);
    // A refused save must not start a month's count, or numbers would go missing from the series.
    QCOMPARE(site.count(QStringLiteral("sseqno")), 0);
    // A month's numbers used up: the limit is said, nothing is written and the input stays.
    f->master()->setValue(QStringLiteral("datadate"), QDate(2026, 12, 21));
    // 115 is 2026 less 1911, 12 the month and 9999 the highest four-digit count, so the next
    // number for December 2026 would not fit.
    QVERIFY(site.exec(QStringLiteral("INSERT INTO sseqno (seqno) VALUES ('115129999')")));
    press(f, CmdButtons::savebtn);
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(site.count(QStringLiteral("stay")), 0);
}

// "查訂房" through the real booking-line query: the picked line comes back and is copied.
void TestStay::bookingLineQuery()
{
    StaySite site;
    addBooking(site, QStringLiteral("B1"), 7, QStringLiteral("101"), 1000);
    // addBooking stores no booking date. The query selects by a date range, so the line needs a
    // date inside December 2026 to be found.
    QVERIFY(site.exec(QStringLiteral("UPDATE orsitem SET datadate = ?"), {QDate(2026, 12, 20)}));
    StayForm *f = newStay(site, QStringLiteral("C1"));
    QVERIFY(f);
    bool picked = false;
    // Must be set up before the button is clicked: the click does not return until the query
    // window has closed, so the window has to be worked from inside this callback.
    test::onNextModal<booking::BookingRecordWindow>([&picked](booking::BookingRecordWindow *w) {
        pchoice_x *range = w->range(QStringLiteral("pchoice1"));
        // The limits are typed as text, so they are written in the date format currently in force;
        // a fixed spelling would be misread under another one.
        range->xbeginno->setText(text::formatDate(QDate(2026, 12, 1), app().dateFormatCode));
        range->xendno->setText(text::formatDate(QDate(2026, 12, 31), app().dateFormatCode));
        click(w->button(QStringLiteral("querybtn")));
        if (w->list()->rowCount() == 1) {
            // Entering a bed quantity is how a line is picked in this window; takeOver then
            // reports whether it was handed to the form.
            w->list()->setValue(0, QStringLiteral("bedqty"), QVariant::fromValue(Decimal(1)));
            picked = w->takeOver();
        }
        // Closes the window even when the query found nothing. The test then fails on picked
        // instead of hanging in the open window.
        if (!w->isReleased())
            w->release();
    });
    click(f->button(QStringLiteral("cmdorderr")));
    QVERIFY(picked);
    QCOMPARE(f->master()->value(QStringLiteral("salcno")).toString(), QStringLiteral("B1"));
    // The line key 7 comes back along with the booking number, since a booking may have several
    // room lines and the number alone would not tell which.
    QCOMPARE(f->master()->value(QStringLiteral("spkno")).toInt(), 7);
    QCOMPARE(f->master()->value(QStringLiteral("hsno")).toString(), QStringLiteral("101"));
}

// Copies by typed booking number and line key, without the query window, and follows the data into
// the stay, its goods lines and the mark on the booking line.
void TestStay::bookingCopy()
{
    StaySite site;
    addBooking(site, QStringLiteral("B1"), 7, QStringLiteral("101"), 1000);
    StayForm *f = newStay(site, QStringLiteral("C1"));
    QVERIFY(f);
    db::BufferedView *m = f->master();
    m->setValue(QStringLiteral("salcno"), QStringLiteral("B1"));
    m->setValue(QStringLiteral("spkno"), 7);
    QVERIFY(f->button(QStringLiteral("cmdcopy"))->isEnabled());
    click(f->button(QStringLiteral("cmdcopy")));
    QCOMPARE(m->value(QStringLiteral("hsno")).toString(), QStringLiteral("101"));
    // (1200 + 300) x 3 nights: the copy recomputes the room amount from the fields it has just
    // filled.
    QCOMPARE(decOf(m->value(QStringLiteral("hamount"))), Decimal(4500));
    QCOMPARE(decOf(m->value(QStringLiteral("orpay"))), Decimal(1000));
    // The booking's last night, the 23rd, also becomes bdate.
    QCOMPARE(m->value(QStringLiteral("bdate")).toDate(), QDate(2026, 12, 23));
    QCOMPARE(m->value(QStringLiteral("ctmname")).toString(), QStringLiteral("林大同"));
    QCOMPARE(m->value(QStringLiteral("ctmidno")).toString(), QStringLiteral("A123456789"));
    QCOMPARE(m->value(QStringLiteral("taxmark")).toInt(), 1);
    QCOMPARE(f->goods()->rowCount(), 2);
    QCOMPARE(f->goods()->value(1, QStringLiteral("goodno")).toString(), QStringLiteral("G5"));
    QCOMPARE(f->goods()->value(1, QStringLiteral("pkno")).toInt(), 2);
    QCOMPARE(m->value(QStringLiteral("imaxno")).toInt(), 2);
    // The next line gets key 3.
    f->goods()->appendValues({{QStringLiteral("goodno"), QStringLiteral("G9")}});
    // Over existing lines the copy asks; No keeps everything.
    m->setValue(QStringLiteral("remark"), QStringLiteral("kept"));
    site.messenger().answer(BoxNo);
    click(f->button(QStringLiteral("cmdcopy")));
    // Two copied lines and G9: the No neither removed lines nor added the booking's two again,
    // which would have made five.
    QCOMPARE(f->goods()->rowCount(), 3);
    press(f, CmdButtons::savebtn);
    QCOMPARE(f->pcondflag(), 2);
    // Every goods line, including G9 which was entered by hand, is stored with the booking number
    // and line key of the stay.
    QCOMPARE(stored(site, QStringLiteral("SELECT goodno || ' ' || pkno || ' ' || line_no || ' ' || salcno || ' ' "
                                         "|| spkno FROM stayg ORDER BY line_no")),
             (QStringList{QStringLiteral("G3 1 10 B1 7"), QStringLiteral("G5 2 20 B1 7"),
                          QStringLiteral("G9 3 30 B1 7")}));
    // The mark is checked only after the save, which ties it to a stay that is really on file.
    QCOMPARE(stored(site, QStringLiteral("SELECT inmark FROM orsitem")), QStringList{QStringLiteral("1")});
    QCOMPARE(stored(site, QStringLiteral("SELECT remark || ' ' || orpay FROM stay")),
             QStringList{QStringLiteral("kept 10000000")});
}

void TestStay::bookingCopyRefusals()
{
    StaySite site;
    addBooking(site, QStringLiteral("B1"), 7, QStringLiteral("101"), 1000);
    QVERIFY(site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("OLD")},
                                              {QStringLiteral("salcno"), QStringLiteral("B1")},
                                              {QStringLiteral("spkno"), 7}})
            > 0);
    StayForm *f = newStay(site, QStringLiteral("C2"));
    QVERIFY(f);
    db::BufferedView *m = f->master();
    // A line another stay names is copied no second time: its deposit would count twice.
    m->setValue(QStringLiteral("salcno"), QStringLiteral("B1"));
    m->setValue(QStringLiteral("spkno"), 7);
    click(f->button(QStringLiteral("cmdcopy")));
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("OLD")));
    // The refusal comes before any field is filled, so neither the room nor the deposit reaches
    // the new stay.
    QVERIFY(m->value(QStringLiteral("hsno")).toString().isEmpty());
    QVERIFY(decOf(m->value(QStringLiteral("orpay"))).isZero());
    // A line key the booking lacks: the room data are emptied, the guest comes from the booking.
    m->setValue(QStringLiteral("hsno"), QStringLiteral("999"));
    m->setValue(QStringLiteral("spkno"), 99);
    click(f->button(QStringLiteral("cmdcopy")));
    QVERIFY(m->value(QStringLiteral("hsno")).toString().isEmpty());
    QVERIFY(!m->value(QStringLiteral("stdate")).toDate().isValid());
    QCOMPARE(m->value(QStringLiteral("ctmname")).toString(), QStringLiteral("林大同"));
    QCOMPARE(f->goods()->rowCount(), 0);
}

// A booking line is marked as long as at least one stay names it. Every save or delete therefore
// has to look at the line the stay leaves and the line it moves to, and may clear a mark only when
// no other stay is left on that line.
void TestStay::markFollowsTheStay()
{
    StaySite site;
    // The booking the stays name is on file: the edit starts in its box, which a save checks.
    QVERIFY(site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B1")}}) > 0);
    for (int k : {1, 2})
        QVERIFY(site.add(QStringLiteral("orsitem"), {{QStringLiteral("salcno"), QStringLiteral("B1")},
                                                     {QStringLiteral("pkno"), k},
                                                     {QStringLiteral("inmark"), 1}})
                > 0);
    for (const char *no : {"S1", "S2"})
        QVERIFY(site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QString::fromLatin1(no)},
                                                  {QStringLiteral("salcno"), QStringLiteral("B1")},
                                                  {QStringLiteral("spkno"), 1}})
                > 0);
    const auto marks = [&] { return stored(site, QStringLiteral("SELECT inmark FROM orsitem ORDER BY pkno")).join(' '); };
    StayForm *f = site.openStay();
    QVERIFY(f);
    QCOMPARE(keyText(f).trimmed(), QStringLiteral("S1"));
    // S1 moves to line 2: line 1 keeps its mark while S2 names it.
    press(f, CmdButtons::editbtn);
    f->master()->setValue(QStringLiteral("spkno"), 2);
    press(f, CmdButtons::savebtn);
    QCOMPARE(marks(), QStringLiteral("1 1"));
    // S2 is deleted: line 1 has no stay left.
    f->navigator()->nav()->next();
    QCOMPARE(keyText(f).trimmed(), QStringLiteral("S2"));
    // The delete asks for confirmation, so the Yes has to be waiting before the button is pressed.
    site.messenger().answer(BoxYes);
    press(f, CmdButtons::delbtn);
    QCOMPARE(marks(), QStringLiteral("0 1"));
    // S1 moves back to line 1: line 2 is free again, line 1 marked.
    press(f, CmdButtons::editbtn);
    f->master()->setValue(QStringLiteral("spkno"), 1);
    press(f, CmdButtons::savebtn);
    QCOMPARE(marks(), QStringLiteral("1 0"));
}

// Two independent reasons block a delete: money in the stay's own fields, and a line in orcashtra
// that names the stay. P1 has the first, P2 the second, and P3 has neither and can be deleted.
void TestStay::deleteRefusedWhilePaid()
{
    StaySite site;
    QVERIFY(site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("P1")},
                                              {QStringLiteral("moneypay"), QVariant::fromValue(Decimal(100))}})
            > 0);
    QVERIFY(site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("P2")}}) > 0);
    QVERIFY(site.add(QStringLiteral("orcashtra"), {{QStringLiteral("stayno"), QStringLiteral("P2")},
                                                   {QStringLiteral("cashino"), QStringLiteral("K9")}})
            > 0);
    QVERIFY(site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("P3")}}) > 0);
    StayForm *f = site.openStay();
    QVERIFY(f);
    press(f, CmdButtons::delbtn); // paid by its own fields
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("不可刪除")));
    f->navigator()->nav()->next();
    press(f, CmdButtons::delbtn); // an allocation line names it
    // The message names the payment K9, so the user knows which entry holds the stay.
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("K9")));
    QCOMPARE(site.count(QStringLiteral("stay")), 3);
    f->navigator()->nav()->next();
    site.messenger().answer(BoxYes);
    press(f, CmdButtons::delbtn);
    // Only P3 is gone, so the two refusals did not remove their stays later on.
    QCOMPARE(stored(site, QStringLiteral("SELECT stayno FROM stay ORDER BY stayno")),
             (QStringList{QStringLiteral("P1"), QStringLiteral("P2")}));
}

// Makes a customer record from the guest data of the stay on screen and writes the new customer
// number back into the stay.
void TestStay::guestToCustomer()
{
    StaySite site;
    setSetting(QStringLiteral("customer_numbering"), QStringLiteral("1"));
    setSetting(QStringLiteral("customer_number_prefix"), QStringLiteral("C"));
    // The guest data are filled with distinct values, so the result shows which field went where:
    // mobtel, for example, arrives in motel2.
    QVERIFY(site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("G1")},
                                              {QStringLiteral("ctmname"), QStringLiteral("陳小華")},
                                              {QStringLiteral("tel1"), QStringLiteral("02-1")},
                                              {QStringLiteral("mobtel"), QStringLiteral("0911")},
                                              {QStringLiteral("ctmidno"), QStringLiteral("B2")},
                                              {QStringLiteral("sex"), 2}})
            > 0);
    StayForm *f = site.openStay();
    QVERIFY(f);
    // Not while editing.
    press(f, CmdButtons::editbtn);
    // A stay being edited may still change or be abandoned, so no customer is made from it.
    click(f->button(QStringLiteral("cmdtoctm")));
    QCOMPARE(site.count(QStringLiteral("ctm")), 0);
    press(f, CmdButtons::abortbtn);
    click(f->button(QStringLiteral("cmdtoctm")));
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("S 轉入客戶檔成功"));
    // The identity number B2 is not carried over. The brackets make the empty field visible at the
    // end of the joined text.
    QCOMPARE(stored(site, QStringLiteral("SELECT ctmno || ' ' || ctmname || ' ' || tel1 || ' ' || motel2 || ' ' "
                                         "|| sex || ' [' || idno || ']' FROM ctm")),
             QStringList{QStringLiteral("C00001 陳小華 02-1 0911 2 []")});
    QCOMPARE(stored(site, QStringLiteral("SELECT ctmno FROM stay")), QStringList{QStringLiteral("C00001")});
    // The customer number now in the stay is what stops a second conversion from creating a
    // double.
    click(f->button(QStringLiteral("cmdtoctm")));
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("S 此客戶已轉過客戶檔"));
    QCOMPARE(site.count(QStringLiteral("ctm")), 1);
    // Typed customer numbers: nothing to take.
    setSetting(QStringLiteral("customer_numbering"), QStringLiteral("0"));
    click(f->button(QStringLiteral("cmdtoctm")));
    // The stay has already been converted, yet the message is about the numbering: that check
    // comes ahead of the one for an earlier conversion.
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("S 客戶編號不可為自行輸入"));
}

// The button adds to the customer file, so it needs that file's add right and not just the right
// to open stays.
void TestStay::guestToCustomerNeedsTheRight()
{
    StaySite site;
    setSetting(QStringLiteral("customer_numbering"), QStringLiteral("1"));
    QVERIFY(site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("G1")}}) > 0);
    setSetting(QStringLiteral("login_required"), QStringLiteral("1"));
    // The second place of the string is the add right. The cell is changed before the form opens,
    // with the login switched on so that rights count.
    app()._xUr.setCell(1, 5, QStringLiteral("1011111111")); // the customer file without its add right
    StayForm *f = site.openStay();
    QVERIFY(f);
    click(f->button(QStringLiteral("cmdtoctm")));
    QCOMPARE(site.messenger().texts().last(), QStringLiteral("S 使用權限不足,不可使用此功能"));
    QCOMPARE(site.count(QStringLiteral("ctm")), 0);
    // The right is checked before a number is taken; otherwise each refusal would leave a hole in
    // the customer numbers.
    QVERIFY(site.column(QStringLiteral("SELECT ctmseqno FROM seqno")).join(QString()).trimmed().isEmpty());
    // The same open form is used again, so the right is looked up at the click and not remembered
    // from the opening.
    app()._xUr.setCell(1, 5, QStringLiteral("1111111111"));
    click(f->button(QStringLiteral("cmdtoctm")));
    QCOMPARE(site.count(QStringLiteral("ctm")), 1);
    setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
}

// Without arguments the form starts on the first stay, with a number on that stay, and with an
// unknown number on the last one. The first two arguments, 2 and 5, are the stay's place in the
// menu.
void TestStay::opening()
{
    StaySite site;
    for (const char *no : {"A1", "A2", "A3"})
        QVERIFY(site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QString::fromLatin1(no)}}) > 0);
    // Only A2 has a goods line, so the row count tells whether the goods follow the stay shown.
    QVERIFY(site.add(QStringLiteral("stayg"), {{QStringLiteral("stayno"), QStringLiteral("A2")},
                                               {QStringLiteral("goodno"), QStringLiteral("G1")}})
            > 0);
    const QList<QPair<QVariantList, QString>> cases{{{}, QStringLiteral("A1")},
                                                    {{2, 5, 1, QStringLiteral("A2")}, QStringLiteral("A2")},
                                                    {{2, 5, 1, QStringLiteral("NONE")}, QStringLiteral("A3")}};
    for (const auto &[args, shown] : cases) {
        StayForm *f = site.openStay(args);
        QVERIFY(f);
        QCOMPARE(keyText(f).trimmed(), shown);
        QCOMPARE(f->goods()->rowCount(), shown == QLatin1String("A2") ? 1 : 0);
        QVERIFY(f->bar()->bar()->buttons().isHidden(CmdButtons::prnbtn)); // the form prints nothing
        // Settling is for a stay at rest only.
        press(f, CmdButtons::editbtn);
        click(f->button(QStringLiteral("cmdpay")));
        // Each pass opens a form of its own, so this one is released and deleted before the next
        // is made.
        f->release();
        delete f;
    }
    // The rights of the menu cell hide the bar's buttons; the form's own buttons stay.
    setSetting(QStringLiteral("login_required"), QStringLiteral("1"));
    // The fourth place of the string is the edit right; the add right in the second place stays,
    // which is why the new button must still be visible.
    app()._xUr.setCell(2, 5, QStringLiteral("1110111111")); // no edit
    StayForm *f = site.openStay({2, 5});
    QVERIFY(f->bar()->bar()->buttons().isHidden(CmdButtons::editbtn));
    QVERIFY(!f->bar()->bar()->buttons().isHidden(CmdButtons::newbtn));
    QVERIFY(!f->button(QStringLiteral("cmdtoctm"))->isHidden());
    setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
}

// The number is tested twice because another station can store it between the two. Both tests give
// the same message, and the second must not cost the user what has been typed.
void TestStay::duplicateNumberKeepsInput()
{
    StaySite site;
    QVERIFY(site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("D1")}}) > 0);
    StayForm *f = site.openStay();
    QVERIFY(f);
    press(f, CmdButtons::newbtn);
    // Typed and left: refused by the input.
    typeKey(f, QStringLiteral("D1"));
    leave(f->keyInput()->Text1());
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("此編號已存在檔內")));
    // Stored by another station after the input accepted it: refused by the store at save.
    typeKey(f, QStringLiteral("D2"));
    leave(f->keyInput()->Text1());
    f->master()->setValue(QStringLiteral("remark"), QStringLiteral("typed"));
    // Writes through a second connection, as another station would, so the form has no way of
    // knowing about the row until its save meets it.
    QSqlQuery q(site.otherStation());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO stay (stayno) VALUES ('D2')")));
    press(f, CmdButtons::savebtn);
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("此編號已存在檔內")));
    // Still adding, with the remark intact: the user only has to choose another number and save
    // again.
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(f->master()->value(QStringLiteral("remark")).toString(), QStringLiteral("typed"));
}

void TestStay::menuAndHotSpot_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English") << true;
}

// Follows the path from the menu entry and the hot spot to the open form, once in each language.
void TestStay::menuAndHotSpot()
{
    QFETCH(bool, english);
    StaySite site;
    setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
    // Stays empty if no entry sits at bar 5, and then the comparison of the form name fails.
    MenuBarItem item;
    for (const MenuBarItem &m : menuPad(2))
        if (m.pad == 2 && m.bar == 5)
            item = m;
    QCOMPARE(item.form, QStringLiteral("stay"));
    QVERIFY(menuBarEnabled(item));
    bool spot = false;
    for (const HotSpot &h : hotSpots())
        spot = spot || (h.form == QLatin1String("stay") && h.pad == 2 && h.bar == 5);
    QVERIFY(spot);
    setSetting(QStringLiteral("login_required"), QStringLiteral("1"));
    // Asked with the login switched on, so the answer really depends on the rights. The arguments
    // it returns are then used to open the form, as the hot spot would.
    const SpotOpening o = hotSpotOpening(2, 5);
    setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
    QVERIFY(o.allowed);
    StayForm *f = site.openStay(o.args);
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("住宿資料管理系統"));
    QCOMPARE(f->button(QStringLiteral("cmdtoctm"))->text(), QStringLiteral("轉客戶檔")); // no English twin
    QString save = f->bar()->button(CmdButtons::savebtn)->text();
    // The ampersand marks the shortcut letter in a button text and may stand anywhere in it, so it
    // is removed before the wording is compared.
    QVERIFY2(save.remove('&').startsWith(english ? QStringLiteral("Save") : QStringLiteral("存檔")),
             qPrintable(save));
    setSetting(QStringLiteral("english_ui"), QStringLiteral("0"));
}

QTEST_MAIN(TestStay)
#include "tst_stay.moc"

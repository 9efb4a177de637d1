// The booking form through its widgets: the numbering schemes, the opening cases, the customer
// copy, the line preparation of the save, the delete refusals and the save over another
// station's payments.

#include "bookingfixture.h"

#include "booking/bookingrules.h"
#include "booking/bookingsearch.h"
#include "framework/adjustwindows.h"
#include "framework/controls.h"
#include "framework/stextbox.h"
#include "framework/xbrowse.h"
#include "shell/mmenu.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"

#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>

using namespace vm;
using namespace vm::test;
using namespace vm::booking;
using vm::text::Decimal;

namespace {

// The text comes back as the box holds it, so callers trim it before comparing with a bare number.
// The exact text matters only after a New or a save has filled the key box.
QString keyText(BookingForm *f)
{
    return f->keyInput()->Text1()->text();
}

// Clicks the real button, so the form's own New runs with its defaults and number proposal. Tests
// confirm the result through pcondflag, which is 1 while a new booking is being entered.
void newBooking(BookingForm *f)
{
    click(f->bar()->button(CmdButtons::newbtn));
}

// Returns nothing, so each caller must look at the form afterwards: pcondflag 2 means the save
// went through, while a refused or failed save of a new booking leaves it at 1.
void save(BookingForm *f)
{
    click(f->bar()->button(CmdButtons::savebtn));
}

// The booking date put into its box and the box left (the date's check runs).
void enterDate(BookingForm *f, const QDate &date)
{
    // The focus is set before the value changes so that leaving the box is a real leave. The date
    // goes in through the master view as a QDate instead of typed text, which keeps the helper
    // independent of the date_format setting under test.
    auto *box = f->input<stextbox>(QStringLiteral("datadate"));
    box->setFocus();
    f->master()->setValue(QStringLiteral("datadate"), date);
    leave(box);
}

// QVariant::value gives a default-constructed Decimal when the variant cannot be converted, so a
// missing column does not fail here but shows up as a wrong amount in the comparison.
Decimal dec(const QVariant &v)
{
    return v.value<Decimal>();
}

} // namespace

// Each slot that needs a form builds its own BookingSite and sets the numbering it wants on top of
// the fixture's defaults, so slots can run alone or in another order. The form's state is read
// from pcondflag throughout: 1 is a new booking, 2 viewing and 3 editing. QVERIFY and QCOMPARE
// return from the slot on failure, so later steps may rely on earlier checks having held.
class TestBooking : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
    // row. The names must stay in step, or QFETCH finds no data.
    void numbering_data();
    void numbering();
    void runningNumbers();
    void dateSchemeRefusesEmptyDate();
    void opening();
    void rightsFollowTheCell();
    void customerCopy();
    void saveLines();
    void deleteRefused();
    void saveKeepsOtherStationsPayments();
    void codeTexts();
    void continuePromptRunsThisFormsNew();
    void failedSaveKeepsTheInput();
    void windowsOpenInBothLanguages_data();
    void windowsOpenInBothLanguages();
};

// Each row gives the settings as stored text and the two numbers expected from consecutive saves,
// so both the layout and the counting are covered.
void TestBooking::numbering_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("dateFormat");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    // Scheme 2 leaves the prefix out: B is set but does not appear. The Taiwan year is 2026 - 1911
    // = 115, padded to four digits, so 0115 + 12 + 21 + 01 gives 0115122101.
    QTest::newRow("date, Taiwan years") << "2"
                                        << "B"
                                        << "0"
                                        << "0115122101"
                                        << "0115122102";
    // With date_format 1 the calendar year fills the same four places: 2026 + 12 + 21 + 01. The
    // result is ten characters long, as with Taiwan years.
    QTest::newRow("date, calendar years") << "2"
                                          << " "
                                          << "1"
                                          << "2026122101"
                                          << "2026122102";
    // Scheme 3 uses the prefix, a three-digit Taiwan year, the month and a four-digit count: B +
    // 115 + 12 + 0001. The day is not part of the number.
    QTest::newRow("year-month, prefix B") << "3"
                                          << "B"
                                          << "0"
                                          << "B115120001"
                                          << "B115120002";
    // Scheme 1 does not use the date at all: the prefix is followed by a five-digit count, so A
    // and 1 give A00001.
    QTest::newRow("running, prefix A") << "1"
                                       << "A"
                                       << "0"
                                       << "A00001"
                                       << "A00002";
}

void TestBooking::numbering()
{
    QFETCH(QString, scheme);
    QFETCH(QString, prefix);
    QFETCH(QString, dateFormat);
    QFETCH(QString, first);
    QFETCH(QString, second);
    BookingSite site;
    QVERIFY(site.isValid());
    // The settings are changed after the site is built, because its constructor sets its own
    // values for them, and before the form opens, so that the form works under the row's scheme
    // from the start.
    setSetting(QStringLiteral("booking_numbering"), scheme);
    setSetting(QStringLiteral("booking_number_prefix"), prefix);
    setSetting(QStringLiteral("date_format"), dateFormat);
    BookingForm *f = site.openForm({2, 4});
    QVERIFY(f);
    // The second pass shows that the count moves on after a save. Each pass checks the number
    // twice, once as proposed and once as saved, because the save takes its number anew and the
    // two could differ.
    for (const QString &expected : {first, second}) {
        newBooking(f);
        QCOMPARE(f->pcondflag(), 1);
        // The schemes in this table generate the number, so the key box is closed to typing during
        // a new booking. Under booking_numbering 0 the tests type the number themselves.
        QVERIFY(!f->keyInput()->isEnabled());
        if (scheme != QLatin1String("1"))
            enterDate(f, QDate(2026, 12, 21));
        QCOMPARE(keyText(f).trimmed(), expected); // the proposal
        save(f);
        QCOMPARE(f->pcondflag(), 2);
        QCOMPARE(keyText(f).trimmed(), expected); // the number taken
    }
    QCOMPARE(site.column(QStringLiteral("SELECT salcno FROM orsalc ORDER BY salcno")),
             (QStringList{first, second}));
}

// A proposed number is only shown, not reserved. It is used up when a save, or a bookingNumber
// call with true as its last argument, takes it, so an abandoned entry leaves no gap but a
// proposal can be overtaken by another station.
void TestBooking::runningNumbers()
{
    BookingSite site;
    setSetting(QStringLiteral("booking_numbering"), QStringLiteral("1"));
    setSetting(QStringLiteral("booking_number_prefix"), QStringLiteral("R"));
    BookingForm *f = site.openForm();
    QVERIFY(f);
    newBooking(f);
    QCOMPARE(keyText(f).trimmed(), QStringLiteral("R00001"));
    click(f->bar()->button(CmdButtons::abortbtn));
    newBooking(f);
    QCOMPARE(keyText(f).trimmed(), QStringLiteral("R00001")); // Undo gave nothing away
    // Another station saves first: this save takes the next number, not the one proposed.
    QVERIFY(bookingNumber(site.otherStation(), NumberScheme::Running, {}, true) == QStringLiteral("R00001"));
    // The other station took R00001 without writing a booking, so the table ends up with R00002
    // alone. Had the form saved the number it showed, the result would be R00001.
    save(f);
    QCOMPARE(keyText(f).trimmed(), QStringLiteral("R00002"));
    QCOMPARE(site.column(QStringLiteral("SELECT salcno FROM orsalc")), QStringList{QStringLiteral("R00002")});
}

// A number built from the date cannot exist without one. Leaving the box empty is allowed after a
// question, but the save is refused, and the refusal must come before anything is written.
void TestBooking::dateSchemeRefusesEmptyDate()
{
    BookingSite site;
    setSetting(QStringLiteral("booking_numbering"), QStringLiteral("2"));
    BookingForm *f = site.openForm();
    QVERIFY(f);
    newBooking(f);
    auto *box = f->input<stextbox>(QStringLiteral("datadate"));
    box->setFocus();
    f->master()->setValue(QStringLiteral("datadate"), QDate());
    // The answer is queued before the box is left, because the question appears while leave runs.
    site.messenger().answer(BoxCancel); // the empty date accepted
    leave(box);
    QVERIFY(site.messenger().texts().join(QLatin1Char('|')).contains(QStringLiteral("訂房日期尚未輸入")));
    QVERIFY(keyText(f).trimmed().isEmpty());
    save(f);
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("訂房日期尚未輸入,故不可存檔")));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(site.count(QStringLiteral("orsalc")), 0);
    // The counter is kept in iseqno, so an empty table shows that the refused save did not use up
    // a number either.
    QCOMPARE(site.count(QStringLiteral("iseqno")), 0);

    // A day's 99 numbers used: the limit is said and nothing is written.
    f->master()->setValue(QStringLiteral("datadate"), QDate(2026, 12, 21));
    // The counter is seeded with the last number of 2026-12-21. The next one would be 100, which
    // does not fit the two digits after 01151221. The date above goes straight into the master
    // view without a leave, so it is the save that meets the limit.
    QVERIFY(site.exec(QStringLiteral("INSERT INTO iseqno (orsalcseqno) VALUES ('0115122199')")));
    save(f);
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(site.count(QStringLiteral("orsalc")), 0);
}

// The arguments after the menu position 2, 4 choose how the form opens. 1 with a number shows that
// booking, and 2 with a room and a day starts a new booking holding that room.
void TestBooking::opening()
{
    BookingSite site;
    QVERIFY(site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("A1")}}) > 0);
    QVERIFY(site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("A2")}}) > 0);
    QVERIFY(site.add(QStringLiteral("orsitem"),
                     {{QStringLiteral("salcno"), QStringLiteral("A2")},
                      {QStringLiteral("hsno"), QStringLiteral("R2")}})
            > 0);
    QVERIFY(site.add(QStringLiteral("housetype"),
                     {{QStringLiteral("hstno"), QStringLiteral("T1")},
                      {QStringLiteral("listprice"), QVariant::fromValue(Decimal(2500))},
                      {QStringLiteral("addprice"), QVariant::fromValue(Decimal(300))}})
            > 0);
    QVERIFY(site.add(QStringLiteral("house"),
                     {{QStringLiteral("hsno"), QStringLiteral("101")},
                      {QStringLiteral("hstno"), QStringLiteral("T1")},
                      {QStringLiteral("eatmark1"), 1}})
            > 0);
    {
        BookingForm *f = site.openForm({2, 4, 1, QStringLiteral("A2")});
        QVERIFY(f);
        QCOMPARE(keyText(f).trimmed(), QStringLiteral("A2"));
        QCOMPARE(f->rooms()->rowCount(), 1);
        QCOMPARE(f->pcondflag(), 2);
        f->release();
        delete f;
    }
    {
        // An unknown number is no error: the form falls back to the first booking, A1. A1 has no
        // room lines, so a row count of 0 also shows that the lines of A2 are not picked up.
        BookingForm *f = site.openForm({2, 4, 1, QStringLiteral("NONE")});
        QCOMPARE(keyText(f).trimmed(), QStringLiteral("A1"));
        QCOMPARE(f->rooms()->rowCount(), 0);
        f->release();
        delete f;
    }
    const QDate day(2026, 12, 24);
    // Room 101 has a type with a price and 999 is not on file. An unknown room still gets its line
    // with the dates, but its price, breakfast mark and total stay 0.
    for (const QString &room : {QStringLiteral("101"), QStringLiteral("999")}) {
        BookingForm *f = site.openForm({2, 4, 2, room, day});
        // The comparison is retried while events run, so the new entry need not have started by
        // the time openForm returns. The values below are only meaningful once the state is 1.
        QTRY_COMPARE(f->pcondflag(), 1);
        db::BufferedView *m = f->master();
        QCOMPARE(m->value(QStringLiteral("datadate")).toDate(), app()._xtoday);
        QCOMPARE(m->value(QStringLiteral("tkindno")).toString(), QStringLiteral("定價"));
        QCOMPARE(dec(m->value(QStringLiteral("mdis"))), Decimal(100));
        QCOMPARE(f->rooms()->rowCount(), 1);
        const bool known = room == QLatin1String("101");
        // The price comes through two tables: house 101 names type T1, and T1 has the list price
        // 2500. Its extra-bed price of 300 is not added, as the total of 2500 further down
        // confirms.
        QCOMPARE(dec(f->rooms()->value(0, QStringLiteral("hprice"))), known ? Decimal(2500) : Decimal(0));
        QCOMPARE(f->rooms()->value(0, QStringLiteral("stdate")).toDate(), day);
        QCOMPARE(f->rooms()->value(0, QStringLiteral("enddate")).toDate(), day);
        QCOMPARE(f->rooms()->value(0, QStringLiteral("eatmark1")).toInt(), known ? 1 : 0);
        QCOMPARE(dec(m->value(QStringLiteral("hamount"))), known ? Decimal(2500) : Decimal(0));
        // The line has no key number until the clerk moves onto it.
        QCOMPARE(f->rooms()->value(0, QStringLiteral("pkno")).toInt(), 0);
        QCOMPARE(m->value(QStringLiteral("imaxno")).toInt(), 0);
        if (known) {
            QTableView *grid = f->lineGrid(1)->Grid1();
            grid->setFocus();
            grid->setCurrentIndex(grid->model()->index(0, 1));
            // Making a cell of the line current hands out the key number, and the header's imaxno,
            // the highest number given so far, rises with it from 0 to 1.
            QCOMPARE(f->rooms()->value(0, QStringLiteral("pkno")).toInt(), 1);
            QCOMPARE(m->value(QStringLiteral("imaxno")).toInt(), 1);
        }
        // Saved as it stands: the line left with key number 0 gets the next one.
        f->keyInput()->Text1()->setFocus();
        // The fixture sets booking_numbering to 0, so the number is typed. Adding the room gives
        // N101 and N999, which keeps the two passes apart in the same store.
        retype(f->keyInput()->Text1(), QStringLiteral("N") + room);
        save(f);
        QCOMPARE(f->pcondflag(), 2);
        // Both passes must end at key 1 and line number 10. For 101 the key was given when the
        // cell was entered and the save keeps it, while for 999 the save itself gives it.
        QCOMPARE(site.column(QStringLiteral("SELECT pkno || '/' || line_no FROM orsitem WHERE salcno = ?"),
                             {QStringLiteral("N") + room}),
                 QStringList{QStringLiteral("1/10")});
        QCOMPARE(site.column(QStringLiteral("SELECT imaxno FROM orsalc WHERE salcno = ?"),
                             {QStringLiteral("N") + room}),
                 QStringList{QStringLiteral("1")});
        f->release();
        delete f;
    }
}

// The rights cell is looked up by the menu position passed as the first two arguments, here 2 and
// 4. Both a plain opening and one on a given booking are tried, since each has to apply the
// rights.
void TestBooking::rightsFollowTheCell()
{
    BookingSite site;
    QVERIFY(site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("A1")}}) > 0);
    setSetting(QStringLiteral("login_required"), QStringLiteral("1"));
    app()._xUr.setCell(2, 4, QStringLiteral("1111011111")); // no delete
    for (const QVariantList &args : {QVariantList{2, 4}, QVariantList{2, 4, 1, QStringLiteral("A1")}}) {
        BookingForm *f = site.openForm(args);
        QVERIFY(f);
        QVERIFY(f->bar()->bar()->buttons().isHidden(CmdButtons::delbtn));
        QVERIFY(!f->bar()->bar()->buttons().isHidden(CmdButtons::editbtn));
        QVERIFY(f->bar()->bar()->buttons().isHidden(CmdButtons::prnbtn)); // the form prints nothing
        f->release();
        delete f;
    }
    // The fixture's constructor does not set login_required, so the test puts it back itself.
    setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
}

// Leaving the customer box copies the customer's data into the booking even when the number has
// not changed. The booking already names C01, yet its old name and its typed phone are both
// replaced.
void TestBooking::customerCopy()
{
    BookingSite site;
    const QString longAddress = QString(35, QChar(0x53F0)); // 70 bytes
    QVERIFY(site.add(QStringLiteral("ctm"),
                     {{QStringLiteral("ctmno"), QStringLiteral("C01")},
                      {QStringLiteral("ctmname"), QStringLiteral("王小明")},
                      {QStringLiteral("tel1"), QStringLiteral("02-1234")},
                      {QStringLiteral("motel2"), QStringLiteral("0912")},
                      {QStringLiteral("email"), QStringLiteral("a@b.tw")},
                      {QStringLiteral("addressc"), longAddress},
                      {QStringLiteral("sex"), QVariant::fromValue(Decimal(2))}})
            > 0);
    QVERIFY(site.add(QStringLiteral("orsalc"),
                     {{QStringLiteral("salcno"), QStringLiteral("A1")},
                      {QStringLiteral("ctmno"), QStringLiteral("C01")},
                      {QStringLiteral("ctmname"), QStringLiteral("old")},
                      {QStringLiteral("tel1"), QStringLiteral("typed")}})
            > 0);
    BookingForm *f = site.openForm();
    QVERIFY(f);
    click(f->bar()->button(CmdButtons::editbtn));
    QCOMPARE(f->pcondflag(), 3);
    auto *ctm = f->input<fgetkey>(QStringLiteral("ctmno"));
    // The box needs the focus first, because the copy is tied to leaving it. Nothing is typed in
    // between.
    ctm->Text1()->setFocus();
    leave(ctm->Text1());
    db::BufferedView *m = f->master();
    QTRY_COMPARE(m->value(QStringLiteral("ctmname")).toString(), QStringLiteral("王小明"));
    QCOMPARE(m->value(QStringLiteral("tel1")).toString(), QStringLiteral("02-1234"));
    // The two tables use different names: the customer's motel2 arrives in the booking's mobtel.
    QCOMPARE(m->value(QStringLiteral("mobtel")).toString(), QStringLiteral("0912"));
    QCOMPARE(m->value(QStringLiteral("email")).toString(), QStringLiteral("a@b.tw"));
    // The address is cut to the booking's column by bytes, not characters. At two bytes a
    // character, 35 characters make 70 bytes and 30 remain, which is 60 bytes, with no character
    // split in half.
    QCOMPARE(m->value(QStringLiteral("addressc")).toString(), QString(30, QChar(0x53F0)));
    QCOMPARE(m->value(QStringLiteral("sex")).toInt(), 2);
    save(f);
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(site.column(QStringLiteral("SELECT ctmname FROM orsalc")),
             QStringList{QStringLiteral("王小明")});
}

// The save prepares the lines before writing them: blank ones are dropped, key and line numbers
// are filled in, and the booking number, customer and date are copied from the header into each
// room line. The totals are then checked against the same lines.
void TestBooking::saveLines()
{
    BookingSite site;
    BookingForm *f = site.openForm();
    QVERIFY(f);
    newBooking(f);
    QCOMPARE(f->master()->value(QStringLiteral("taxmark")).toInt(), 0);
    retype(f->keyInput()->Text1(), QStringLiteral("B1"));
    f->master()->setValue(QStringLiteral("ctmno"), QStringLiteral("C9"));
    db::BufferedView *rooms = f->rooms();
    db::BufferedView *goods = f->goods();
    rooms->appendValues({{QStringLiteral("hsno"), QStringLiteral("101")},
                         {QStringLiteral("saleprice"), QVariant::fromValue(Decimal(100))},
                         {QStringLiteral("tradeqty"), QVariant::fromValue(Decimal(3))}});
    rooms->appendValues({}); // left blank: dropped
    rooms->appendValues({{QStringLiteral("hsno"), QStringLiteral("102")},
                         {QStringLiteral("saleprice"), QVariant::fromValue(Decimal(50))},
                         {QStringLiteral("tradeqty"), QVariant::fromValue(Decimal(1))}});
    goods->appendValues(
        {{QStringLiteral("goodno"), QStringLiteral("G1")},
         {QStringLiteral("tradeqty"), QVariant::fromValue(Decimal(2))},
         {QStringLiteral("saleprice"), QVariant::fromValue(Decimal::fromString(QStringLiteral("15.5")))}});
    // This line has a room but no price or quantity, so it is kept as a line and adds nothing to
    // the goods total.
    goods->appendValues(
        {{QStringLiteral("goodno"), QStringLiteral("G2")}, {QStringLiteral("hsno"), QStringLiteral("102")}});
    f->master()->setValue(QStringLiteral("taxmark"), 1);
    save(f);
    QCOMPARE(f->pcondflag(), 2);
    // Line numbers go up in tens by position, and the dropped second line leaves its gap, hence 10
    // and 30 rather than 10 and 20. Numbers already given are not closed up.
    QCOMPARE(site.column(QStringLiteral("SELECT line_no || ' ' || hsno || ' ' || pkno || ' ' || salcno || ' "
                                        "' || ctmno || ' ' || datadate "
                                        "FROM orsitem ORDER BY line_no")),
             (QStringList{QStringLiteral("10 101 1 B1 C9 2026-12-21"),
                          QStringLiteral("30 102 3 B1 C9 2026-12-21")})); // the blank line had taken key 2
    // G1 was entered without a room and is saved with 101, while G2 keeps its own 102. G2 has key
    // 2 although the line of room 102 has key 3, so goods lines count their keys separately from
    // room lines.
    QCOMPARE(site.column(QStringLiteral(
                 "SELECT goodno || ' ' || hsno || ' ' || pkno FROM orsitemg ORDER BY line_no")),
             (QStringList{QStringLiteral("G1 101 1"), QStringLiteral("G2 102 2")}));
    // 300 + 50 rooms, 31 goods, 5 % added tax rounded to whole numbers.
    QCOMPARE(
        site.column(QStringLiteral(
            "SELECT hamount || ' ' || samount || ' ' || amount || ' ' || tax || ' ' || tamount FROM orsalc")),
        QStringList{QStringLiteral("3500000 310000 3810000 190000 4000000")});
}

// A deposit blocks the delete outright, while a stay only adds a question before the usual one.
// The messages must name the document concerned, so the tests look for its number in the text.
void TestBooking::deleteRefused()
{
    BookingSite site;
    for (const char *no : {"A1", "A2", "A3"})
        QVERIFY(site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QString::fromLatin1(no)}})
                > 0);
    QVERIFY(site.add(QStringLiteral("orprepay"),
                     {{QStringLiteral("orpno"), QStringLiteral("P77")},
                      {QStringLiteral("salcno"), QStringLiteral("A1")}})
            > 0);
    QVERIFY(site.add(QStringLiteral("stay"),
                     {{QStringLiteral("stayno"), QStringLiteral("S55")},
                      {QStringLiteral("salcno"), QStringLiteral("A2")}})
            > 0);
    BookingForm *f = site.openForm();
    QVERIFY(f);
    click(f->bar()->button(CmdButtons::delbtn));
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("P77")));
    QCOMPARE(site.count(QStringLiteral("orsalc")), 3);
    // A stay names A2: asked first, No keeps it; Yes and the delete question delete it.
    f->navigator()->nav()->next();
    QCOMPARE(keyText(f).trimmed(), QStringLiteral("A2"));
    site.messenger().answer(BoxNo);
    click(f->bar()->button(CmdButtons::delbtn));
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("S55")));
    QCOMPARE(site.count(QStringLiteral("orsalc")), 3);
    // Two answers are queued, used in the order of the questions: first the warning about the
    // stay, then the delete itself.
    site.messenger().answer({BoxYes, BoxYes});
    click(f->bar()->button(CmdButtons::delbtn));
    QCOMPARE(site.column(QStringLiteral("SELECT salcno FROM orsalc ORDER BY salcno")),
             (QStringList{QStringLiteral("A1"), QStringLiteral("A3")}));
}

// The form reads the booking when editing starts, so its copies of the payment fields are out of
// date by the time it saves. The save must leave the columns changed meanwhile as they are and
// still write the clerk's own change.
void TestBooking::saveKeepsOtherStationsPayments()
{
    BookingSite site;
    QVERIFY(site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("A1")}}) > 0);
    QVERIFY(site.add(QStringLiteral("orsitem"),
                     {{QStringLiteral("salcno"), QStringLiteral("A1")},
                      {QStringLiteral("hsno"), QStringLiteral("101")},
                      {QStringLiteral("pkno"), 1}})
            > 0);
    BookingForm *f = site.openForm();
    QVERIFY(f);
    // Editing has to start before the other station writes. The other way round, the form would
    // read the new values and the test would prove nothing.
    click(f->bar()->button(CmdButtons::editbtn));
    // Meanwhile the deposit and refund forms of another station write the booking and its line.
    QSqlQuery q(site.otherStation());
    QVERIFY(q.exec(QStringLiteral("UPDATE orsalc SET orpay = 5000000, backpay = 10000, btradeno = 'RV1'")));
    QVERIFY(q.exec(QStringLiteral("UPDATE orsitem SET inmark = 1")));
    retype(f->input<QLineEdit>(QStringLiteral("remark")), QStringLiteral("late"));
    save(f);
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(site.column(QStringLiteral(
                 "SELECT remark || ' ' || orpay || ' ' || backpay || ' ' || btradeno FROM orsalc")),
             QStringList{QStringLiteral("late 5000000 10000 RV1")});
    // The same holds for the lines: a save that rewrote the room line from the form's copy would
    // lose the inmark set by the other station.
    QCOMPARE(site.column(QStringLiteral("SELECT inmark FROM orsitem")), QStringList{QStringLiteral("1")});
}

void TestBooking::codeTexts()
{
    QCOMPARE(codeText(QStringLiteral("clsmark"), 1), QStringLiteral("結清"));
    QCOMPARE(codeText(QStringLiteral("clsmark"), 3), QStringLiteral("取消"));
    QCOMPARE(codeText(QStringLiteral("tkmark"), 2), QStringLiteral("備取"));
    // A value not offered (0: saved with no choice) shows the field's last text.
    const struct {
        const char *field;
        const char *last;
    } fields[] = {{"clsmark", "取消"}, {"taxmark", "免稅"}, {"checkmk", "已確認"}, {"tkmark", "備取"}};
    // Each field is tried below, just under and above its range. The expected texts go through
    // fromUtf8 because they are Chinese, while the field names are plain ASCII.
    for (const auto &f : fields)
        for (int value : {0, -1, 9})
            QCOMPARE(codeText(QString::fromLatin1(f.field), value), QString::fromUtf8(f.last));
}

// After a save answered with Yes the form goes straight into the next entry. That entry must come
// from the booking form's own New, with its number and defaults, and not from a plain blank
// record.
void TestBooking::continuePromptRunsThisFormsNew()
{
    BookingSite site;
    setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("0"));
    setSetting(QStringLiteral("booking_numbering"), QStringLiteral("1"));
    setSetting(QStringLiteral("booking_number_prefix"), QStringLiteral("R"));
    BookingForm *f = site.openForm();
    QVERIFY(f);
    newBooking(f);
    // A date other than today is saved on purpose. If the next entry merely kept the old date, the
    // check against _xtoday below would catch it.
    f->master()->setValue(QStringLiteral("datadate"), QDate(2026, 1, 5));
    site.messenger().answer(BoxYes);
    save(f);
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("存檔完畢!是否繼續")));
    QCOMPARE(f->pcondflag(), 1);
    // The booking form's own New: the next running number, today's date and its defaults.
    QCOMPARE(keyText(f).trimmed(), QStringLiteral("R00002"));
    QVERIFY(!f->keyInput()->isEnabled());
    QCOMPARE(f->master()->value(QStringLiteral("datadate")).toDate(), app()._xtoday);
    QCOMPARE(f->master()->value(QStringLiteral("tkindno")).toString(), QStringLiteral("定價"));
    // R00002 is only the proposal on screen, so the table still holds just the first booking.
    QCOMPARE(site.column(QStringLiteral("SELECT salcno FROM orsalc")), QStringList{QStringLiteral("R00001")});
}

// Number, header and lines are written as one unit. When a line fails, all of them are undone,
// while the form stays in entry with what was typed, so the clerk can simply save again.
void TestBooking::failedSaveKeepsTheInput()
{
    BookingSite site;
    setSetting(QStringLiteral("booking_numbering"), QStringLiteral("1"));
    setSetting(QStringLiteral("booking_number_prefix"), QStringLiteral("R"));
    BookingForm *f = site.openForm();
    QVERIFY(f);
    newBooking(f);
    retype(f->input<QLineEdit>(QStringLiteral("ctmname")), QStringLiteral("王小明"));
    f->rooms()->appendValues({{QStringLiteral("hsno"), QStringLiteral("101")},
                              {QStringLiteral("saleprice"), QVariant::fromValue(Decimal(100))},
                              {QStringLiteral("tradeqty"), QVariant::fromValue(Decimal(2))}});
    // The room lines cannot be written: the header written first goes back with them.
    QVERIFY(site.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON orsitem "
                                     "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // The trigger lets the header insert pass and stops the first room line, so this fails halfway
    // through the write and not before it.
    save(f);
    QVERIFY(site.messenger().texts().last().contains(QStringLiteral("存檔不成功")));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(f->input<QLineEdit>(QStringLiteral("ctmname"))->text(), QStringLiteral("王小明"));
    QCOMPARE(f->rooms()->rowCount(), 1);
    QCOMPARE(f->rooms()->value(0, QStringLiteral("hsno")).toString(), QStringLiteral("101"));
    QCOMPARE(site.count(QStringLiteral("orsalc")), 0);
    QVERIFY(site.exec(QStringLiteral("DROP TRIGGER refuse")));
    save(f);
    QCOMPARE(f->pcondflag(), 2);
    // The number the failed save took went back with it.
    QCOMPARE(site.column(QStringLiteral("SELECT salcno || ' ' || ctmname FROM orsalc")),
             QStringList{QStringLiteral("R00001 王小明")});
    // Quantities are stored with three decimal places, so 2 reads 2000. One row shows that the
    // second save did not write the line twice.
    QCOMPARE(site.column(QStringLiteral("SELECT hsno || ' ' || tradeqty FROM orsitem")),
             QStringList{QStringLiteral("101 2000")});
}

void TestBooking::windowsOpenInBothLanguages_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English") << true;
}

// Opens the windows reachable from the form and notes what each one shows. The window titles are
// the same in both languages, and the text that follows the setting here is that of the OK button.
void TestBooking::windowsOpenInBothLanguages()
{
    QFETCH(bool, english);
    BookingSite site;
    // The fixture registers only the booking windows, and the show button needs the adjust window
    // as well.
    registerAdjustWindows();
    setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
    MenuBarItem item;
    for (const MenuBarItem &m : menuPad(2))
        if (m.bar == 4)
            item = m;
    // If the menu had no bar 4 in pad 2, item would still be empty and this check would stop the
    // test before the form is opened with its values.
    QCOMPARE(item.form, QStringLiteral("orsalc"));
    QVERIFY(menuBarEnabled(item));
    BookingForm *f = site.openForm({item.pad, item.bar});
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("訂房資料管理系統"));
    const QString ok = english ? QStringLiteral("OK") : QStringLiteral("確定");

    QStringList seen;
    // The handler is set up before the click that opens the window, and it closes the window again
    // so that the test can go on. Each handler adds one entry to seen.
    whenOpen<querywindow>([&](querywindow *w) {
        seen << w->windowTitle() + QLatin1Char('|') + w->okButton()->text();
        w->cancel();
    });
    click(f->bar()->button(CmdButtons::seabtn));
    whenOpen<browsewindow>([&](browsewindow *w) {
        seen << w->windowTitle();
        w->grid()->cancel();
    });
    click(f->navigator()->button(NavButtons::browbtn));
    whenOpen<adjustwindow>([&](adjustwindow *w) {
        QStringList options;
        // Option buttons are counted from 1, and hidden ones are skipped, so only what the user
        // can choose is noted.
        for (int i = 1; i <= w->options()->buttonCount(); ++i)
            if (w->options()->button(i)->isVisible())
                options << w->options()->button(i)->text();
        seen << options.join(QLatin1Char('|'));
        w->release();
    });
    click(f->bar()->button(CmdButtons::showbtn));
    newBooking(f);
    whenOpen<querywindow>([&](querywindow *w) {
        seen << w->windowTitle() + QLatin1Char('|') + w->okButton()->text();
        w->cancel();
    });
    click(f->customerSearchButton());
    const QString screen = QStringLiteral("欄位名稱調整(Screen)");
    // The whole list is compared at the end, so a window that did not open, opened twice or came
    // in the wrong order fails here too.
    QCOMPARE(seen, (QStringList{QStringLiteral("訂房資料查詢視窗|") + ok, QStringLiteral("訂房資料瀏覽視窗"),
                                screen + QLatin1Char('|') + screen, QStringLiteral("客戶資料查詢視窗|") + ok}));
    setSetting(QStringLiteral("english_ui"), QStringLiteral("0"));
}

// Creates the application object the widgets need and runs the slots. The moc include below is
// required because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestBooking)
#include "tst_booking.moc"

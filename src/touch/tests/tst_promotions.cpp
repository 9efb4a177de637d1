// The promotion rules on a fixed clock: timed sales and promotions (windows, sizes, days and
// holidays), the price rule, the quantity add-on across touches, the amount threshold and the
// bundle, each touch through the goods button over the host's file and the outside forms' answers.

#include "common/settings.h"
#include "promotionfixture.h"
#include "testsupport/tempsite.h"
#include "touch/customerdisplay.h"
#include "touch/goodstouch.h"
#include "touch/promotions.h"
#include "touch/touch.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::touch;
using namespace vm::touch::test;
using text::Decimal;

namespace {

using Rows = QList<std::pair<QString, QVariantMap>>;

// Saturday 26 December 2026.
QDateTime at(const char *date, const char *time)
{
    // Both strings must match these formats exactly, so the hour needs two digits: "09:15", not
    // "9:15". A string that doesn't parse gives an invalid date or time.
    return QDateTime(QDate::fromString(QString::fromLatin1(date), Qt::ISODate),
                     QTime::fromString(QString::fromLatin1(time), "HH:mm"));
}

// switchOnly walks this list, so a promotion switch missing here would keep whatever value it
// already had during a test.
const char *const kSwitches[] = {"gmenubtn_timed_sales", "gmenubtn_timed_promotion", "gmenubtn_quantity_promotion",
                                 "gmenubtn_amount_promotion", "gmenubtn_bundle_promotion"};

// Writes all five switches, "1" for those named and "0" for the rest, so that no test leans on a
// default. A name that isn't in kSwitches is passed over without a word.
void switchOnly(const QStringList &on)
{
    for (const char *s : kSwitches)
        setSetting(QString::fromLatin1(s), on.contains(QString::fromLatin1(s)) ? "1" : "0");
}

// A promotion row of 可樂 over the whole of 2026 all day, with the given values over it.
QVariantMap promo(const QVariantMap &over)
{
    // The keys M1 and 1 are those of the goods slot that touch() presses. Price, rate, size and
    // day columns are left out, so a row has no price of its own unless the caller gives one.
    QVariantMap row{{"tsmno", "M1"}, {"gpkno", 1}, {"begdate", "2026-01-01"}, {"enddate", "2026-12-31"},
                    {"beghour", 0}, {"begmin", 0}, {"endhour", 23}, {"endmin", 59}};
    // Inserting an existing key replaces its value, so the caller wins. Hours and minutes are
    // separate keys: {"endhour", 14} alone ends at 14:59, because endmin stays 59; an end at 14:00
    // needs {"endmin", 0} as well.
    for (auto it = over.cbegin(); it != over.cend(); ++it)
        row.insert(it.key(), it.value());
    // The merged row is a plain map, so callers can also add columns the base does not have, such
    // as tsmno2 or promno.
    return row;
}

} // namespace

// Lets Rows be a column of a data table, as addColumn<Rows> and QFETCH need. The macro specializes
// a Qt template, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Rows)

class TstPromotions : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each data row, not just before each test function, so every row
    // starts with a new file, a new host and the clock back at noon.
    void init()
    {
        // Made before the settings are written and dropped last in cleanup, so it outlives the
        // host that the tests drive. Its messenger is where touch() reads refusals.
        m_site = std::make_unique<vm::test::TempSite>();
        registerTouch();
        setSetting("pos_customer_display", "0");
        QVERIFY(m_dir.isValid());
        QString error;
        // The counter is never set back, so both the file name and the connection name are new for
        // each run: touch1.db with promo1, then touch2.db with promo2. Rows inserted by one case
        // can't reach the next.
        ++m_files;
        m_db = openHostFile(m_dir.filePath(QString("touch%1.db").arg(m_files)), QString("promo%1").arg(m_files), &error);
        QVERIFY2(m_db.isOpen(), qPrintable(error));
        QVERIFY(fillMenu(m_db));
        m_host = std::make_unique<ClockHost>(m_db, QSqlDatabase(), 3, 3, 3);
        // The start value goes in before outp_v is requeried. The order then has no lines, and the
        // tests rely on that when they take the first touch's line as row 0.
        m_host->cursor("outp_v")->setStartValue("T1");
        QVERIFY(m_host->cursor("outp_v")->requery());
        QVERIFY(m_host->cursor("opitem_v")->requery());
        // A Saturday noon, inside the all-day window of promo(). Tests that don't set the clock
        // themselves, such as the bundle and the amount threshold, run at this moment.
        m_host->clock = at("2026-12-26", "12:00");
    }
    void cleanup()
    {
        // The order matters: the host goes first because it works on the connection, then m_db
        // lets go of its handle, and only then may the connection be removed. Qt warns about a
        // connection still in use when a QSqlDatabase copy is left. The name is read before m_db
        // is replaced, as an empty handle no longer knows it.
        m_host.reset();
        const QString name = m_db.connectionName();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        m_site.reset();
    }

    void sharedTests_data();
    void sharedTests();
    void priceAndRefusal_data();
    void priceAndRefusal();
    void addOnAcrossTouches();
    void addOnNotOffered_data();
    void addOnNotOffered();
    void amountThreshold_data();
    void amountThreshold();
    void bundle_data();
    void bundle();
    void secondScreenThroughGoodsButton();

private:
    // One touch of 可樂's goods slot through the goods button: its size form answered with the
    // size and the seasonings' add price; what the promotions did, read from the order.
    PromotionResult touch(const QString &size = {}, Decimal addPrices = {})
    {
        // Queued under the form's own name, apart from the answers given through queueAnswer, so a
        // test can queue the answer of a promotion form without this one taking its place. Without
        // a size both the memo and the size name are empty.
        m_host->byForm["tsbomadd1"].enqueue({true, {{"smemo", size.isEmpty() ? QString() : QString("         1")},
                                                    {"smemon", size}, {"oaddprice", addPrices.toString()}}});
        // Also the index the goods' own line will get, since new lines go to the end.
        const int before = lines()->rowCount();
        // Menu M1, slot 1 at a list price of 100: the pair that promo() puts in tsmno and gpkno,
        // and the 100 on which the expected prices are worked out.
        GoodsTouch t(*m_host, {"G01", "可樂", Decimal(100), "M1", 1, 1});
        t.run();
        PromotionResult r;
        // A refusal counts as ok too, since the touch ran to a proper end. A test that needs the
        // goods on the order must also look at refused or at the line count.
        r.ok = t.end() == GoodsTouch::End::Added || t.end() == GoodsTouch::End::Refused;
        r.refused = t.end() == GoodsTouch::End::Refused;
        // The latest message is taken, so earlier refusals in the same test don't matter. With no
        // message at all the index is -1, and value() gives an empty text instead of failing.
        if (r.refused)
            r.refusal = m_site->messenger().texts().value(m_site->messenger().texts().size() - 1);
        // Starts after the goods' own line, so only lines brought by promotions are listed. With
        // two lines once the second 可樂 is in, before is 1 and an add-on at row 2 gives {2}. After
        // a refusal the line is gone again and the loop finds nothing.
        for (int row = before + 1; row < lines()->rowCount(); ++row)
            r.addedRows << row;
        return r;
    }
    void insert(const Rows &rows)
    {
        // QVERIFY returns from this helper only: a failed insert marks the test as failed and
        // skips the remaining rows, but the calling test goes on.
        for (const auto &[table, values] : rows)
            QVERIFY(insertRow(m_db, table, values));
    }
    db::BufferedView *lines() const { return m_host->cursor("opitem_v"); }
    // The value is not trimmed, and a null reads as an empty text, which is how the tests check
    // that a mark such as gnote15 was not set.
    QString text(int row, const char *field) const { return lines()->value(row, QString::fromLatin1(field)).toString(); }

    std::unique_ptr<vm::test::TempSite> m_site;
    QTemporaryDir m_dir;
    int m_files = 0;
    QSqlDatabase m_db;
    std::unique_ptr<ClockHost> m_host;
};

void TstPromotions::sharedTests_data()
{
    QTest::addColumn<QString>("now");
    // Begin hour, begin minute, end hour, end minute, in the order timeHolds takes them.
    QTest::addColumn<QList<int>>("window");
    QTest::addColumn<bool>("holds");
    QTest::newRow("begin included") << "11:30" << QList<int>{11, 30, 14, 0} << true;
    QTest::newRow("end included") << "14:00" << QList<int>{11, 30, 14, 0} << true;
    QTest::newRow("a minute after") << "14:01" << QList<int>{11, 30, 14, 0} << false;
    QTest::newRow("before") << "11:29" << QList<int>{11, 30, 14, 0} << false;
    // An end earlier than the begin makes the window run over midnight: 22:00 to 02:00 holds from
    // 22:00 on and again up to 02:00, so 23:00 and 01:00 are in and 03:00 is out.
    QTest::newRow("over midnight, late") << "23:00" << QList<int>{22, 0, 2, 0} << true;
    QTest::newRow("over midnight, early") << "01:00" << QList<int>{22, 0, 2, 0} << true;
    QTest::newRow("over midnight, after") << "03:00" << QList<int>{22, 0, 2, 0} << false;
    // Equal begin and end mean that one minute, not the whole day.
    QTest::newRow("one minute") << "09:15" << QList<int>{9, 15, 9, 15} << true;
    // Noon would lie inside each of these three windows if the numbers were simply compared. One
    // hour or minute out of range is enough to make the window never hold.
    QTest::newRow("hour 24") << "12:00" << QList<int>{0, 0, 24, 0} << false;
    QTest::newRow("minute 60") << "12:00" << QList<int>{0, 60, 23, 59} << false;
    QTest::newRow("negative hour") << "12:00" << QList<int>{-1, 0, 23, 59} << false;
}

void TstPromotions::sharedTests()
{
    QFETCH(QString, now);
    QFETCH(QList<int>, window);
    QFETCH(bool, holds);
    // Only this check depends on the data row; the date and add-on checks below run again
    // unchanged with each row.
    QCOMPARE(timeHolds(QTime::fromString(now, "HH:mm"), window[0], window[1], window[2], window[3]), holds);
    // Dates: both ends included, reversed dates never.
    const QDate d(2026, 12, 26);
    QVERIFY(dateHolds(d, d, d));
    QVERIFY(!dateHolds(d, d.addDays(1), d.addDays(5)));
    // The day lies between the two reversed dates, so a date rule that wrapped round as the time
    // rule does would wrongly accept it.
    QVERIFY(!dateHolds(d, d.addDays(1), d.addDays(-1)));
    // The largest add-on: whole multiples of the required quantity.
    QCOMPARE(largestAddOn(Decimal(5), Decimal(2), Decimal(1)), Decimal(2));
    // floor(2 / 2) x 3 = 3, while the case above gives floor(5 / 2) x 1 = 2: the odd fifth piece
    // earns nothing.
    QCOMPARE(largestAddOn(Decimal(2), Decimal(2), Decimal(3)), Decimal(3));
    // Nothing counted gives no add-on. In the next case nothing is required, which also gives zero
    // and must not end in a division by zero.
    QCOMPARE(largestAddOn(Decimal(), Decimal(2), Decimal(3)), Decimal());
    QCOMPARE(largestAddOn(Decimal(4), Decimal(), Decimal(3)), Decimal());
}

void TstPromotions::priceAndRefusal_data()
{
    QTest::addColumn<QStringList>("on");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("addPrices");
    // An empty refusal means the goods must stay on the order. When a text is given, the two
    // prices and okind after it are left empty and not compared.
    QTest::addColumn<QString>("refusal");
    // price2 is the price before the seasonings' add price and price the one with it; they differ
    // only in the rows that set addPrices.
    QTest::addColumn<QString>("price2");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QString>("okind");

    const QStringList all{"gmenubtn_timed_sales", "gmenubtn_timed_promotion", "gmenubtn_quantity_promotion",
                          "gmenubtn_amount_promotion", "gmenubtn_bundle_promotion"};
    const QStringList sale{"gmenubtn_timed_sales"}, timed{"gmenubtn_timed_promotion"};
    // The sale and the timed promotion refuse with different texts, so a row also proves which of
    // the two rules stopped the touch.
    const QString saleRefused = "S 此商品為限時銷售", timedRefused = "S 此商品為限時促銷";
    const Rows lunch{{"promotion3", promo({{"beghour", 11}, {"begmin", 30}, {"endhour", 14}, {"endmin", 0},
                                            {"promprice", 90}})}};
    // Has no price of its own: inside the window the goods keep the list price of 100 and get no 促
    // mark, while outside it they are still refused.
    const Rows night{{"promotion3", promo({{"beghour", 22}, {"endhour", 2}, {"endmin", 0}})}};
    // One row each for the sale, the timed promotion and the amount threshold. It is used with all
    // switches off, to show that the rows alone do nothing, and with all on, to show the order of
    // the rules.
    const Rows everything = lunch + Rows{{"promotion1", promo({{"day10", 1}})},
                                         {"promotion4", promo({{"dstype", 2}, {"setamo", 1}, {"promprice", 1}})}};

    // At 15:00 the lunch window is closed and would refuse the touch, so the list price here shows
    // that the switch is really off.
    QTest::newRow("all switches off") << QStringList{} << everything << at("2026-12-26", "15:00") << "" << 0 << ""
                                      << "100" << "100" << "";
    // The add price comes on top of the promotion price: 90 + 5 = 95. saleprice2 keeps the 90.
    QTest::newRow("sale 11:30 at 11:30") << sale << lunch << at("2026-12-26", "11:30") << "" << 5 << "" << "90" << "95" << "促";
    QTest::newRow("sale 11:30 at 14:00") << sale << lunch << at("2026-12-26", "14:00") << "" << 0 << "" << "90" << "90" << "促";
    QTest::newRow("sale 14:00 at 14:01") << sale << lunch << at("2026-12-26", "14:01") << "" << 0 << saleRefused
                                         << "" << "" << "";
    QTest::newRow("sale 22-02 at 23:00") << sale << night << at("2026-12-26", "23:00") << "" << 0 << "" << "100" << "100" << "";
    QTest::newRow("sale 22-02 at 01:00") << sale << night << at("2026-12-26", "01:00") << "" << 0 << "" << "100" << "100" << "";
    QTest::newRow("sale 22-02 at 03:00") << sale << night << at("2026-12-26", "03:00") << "" << 0 << saleRefused
                                         << "" << "" << "";
    // A sale row for the goods whose dates have passed refuses the touch; it does not fall back to
    // the list price.
    QTest::newRow("sale outside its dates") << sale << lunch << at("2027-01-02", "12:00") << "" << 0 << saleRefused
                                            << "" << "" << "";
    QTest::newRow("sale with reversed dates")
        << sale << Rows{{"promotion3", promo({{"begdate", "2026-12-31"}, {"enddate", "2026-01-01"}})}}
        << at("2026-12-26", "12:00") << "" << 0 << saleRefused << "" << "" << "";
    // The hour out of range isn't cut down to 23: the window never holds, so even noon is refused.
    QTest::newRow("sale with hour 25") << sale << Rows{{"promotion3", promo({{"endhour", 25}})}}
                                       << at("2026-12-26", "12:00") << "" << 0 << saleRefused << "" << "" << "";
    // The second row stores its size with a blank behind it and the test below touches it with a
    // blank in front, so they match only when blanks at both ends are ignored.
    const Rows sizes{{"promotion3", promo({{"gsize", "小"}, {"promprice", 80}, {"beghour", 11}, {"endhour", 14}, {"endmin", 0}})},
                     {"promotion3", promo({{"gsize", "大 "}, {"promprice", 120}, {"beghour", 0}, {"endhour", 23}})}};
    QTest::newRow("size of the second row") << sale << sizes << at("2026-12-26", "12:00") << " 大" << 0 << ""
                                            << "120" << "120" << "促";
    // The window at noon is open, but no row has a price for this size, so the list price stays
    // and the line gets no mark.
    QTest::newRow("size no row names") << sale << sizes << at("2026-12-26", "12:00") << "特大" << 0 << ""
                                       << "100" << "100" << "";
    // The row of 大 runs until 23:59, yet the touch at 15:00 is refused: the first row's window,
    // closed after 14:00, decides for the goods, and the size only picks the price.
    QTest::newRow("size, first row's window closed") << sale << sizes << at("2026-12-26", "15:00") << "大" << 0
                                                     << saleRefused << "" << "" << "";
    QTest::newRow("no size: first row") << sale << sizes << at("2026-12-26", "12:00") << "" << 0 << "" << "80"
                                        << "80" << "促";
    // The rate is the percentage to pay: 100 x 85 / 100 = 85. The 10 for seasonings is added
    // afterwards and not reduced, giving 95 and not 93.5.
    QTest::newRow("rate 85 on 100") << timed << Rows{{"promotion1", promo({{"promdis", 85}})}}
                                    << at("2026-12-26", "12:00") << "" << 10 << "" << "85" << "95" << "促";
    // With neither a price nor a rate the promotion changes nothing, so a missing price does not
    // sell the goods at 0.
    QTest::newRow("price and rate 0") << timed << Rows{{"promotion1", promo({})}} << at("2026-12-26", "12:00") << ""
                                      << 0 << "" << "100" << "100" << "";
    // Inside its dates and hours a row with day10 alone refuses the goods, although it also holds
    // a price of 70.
    QTest::newRow("timed: day10 alone refuses")
        << timed << Rows{{"promotion1", promo({{"day10", 1}, {"promprice", 70}})}} << at("2026-12-23", "12:00") << ""
        << 0 << timedRefused << "" << "" << "";
    // The same kind of row before its begin at 13:00 is ignored. This is the difference from a
    // timed sale, which refuses outside its window.
    QTest::newRow("timed: outside its hours, no effect")
        << timed << Rows{{"promotion1", promo({{"day10", 1}, {"beghour", 13}})}} << at("2026-12-23", "12:00") << ""
        << 0 << "" << "100" << "100" << "";
    // The holiday row falls on the Sunday, so one set of rows tells an ordinary Saturday (70) from
    // a Sunday that is a holiday (100).
    const Rows weekend{{"promotion1", promo({{"day6", 1}, {"day7", 1}, {"day8", 1}, {"promprice", 70}})},
                       {"holitem", {{"holdate", "2026-12-27"}}}};
    QTest::newRow("day6/7/8 on a Saturday") << timed << weekend << at("2026-12-26", "12:00") << "" << 0 << ""
                                            << "70" << "70" << "促";
    QTest::newRow("day6/7/8 on a holiday Sunday") << timed << weekend << at("2026-12-27", "12:00") << "" << 0 << ""
                                                  << "100" << "100" << "";
    QTest::newRow("day6/7/8 on a Wednesday") << timed << weekend << at("2026-12-23", "12:00") << "" << 0 << ""
                                             << "100" << "100" << "";
    // day9 follows the holitem table and not the weekday: the Wednesday is listed there and gets
    // 60, the Thursday after it is not and keeps 100.
    const Rows holidays{{"promotion1", promo({{"day9", 1}, {"promprice", 60}})}, {"holitem", {{"holdate", "2026-12-23"}}}};
    QTest::newRow("day9 on a holiday Wednesday") << timed << holidays << at("2026-12-23", "12:00") << "" << 0 << ""
                                                 << "60" << "60" << "促";
    QTest::newRow("day9 on a working Thursday") << timed << holidays << at("2026-12-24", "12:00") << "" << 0 << ""
                                                << "100" << "100" << "";
    // On this holiday day9 by itself would give 60, as the row above shows. With day8 set as well
    // day9 doesn't apply, and day10 then refuses.
    const Rows both{{"promotion1", promo({{"day3", 1}, {"day8", 1}, {"day9", 1}, {"day10", 1}, {"promprice", 60}})},
                    {"holitem", {{"holdate", "2026-12-23"}}}};
    QTest::newRow("day8 wins over day9 on a holiday") << timed << both << at("2026-12-23", "12:00") << "" << 0
                                                      << timedRefused << "" << "" << "";
    // At 15:00 both the sale and the timed promotion would refuse. The sale's text shows that it
    // is asked first and that nothing runs after its refusal.
    QTest::newRow("refused sale gets nothing further")
        << all << everything << at("2026-12-26", "15:00") << "" << 0 << saleRefused << "" << "" << "";
    // At noon the sale lets the goods through at 90, then the timed promotion refuses them. The
    // whole line must go, not just the sale's price.
    QTest::newRow("sale, then timed promotion refuses")
        << all << everything << at("2026-12-26", "12:00") << "" << 0 << timedRefused << "" << "" << "";
}

void TstPromotions::priceAndRefusal()
{
    QFETCH(QStringList, on);
    QFETCH(Rows, rows);
    QFETCH(QDateTime, now);
    QFETCH(QString, size);
    QFETCH(int, addPrices);
    QFETCH(QString, refusal);
    QFETCH(QString, price2);
    QFETCH(QString, price);
    QFETCH(QString, okind);
    switchOnly(on);
    insert(rows);
    m_host->clock = now;
    // The same touch is made in both interface languages against one expected text, so the
    // refusals must stay Chinese in the English interface too.
    for (const bool english : {false, true}) {
        setSetting("english_ui", english ? "!" : " ");
        const PromotionResult r = touch(size, Decimal(addPrices));
        QVERIFY(r.ok);
        QCOMPARE(r.refused, !refusal.isEmpty());
        QCOMPARE(r.refusal, refusal);
        QVERIFY(r.addedRows.isEmpty());
        // An accepted line is checked and then deleted, so the second language starts from an
        // empty order. After a refusal nothing is deleted here, so the count of 0 below proves
        // that the touch took its own line back.
        if (refusal.isEmpty()) {
            const int row = lines()->rowCount() - 1;
            QCOMPARE(decimalAt(lines(), row, "saleprice2"), Decimal::fromString(price2));
            QCOMPARE(decimalAt(lines(), row, "saleprice"), Decimal::fromString(price));
            QCOMPARE(text(row, "okind"), okind);
            lines()->deleteAll();
        }
        QCOMPARE(lines()->rowCount(), 0);
    }
}

void TstPromotions::addOnAcrossTouches()
{
    switchOnly({"gmenubtn_quantity_promotion"});
    // For every two 可樂 one piece from slot 5 of menu M2 may be had at 50 % of its list price,
    // which is 25 for 薯條 at 50.
    insert({{"promotion2", promo({{"tsmno2", "M2"}, {"gpkno2", 5}, {"tradeqty", 2}, {"tradeqty2", 1}, {"promdis", 50}})}});
    // One 可樂: not enough for the offer.
    QVERIFY(touch().ok);
    QVERIFY(!m_host->askedForms.contains("getitemg"));
    // The second: the offer, taken for one 薯條 at half its list price.
    m_host->queueAnswer({true, {{"ok", 1}, {"qty", 1}}});
    PromotionResult r = touch();
    QVERIFY(r.ok);
    QCOMPARE(m_host->askedForms.filter("getitemg"), QStringList{"getitemg"});
    const QVariantMap offer = m_host->offered.last();
    QCOMPARE(offer.value("goodname").toString(), QString("可樂"));
    QCOMPARE(offer.value("goodno").toString(), QString("G05"));
    QCOMPARE(offer.value("name").toString(), QString("薯條"));
    QCOMPARE(offer.value("countedqty").toString(), Decimal(2).toString());
    QCOMPARE(offer.value("maxqty").toString(), Decimal(1).toString());
    QCOMPARE(offer.value("cost").toString(), Decimal(20).toString());
    // Rows 0 and 1 are the two 可樂, so the add-on is row 2. It is a line of its own and leaves the
    // price of the goods alone.
    QCOMPARE(r.addedRows, QList<int>{2});
    QCOMPARE(lines()->rowCount(), 3);
    QCOMPARE(text(2, "goodno"), QString("G05"));
    QCOMPARE(text(2, "goodname2"), QString("薯條"));
    QCOMPARE(text(2, "okind"), QString("促"));
    QCOMPARE(text(2, "gnote15"), QString("Y"));
    QCOMPARE(text(2, "tsmno"), QString("M2"));
    QCOMPARE(decimalAt(lines(), 2, "tsgno"), Decimal(5));
    QCOMPARE(decimalAt(lines(), 2, "tskno"), Decimal(2));
    // 50 x 50 % = 25 in both price fields, since an add-on has no seasonings that could set them
    // apart.
    QCOMPARE(decimalAt(lines(), 2, "saleprice"), Decimal(25));
    QCOMPARE(decimalAt(lines(), 2, "saleprice2"), Decimal(25));
    QCOMPARE(decimalAt(lines(), 2, "cost"), Decimal(20));
    QCOMPARE(decimalAt(lines(), 2, "line_no"), Decimal(3));
    // The goods' line took pkno 2 and group 2; the promotion line the next of both.
    QCOMPARE(decimalAt(lines(), 2, "pkno"), Decimal(3));
    // The promotion line starts a group of its own, and the order head must end on the same
    // numbers, or the next line would get a number already in use.
    QCOMPARE(decimalAt(lines(), 2, "bpkno"), Decimal(3));
    QCOMPARE(decimalAt(m_host->cursor("outp_v"), 0, "imaxno"), Decimal(3));
    QCOMPARE(decimalAt(m_host->cursor("outp_v"), 0, "bmaxno"), Decimal(3));
    // Taking the offer marks both 可樂 that earned it, also the one from the earlier touch. The mark
    // is what keeps them from being counted again.
    QCOMPARE(text(0, "gnote15"), QString("Y"));
    QCOMPARE(text(1, "gnote15"), QString("Y"));
    // The used-up lines count no more: a third 可樂 alone gets no offer.
    QVERIFY(touch().ok);
    QCOMPARE(m_host->askedForms.filter("getitemg").size(), 1);
    QCOMPARE(text(3, "gnote15"), QString());
    // Three more, the offer left each time: counted 2, 3 and 4, the largest add-on
    // floor(counted / 2) x 1.
    for (const int counted : {2, 3, 4}) {
        // No answer is queued, so the offer isn't taken and no line is marked. That is why the
        // count keeps growing; the largest add-on goes 1, 1, 2 because the third piece completes
        // no second pair.
        QVERIFY(touch().ok);
        QCOMPARE(m_host->offered.last().value("countedqty").toString(), Decimal(counted).toString());
        QCOMPARE(m_host->offered.last().value("maxqty").toString(), Decimal(counted / 2).toString());
    }
    // Two 可樂 and one 薯條, then four more 可樂: offers that were left have added no line.
    QCOMPARE(lines()->rowCount(), 7);
}

void TstPromotions::addOnNotOffered_data()
{
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<QVariantMap>("answer");
    // Tells the two ways to end without an add-on apart: false means the form must not open at
    // all, true that it opens and its answer brings nothing.
    QTest::addColumn<bool>("asked");
    QTest::newRow("add-on goods not on the menu") << promo({{"tsmno2", "M2"}, {"gpkno2", 99}, {"tradeqty", 1}})
                                                  << QVariantMap{{"ok", 1}, {"qty", 1}} << false;
    QTest::newRow("no quantity required") << promo({{"tsmno2", "M2"}, {"gpkno2", 5}, {"tradeqty", 0}})
                                          << QVariantMap{{"ok", 1}, {"qty", 1}} << false;
    // day1 does not match the Saturday on the clock, so the promotion isn't offered although its
    // dates and hours hold.
    QTest::newRow("not on today's day") << promo({{"tsmno2", "M2"}, {"gpkno2", 5}, {"tradeqty", 1}, {"day1", 1}})
                                        << QVariantMap{{"ok", 1}, {"qty", 1}} << false;
    // The quantity is filled in, so it is the ok of 0 alone that stops the add-on.
    QTest::newRow("declined") << promo({{"tsmno2", "M2"}, {"gpkno2", 5}, {"tradeqty", 1}})
                              << QVariantMap{{"ok", 0}, {"qty", 1}} << true;
    QTest::newRow("negative quantity") << promo({{"tsmno2", "M2"}, {"gpkno2", 5}, {"tradeqty", 1}})
                                       << QVariantMap{{"ok", 1}, {"qty", -2}} << true;
}

void TstPromotions::addOnNotOffered()
{
    QFETCH(QVariantMap, row);
    QFETCH(QVariantMap, answer);
    QFETCH(bool, asked);
    switchOnly({"gmenubtn_quantity_promotion"});
    insert({{"promotion2", row}});
    // Queued also where the form must not be asked: if it did open, the answer would be there to
    // take, and an extra line would show.
    m_host->queueAnswer({true, answer});
    const PromotionResult r = touch();
    QVERIFY(r.ok);
    QCOMPARE(m_host->askedForms.contains("getitemg"), asked);
    QVERIFY(r.addedRows.isEmpty());
    QCOMPARE(lines()->rowCount(), 1);
    // The goods' line stays unmarked, so it can still count towards a later offer.
    QCOMPARE(text(0, "gnote15"), QString());
    QCOMPARE(decimalAt(lines(), 0, "saleprice"), Decimal(100));
}

void TstPromotions::amountThreshold_data()
{
    QTest::addColumn<QList<QVariantMap>>("earlier");   // earlier lines: qty, price, okind, bpkno
    QTest::addColumn<QString>("price");
    // 5 x 100 = 500 meets the threshold exactly, and the goods go to 88 % of 100.
    QTest::newRow("others reach 500") << QList<QVariantMap>{{{"qty", 5}, {"price", 100}, {"bpkno", 1}}} << "88";
    // With its own 100 the order would come to 500 and get the 88, so the list price shows that
    // the new line doesn't help itself over the threshold.
    QTest::newRow("others 400, own line left out")
        << QList<QVariantMap>{{{"qty", 4}, {"price", 100}, {"bpkno", 1}}} << "100";
    // 400 plus the deleted 200 would pass 500; without it the order stays at 400.
    QTest::newRow("deleted lines left out")
        << QList<QVariantMap>{{{"qty", 4}, {"price", 100}, {"bpkno", 1}},
                              {{"qty", 1}, {"price", 200}, {"bpkno", 2}, {"okind", "刪"}}}
        << "100";
    // 6 x 100 - 50 = 550, still over 500.
    QTest::newRow("discount lines count")
        << QList<QVariantMap>{{{"qty", 6}, {"price", 100}, {"bpkno", 1}}, {{"qty", 1}, {"price", -50}, {"bpkno", 2}, {"okind", "折"}}}
        << "88";
    QTest::newRow("empty order") << QList<QVariantMap>{} << "100";
}

void TstPromotions::amountThreshold()
{
    QFETCH(QList<QVariantMap>, earlier);
    QFETCH(QString, price);
    switchOnly({"gmenubtn_amount_promotion"});
    // The first row would set the price to 1 as soon as the other lines reach 1. No case expects a
    // price of 1, so a row with dstype 1 must play no part here.
    insert({{"promotion4", promo({{"dstype", 1}, {"setamo", 1}, {"promprice", 1}})},
            {"promotion4", promo({{"dstype", 2}, {"setamo", 500}, {"promdis", 88}})}});
    db::BufferedView *h = m_host->cursor("outp_v");
    int group = 0;
    for (const QVariantMap &l : earlier) {
        // The earlier lines are written straight into the cursor and not touched in, so they can
        // have any price, a negative one or a 刪 mark, without any promotion running on them.
        const int row = lines()->append();
        lines()->setValue(row, "tradeqty", QVariant::fromValue(Decimal::fromString(l.value("qty").toString())));
        lines()->setValue(row, "saleprice", QVariant::fromValue(Decimal::fromString(l.value("price").toString())));
        lines()->setValue(row, "bpkno", QVariant::fromValue(Decimal(l.value("bpkno").toInt())));
        lines()->setValue(row, "okind", l.value("okind").toString());
        group = std::max(group, l.value("bpkno").toInt());
    }
    // The head must know the highest group in use. Left at 0, the touched line would take group 1
    // and share it with the first earlier line.
    h->setValue("bmaxno", QVariant::fromValue(Decimal(group)));
    QVERIFY(touch().ok);
    const int row = lines()->rowCount() - 1;
    QCOMPARE(decimalAt(lines(), row, "saleprice"), Decimal::fromString(price));
}

void TstPromotions::bundle_data()
{
    QTest::addColumn<QVariantList>("taken");     // {row offered, selqty} pairs
    // One text per line holds goods, quantity and price, so a single comparison also checks the
    // order in which the lines were added.
    QTest::addColumn<QStringList>("added");      // goodno:qty:price per added line
    QTest::newRow("nothing ticked") << QVariantList{} << QStringList{};
    // The first entry asks for two pieces. The second names no selqty and gets the 1 that was
    // offered, at 90 % of 50 = 45.
    QTest::newRow("both ticked") << QVariantList{QVariantMap{{"row", 0}, {"selqty", 2}}, QVariantMap{{"row", 1}}}
                                 << QStringList{"G06:2:30", "G05:1:45"};
    QTest::newRow("zero quantity adds nothing") << QVariantList{QVariantMap{{"row", 1}, {"selqty", 0}}} << QStringList{};
}

void TstPromotions::bundle()
{
    QFETCH(QVariantList, taken);
    QFETCH(QStringList, added);
    switchOnly({"gmenubtn_bundle_promotion"});
    // Bundle B1 of 可樂 once two are ordered: 蛋塔 at 30, a goods no menu has, 薯條 at 90 % of 50.
    insert({{"promotion5", promo({{"promno", "B1"}, {"line_no", 1}, {"tradeqty", 2}, {"tradeqty2", 1},
                                  {"tsmno2", "M2"}, {"gpkno2", 6}, {"promprice", 30}})},
            {"promotion5", {{"promno", "B1"}, {"line_no", 3}, {"tsmno2", "M2"}, {"gpkno2", 5}, {"promdis", 90},
                            {"tradeqty2", 1}}},
            {"promotion5", {{"promno", "B1"}, {"line_no", 2}, {"tsmno2", "M9"}, {"gpkno2", 1}, {"promprice", 5}}}});
    QVERIFY(touch().ok);
    QVERIFY(!m_host->askedForms.contains("gettsmenui2"));
    // The row numbers in the answer count the lines offered, not line_no: 薯條 has line_no 3 but is
    // row 1, because the goods no menu has is left out before it.
    m_host->queueAnswer({true, {{"taken", taken}}});
    const PromotionResult r = touch();
    QVERIFY(r.ok);
    QCOMPARE(m_host->askedForms.filter("gettsmenui2"), QStringList{"gettsmenui2"});
    const QVariantList offered = m_host->offered.last().value("rows").toList();
    QCOMPARE(offered.size(), 2);
    QCOMPARE(offered.at(0).toMap().value("goodname2").toString(), QString("蛋塔"));
    QCOMPARE(offered.at(1).toMap().value("goodname2").toString(), QString("薯條"));
    QCOMPARE(offered.at(1).toMap().value("promprice").toString(), Decimal(45).toString());
    QCOMPARE(offered.at(1).toMap().value("saleprice").toString(), Decimal(50).toString());
    QCOMPARE(offered.at(1).toMap().value("selqty").toString(), Decimal(1).toString());
    QStringList got;
    for (int row : r.addedRows) {
        QCOMPARE(text(row, "okind"), QString("促"));
        got << text(row, "goodno") + ':' + decimalAt(lines(), row, "tradeqty").toString(0) + ':'
                   + decimalAt(lines(), row, "saleprice").toString(0);
    }
    QCOMPARE(got, added);
    // Both 可樂 are used up only when the bundle really added something. A tick with a quantity of 0
    // leaves them free to count again.
    QCOMPARE(text(0, "gnote15"), added.isEmpty() ? QString() : QString("Y"));
    QCOMPARE(text(1, "gnote15"), added.isEmpty() ? QString() : QString("Y"));
    QCOMPARE(lines()->rowCount(), 2 + int(added.size()));
}

void TstPromotions::secondScreenThroughGoodsButton()
{
    switchOnly({"gmenubtn_timed_promotion", "gmenubtn_timed_sales"});
    setSetting("pos_customer_display", "2");
    setSetting("gmenubtn_second_screen_lines", "1");
    // The sale has no price and merely lets the goods through until 12:59. The 80 comes from the
    // timed promotion for the size 大杯.
    insert({{"promotion1", promo({{"promdis", 80}, {"gsize", "大杯"}})},
            {"promotion3", promo({{"endhour", 12}, {"endmin", 59}})}});
    QVERIFY(touch("大杯").ok);
    // Reads the second screen's tables through the host's own connection. The query ends with this
    // function, before cleanup removes that connection.
    QSqlQuery q(m_db);
    QVERIFY(q.exec("SELECT goodname2, okind, rem, saleprice FROM scr2_datai"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("可樂"));
    QCOMPARE(q.value(1).toString(), QString("促"));
    QCOMPARE(q.value(2).toString(), QString("大杯"));
    // The stored form of a decimal depends on the field's definition, so the raw value is turned
    // back through it before comparing.
    QCOMPARE(db::fromStorage(*secondScreenLinesDef().field("saleprice"), q.value(3)).value<Decimal>(), Decimal(80));
    QVERIFY(!q.next());
    QVERIFY(q.exec("SELECT scr_line1, scr_line2, ItemCount FROM scr2_data") && q.next());
    // Name and size are joined without a blank, and the second line shows the promotion price, not
    // the list price of 100.
    QCOMPARE(q.value(0).toString(), QString("可樂大杯"));
    QCOMPARE(q.value(1).toString(), QString("1 X 80=80"));
    QCOMPARE(q.value(2).toInt(), 1);
    // Refused after 13:00 by the timed sale: the line and its second-screen row go.
    m_host->clock = at("2026-12-26", "13:30");
    QVERIFY(touch().refused);
    QVERIFY(q.exec("SELECT COUNT(*) FROM scr2_datai") && q.next());
    // The one row left belongs to the first touch, so the refusal removed its own row and no
    // other.
    QCOMPARE(q.value(0).toInt(), 1);
    QCOMPARE(lines()->rowCount(), 1);
}

// The test class has its Q_OBJECT in a source file, so the moc output must be included after the
// class.
QTEST_MAIN(TstPromotions)
#include "tst_promotions.moc"

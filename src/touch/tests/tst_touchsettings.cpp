// The ordering settings read from their bytes, their overlaps with other settings, and the
// weighing on a scale at the far end of a socat pty pair.

#include "common/settings.h"
#include "platform/text/big5.h"
#include "testsupport/tempsite.h"
#include "touch/scale.h"
#include "touch/touch.h"
#include "touch/touchsettings.h"
#include "farscale.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

using namespace vm;
using namespace vm::touch;
using text::Decimal;
using vm::touch::test::FarScale;

namespace {

// The places of the ordering settings as the settings table gives them: name, string, byte, length.
const char kPlaces[] =
    "order_currency_text 0 92 3\n"
    "order_currency_custom 0 95 1\n"
    "tablebtn_lock_by_machine 0 96 1\n"
    "english_ui 0 97 1\n"
    "pole_display_show_total 0 171 1\n"
    "scale_enabled 0 172 1\n"
    "scale_manual 0 173 1\n"
    "scale_reader_arg 0 174 2\n"
    "scale_retries 0 177 2\n"
    "tgmenubtn_second_screen 1 199 1\n"
    "tgmenubtn_second_screen_lines 1 200 1\n"
    "tile_dealer_prices 1 274 1\n"
    "tile_pole_display 1 300 1\n"
    "tile_cost_from_standard 1 328 1\n"
    "thobjr_dealer_prices 1 336 1\n"
    "tile_pole_display_model 1 387 1\n"
    "thobjmp_cost_from_standard 2 267 1\n"
    "tgmenubtn_member_price 2 353 1\n"
    "tgmenubtn_ask_quantity 2 392 1\n"
    "thobjmp_font_size 3 91 2\n"
    "pos_customer_display 3 91 1\n"
    "thobj_price_rule 3 133 1\n"
    "gmenubtn_read_no_discount 3 381 1\n"
    "thobjs_tax_on_taxable_lines 3 386 1\n"
    "thobjmp_pole_display 4 67 1\n"
    "thobjmp_pole_display_model 4 70 1\n"
    "thobjs_price_rule 4 79 1\n"
    "thobjs_pole_display 4 80 1\n"
    "thobjs_edit_after_pick 4 81 1\n"
    "gmenubtn_tax_rate_from_order 4 235 1\n"
    "thobjp_ticket_people 5 123 1\n"
    "thobj_split_barcode 5 206 1\n"
    "thobj_barcode_goods_start 5 207 2\n"
    "thobj_barcode_goods_length 5 209 2\n"
    "thobj_barcode_price_start 5 211 2\n"
    "thobj_barcode_price_length 5 213 2\n"
    "thobj_barcode_remark_start 5 215 2\n"
    "thobj_barcode_remark_length 5 217 2\n"
    "thobjp_commission_by_goods 5 293 1\n"
    "tgmenubtn_seasoning_sets 5 373 1\n"
    "tgmenubtn_seasoning_sets_off 5 376 1\n"
    "thobj_tax_on_taxable_lines 5 394 1\n"
    "thobjp_commission_enabled 5 400 1\n"
    "thobjp_price_rule 6 32 1\n"
    "thobjp_edit_after_pick 6 33 1\n"
    "thobjp_accumulate_quantity 6 34 1\n"
    "thobjp_cost_from_standard 6 40 1\n"
    "thobjp_tax_on_taxable_lines 6 41 1\n"
    "order_button_colors 6 55 1\n"
    "thobjpr_pole_display 6 64 1\n"
    "thobjpr_pole_display_model 6 67 1\n"
    "thobjr_pole_display 6 80 1\n"
    "thobjr_pole_display_model 6 83 1\n"
    "thobj_second_screen 6 208 1\n"
    "thobjr_edit_after_pick 6 264 1\n"
    "thobj_second_screen_lines 6 308 1\n"
    "thobjpr_accumulate_quantity 6 333 1\n"
    "thobjpr_tax_on_taxable_lines 6 351 1\n"
    "thobjpr_price_rule 6 352 1\n"
    "thobjs_pole_display_model 6 376 1\n"
    "thobjs_pole_display_mode 6 377 1\n"
    "thobjs_pole_display_width 6 378 2\n"
    "thobj_pole_display_model 6 380 1\n"
    "thobj_pole_display_mode 6 381 1\n"
    "thobj_pole_display_width 6 382 2\n"
    "thobjpr_bom_form 7 26 1\n"
    "thobj_assembly_check 7 84 1\n"
    "thobj_edit_after_pick 7 255 1\n"
    "tablebtn_service_charge 7 258 5\n"
    "tablebtn_open_form 7 323 1\n"
    "tablebtn_show_amount 7 340 1\n"
    "tablebtn_full_layout 7 350 1\n"
    "gmenubtn_pole_display_model 7 367 1\n"
    "menu_colors 8 136 1\n"
    "menu_back_colors 8 137 1\n"
    "menu_fore_colors 8 138 1\n"
    "gmenubtn_customer_discount 8 317 1\n"
    "tablebtn_warn_percent 8 358 2\n"
    "tablebtn_warn2_percent 8 360 2\n"
    "gmenubtn_timed_sales 8 362 1\n"
    "gmenubtn_timed_promotion 8 363 1\n"
    "gmenubtn_quantity_promotion 8 364 1\n"
    "gmenubtn_amount_promotion 8 365 1\n"
    "gmenubtn_bundle_promotion 8 366 1\n"
    "tablebtn_staff_from_login 8 369 1\n"
    "gmenubtn_second_screen_lines 8 390 1\n"
    "gmenubtn_pole_display_mode 8 396 1\n"
    "gmenubtn_pole_display_width 8 397 2\n"
    "thobj_timed_promotion 9 299 1\n"
    "thobj_quantity_promotion 9 300 1\n"
    "thobjs_quantity_price 9 338 1\n"
    "thobj_quantity_price 9 392 1\n"
    "thobj_accumulate_quantity 9 393 1\n"
    "thobj_safety_stock_warning 9 397 1\n"
    "thobj_preset_price_priority a 241 1\n";

} // namespace

// Checks the touch settings at three levels: raw bytes to value, the settings table against the
// independent list in kPlaces, and the effect on a weighing. The settings live in long strings and
// are found by byte place, so the tests write to those strings, either directly through sysmark or
// by setSetting, and then read back by name. The scale tests go from pure parsing to the repeat
// loop fed by a lambda, and last to a real serial port object with a scripted scale behind it.
// Each test and data row starts from a new site.
class TstTouchSettings : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Qt Test calls init before every data row as well as every test, so bytes written by one
        // row cannot leak into the next. The site is created before registerTouch runs.
        m_site = std::make_unique<vm::test::TempSite>();
        registerTouch();
    }
    // Runs after a failed check too, so the site is dropped even when a test returns early.
    void cleanup() { m_site.reset(); }

    void readFromBytes_data();
    void readFromBytes();
    void everyTouchSettingHasItsPlace();
    void everySettingReadsItsBytes();
    void overlapsNamedBothWays_data();
    void overlapsNamedBothWays();
    void changeActsOnNextRead();

    void parseWeight_data();
    void parseWeight();
    void repeatedWeighing_data();
    void repeatedWeighing();
    void scaleOverPty_data();
    void scaleOverPty();

private:
    // Owned here for the length of one test or row; pointers taken from sysmark must not be kept
    // beyond it.
    std::unique_ptr<vm::test::TempSite> m_site;
};

// The bytes are put into the string at their place by hand: the setting must read them.
void TstTouchSettings::readFromBytes_data()
{
    QTest::addColumn<QString>("name");
    // The string is a column of text, not a number, because the strings are named by one character
    // and one of them is "a".
    QTest::addColumn<QString>("string");
    QTest::addColumn<int>("pos");
    QTest::addColumn<QString>("bytes");
    // Each row states both readings of the same bytes: as a switch, and as a count. They are
    // independent, so a value can count as 2 or 14 and still be off.
    QTest::addColumn<bool>("on");
    QTest::addColumn<int>("number");
    QTest::newRow("switch 1") << "scale_enabled" << "0" << 172 << "1" << true << 1;
    QTest::newRow("switch 0 off") << "scale_enabled" << "0" << 172 << "0" << false << 0;
    QTest::newRow("switch blank off") << "scale_manual" << "0" << 173 << " " << false << 0;
    // Being on takes the character "1"; another digit is off as a switch although it still counts
    // as 2.
    QTest::newRow("switch other char off") << "order_button_colors" << "6" << 55 << "2" << false << 2;
    QTest::newRow("two digits") << "scale_retries" << "0" << 177 << "03" << false << 3;
    QTest::newRow("two blanks 0") << "scale_retries" << "0" << 177 << "  " << false << 0;
    // A leading blank is accepted as padding, so " 5" is 5, in contrast to the letter in "x3",
    // which makes the whole field 0 and not 3.
    QTest::newRow("blank and digit") << "scale_reader_arg" << "0" << 174 << " 5" << false << 5;
    QTest::newRow("non-digits 0") << "tablebtn_warn_percent" << "8" << 358 << "x3" << false << 0;
    // The sign is not a digit, so the result is 0 and a negative width can't come out of the
    // setting.
    QTest::newRow("sign 0") << "thobj_pole_display_width" << "6" << 382 << "-2" << false << 0;
    QTest::newRow("five digits") << "tablebtn_service_charge" << "7" << 258 << "00010" << false << 10;
    QTest::newRow("string 1") << "tile_cost_from_standard" << "1" << 328 << "1" << true << 1;
    QTest::newRow("string 2") << "tgmenubtn_ask_quantity" << "2" << 392 << "1" << true << 1;
    QTest::newRow("string a") << "thobj_preset_price_priority" << "a" << 241 << "1" << true << 1;
    // This row and the next write the same two bytes at the same place. The font size takes both
    // and reads 14; the display switch takes the first alone, "1", and is on.
    QTest::newRow("font size") << "thobjmp_font_size" << "3" << 91 << "14" << false << 14;
    QTest::newRow("display in font size") << "pos_customer_display" << "3" << 91 << "14" << true << 1;
}

void TstTouchSettings::readFromBytes()
{
    QFETCH(QString, name);
    QFETCH(QString, string);
    QFETCH(int, pos);
    QFETCH(QString, bytes);
    QFETCH(bool, on);
    QFETCH(int, number);
    // The pointer leads to the live string, so the edit below is seen by the next read without
    // going through setSetting. That keeps a fault in writing from hiding a fault in reading.
    QString *s = app().sysmark(string);
    QVERIFY(s);
    *s = text::big5Replace(*s, pos, int(bytes.size()), bytes);
    QCOMPARE(settingOn(name), on);
    QCOMPARE(settingCount(name), number);
}

void TstTouchSettings::everyTouchSettingHasItsPlace()
{
    const QStringList names = touchSettingNames();
    QVERIFY(names.contains("english_ui"));
    for (const QString &n : names) {
        const SettingDef *d = findSetting(n);
        QVERIFY2(d, qPrintable(n));
        QVERIFY2(app().sysmark(d->string), qPrintable(n));
        // Places count from 1, so the last byte used is pos + len - 1: a field of 2 at 397 ends at
        // 398. It must stay within the 500 bytes of a string.
        QVERIFY2(d->pos + d->len - 1 <= 500, qPrintable(n));
    }
    // english_ui stays the system's own switch: "!" is English.
    QVERIFY(setSetting("english_ui", "!"));
    // The same byte is asked in two ways here: englishUi accepts "!", while settingOn wants "1"
    // and so says off. Code that needs the language must not use settingOn.
    QVERIFY(englishUi());
    QVERIFY(!settingOn("english_ui"));
}

// Each setting reads exactly its bytes: a marker at its place is what it reads, and the bytes
// just before and after it change nothing.
void TstTouchSettings::everySettingReadsItsBytes()
{
    // The list ends in a newline, so without SkipEmptyParts there would be one empty line more,
    // which would upset the count and the field access below.
    const QStringList lines = QString::fromLatin1(kPlaces).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A setting added to the program but not to kPlaces, or the other way round, fails here before
    // any bytes are compared.
    QCOMPARE(lines.size(), touchSettingNames().size());
    for (const QString &line : lines) {
        const QStringList f = line.split(QLatin1Char(' '));
        const QString name = f.at(0), string = f.at(1);
        const int pos = f.at(2).toInt(), len = f.at(3).toInt();
        // The whole string is filled with 9s on every turn. This wipes its other settings, which
        // does no harm since the turn reads just the one it has marked.
        QString *s = app().sysmark(string);
        QVERIFY2(s, qPrintable(name));
        *s = QString(500, QLatin1Char('9'));
        // The marker's digits all differ from each other and from the filling, so a shifted or too
        // long read shows: for length 2 the right answer is "12", one byte early gives "91" and
        // one byte late gives "29". Five digits are enough for the longest field in the list.
        const QString marker = QStringLiteral("12345").left(len);
        *s = text::big5Replace(*s, pos, len, marker);
        QVERIFY2(setting(name) == marker, qPrintable(name + ": " + setting(name)));
        QCOMPARE(settingCount(name), marker.toInt());
        // A longer field holds "12" or more, which is not the single character "1", so it must
        // read as off even though it starts with 1.
        QCOMPARE(settingOn(name), len == 1);
    }
}

void TstTouchSettings::overlapsNamedBothWays_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    // In every pair the first name is a one-byte switch from kPlaces and the second is a setting
    // whose bytes cover it.
    QTest::newRow("font size") << "pos_customer_display" << "thobjmp_font_size";
    QTest::newRow("refund prefix") << "tile_pole_display" << "refund_number_prefix";
    QTest::newRow("customer caption 14") << "thobjmp_cost_from_standard" << "customer_field_caption_14";
    QTest::newRow("customer caption 18") << "tgmenubtn_member_price" << "customer_field_caption_18";
    QTest::newRow("customer caption 20") << "tgmenubtn_ask_quantity" << "customer_field_caption_20";
    QTest::newRow("goods caption 4") << "thobjs_price_rule" << "goods_field_caption_4";
    QTest::newRow("goods caption 5") << "thobjs_edit_after_pick" << "goods_field_caption_5";
    QTest::newRow("goods caption 12") << "gmenubtn_tax_rate_from_order" << "goods_field_caption_12";
}

void TstTouchSettings::overlapsNamedBothWays()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    const SettingDef *da = findSetting(a);
    const SettingDef *db = findSetting(b);
    // Both definitions are dereferenced below, so an unknown name has to stop the row here.
    QVERIFY(da && db);
    // The list is split before the search so that whole names are compared. A search in the plain
    // text would let a caption 14 pass for a caption 1.
    QVERIFY2(da->sharesWith.split(';').contains(b), qPrintable(da->sharesWith));
    QVERIFY2(db->sharesWith.split(';').contains(a), qPrintable(db->sharesWith));
    // The shared byte reads with each side's own meaning.
    QVERIFY(setSetting(b, QString(500, QLatin1Char('1'))));
    // Ones were written through b alone, so a reading on shows that both names reach the same
    // byte.
    QVERIFY(settingOn(a));
}

void TstTouchSettings::changeActsOnNextRead()
{
    QVERIFY(setSetting("scale_retries", "02"));
    int calls = 0;
    // An answer of zero never ends the weighing early, so the number of calls equals the number of
    // attempts allowed and shows which setting value was in force.
    auto zero = [&] { ++calls; return Decimal(); };
    QVERIFY(!weighRepeated(zero, settingCount("scale_retries")).ok);
    QCOMPARE(calls, 2);
    QVERIFY(setSetting("scale_retries", "04"));
    // Without this reset the second weighing would bring the counter to 6 instead of 4.
    calls = 0;
    weighRepeated(zero, settingCount("scale_retries"));
    QCOMPARE(calls, 4);
}

void TstTouchSettings::parseWeight_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("weight");
    QTest::newRow("plain") << QByteArray("1.25") << "1.25";
    QTest::newRow("blanks and unit") << QByteArray("   0.750 kg") << "0.75";
    QTest::newRow("whole") << QByteArray("+3") << "3";
    // Weights keep three decimals, rounded and not cut: 1.23456 becomes 1.235, not 1.234.
    QTest::newRow("rounded to 3") << QByteArray("1.23456") << "1.235";
    // Text that is no number gives 0, the same as an empty pan, so the repeat loop treats it as a
    // reason to ask again.
    QTest::newRow("garbage") << QByteArray("ERR") << "0";
    QTest::newRow("empty") << QByteArray("") << "0";
    QTest::newRow("negative") << QByteArray("-0.5") << "0";
}

void TstTouchSettings::parseWeight()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, weight);
    // The namespace is needed: inside this class the bare name finds the test slot parseWeight,
    // which takes no argument.
    QCOMPARE(touch::parseWeight(line), Decimal::fromString(weight));
}

void TstTouchSettings::repeatedWeighing_data()
{
    QTest::addColumn<int>("attempts");
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<int>("calls");
    // Zero attempts still asks once. The "2" waiting behind the first answer must not be fetched.
    QTest::newRow("0 is one call") << 0 << QStringList{"0", "2"} << false << "0" << 1;
    QTest::newRow("first not 0") << 3 << QStringList{"0", "0", "1.25"} << true << "1.25" << 3;
    QTest::newRow("stops at first") << 5 << QStringList{"0", "2", "3"} << true << "2" << 2;
    // The 9 is beyond the allowed three attempts; reading it would turn the failure into a success
    // and show in both ok and calls.
    QTest::newRow("all zeros fail") << 3 << QStringList{"0", "0", "0", "9"} << false << "0" << 3;
}

void TstTouchSettings::repeatedWeighing()
{
    QFETCH(int, attempts);
    QFETCH(QStringList, answers);
    QFETCH(bool, ok);
    QFETCH(QString, weight);
    QFETCH(int, calls);
    int i = 0;
    // value() returns an empty string past the end of the list where at() would assert, so one
    // call too many ends as a wrong count and not as a crash.
    const Weighing w = weighRepeated([&] { return Decimal::fromString(answers.value(i++)); }, attempts);
    QCOMPARE(w.ok, ok);
    QCOMPARE(w.weight, Decimal::fromString(weight));
    QCOMPARE(w.calls, calls);
}

void TstTouchSettings::scaleOverPty_data()
{
    // wait: scale_reader_arg, tenths of a second (an answering scale is read at once).
    QTest::addColumn<QString>("retries");
    QTest::addColumn<QString>("wait");
    QTest::addColumn<QList<QByteArray>>("answers");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("weight");
    QTest::addColumn<int>("requests");
    QTest::newRow("00 one call") << "00" << "30" << QList<QByteArray>{"0.5\r\n"} << true << "0.5" << 1;
    // The same rule as for zero attempts above, now on the wire: one request is sent, and the "2"
    // stays unread.
    QTest::newRow("00 zero fails at once") << "00" << "30" << QList<QByteArray>{"0\r\n", "2\r\n"} << false << "0" << 1;
    QTest::newRow("03 with 0, 0, 1.25") << "03" << "30"
                                        << QList<QByteArray>{"0\r\n", " 0.000 kg\r\n", "1.25 kg\r\n"} << true
                                        << "1.25" << 3;
    QTest::newRow("all zeros") << "03" << "30" << QList<QByteArray>{"0\n", "0\n", "0\n"} << false << "0" << 3;
    QTest::newRow("garbage reads 0") << "02" << "30" << QList<QByteArray>{"ERR\r\n", "??\r\n"} << false << "0" << 2;
    // The wait is 0.3 s here and 3 s in the other rows, because this is the row where the time has
    // to run out.
    QTest::newRow("silent scale") << "02" << "03" << QList<QByteArray>{} << false << "0" << 2;
}

void TstTouchSettings::scaleOverPty()
{
    QFETCH(QString, retries);
    QFETCH(QString, wait);
    QFETCH(QList<QByteArray>, answers);
    QFETCH(bool, ok);
    QFETCH(QString, weight);
    QFETCH(int, requests);
    const QString socat = QStandardPaths::findExecutable("socat");
    // A missing socat fails the test rather than skipping it.
    QVERIFY2(!socat.isEmpty(), "socat comes from scripts/deps.sh");
    QTemporaryDir dir;
    const QString near = dir.filePath("scale"), far = dir.filePath("far");
    QProcess pair;
    // The two pseudo terminals are joined, so what is written to one comes out of the other. With
    // raw and echo=0 the line endings pass unchanged and a request is not sent back to its sender
    // as if it were an answer.
    pair.start(socat, {"pty,raw,echo=0,link=" + near, "pty,raw,echo=0,link=" + far});
    QVERIFY(pair.waitForStarted(5000));
    // A started process has not necessarily made its links yet; opening a port before both exist
    // would fail at random.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(near) && QFile::exists(far), 10000);
    {
        // The inner block makes the port and the far scale go away before socat is stopped below.
        // The path is resolved from the link to the real device.
        FarScale scale(QFileInfo(far).canonicalFilePath(), answers);
        QVERIFY(scale.isOpen());
        QVERIFY(setSetting("scale_retries", retries));
        QVERIFY(setSetting("scale_reader_arg", wait));
        // The port is handed over closed; weigh opens it itself and takes retries and wait from
        // the settings, which is why they are written first.
        QSerialPort port(QFileInfo(near).canonicalFilePath());
        const Weighing w = weigh(port);
        QCOMPARE(w.ok, ok);
        QCOMPARE(w.weight, Decimal::fromString(weight));
        QCOMPARE(w.calls, requests);
        // The count kept by weigh and the count of requests that arrived must agree, so an attempt
        // that sent nothing would be noticed.
        QCOMPARE(scale.requests(), requests);
        QVERIFY(!port.isOpen());
    }
    pair.terminate();
    // Waiting lets the process end before its QProcess object is destroyed. After a failed check
    // above, the destructor kills it instead.
    pair.waitForFinished(5000);
}

// No widgets are used, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TstTouchSettings)
#include "tst_touchsettings.moc"

// The address tree: the address input through the customer form, the maintenance save, and the
// conversion and import of real dBase files with Big5 texts.

#include "customers/addresstree.h"
#include "customers/addresswindows.h"
#include "customers/ctmform.h"
#include "customers/customers.h"

#include "common/appcontext.h"
#include "common/settings.h"
#include "platform/db/bufferedview.h"
#include "platform/db/store.h"
#include "framework/formfactory.h"
#include "platform/db/dbfreader.h"
#include "platform/text/big5.h"
#include "platform/text/trim.h"
#include "testsupport/dbfwriter.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace vm;
using namespace vm::customers;

namespace {

// A small tree: two cities, a district under the first, one road under it.
void seedTree(const test::StoreSite &s)
{
    // A QVERIFY inside a lambda returns from the lambda only, so a row that fails to insert marks
    // the test as failed while the remaining rows are still added.
    const auto node = [&s](const char *serno, const char *father, const char *name, const char *code,
                           const char *type) {
        QVERIFY(s.add(QStringLiteral("addr"), {{"serno", serno}, {"fatherno", father}, {"name", QString::fromUtf8(name)},
                                               {"areano", code}, {"type", type}}) > 0);
    };
    // The first digit of a serial tells its level: 1 for cities, 2 for districts, 3 for roads.
    // Many expected results count on from these serials, so another row here shifts them.
    node("100001", "", "台北市", "100", "0");
    node("100002", "", "新竹市", "300", "0");
    node("200001", "100001", "中正區", "100", "0");
    node("200002", "", "孤兒區", "999", "0");   // a district without parent: offered first when no city is picked
    node("300001", "200001", "重慶南路一段", "10041", "1");
}

// Renders each row as serno|fatherno|name|areano|type|scoop. In SQL, joining a NULL gives NULL for
// the whole row, hence the coalesce calls, and rtrim removes field padding. The order by serial
// lets tests compare whole lists or address a row by index.
QStringList tree(const test::StoreSite &s)
{
    return s.column(QStringLiteral("SELECT rtrim(serno) || '|' || coalesce(rtrim(fatherno), '') || '|' || rtrim(name) || '|' || "
                                   "coalesce(areano, '') || '|' || coalesce(rtrim(type), '') || '|' || coalesce(rtrim(scoop), '') FROM addr ORDER BY serno"));
}

// Picks the row with this name in the level pick list that opens next (cancel when empty).
void pickNext(const QString &name)
{
    // Only arms a handler, so the call that opens the list has to come afterwards. The name is
    // captured by value because this function has already returned when the handler runs. A name
    // that is not in the list ends in cancel, which keeps the modal window from blocking the test.
    test::onNextModal<seekcity1>([name](seekcity1 *w) {
        for (int r = 0; r < w->list()->rowCount(); ++r)
            if (w->list()->item(r, 0)->text() == name) {
                w->list()->setCurrentCell(r, 0);
                w->pick();
                return;
            }
        test::click(w->findChild<QPushButton *>(QStringLiteral("cancel")));
    });
}

// Store with the customer windows registered and a fixed working date, so results do not depend on
// the day the test runs. Its destructor body runs before that of the StoreSite base, so forms a
// test left open are gone before the store beneath them is torn down.
struct Site : test::StoreSite
{
    Site()
    {
        registerCustomers();
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        app()._xtoday = QDate(2024, 1, 10);
    }
    ~Site()
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<stdforms *>(w)) {
                f->release();
                delete f;
            }
    }
};

// Layout of the postal table that the conversion reads. src() lists its values in this same order,
// so a column moved here must move there as well.
const QList<test::DbfColumn> kSourceColumns{{"city", 'C', 10},   {"area", 'C', 20},  {"road", 'C', 40},
                                            {"zipcode", 'C', 5}, {"zip3a", 'C', 3}, {"scoop", 'C', 60}};

QVariantList src(const char *city, const char *area, const char *road, const char *zip, const char *zip3,
                 const char *scoop)
{
    return {QString::fromUtf8(city), QString::fromUtf8(area), QString::fromUtf8(road),
            QString::fromUtf8(zip),  QString::fromUtf8(zip3), QString::fromUtf8(scoop)};
}

// The name width of 16 bytes is the limit the too-wide cases are built around. The byte offset in
// badFiles_data also counts on serno and fatherno standing before name with 6 bytes each, and on
// there being six columns.
const QList<test::DbfColumn> kTreeColumns{{"serno", 'C', 6}, {"fatherno", 'C', 6}, {"name", 'C', 16},
                                          {"areano", 'C', 5}, {"type", 'C', 4},    {"scoop", 'C', 100}};

// One row in the order of kTreeColumns. Every row gets code 100, type 0 and a blank scoop, even
// for district and road serials, because the cases built from it turn on serial, parent and name.
QVariantList node(const char *serno, const char *father, const char *name)
{
    return {QString::fromUtf8(serno), QString::fromUtf8(father), QString::fromUtf8(name), QStringLiteral("100"),
            QStringLiteral("0"), QString()};
}

// A file that cannot be opened gives an empty array, so an output that has vanished fails the
// comparison with its earlier content.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The conversion (true) or import window, opened as its button opens it but left to the test.
addrtranwindow *opened(bool convert)
{
    // show() returns at once, unlike a modal opening, so the test can change the path box and call
    // run() itself.
    auto *w = new addrtranwindow(convert);
    w->open({});
    w->show();
    return w;
}

// A short write counts as failure. The QFile is closed when the function returns, so the window
// reads the finished file.
bool writeBytes(const QString &path, const QByteArray &b)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
}

} // namespace

// Qt Test calls each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test function builds its own store, so the tree it changes is not
// shared with the next.
class TstAddress : public QObject
{
    Q_OBJECT

private slots:
    void addressInputThroughCustomerForm_data();
    void addressInputThroughCustomerForm();
    void maintenanceSave_data();
    void maintenanceSave();
    void maintenanceWindow();
    void secondStationTakesOtherSerials();
    void conversionAndImport();
    void badFiles_data();
    void badFiles();
    void windowsOpen();
};

// The address input opened from the customer form's "..." buttons.
void TstAddress::addressInputThroughCustomerForm_data()
{
    // A step is a kind and an argument parted by a colon. For city, area and road the kind is also
    // the name of the button to click, and the argument is the row to pick from the list it opens.
    QTest::addColumn<QString>("button");     // cmdaddr1: address, cmdaddr2: invoice address
    QTest::addColumn<QString>("postal");     // the customer's postal code before
    QTest::addColumn<QStringList>("steps");  // city:NAME, area:NAME, road:NAME, word:N, type:TEXT, cancel
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("postalAfter");

    // The road pick puts its code 10041 in front of the picked names, 12 is typed and word13 adds
    // 號. The postal code 100 is the first three characters of that picked text.
    QTest::newRow("city, district, road, number")
        << "cmdaddr1" << "" << QStringList{"city:台北市", "area:中正區", "road:重慶南路一段", "type:12", "word:13"}
        << "舊地址10041台北市中正區重慶南路一段12號" << "100";
    // With no city picked yet, the area button offers the parentless rows and the road button then
    // offers the districts below 台北市. The code 100 is padded to five characters, which explains
    // the two blanks before the city.
    QTest::newRow("district before city lists the cities")
        << "cmdaddr1" << "" << QStringList{"area:台北市", "road:中正區"} << "舊地址100  台北市中正區" << "100";
    // The code in front is replaced and not added a second time, while the road name is appended
    // again.
    QTest::newRow("a second road pick replaces the code")
        << "cmdaddr1" << "" << QStringList{"city:台北市", "area:中正區", "road:重慶南路一段", "road:重慶南路一段"}
        << "舊地址10041台北市中正區重慶南路一段重慶南路一段" << "100";
    // The seeded address has blanks on both sides, and even a cancelled window leaves it without
    // the leading ones.
    QTest::newRow("cancel leaves the address trimmed") << "cmdaddr1" << "" << QStringList{"city:台北市", "cancel"}
                                                       << "舊地址" << "";
    // A city pick alone puts no code in front, so the picked text starts with 台北市. Those three
    // characters have no numeric value, and the postal code stays blank.
    QTest::newRow("a Chinese first character leaves the code blank")
        << "cmdaddr1" << "" << QStringList{"city:台北市", "word:1"} << "舊地址台北市縣" << "";
    // Only a blank postal code is filled. The address still receives 10041 although the customer
    // keeps 999.
    QTest::newRow("a postal code is never changed")
        << "cmdaddr1" << "999" << QStringList{"city:台北市", "area:中正區", "road:重慶南路一段"}
        << "舊地址10041台北市中正區重慶南路一段" << "999";
    QTest::newRow("invoice address leaves the code") << "cmdaddr2" << ""
                                                     << QStringList{"city:台北市", "area:中正區", "road:重慶南路一段"}
                                                     << "舊地址10041台北市中正區重慶南路一段" << "";
}

// Opens the form on customer C1, switches it to editing and plays the steps inside the modal
// address window. The results are read from the form's edit buffer, so nothing needs to be saved.
void TstAddress::addressInputThroughCustomerForm()
{
    QFETCH(QString, button);
    QFETCH(QString, postal);
    QFETCH(QStringList, steps);
    QFETCH(QString, address);
    QFETCH(QString, postalAfter);
    Site s;
    QVERIFY(s.ok);
    seedTree(s);
    const QString field = button == QLatin1String("cmdaddr1") ? QStringLiteral("addressc") : QStringLiteral("addressr");
    QVERIFY(s.add(QStringLiteral("ctm"), {{"ctmno", "C1"}, {field, QStringLiteral("  舊地址  ")}, {"areano", postal}}) > 0);
    auto *f = new CustomerForm;
    f->open({1, 5});
    f->show();
    test::click(f->bar()->button(CmdButtons::editbtn));
    // A failing QCOMPARE inside the handler leaves only the handler. The flag shows the steps were
    // played to their end, and it stays false as well when the address window never opened.
    bool done = false;
    test::onNextModal<getaddr>([&](getaddr *w) {
        for (const QString &step : steps) {
            // A step without a colon, such as cancel, gives the whole text as kind and an empty
            // argument.
            const QString kind = step.section(QLatin1Char(':'), 0, 0), arg = step.section(QLatin1Char(':'), 1);
            if (kind == QLatin1String("type")) {
                w->addressBox()->setText(w->addressBox()->text() + arg);
            } else if (kind == QLatin1String("word")) {
                test::click(w->button(QStringLiteral("word") + arg));
            } else if (kind == QLatin1String("cancel")) {
                test::click(w->button(QStringLiteral("cancel")));
                done = true;
                return;
            } else {
                // The handler has to be armed before the click, because the click opens the list
                // modally and returns only once the list is closed.
                pickNext(arg);
                test::click(w->button(kind));
            }
            // The cursor must stand at the end after each step, so that what the user types next
            // continues the address and does not land inside it.
            QCOMPARE(w->addressBox()->cursorPosition(), int(w->addressBox()->text().size()));
        }
        test::click(w->button(QStringLiteral("ok")));
        done = true;
    });
    test::click(f->button(button));
    QVERIFY(done);
    // Only trailing blanks are stripped before comparing, so leading blanks left in the address
    // would fail here.
    QCOMPARE(text::trimRight(f->master()->value(field).toString()), address);
    QCOMPARE(f->master()->value(QStringLiteral("areano")).toString().trimmed(), postalAfter);
}

void TstAddress::maintenanceSave_data()
{
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QStringList>("rows");   // serno|name|areano|scoop|ticked
    QTest::addColumn<QStringList>("changed"); // the rows of the tree that differ from the seed, in serial order

    // 300001 is taken, so the road gets 300002 although its district is empty. The expected type
    // is blank because the parent has no children yet; in the cases with siblings, the new row has
    // the siblings' type.
    QTest::newRow("first road under an empty district")
        << "200002" << QStringList{"|博愛路|10042|1-99號|1"} << QStringList{"300002|200002|博愛路|10042||1-99號"};
    // The orphan district 200002 has a blank parent too, yet the new city counts on from the
    // highest city serial 100002 to 100003.
    QTest::newRow("a new city") << "" << QStringList{"|台中市|400||1"} << QStringList{"100003||台中市|400|0|"};
    // The save runs under parent 100002, but the row with serial 300001 keeps its parent 200001
    // and its type 1. Only name, code and scoop are taken from the edited row.
    QTest::newRow("existing serial updates wherever it hangs")
        << "100002" << QStringList{"300001|重慶南路二段|10043|全|1"}
        << QStringList{"300001|200001|重慶南路二段|10043|1|全"};
    QTest::newRow("two rows of one serial: the later wins")
        << "200001" << QStringList{"300001|甲路|10041||1", "300001|乙路|10041||1"}
        << QStringList{"300001|200001|乙路|10041|1|"};
    QTest::newRow("unticked rows are ignored") << "200001" << QStringList{"|丙路|10044||0"} << QStringList{};
    // Serials are given in list order after 300001: 300002 for the first row, 300003 for the
    // second. Both show type 1, like the road already there.
    QTest::newRow("new rows follow the band's highest serial")
        << "200001" << QStringList{"|丁路|10045||1", "|戊路|10046||1"}
        << QStringList{"300002|200001|丁路|10045|1|", "300003|200001|戊路|10046|1|"};
}

// Calls the save directly, without a window, and compares the rendered tree before and after.
void TstAddress::maintenanceSave()
{
    QFETCH(QString, parent);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, changed);
    Site s;
    QVERIFY(s.ok);
    seedTree(s);
    const QStringList before = tree(s);
    QList<AddressEditRow> list;
    for (const QString &r : rows) {
        // split() keeps empty parts, so a row starting with | has an empty serial, which marks it
        // as new. The fifth part is the tick, so each test row needs four separators.
        const QStringList p = r.split(QLatin1Char('|'));
        list << AddressEditRow{p[0], p[1], p[2], p[3], p[4] == QLatin1String("1")};
    }
    const AddressSaveResult res = saveAddressRows(s.db(), parent, list);
    QCOMPARE(int(res.outcome), int(AddressSaveResult::Outcome::Saved));
    QStringList now = tree(s), diff;
    // Whole rendered rows are compared, so an updated row appears here once, with its new content,
    // beside the added ones.
    for (const QString &r : now)
        if (!before.contains(r))
            diff << r;
    QCOMPARE(diff, changed);
}

// The window: load, the parent taken at save time, a failed save keeping its list, the question.
void TstAddress::maintenanceWindow()
{
    Site s;
    QVERIFY(s.ok);
    seedTree(s);
    auto *w = qobject_cast<addredit *>(FormFactory::instance().open(QStringLiteral("addredit")).form.data());
    QVERIFY(w);
    // Save starts switched off, although the list already shows one row before anything has been
    // loaded.
    QVERIFY(!w->button(QStringLiteral("save"))->isEnabled());
    QCOMPARE(w->list()->rowCount(), 1);

    // No parent: the cities load.
    test::click(w->button(QStringLiteral("load")));
    // Three rows from two cities: the orphan district 200002 has a blank parent as well and is
    // loaded with them.
    QCOMPARE(w->list()->rowCount(), 3);
    QCOMPARE(w->list()->item(0, addredit::Name)->text(), QStringLiteral("台北市"));
    QVERIFY(w->button(QStringLiteral("save"))->isEnabled());

    // A city with no districts: nothing to load.
    pickNext(QStringLiteral("新竹市"));
    w->pickCity();
    QCOMPARE(w->cityBox()->text(), QStringLiteral("新竹市"));
    test::click(w->button(QStringLiteral("load")));
    QCOMPARE(s.messenger().texts().last(), QStringLiteral("W無此期間資料"));
    // A load that finds nothing also removes the rows shown before.
    QCOMPARE(w->list()->rowCount(), 0);

    // Load Taipei's districts, then change the city: new rows go under the parent at save time.
    pickNext(QStringLiteral("台北市"));
    w->pickCity();
    test::click(w->button(QStringLiteral("load")));
    QCOMPARE(w->list()->rowCount(), 1);
    test::click(w->button(QStringLiteral("insert")));
    // The row number is asked from the list because insert may put the new row before or after the
    // loaded one; old below is worked out for either case.
    const int r = w->list()->currentRow();
    w->list()->item(r, addredit::Name)->setText(QStringLiteral("東區"));
    w->list()->item(r, addredit::Code)->setText(QStringLiteral("300"));
    w->list()->item(r, addredit::Tick)->setCheckState(Qt::Checked);
    pickNext(QStringLiteral("新竹市"));
    w->pickCity();

    // A name too wide for its field: refused, nothing written, the list kept and save still on.
    const int old = r == 0 ? 1 : 0;   // the loaded district
    // Nine Chinese characters take 18 bytes in Big5, two more than the 16 the name field holds.
    w->list()->item(old, addredit::Name)->setText(QString(9, QChar(0x4e2d)));
    // Unticked rows are ignored by the save, so without this tick the wide name would not be
    // checked at all.
    w->list()->item(old, addredit::Tick)->setCheckState(Qt::Checked);
    const QStringList before = tree(s);
    w->save();
    QVERIFY(s.messenger().texts().last().startsWith(QLatin1Char('W')));
    QVERIFY(s.messenger().texts().last().contains(QStringLiteral("name")));
    // The valid new row 東區 is ticked in the same list, so an unchanged tree shows that one refused
    // row holds back the whole save.
    QCOMPARE(tree(s), before);
    QCOMPARE(w->list()->rowCount(), 2);
    QVERIFY(w->button(QStringLiteral("save"))->isEnabled());

    w->list()->item(old, addredit::Name)->setText(QStringLiteral("中正區"));
    // The answer is set before save(), which asks whether to go on once the rows are stored.
    s.messenger().answer(BoxYes);
    w->save();
    QCOMPARE(s.messenger().texts().mid(s.messenger().texts().size() - 2),
             (QStringList{"C存檔中,請稍候!!!!", "Y存檔完成,是否繼續"}));
    // The new district hangs under 100002, the city chosen last, and not under 100001 whose
    // districts were loaded. It gets 200003 after the highest district serial, and a blank type
    // because 新竹市 had no children.
    QVERIFY(tree(s).contains(QStringLiteral("200003|100002|東區|300||")));
    // After the answer yes, the window is ready for the next batch: the list is empty and save is
    // off until something is loaded or entered.
    QCOMPARE(w->list()->rowCount(), 0);
    QVERIFY(!w->button(QStringLiteral("save"))->isEnabled());
}

// Two stations: the one that saves while the other holds the write lock waits and is told; once
// free, each save's new serial follows the other's.
void TstAddress::secondStationTakesOtherSerials()
{
    test::StoreSite s(300);
    QVERIFY(s.ok);
    seedTree(s);
    const QList<AddressEditRow> rows{{QString(), QStringLiteral("甲路"), QStringLiteral("10041"), QString(), true}};
    {
        // Holds the write lock on the other station's connection for this block, so the save on
        // the first connection has to end in Busy.
        db::WriteTransaction hold(s.otherStation());
        QVERIFY(hold.isActive());
        const AddressSaveResult busy = saveAddressRows(s.db(), QStringLiteral("200001"), rows);
        QCOMPARE(int(busy.outcome), int(AddressSaveResult::Outcome::Busy));
        QCOMPARE(busy.message, QStringLiteral("R目前記錄被鎖定,請重試"));
        // This save runs on the connection that already owns the transaction, so the lock does not
        // stop it. Its row 300002 becomes visible to the first station with the commit below.
        QVERIFY(saveAddressRows(s.otherStation(), QStringLiteral("200001"), rows).outcome
                == AddressSaveResult::Outcome::Saved);
        QVERIFY(hold.commit());
    }
    QVERIFY(saveAddressRows(s.db(), QStringLiteral("200001"), rows).outcome == AddressSaveResult::Outcome::Saved);
    // 300001 is the seeded road and 300002 the other station's. The first station works out its
    // serial after that commit and gets 300003, though both saved the same road text.
    QCOMPARE(s.column(QStringLiteral("SELECT rtrim(serno) FROM addr WHERE rtrim(fatherno) = '200001' ORDER BY serno")),
             (QStringList{"300001", "300002", "300003"}));
}

// One postal table converted through the window, read back, and imported.
void TstAddress::conversionAndImport()
{
    Site s;
    QVERIFY(s.ok);
    const QString folder = AppContext::instance().programFolder();
    const QString source = folder + QStringLiteral("/rall1.dbf");
    const QString road17 = QStringLiteral("一二三四五六七八9");   // 17 bytes
    test::DbfSpec file{kSourceColumns};
    // The rows are deliberately not in postal order, so numbering by code differs from numbering
    // by file position. 新北都會 is 8 bytes and comes out cut to 6, and the 17-byte road loses its
    // last character. The first scoop holds full-width blanks, which the conversion drops, and one
    // ordinary blank, which it keeps.
    file.rows = {src("新竹市", "東區", "光復路", "30001", "300", "全"),
                 src("台北市", "中正區", "重慶南路一段", "10041", "100", "　１號至　５號 單"),
                 src("台北市", "中正區", "重慶南路一段", "10042", "100", "６號至９號"),
                 src("台北市", "中正區", "重慶南路一段", "10043", "100", "１０號以上"),
                 src("台北市", "大安區", road17.toUtf8().constData(), "10641", "106", ""),
                 src("新北都會", "板橋區", "文化路", "22001", "220", "")};
    QVERIFY(test::writeDbf(source, file));

    auto *w = opened(true);
    QVERIFY(w);
    // The window fills in rall1.dbf of the program folder by itself, so the test runs it without
    // choosing a file.
    QCOMPARE(w->fileBox()->text(), QDir::toNativeSeparators(source));
    w->run();
    QCOMPARE(s.messenger().texts().last(), QStringLiteral("S 地址轉檔處理完成。"));

    db::DbfTable out;
    QVERIFY(out.read(folder + QStringLiteral("/oaddr.dbf")));
    QStringList rows;
    for (int r = 0; r < out.recordCount(); ++r) {
        QStringList f;
        for (int c = 0; c < out.fields().size(); ++c)
            f << out.value(r, c).toString();
        rows << f.join(QLatin1Char('|'));
    }
    // Each parent is the serial given to that row one level up. 東區 comes first in the source but
    // belongs to 新竹市, the last city by code, so it is numbered 200004. Its road is the first
    // source row and therefore 300001, pointing to 200004.
    QCOMPARE(rows, (QStringList{
                       // cities by the postal code of their first row
                       "100001||台北市|100|0||台北市", "100002||新北都會|220|0||新北都", "100003||新竹市|300|0||新竹市",
                       // districts by city, then district, in Big5 byte order (大 A46A before 中 A4A4)
                       "200001|100001|大安區|106|0||台北市", "200002|100001|中正區|100|0||台北市",
                       "200003|100002|板橋區|220|0||新北都", "200004|100003|東區|300|0||新竹市",
                       // every source row a road, in file order
                       "300001|200004|光復路|30001|1|全|新竹市",
                       "300002|200002|重慶南路一段|10041|1|１號至５號 單|台北市",
                       "300003|200002|重慶南路一段|10042|1|６號至９號|台北市",
                       "300004|200002|重慶南路一段|10043|1|１０號以上|台北市",
                       "300005|200001|一二三四五六七八|10641|1||台北市",
                       "300006|200003|文化路|22001|1||新北都"}));

    // The output imported: the tree replaced, the city field ignored.
    seedTree(s);
    auto *imp = opened(false);
    QVERIFY(imp);
    imp->run();
    QCOMPARE(s.messenger().texts().last(), QStringLiteral("S 匯入資料成功。"));
    QCOMPARE(imp->pkeyvalue, QStringLiteral("1"));
    // Three cities, four districts and six roads make 13. Had the seeded rows been kept, the count
    // would differ.
    QCOMPARE(s.count(QStringLiteral("addr")), 13);
    // In serial order the cities and districts fill positions 0 to 6 and the first road 7, so
    // position 8 is the second road.
    QCOMPARE(tree(s).at(8), QStringLiteral("300002|200002|重慶南路一段|10041|1|１號至５號 單"));

    // A blank path does nothing and says nothing.
    auto *blank = opened(true);
    // The messenger keeps all texts of the test, so silence is shown by an unchanged count and not
    // by an empty list.
    const int said = int(s.messenger().texts().size());
    blank->fileBox()->clear();
    blank->run();
    QCOMPARE(int(s.messenger().texts().size()), said);
}

// Files refused with a W box naming the file and the fault; the tree and an earlier output stay.
void TstAddress::badFiles_data()
{
    QTest::addColumn<bool>("convert");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("says");

    // A sound two-record file. The damaged cases patch copies of its bytes, so each differs from a
    // readable file in one point.
    test::DbfSpec good{kTreeColumns};
    good.rows = {node("100001", "", "台北市"), node("100002", "", "新竹市")};
    const QByteArray ok = test::dbfBytes(good);

    QTest::newRow("no dBase table") << false << QByteArray("just some text, not a table") << "不是 dBase 資料檔";
    QByteArray truncated = ok;
    // 40 bytes are less than one record of 138, so the header still announces two records while
    // the last is incomplete.
    truncated.chop(40);
    QTest::newRow("truncated") << false << truncated << "檔案不完整";
    QByteArray overrun = ok;
    // Bytes 8 and 9 hold the header length, low byte first. Six descriptors need 32 + 192 + 1 =
    // 225 bytes; this writes 129.
    overrun[8] = char(32 + 32 * 3 + 1);   // the header claims room for three of the six descriptors
    overrun[9] = 0;
    QTest::newRow("descriptors overrunning the header") << false << overrun << "欄位說明超出檔頭";
    QByteArray zero = ok;
    // Bytes 10 and 11 hold the record length.
    zero[10] = 0;
    zero[11] = 0;
    QTest::newRow("record length 0") << false << zero << "記錄長度為 0";
    QByteArray notBig5 = ok;
    // Position of the name in the first record: 32 bytes of file header, six descriptors of 32,
    // the terminator, the deletion mark, then serno and fatherno with 6 each, 238 in all. 0xFF
    // cannot start a Big5 character.
    const int firstName = 32 + 32 * 6 + 1 + 1 + 6 + 6;
    notBig5[firstName] = char(0xff);
    notBig5[firstName + 1] = char(0xff);
    QTest::newRow("text that is not Big5") << false << notBig5 << "第 1 筆的欄位 name 不是 Big5 文字";
    // The name column is 20 bytes wide here, so the 18-byte name is valid in the file and fails
    // only against the 16 bytes of the tree.
    test::DbfSpec wide{{{"serno", 'C', 6}, {"fatherno", 'C', 6}, {"name", 'C', 20}, {"areano", 'C', 5},
                        {"type", 'C', 4}, {"scoop", 'C', 100}}};
    wide.rows = {node("100001", "", "台北市"), node("100002", "", "九個中文字的城市名")};
    QTest::newRow("a value wider than its field") << false << test::dbfBytes(wide) << "第 2 筆的欄位 name 超過 16 個位元組";
    test::DbfSpec twice{kTreeColumns};
    twice.rows = {node("100001", "", "台北市"), node("100002", "", "新竹市"), node("100001", "", "台中市")};
    QTest::newRow("a serial repeated in the last record") << false << test::dbfBytes(twice) << "序號 100001 重複";
    // Parents that lead back to themselves, the loop named from its first record.
    test::DbfSpec loop{kTreeColumns};
    // Record 2 points into the loop without belonging to it. The message has to name record 3, the
    // first record that is itself part of the loop, and spell out the way from there back to
    // 200002.
    loop.rows = {node("100001", "", "台北市"), node("300001", "200002", "重慶南路"), node("200002", "200001", "中正區"),
                 node("200001", "200002", "大同區")};
    QTest::newRow("parent links in a loop")
        << false << test::dbfBytes(loop) << "第 3 筆的欄位 fatherno 上層序號形成循環(200002 → 200001 → 200002)";
    test::DbfSpec own{kTreeColumns};
    own.rows = {node("100001", "100001", "台北市")};
    QTest::newRow("its own parent") << false << test::dbfBytes(own) << "第 1 筆的欄位 fatherno 上層序號形成循環(100001 → 100001)";
    test::DbfSpec lacking{{{"serno", 'C', 6}, {"name", 'C', 16}}};
    lacking.rows = {{QStringLiteral("100001"), QStringLiteral("台北市")}};
    QTest::newRow("import file lacking a field") << false << test::dbfBytes(lacking)
                                                 << "W所選擇的匯入檔格式不正確，請確認";
    // Columns and values are both cut to the first five, so they still match and only scoop is
    // lacking.
    test::DbfSpec noScoop{kSourceColumns.mid(0, 5)};
    noScoop.rows = {src("台北市", "中正區", "路", "10041", "100", "").mid(0, 5)};
    QTest::newRow("source lacking a field") << true << test::dbfBytes(noScoop) << "缺少欄位 scoop";
    // These bytes have the tree's columns and not those of the postal table, yet the expected
    // message is the incomplete file: the damage is reported ahead of the missing fields.
    QTest::newRow("source truncated") << true << truncated << "檔案不完整";
}

void TstAddress::badFiles()
{
    QFETCH(bool, convert);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, says);
    Site s;
    QVERIFY(s.ok);
    seedTree(s);
    const QStringList before = tree(s);
    const QString folder = AppContext::instance().programFolder();
    const QString earlier = folder + QStringLiteral("/oaddr.dbf");
    // A marker text in place of a real table; if it is still there at the end, the refused run did
    // not touch the earlier output.
    QVERIFY(writeBytes(earlier, QByteArray("earlier output")));
    const QString path = folder + (convert ? QStringLiteral("/rall1.dbf") : QStringLiteral("/bad.dbf"));
    QVERIFY(writeBytes(path, bytes));
    auto *w = opened(convert);
    QVERIFY(w);
    w->fileBox()->setText(path);
    w->run();
    const QString said = s.messenger().texts().last();
    QVERIFY2(said.startsWith(QLatin1Char('W')) && said.contains(says), qPrintable(said));
    // The wrong-format message for the import is the one refusal that does not name the file, so
    // the path is checked for the others only.
    if (!said.startsWith(QStringLiteral("W所選擇的匯入檔格式不正確")))
        QVERIFY2(said.contains(QDir::toNativeSeparators(path)), qPrintable(said));
    QCOMPARE(tree(s), before);
    QCOMPARE(fileBytes(earlier), QByteArray("earlier output"));
    QVERIFY(w->isVisible() || !w->isHidden());

    // A path that names no file.
    w->fileBox()->setText(folder + QStringLiteral("/none.dbf"));
    w->run();
    QCOMPARE(s.messenger().texts().last(), QStringLiteral("W找不到檔案"));
}

// The menu cell and the maintenance window's buttons reach the windows, in both languages.
void TstAddress::windowsOpen()
{
    for (const bool english : {false, true}) {
        Site s;
        QVERIFY(s.ok);
        // Set before the form is opened. The expected titles are the same Chinese texts for both
        // values of the setting.
        setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("1") : QStringLiteral("0"));
        auto *w = qobject_cast<addredit *>(FormFactory::instance().open(QStringLiteral("addredit")).form.data());
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), QStringLiteral("全省地址維護處理"));
        QString seen;
        // The handler notes the title and clicks quit; without that click the modal window would
        // stay open and the click on convert would not return.
        test::onNextModal<addrtranwindow>([&seen](addrtranwindow *t) {
            seen = t->windowTitle();
            test::click(t->button(QStringLiteral("quit")));
        });
        test::click(w->button(QStringLiteral("convert")));
        QCOMPARE(seen, QStringLiteral("全省地址轉檔處理"));
        test::onNextModal<addrtranwindow>([&seen](addrtranwindow *t) {
            seen = t->windowTitle();
            test::click(t->button(QStringLiteral("quit")));
        });
        test::click(w->button(QStringLiteral("import")));
        QCOMPARE(seen, QStringLiteral("全省地址匯入系統"));
        QVERIFY(w->isVisible());
        // A second opening brings the same window forward.
        QVERIFY(!FormFactory::instance().open(QStringLiteral("addredit")).form);
        w->release();
    }
}

// QTEST_MAIN supplies main() with a QApplication, which the widgets need. The moc file is included
// because the Q_OBJECT class is declared in this .cpp and not in a header.
QTEST_MAIN(TstAddress)
#include "tst_address.moc"

// The room-type and room windows driven through their widgets on a real store: add, save, edit,
// query (one hit, several, none, cancel), browse with sort and quick find, delete; a second
// station's duplicate key; the persons a room takes from its type; the structure update that
// gives an existing store its unique keys.

#include "masterfixture.h"

#include "framework/getimage.h"
#include "framework/showgrid.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/report/layout.h"
#include "platform/report/renderer.h"
#include "platform/report/rowsource.h"
#include "platform/report/sinks.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"
#include "shell/shellforms.h"
#include "common/xreport2.h"
#include "framework/formfactory.h"
#include "framework/pchoice.h"
#include "framework/reportwindow.h"
#include "platform/report/defaults.h"

#include "testsupport/pdftext.h"

#include <QPrinter>
#include <QProcess>

#include <QImage>
#include <QLabel>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

using namespace vm;
using namespace vm::test;

namespace {

void addType(MasterSite &site, const QString &no, const QString &name, int persons = 2, qint64 listPrice = 0)
{
    QVERIFY(site.add(QStringLiteral("housetype"), {{QStringLiteral("hstno"), no},
                                                  {QStringLiteral("hstname"), name},
                                                  {QStringLiteral("manqty"), persons},
                                                  {QStringLiteral("listprice"), listPrice}}) > 0);
}

void addRoom(MasterSite &site, const QString &no, const QString &name, const QString &type = {})
{
    QVariantHash values{{QStringLiteral("hsno"), no}, {QStringLiteral("hsname"), name}};
    if (!type.isEmpty())
        values.insert(QStringLiteral("hstno"), type);
    QVERIFY(site.add(QStringLiteral("house"), values) > 0);
}

QLineEdit *box(masterform *f, const char *field)
{
    return f->input<QLineEdit>(QString::fromLatin1(field));
}

// Answers the query window that opens next with a key or a condition, and a hit list that it
// opens with the row at `hitRow` (-1: cancel the hit list); a negative row cancels the query.
void answerQuery(const QString &key, const QString &condition, int hitRow = 0, bool cancel = false)
{
    whenOpen<querywindow>([=](querywindow *w) {
        if (cancel) {
            click(w->cancelButton());
            return;
        }
        if (!key.isEmpty())
            typeText(w->keyInput()->Text1(), key);
        if (!condition.isEmpty())
            typeText(w->condition(0), condition);
        whenOpen<hitlist>([hitRow](hitlist *h) {
            if (hitRow < 0) {
                h->grid()->cancel();
                return;
            }
            h->grid()->Grid1()->setCurrentIndex(h->grid()->model()->index(hitRow, 0));
            h->grid()->ok();
        });
        click(w->okButton());
    });
}

QString current(masterform *f)
{
    return f->master()->value(f->decl().key).toString();
}

} // namespace

class TstRooms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void roomTypeIsAddedEditedAndDeleted();
    void roomTypeQuery_data();
    void roomTypeQuery();
    void roomQueryCancelStaysAndConditionsAreValues();
    void browseSortsTypedCaptionsAndFinds();
    void roomTakesPersonsOnlyFromAChangedType();
    void secondStationsDuplicateIsRefused();
    void structureUpdateMakesUniqueKeysKeepingDuplicates();
    void shippedLayoutsPrintTheRows_data();
    void shippedLayoutsPrintTheRows();
    void photoLayoutPrintsThePhotos();
    void printWindowsPrintTheirRange_data();
    void printWindowsPrintTheirRange();
};

void TstRooms::roomTypeIsAddedEditedAndDeleted()
{
    MasterSite site;
    QVERIFY(site.isValid());
    setSetting(QStringLiteral("price_decimals"), QStringLiteral("2"));
    setSetting(QStringLiteral("room_price_caption_1"), QStringLiteral("早鳥價"));
    auto *f = site.open<masterform>(QStringLiteral("housetype"));
    QVERIFY(f);
    QVERIFY(f->bindErrors().isEmpty());
    QCOMPARE(f->windowTitle(), QStringLiteral("房型資料建立系統"));
    // The user caption labels its price; the price picture takes 11 digits and 2 places.
    const auto labels = f->findChildren<QLabel *>();
    QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel *l) { return l->text() == QStringLiteral("早鳥價"); }));
    QLineEdit *price = box(f, "listprice");
    QVERIFY(price->validator());

    click(f->bar()->button(CmdButtons::newbtn));
    QCOMPARE(f->pcondflag(), 1);
    const QDate today = app()._xtoday;   // the working date of the window's own set of tables
    QCOMPARE(f->master()->value(QStringLiteral("datadate")).toDate(), today);
    // A blank key is refused with the room-type message; the window stays adding.
    site.messenger().clear();
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.messenger().texts().value(0), QStringLiteral("S 房型編號無法為空白,故不可存檔"));
    QCOMPARE(f->pcondflag(), 1);

    // The calendar button beside the creation date puts the picked date into the row.
    auto calendar = f->findChild<QToolButton *>(QStringLiteral("datadate_calendar"));
    QVERIFY(calendar);
    masterform::calendarPicker() = [](QWidget *, const QDate &) { return QDate(2024, 1, 2); };
    click(calendar);
    QCOMPARE(f->master()->value(QStringLiteral("datadate")).toDate(), QDate(2024, 1, 2));
    retype(box(f, "datadate"), text::formatDate(today, app().dateFormatCode));
    leave(box(f, "datadate"));
    typeText(f->keyInput()->Text1(), QStringLiteral("T1"));
    leave(f->keyInput()->Text1());
    retype(box(f, "hstname"), QStringLiteral("雙人房"));
    retype(price, QStringLiteral("123456789012.555"));   // the picture takes 11 digits and 2 places
    QCOMPARE(price->text(), QStringLiteral("12345678901.55"));
    retype(price, QStringLiteral("1500.5"));
    leave(price);
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(site.column(QStringLiteral("SELECT hstno || '|' || hstname || '|' || listprice || '|' || datadate FROM housetype")),
             QStringList{QStringLiteral("T1|雙人房|15005000|") + today.toString(Qt::ISODate)});
    QCOMPARE(price->text(), QStringLiteral("1500.50"));

    click(calendar);   // idle: the calendar button does nothing
    QCOMPARE(f->master()->value(QStringLiteral("datadate")).toDate(), today);
    click(f->bar()->button(CmdButtons::editbtn));
    retype(box(f, "hstname"), QStringLiteral("豪華雙人房"));
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.column(QStringLiteral("SELECT hstname FROM housetype")), QStringList{QStringLiteral("豪華雙人房")});

    site.messenger().answer(BoxYes);
    click(f->bar()->button(CmdButtons::delbtn));
    QCOMPARE(site.count(QStringLiteral("housetype")), 0);
    site.messenger().clear();
    click(f->bar()->button(CmdButtons::delbtn));
    QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("S 已無資料")});
}

void TstRooms::roomTypeQuery_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("hitRow");
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<QString>("landsOn");
    // The editor stands on T3 before each query.
    QTest::newRow("one hit") << "" << "四人" << 0 << false << "T2";
    QTest::newRow("several: the hit list's pick") << "" << "房" << 1 << false << "T2";
    QTest::newRow("several, hit list cancelled") << "" << "房" << -1 << false << "T1";
    QTest::newRow("none: the first row") << "" << "套房" << 0 << false << "T1";
    QTest::newRow("a typed key wins over the condition") << "T3" << "四人" << 0 << false << "T3";
    QTest::newRow("every input blank: all rows, hit list") << "" << "" << 2 << false << "T3";
    QTest::newRow("percent sign is a wildcard") << "" << "雙%房" << 0 << false << "T1";
    QTest::newRow("underscore matches one character") << "" << "家_房" << 0 << false << "T3";
    QTest::newRow("cancel: the editor keeps its blank, first row") << "" << "" << 0 << true << "T1";
    // A key longer than the box's 10 is taken whole, answered cut to 10: not found, the first row.
    QTest::newRow("a 12-character key: cut, the first row") << "T123456789AB" << "" << 0 << false << "T1";
}

void TstRooms::roomTypeQuery()
{
    QFETCH(QString, key);
    QFETCH(QString, condition);
    QFETCH(int, hitRow);
    QFETCH(bool, cancel);
    QFETCH(QString, landsOn);
    MasterSite site;
    QVERIFY(site.isValid());
    addType(site, QStringLiteral("T1"), QStringLiteral("雙人房"));
    addType(site, QStringLiteral("T2"), QStringLiteral("四人房"));
    addType(site, QStringLiteral("T3"), QStringLiteral("家庭房"));
    if (key.size() > 10)
        addType(site, key, QStringLiteral("長號房"));
    auto *f = site.open<masterform>(QStringLiteral("housetype"));
    f->master()->last();
    answerQuery(key, condition, hitRow, cancel);
    click(f->bar()->button(CmdButtons::seabtn));
    QCOMPARE(current(f), landsOn);
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(site.messenger().texts(), QStringList());
}

void TstRooms::roomQueryCancelStaysAndConditionsAreValues()
{
    MasterSite site;
    QVERIFY(site.isValid());
    addRoom(site, QStringLiteral("R1"), QStringLiteral("海景房"));
    addRoom(site, QStringLiteral("R2"), QStringLiteral("O'Neil 房"));
    addRoom(site, QStringLiteral("R3"), QStringLiteral("山景房"));
    auto *f = site.open<masterform>(QStringLiteral("house"));
    f->master()->last();
    // The room editor tests "NOSHOW": a cancelled query leaves it on its room.
    answerQuery({}, {}, 0, true);
    click(f->bar()->button(CmdButtons::seabtn));
    QCOMPARE(current(f), QStringLiteral("R3"));
    // A quote matches itself and nothing else changes in the query.
    answerQuery({}, QStringLiteral("O'N"));
    click(f->bar()->button(CmdButtons::seabtn));
    QCOMPARE(current(f), QStringLiteral("R2"));
    // Nothing found: the first room.
    answerQuery({}, QStringLiteral("' OR '1'='1"));
    click(f->bar()->button(CmdButtons::seabtn));
    QCOMPARE(current(f), QStringLiteral("R1"));
    // A key that is not stored is refused in the query window and keeps the focus.
    site.messenger().clear();
    bool keptFocus = false;
    whenOpen<querywindow>([&keptFocus](querywindow *w) {
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w))
            qWarning("query window not active");
        QLineEdit *key = w->keyInput()->Text1();
        key->setFocus();
        typeText(key, QStringLiteral("R9"));
        leave(key);
        QTest::qWait(50);
        keptFocus = QApplication::focusWidget() == key;
        key->clear();
        typeText(key, QStringLiteral("R3"));
        click(w->okButton());
    });
    click(f->bar()->button(CmdButtons::seabtn));
    QVERIFY(keptFocus);
    QCOMPARE(site.messenger().texts().value(0), QStringLiteral("此資料不在檔內"));
    QCOMPARE(current(f), QStringLiteral("R3"));
}

void TstRooms::browseSortsTypedCaptionsAndFinds()
{
    MasterSite site;
    QVERIFY(site.isValid());
    addType(site, QStringLiteral("T1"), QStringLiteral("乙型"), 2, 3000);
    addType(site, QStringLiteral("T2"), QStringLiteral("甲型"), 4, 1000);
    addRoom(site, QStringLiteral("R1"), QStringLiteral("丙房"), QStringLiteral("T2"));
    addRoom(site, QStringLiteral("R2"), QStringLiteral("乙房"), QStringLiteral("T1"));
    addRoom(site, QStringLiteral("R3"), QStringLiteral("甲房"), QStringLiteral("T9"));   // no such type

    auto *b = site.open<browsewindow>(QStringLiteral("lookhousebrs"), {QString(15, QLatin1Char(' ')), 1, 1});
    QVERIFY(b);
    auto order = [b] {
        QStringList keys;
        for (int r = 0; r < b->grid()->model()->rowCount(); ++r)
            keys << b->grid()->model()->index(r, 0).data().toString();
        return keys.join(QLatin1Char(','));
    };
    QCOMPARE(order(), QStringLiteral("R1,R2,R3"));
    QCOMPARE(b->highlightedColumn(), 0);
    // The joined type name sorts in Big5 order, an unknown type's blank first.
    b->sortChoice()->setCurrentIndex(3);
    QCOMPARE(order(), QStringLiteral("R3,R2,R1"));
    QCOMPARE(b->highlightedColumn(), 3);
    QCOMPARE(b->grid()->model()->index(1, 3).data(Qt::BackgroundRole).value<QColor>(), QColor(0xc8, 0xf0, 0xc8));
    b->quickFind(QStringLiteral("甲"));
    QCOMPARE(b->grid()->currentKey(), QStringLiteral("R1"));
    b->quickFind(QStringLiteral("龜"));      // after the last value: past the end
    QCOMPARE(b->grid()->currentKey(), QString());
    b->quickFind(QStringLiteral("  "));     // blank: the first row
    QCOMPARE(b->grid()->currentKey(), QStringLiteral("R3"));
    // The quick find box finds when it is left.
    b->findBox()->setFocus();
    typeText(b->findBox(), QStringLiteral(" 乙 "));
    QTest::keyClick(b->findBox(), Qt::Key_Tab);
    QCOMPARE(b->grid()->currentKey(), QStringLiteral("R2"));
    // A typed text that is no caption leaves the order and highlights nothing.
    b->sortChoice()->setEditText(QStringLiteral("不明"));
    QCOMPARE(b->highlightedColumn(), -1);
    QCOMPARE(order(), QStringLiteral("R3,R2,R1"));
    b->release();

    // Room types: captions typed beyond the options sort too; a number column finds by value.
    auto *t = site.open<browsewindow>(QStringLiteral("lookhousetypebrs"), {QString(10, QLatin1Char(' ')), 1, 1});
    t->sortChoice()->setEditText(QStringLiteral("定價"));
    QCOMPARE(t->grid()->model()->index(0, 0).data().toString(), QStringLiteral("T2"));
    QCOMPARE(t->highlightedColumn(), 6);
    t->quickFind(QStringLiteral("2000"));
    QCOMPARE(t->grid()->currentKey(), QStringLiteral("T1"));
    t->quickFind(QStringLiteral("abc"));    // no number: finds nothing, never fails
    QCOMPARE(t->grid()->currentKey(), QString());
    t->release();

    // From the editor: the browse button's pick moves the editor; cancel goes to the first row.
    auto *f = site.open<masterform>(QStringLiteral("house"));
    whenOpen<browsewindow>([](browsewindow *w) {
        w->grid()->Grid1()->setCurrentIndex(w->grid()->model()->index(1, 0));
        w->grid()->ok();
    });
    click(f->navigator()->button(NavButtons::browbtn));
    QCOMPARE(current(f), QStringLiteral("R2"));
    whenOpen<browsewindow>([](browsewindow *w) { w->grid()->cancel(); });
    click(f->navigator()->button(NavButtons::browbtn));
    QCOMPARE(current(f), QStringLiteral("R1"));
}

// Choosing a type sets the persons; passing through the type input later leaves them alone;
// a changed type sets them again. The type's values show read-only, empty for a missing type.
void TstRooms::roomTakesPersonsOnlyFromAChangedType()
{
    MasterSite site;
    QVERIFY(site.isValid());
    setSetting(QStringLiteral("price_decimals"), QStringLiteral("0"));
    addType(site, QStringLiteral("T4"), QStringLiteral("四人房"), 4, 2500);
    addType(site, QStringLiteral("T2"), QStringLiteral("雙人房"), 2);
    auto *f = site.open<masterform>(QStringLiteral("house"));
    QVERIFY(f->bindErrors().isEmpty());
    click(f->bar()->button(CmdButtons::newbtn));
    typeText(f->keyInput()->Text1(), QStringLiteral("R1"));
    leave(f->keyInput()->Text1());
    auto *type = f->input<fgetkey>(QStringLiteral("hstno"));
    type->Text1()->setFocus();
    typeText(type->Text1(), QStringLiteral("T4"));
    leave(type->Text1());
    QCOMPARE(box(f, "hsqty")->text(), QStringLiteral("4"));
    QCOMPARE(box(f, "hstname")->text(), QStringLiteral("四人房"));
    QCOMPARE(box(f, "listprice")->text(), QStringLiteral("2500"));
    QVERIFY(box(f, "listprice")->isReadOnly());
    retype(box(f, "hsqty"), QStringLiteral("3"));
    leave(box(f, "hsqty"));
    f->input<getimage>(QStringLiteral("hsphoto1"))->Getkey1()->Text1()->setText(QStringLiteral("/no/such/photo.jpg"));
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.column(QStringLiteral("SELECT hsqty || '|' || hstno FROM house")), QStringList{QStringLiteral("3|T4")});
    QVERIFY(!f->input<getimage>(QStringLiteral("hsphoto1"))->hasPicture());

    click(f->bar()->button(CmdButtons::editbtn));
    type->Text1()->setFocus();
    leave(type->Text1());
    QCOMPARE(box(f, "hsqty")->text(), QStringLiteral("3"));
    retype(type->Text1(), QStringLiteral("T2"));
    leave(type->Text1());
    QCOMPARE(box(f, "hsqty")->text(), QStringLiteral("2"));
    QCOMPARE(box(f, "hstname")->text(), QStringLiteral("雙人房"));
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.column(QStringLiteral("SELECT hsqty FROM house")), QStringList{QStringLiteral("2")});

    // The type deleted meanwhile: empty name and zero prices, the number kept.
    QVERIFY(site.exec(QStringLiteral("DELETE FROM housetype WHERE hstno = 'T2'")));
    f->master()->requery();
    QCOMPARE(box(f, "hstname")->text(), QString());
    QCOMPARE(box(f, "listprice")->text(), QStringLiteral("0"));
    QCOMPARE(type->Text1()->text(), QStringLiteral("T2"));
}

// Two stations add the same new key: the second save is refused by the store, named, and keeps
// what the clerk typed.
void TstRooms::secondStationsDuplicateIsRefused()
{
    MasterSite site;
    QVERIFY(site.isValid());
    auto *f = site.open<masterform>(QStringLiteral("house"));
    click(f->bar()->button(CmdButtons::newbtn));
    typeText(f->keyInput()->Text1(), QStringLiteral("R1"));
    leave(f->keyInput()->Text1());
    retype(box(f, "hsname"), QStringLiteral("海景房"));
    QSqlQuery other(site.otherStation());
    QVERIFY(other.exec(QStringLiteral("INSERT INTO house (hsno, hsname) VALUES ('R1', '別的房')")));
    site.messenger().clear();
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("S此編號已存在檔內")});
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(f->keyInput()->Text1()->text(), QStringLiteral("R1"));
    QCOMPARE(box(f, "hsname")->text(), QStringLiteral("海景房"));
    QCOMPARE(site.column(QStringLiteral("SELECT hsname FROM house")), QStringList{QStringLiteral("別的房")});
    // Another key saves.
    retype(f->keyInput()->Text1(), QStringLiteral("R2"));
    leave(f->keyInput()->Text1());
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.count(QStringLiteral("house")), 2);
}

// An existing store without the unique keys gets them; a table already holding a key twice keeps
// its rows and is named instead.
void TstRooms::structureUpdateMakesUniqueKeysKeepingDuplicates()
{
    MasterSite site;
    QVERIFY(site.isValid());
    for (const char *sql : {"DROP INDEX housetype__hstn", "CREATE INDEX housetype__hstn ON housetype (hstno)",
                            "DROP INDEX rstday__rstdayn", "CREATE INDEX rstday__rstdayn ON rstday (rstno)",
                            "DROP INDEX house__housen"})
        QVERIFY(site.exec(QString::fromLatin1(sql)));
    QVERIFY(site.exec(QStringLiteral("INSERT INTO rstday (rstno, hmonth) VALUES ('011305', '011305'), ('011305', '011305')")));
    QStringList skipped;
    db::StoreError failure;
    QVERIFY2(db::updateIndexes(site.db(), &skipped, &failure), qPrintable(failure.text));
    auto indexSql = [&](const char *name) {
        return site.column(QStringLiteral("SELECT sql FROM sqlite_master WHERE name = ?"), {QString::fromLatin1(name)}).value(0);
    };
    QVERIFY(indexSql("housetype__hstn").startsWith(QStringLiteral("CREATE UNIQUE")));
    QVERIFY(indexSql("house__housen").startsWith(QStringLiteral("CREATE UNIQUE")));
    QVERIFY(!indexSql("rstday__rstdayn").startsWith(QStringLiteral("CREATE UNIQUE")));
    QCOMPARE(site.count(QStringLiteral("rstday")), 2);
    QCOMPARE(skipped, QStringList{QStringLiteral("rstday(rstno)")});
}

void TstRooms::shippedLayoutsPrintTheRows_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("shown");
    QTest::newRow("room types") << "rphousetype" << "housetype" << "1500.50";
    QTest::newRow("rooms") << "rphouse" << "house" << "雙人房";
    QTest::newRow("rooms with photos") << "rphouse2" << "house" << "1500.50";
}

// The default layouts take the rows a print run selects: every column of the table, for rooms
// with the type's name and prices joined (a room without a type kept), and the decimals.
void TstRooms::shippedLayoutsPrintTheRows()
{
    QFETCH(QString, layout);
    QFETCH(QString, table);
    QFETCH(QString, shown);
    MasterSite site;
    QVERIFY(site.isValid());
    QVERIFY(site.add(QStringLiteral("housetype"), {{QStringLiteral("hstno"), QStringLiteral("T1")},
                                                  {QStringLiteral("hstname"), QStringLiteral("雙人房")},
                                                  {QStringLiteral("listprice"), QVariant::fromValue(text::Decimal::fromString(QStringLiteral("1500.5")))}}) > 0);
    addRoom(site, QStringLiteral("R1"), QStringLiteral("海景房"), QStringLiteral("T1"));
    addRoom(site, QStringLiteral("R2"), QStringLiteral("山景房"));
    QList<JoinDecl> joins;
    if (table == QLatin1String("house"))
        joins << JoinDecl{QStringLiteral("housetype"), QStringLiteral("hstno"), QStringLiteral("hstno"),
                          {QStringLiteral("hstname"), QStringLiteral("listprice"), QStringLiteral("addprice")}};
    db::BufferedView rows(copyView(QStringLiteral("print"), table, joins, {table == QLatin1String("house") ? QStringLiteral("hsno") : QStringLiteral("hstno")}),
                          site.db());
    QVERIFY(rows.requery());
    QString error;
    const auto l = report::loadLayout(layout, {QStringLiteral(":/reports")}, &error);
    QVERIFY2(l, qPrintable(error));
    report::RenderOptions o;
    o.variables = {{QStringLiteral("cPridec"), QStringLiteral("2")}, {QStringLiteral("cQtydec"), QStringLiteral("0")},
                   {QStringLiteral("cAmodec"), QStringLiteral("0")}, {QStringLiteral("_xtitle"), QStringLiteral("民宿")}};
    const auto pages = report::render(*l, report::ModelRowSource(&rows), o, &error);
    QVERIFY2(pages, qPrintable(error));
    QVERIFY2(pages->errors.isEmpty(), qPrintable(pages->errors.join(QLatin1Char('\n'))));
    const QString text = report::plainText(*pages);
    QVERIFY2(text.contains(shown), qPrintable(text));
    if (table == QLatin1String("house"))
        QVERIFY(text.contains(QStringLiteral("山景房")));
}


void TstRooms::printWindowsPrintTheirRange_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("room types from T2") << "phousetype" << "T2" << "" << QStringList{"家庭房"} << QStringList{"雙人房"};
    QTest::newRow("rooms from R2, the one without a type kept") << "phouse" << "R2" << ""
                                                                << QStringList{"R2", "R3", "家庭房"} << QStringList{"R1"};
    QTest::newRow("start after end") << "phouse" << "R3" << "R1" << QStringList{} << QStringList{};
}

// The print windows print the rows of their range through the shipped layouts to a PDF printer;
// a range without rows prints nothing and says so.
void TstRooms::printWindowsPrintTheirRange()
{
    QFETCH(QString, window);
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, left);
    MasterSite site;
    QVERIFY(site.isValid());
    QVERIFY(report::installDefaultLayouts(reportFolder()) >= 0);
    QVERIFY(site.add(QStringLiteral("housetype"), {{QStringLiteral("hstno"), QStringLiteral("T1")}, {QStringLiteral("hstname"), QStringLiteral("雙人房")}}) > 0);
    QVERIFY(site.add(QStringLiteral("housetype"), {{QStringLiteral("hstno"), QStringLiteral("T2")}, {QStringLiteral("hstname"), QStringLiteral("家庭房")}}) > 0);
    QVERIFY(site.add(QStringLiteral("house"), {{QStringLiteral("hsno"), QStringLiteral("R1")}, {QStringLiteral("hstno"), QStringLiteral("T1")}}) > 0);
    QVERIFY(site.add(QStringLiteral("house"), {{QStringLiteral("hsno"), QStringLiteral("R2")}, {QStringLiteral("hstno"), QStringLiteral("T2")}}) > 0);
    QVERIFY(site.add(QStringLiteral("house"), {{QStringLiteral("hsno"), QStringLiteral("R3")}, {QStringLiteral("hstno"), QStringLiteral("T9")}}) > 0);

    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("out.pdf"));
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    auto *w = qobject_cast<reportwindow *>(FormFactory::instance().create(window));
    QVERIFY(w);
    w->open({}, window);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->keyRange(1)->xbeginno->setText(from);
    if (!to.isEmpty())
        w->keyRange(1)->xendno->setText(to);
    site.messenger().clear();
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    if (shown.isEmpty()) {
        QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("W無此資料")});
        QVERIFY(!QFileInfo::exists(pdf));
        return;
    }
    QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(site.messenger().texts().join(QLatin1Char('|'))));
    const QString text = test::pdfText(pdf);
    for (const QString &t : shown)
        QVERIFY2(text.contains(t), qPrintable(t + QStringLiteral(" missing in:\n") + text));
    for (const QString &t : left)
        QVERIFY2(!text.contains(t), qPrintable(t + QStringLiteral(" printed in:\n") + text));
}

// The "照片" layout prints each room's photos from their paths; a photo whose file is gone
// leaves its frame empty and the print goes on.
void TstRooms::photoLayoutPrintsThePhotos()
{
    MasterSite site;
    QVERIFY(site.isValid());
    QVERIFY(report::installDefaultLayouts(reportFolder()) >= 0);
    const QString photo = QDir(site.site.path()).filePath(QStringLiteral("room.png"));
    QImage red(60, 60, QImage::Format_RGB32);
    red.fill(Qt::red);
    QVERIFY(red.save(photo));
    QVERIFY(site.add(QStringLiteral("house"), {{QStringLiteral("hsno"), QStringLiteral("R1")},
                                              {QStringLiteral("hsphoto1"), photo},
                                              {QStringLiteral("hsphoto2"), QStringLiteral("/no/such/photo.jpg")}}) > 0);
    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("photos.pdf"));
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    auto *w = qobject_cast<reportwindow *>(FormFactory::instance().create(QStringLiteral("phouse")));
    QVERIFY(w);
    w->open({}, QStringLiteral("phouse"));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->choice(1)->setValue(2);
    QCOMPARE(w->layoutName(), QStringLiteral("rphouse2"));
    site.messenger().clear();
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(site.messenger().texts().join(QLatin1Char('|'))));
    QCOMPARE(site.messenger().count('W'), 0);   // nothing refused or missing: only the status window
    QVERIFY(test::pdfText(pdf).contains(QStringLiteral("R1")));
    const QImage page = test::pdfPageImage(pdf);
    QVERIFY(!page.isNull());
    // The first frame holds the red photo, the second (its file gone) stays white.
    QVERIFY2(test::coloursNear(test::pageColourAt(page, 98, 46), Qt::red), qPrintable(test::pageColourAt(page, 98, 46).name()));
    QVERIFY2(test::coloursNear(test::pageColourAt(page, 127, 46), Qt::white), qPrintable(test::pageColourAt(page, 127, 46).name()));
}

QTEST_MAIN(TstRooms)
#include "tst_rooms.moc"

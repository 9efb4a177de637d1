// The simpler ordering screen through the harness: the taste rule on order lines (choice order,
// names in code order, a component's taste, a stale code), the taste pager, the flavour form's
// taste buttons, the simpler menus and their goods pages, looks, failures and both languages.

#include "common/libsettings.h"
#include "common/settings.h"
#include "harnesshost.h"
#include "platform/db/values.h"
#include "serverfixture.h"
#include "testsupport/pgserver.h"
#include "testsupport/tempsite.h"
#include "framework/xbrowse.h"
#include "touch/paging.h"
#include "touch/simpler.h"
#include "touch/simplergoods.h"
#include "touch/customerdisplay.h"
#include "platform/text/big5.h"
#include "farscale.h"
#include "touch/touch.h"

#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QSerialPort>
#include <QSqlError>
#include <QStandardPaths>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::touch;
using namespace vm::touch::test;
using text::Decimal;

namespace {

// Lets the data tables hold prices and quantities as text and still compare as exact decimals,
// with no binary rounding between expected and actual values.
Decimal D(const QString &t)
{
    return Decimal::fromString(t);
}

// Inserts one row of fixture data, into the local file or, with server true, into the server
// database. The table must be one that touchTableDef knows, since its definition is used without a
// check. A refused insert is logged with the driver's text and returns false, so callers wrap the
// call in QVERIFY.
bool put(const QSqlDatabase &db, const QString &table, const QVariantMap &values, bool server = false)
{
    const db::TableDef *def = touchTableDef(table);
    QStringList names, marks;
    QVariantList bound;
    // Names, marks and bound values grow in the same pass, so position i in the column list is
    // position i in the bindings, whatever order the map's keys come in.
    for (auto it = values.begin(); it != values.end(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        // Null for a column the definition doesn't hold; such a value is bound as it was given.
        const db::FieldDef *f = def->field(it.key());
        QVariant v = it.value();
        // Test rows give numeric columns as text or plain integers ("120", 10 * i). Both become a
        // Decimal here, so the two branches below start from the same type.
        if (f && f->type == db::FieldType::Numeric && v.metaType() != QMetaType::fromType<Decimal>())
            v = QVariant::fromValue(Decimal::fromString(v.toString()));
        // The server takes a Decimal as its text form, while the local file needs the storage form
        // that toStorage derives from the field definition.
        if (server)
            bound << (v.metaType() == QMetaType::fromType<Decimal>() ? QVariant(v.value<Decimal>().toString()) : v);
        else
            bound << (f ? db::toStorage(*f, v) : v);
    }
    QSqlQuery q(db);
    // The table and column names go into the statement text because SQL can't bind identifiers;
    // the values are bound. On the server the table goes by the name that sourceName gives.
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(server ? sourceName(table, true) : table, names.join(','), marks.join(',')));
    for (int i = 0; i < bound.size(); ++i)
        q.bindValue(i, bound.at(i));
    if (!q.exec()) {
        qWarning() << table << q.lastError().text();
        return false;
    }
    return true;
}

// Draws a container as one line of text, so a whole page compares in one step: the visible buttons
// among slots 1 to n, joined by bars, then " +pager" if the pager shows. Slots that aren't touch
// buttons are skipped. isVisibleTo asks whether a button would show if the host did, so the host
// itself need not be on screen.
QString shown(HarnessHost &host, const QString &container, int n)
{
    QStringList out;
    for (int i = 1; i <= n; ++i)
        if (auto *b = qobject_cast<TouchButton *>(host.slot(container, i)); b && b->isVisibleTo(&host)) {
            // A taste button gives its pshowname and a star when chosen, as in "味6*|味7"; the other
            // kinds give the text of their label.
            if (auto *t = qobject_cast<tamenubtn *>(b))
                out << t->pshowname + (t->pselect ? "*" : "");
            else
                out << b->gname->text();
        }
    return out.join('|') + (host.pager(container)->isVisibleTo(&host) ? QStringLiteral(" +pager") : QString());
}

// Handed to HarnessHost as the maker of slot buttons. The container name is compared in lower
// case, and whatever is neither menuctn nor kindctn gets a goods button.
QWidget *simplerSlot(const ContainerDef &def, int, QWidget *box)
{
    const QString c = def.name.toLower();
    if (c == QLatin1String("menuctn"))
        return new tamenubtn(box);
    if (c == QLatin1String("kindctn"))
        return new tmenubtn(box);
    return new tgmenubtn(box);
}

// The pager counterpart of simplerSlot: the taste container pages with tapointbtn, the others with
// pointbtnt.
QWidget *simplerPager(const ContainerDef &def, QWidget *box)
{
    if (def.name.compare(QLatin1String("menuctn"), Qt::CaseInsensitive) == 0)
        return new tapointbtn(box);
    return new pointbtnt(box);
}

// The tastes: A (0), B (5), C (15); codes in tasteno order A < B < C.
const QList<QVariantList> kTastes{{"A", "少冰", "0"}, {"B", "加珍珠", "5"}, {"C", "大杯", "15"}};

} // namespace

// Each test function, and each data row of one, runs between its own init and cleanup, so it
// starts with a new site, an empty local file and the three tastes. Tests may therefore rename
// tables or change settings without undoing it.
class TstSimpler : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // The site comes first because settings and messages go through it; cleanup lets it go
        // last for the same reason.
        m_site = std::make_unique<vm::test::TempSite>();
        registerTouch();
        registerLibrarySettings();
        m_dir = std::make_unique<QTemporaryDir>();
        QString error;
        // The connection name must match the one cleanup removes, or the next test would open its
        // file under a name still in use.
        m_db = openHostFile(m_dir->filePath("touch.db"), QStringLiteral("touchhost"), &error);
        QVERIFY2(m_db.isOpen(), qPrintable(error));
        for (const QVariantList &t : kTastes)
            QVERIFY(put(m_db, "taste", {{"tasteno", t.at(0)}, {"taname", t.at(1)}, {"taprice", t.at(2)}}));
    }
    void cleanup()
    {
        m_db.close();
        // Qt wants no live QSqlDatabase copy when a connection is removed, so the member is
        // emptied between close and removeDatabase. The directory goes after that, when the file
        // in it is no longer open.
        m_db = {};
        QSqlDatabase::removeDatabase(QStringLiteral("touchhost"));
        m_dir.reset();
        m_site.reset();
    }

    void tasteRule();
    void tasteClicks_data();
    void tasteClicks();
    void failedTasteRead();
    void tastePager();
    void flavourForm();
    void menus_data();
    void menus();
    void goodsTouch_data();
    void goodsTouch();
    void setMealAndTail();
    void tailTotals_data();
    void tailTotals();
    void poleDisplay_data();
    void poleDisplay();
    void serverOrder();
    void bothLanguages();

private:
    // Builds a host with the given number of slots for tastes, menus and goods, and an order T1
    // whose id and batch counters both stand at 0. Tests that need other counters update outp and
    // requery the cursor afterwards.
    std::unique_ptr<HarnessHost> screen(int tastes = 4, int menus = 4, int goods = 4, const QSqlDatabase &server = {})
    {
        auto h = std::make_unique<HarnessHost>(m_db, server, tastes, menus, goods, nullptr, simplerSlot, simplerPager);
        QSqlQuery q(m_db);
        // Some tests build several screens on one database. Without the delete a second header T1
        // would join the first.
        q.exec("DELETE FROM outp");
        put(m_db, "outp", {{"tradeno", "T1"}, {"imaxno", 0}, {"bmaxno", 0}, {"taxrate", 5}});
        // The start value picks the trade, so it has to be set before the requery that loads it.
        h->cursor("outp_v")->setStartValue("T1");
        h->cursor("outp_v")->requery();
        h->cursor("opitem_v")->requery();
        return h;
    }
    // Appends a line to the host's order.
    int addLine(HarnessHost &h, const QVariantMap &fields)
    {
        // Turns numeric fields into Decimal as put does, but writes through the cursor, so the
        // host sees the line without a requery. The returned row number is what goTo and line()
        // take.
        QVariantHash v{{"tradeno", "T1"}};
        for (auto it = fields.begin(); it != fields.end(); ++it) {
            const db::FieldDef *f = touchTableDef("opitem")->field(it.key());
            v.insert(it.key(), f && f->type == db::FieldType::Numeric ? QVariant::fromValue(D(it.value().toString())) : it.value());
        }
        return h.cursor("opitem_v")->appendValues(v);
    }
    // Finds the taste button by its code rather than its slot, among the slots of the page now
    // shown. Stored codes may be padded, hence the trim. Null when the code isn't on this page.
    tamenubtn *taste(HarnessHost &h, const QString &code)
    {
        for (int i = 1; i <= h.props().pmtotbtn; ++i)
            if (auto *t = qobject_cast<tamenubtn *>(h.slot("menuctn", i)); t && t->ptasteno.trimmed() == code)
                return t;
        return nullptr;
    }
    // Reads by row number, not from the current line, because a taste click leaves the cursor on
    // the main line.
    QVariant line(HarnessHost &h, int row, const char *field) { return h.cursor("opitem_v")->value(row, QString::fromLatin1(field)); }

    std::unique_ptr<vm::test::TempSite> m_site;
    std::unique_ptr<QTemporaryDir> m_dir;
    QSqlDatabase m_db;
};

// Checks the list and sum functions alone, without a host. Each choice is a comma and a code of
// exactly ten characters, appended in click order, so the list keeps the order of choice while
// sumTastes follows the order of the rows.
void TstSimpler::tasteRule()
{
    QCOMPARE(tasteCode("A"), QString("A         "));
    QCOMPARE(tasteCode("ABCDEFGHIJKL"), QString("ABCDEFGHIJ"));   // cut to 10
    QString list = withTaste({}, "B", true);
    list = withTaste(list, "A", true);
    QCOMPARE(list, QString(",B         ,A         "));
    QCOMPARE(withTaste(list, "A", true), list);                    // held: not again
    // The list now holds B twice, at both ends; taking B away must clear both and leave just A.
    QCOMPARE(withTaste(list + ",B         ", "B", false), QString(",A         "));   // every entry removed
    QList<QVariantMap> rows;
    for (const QVariantList &t : kTastes)
        rows << QVariantMap{{"tasteno", t.at(0)}, {"taname", t.at(1)}, {"taprice", QVariant::fromValue(D(t.at(2).toString()))}};
    // A costs 0, B costs 5 and Z has no row, so the surcharge is 5 although the list has three
    // entries.
    const TasteSum s = sumTastes(rows, list + ",Z         ");
    QCOMPARE(s.names, QString("少冰,加珍珠"));                    // in code order; a stale code adds nothing
    QCOMPARE(s.surcharge, Decimal(5));
}

// The price column follows from the base: 100 plus the surcharges of the chosen tastes. B and A
// give 100 + 5 + 0 = 105, and C gives 115.
void TstSimpler::tasteClicks_data()
{
    QTest::addColumn<bool>("component");     // the clicked line is a set meal's component
    QTest::addColumn<QString>("before");     // the clicked line's omemo before
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<QString>("omemo");
    QTest::addColumn<QString>("rem");
    QTest::addColumn<QString>("mainPrice");  // the main line's saleprice (base 100, paddpri 0)
    QTest::addColumn<QString>("mainAdd");
    QTest::newRow("B then A") << false << "" << QStringList{"B", "A"} << ",B         ,A         " << "少冰,加珍珠" << "105" << "5";
    // The second click on B is a toggle: it takes B out of the list, and A alone adds nothing, so
    // the price is back at 100.
    QTest::newRow("B then A, B away") << false << "" << QStringList{"B", "A", "B"} << ",A         " << "少冰" << "100" << "0";
    QTest::newRow("C: 15") << false << "" << QStringList{"C"} << ",C         " << "大杯" << "115" << "15";
    // Z is in no taste row. It keeps its place in omemo, yet gives no name and no surcharge: 100 +
    // 5 = 105.
    QTest::newRow("stale code stays") << false << ",Z         " << QStringList{"B"} << ",Z         ,B         " << "加珍珠" << "105" << "5";
    // The main line has taste C (15) of its own; the component takes B (5): both count.
    QTest::newRow("a component's taste") << true << "" << QStringList{"B"} << ",B         " << "加珍珠" << "120" << "20";
}

// Drives the taste buttons as a cashier would and checks everything one click touches: the clicked
// line's list and names, the main line's price, the totals and the marks on the buttons.
void TstSimpler::tasteClicks()
{
    QFETCH(bool, component);
    QFETCH(QString, before);
    QFETCH(QStringList, clicks);
    QFETCH(QString, omemo);
    QFETCH(QString, rem);
    QFETCH(QString, mainPrice);
    QFETCH(QString, mainAdd);
    auto h = screen(4);
    h->vars().cPridec = "2";
    // In the component case the main line starts with its own taste C already counted in, 100 + 15
    // = 115 with oaddpri 15, so a result of 120 shows that the old surcharge was neither lost nor
    // added twice.
    const int main = addLine(*h, {{"goodname2", "套餐"}, {"tradeqty", "2"}, {"saleprice2", "100"}, {"saleprice", component ? "115" : "100"},
                                  {"oaddpri", component ? "15" : "0"}, {"omemo", component ? ",C         " : before},
                                  {"bpkno", "7"}, {"pkno", "1"}, {"line_no", "1"}});
    int clicked = main;
    // The component shares batch number 7 with the main line. That shared bpkno is how a taste on
    // the component finds the line that carries the price.
    if (component)
        clicked = addLine(*h, {{"goodname2", "-雞腿"}, {"okind", "附"}, {"tradeqty", "2"}, {"saleprice", "0"}, {"bpkno", "7"},
                               {"pkno", "2"}, {"line_no", "2"}, {"omemo", before}});
    // The discount line has a quantity of 1 that must stay out of the item count, and an amount of
    // -10 that must go into the total.
    addLine(*h, {{"goodname2", "折扣"}, {"okind", "折"}, {"tradeqty", "1"}, {"saleprice", "-10"}, {"pkno", "3"}, {"line_no", "3"}});
    QVERIFY(fillSimplerFirstPage(*h, 3));
    for (const QString &code : clicks) {
        // Needed before every click, not just the first: a click leaves the cursor on the main
        // line, so a second taste for a component would otherwise land on the wrong line.
        QVERIFY(h->cursor("opitem_v")->goTo(clicked));
        tamenubtn *t = taste(*h, code);
        QVERIFY(t);
        // The buttons show the current line's choice (the host keeps lcGnow_omemo).
        t->pselect = holdsTaste(line(*h, clicked, "omemo").toString(), code);
        QVERIFY(t->click());
    }
    QCOMPARE(line(*h, clicked, "omemo").toString(), omemo);
    QCOMPARE(line(*h, clicked, "rem").toString(), rem);
    // The host's own copy has to follow the line, because filling a taste page marks its buttons
    // from lcGnow_omemo.
    QCOMPARE(h->vars().lcGnow_omemo, omemo);
    // For the component row both lines of the batch count: 100 + 15 (C on the main line) + 5 (B on
    // the component) = 120, and oaddpri holds the 20.
    QCOMPARE(line(*h, main, "saleprice").value<Decimal>(), D(mainPrice));
    QCOMPARE(line(*h, main, "oaddpri").value<Decimal>(), D(mainAdd));
    if (component)
        QCOMPARE(line(*h, clicked, "saleprice").value<Decimal>(), Decimal());   // the component's price stays
    QCOMPARE(h->cursor("opitem_v")->currentRow(), main);
    // Totals: 2 x price - 10; the quantity leaves out the discount and the component lines.
    QCOMPARE(h->boxText("getkey6"), (D(mainPrice) * Decimal(2) - Decimal(10)).toString(0));
    QCOMPARE(h->boxText("stextbox5"), QString("2"));
    QCOMPARE(h->boxText("stextbox4"), QString("-10"));
    // The slots mark the list's choice.
    for (const QVariantList &t : kTastes)
        QCOMPARE(taste(*h, t.at(0).toString())->pselect, holdsTaste(omemo, t.at(0).toString()));
}

// A taste click reads the taste table to work out names and surcharge. When that read fails,
// nothing may be half done: the button, its frame and the line must stay as they were.
void TstSimpler::failedTasteRead()
{
    auto h = screen(4);
    const int row = addLine(*h, {{"goodname2", "茶"}, {"tradeqty", "1"}, {"saleprice2", "30"}, {"saleprice", "30"}, {"pkno", "1"}});
    // The page is filled while the table still exists, so there is a button B to click once it is
    // gone.
    QVERIFY(fillSimplerFirstPage(*h, 3));
    QVERIFY(h->cursor("opitem_v")->goTo(row));
    // Renaming the table makes the next read fail with a real database error while the connection
    // stays open.
    QVERIFY(QSqlQuery(m_db).exec("ALTER TABLE taste RENAME TO taste_gone"));
    tamenubtn *b = taste(*h, "B");
    QVERIFY(!b->click());
    QCOMPARE(m_site->messenger().texts().last(), QString("S 無法建立通道,請重新進入系統"));
    QVERIFY(!b->pselect);                                       // as before the click
    QCOMPARE(b->frameShadow(), QFrame::Raised);
    QVERIFY(line(*h, row, "omemo").toString().isEmpty());
}

// Nine more tastes join the three from init. Twelve tastes in six slots leave five to a page once
// the pager takes its place, which makes pages of 5, 5 and 2.
void TstSimpler::tastePager()
{
    // Codes are padded to two digits so that text order is number order: T04 comes before T10. T04
    // costs nothing, which the empty price label below relies on.
    for (int i = 4; i <= 12; ++i)
        QVERIFY(put(m_db, "taste", {{"tasteno", QString("T%1").arg(i, 2, 10, QChar('0'))}, {"taname", QString("味%1").arg(i)},
                                    {"taprice", i == 4 ? "0" : "15"}}));
    auto h = screen(6);
    h->vars().cPridec = "2";
    // The choice is set before filling, and T06 is the first taste of page 2, so its mark must
    // appear only when that page is turned to.
    h->vars().lcGnow_omemo = ",T06       ";
    QVERIFY(fillSimplerFirstPage(*h, 3));
    QCOMPARE(h->props().ptsmpage, 3);
    QCOMPARE(shown(*h, "menuctn", 6), QString("少冰|加珍珠|大杯|味4|味5 +pager"));
    QCOMPARE(taste(*h, "T04")->gprice->text(), QString());         // 0 shows nothing
    // Two decimals because cPridec is 2.
    QCOMPARE(taste(*h, "T05")->gprice->text(), QString("+15.00"));
    auto *pager = qobject_cast<tapointbtn *>(h->pager("menuctn"));
    QVERIFY(pager->next());
    QCOMPARE(shown(*h, "menuctn", 6), QString("味6*|味7|味8|味9|味10 +pager"));   // lcGnow_omemo marks
    QVERIFY(pager->next());
    // Three presses in all take the page number from 1 to 2, 3 and 3 again. The press on the last
    // page still succeeds and fills the same page.
    QVERIFY(pager->next());
    QCOMPARE(shown(*h, "menuctn", 6), QString("味11|味12 +pager"));
    QCOMPARE(h->props().ptsmpagen, 3);
    QVERIFY(pager->back());
    QVERIFY(pager->back());
    // The mirror case: 3 to 2, to 1, and the third press stays on page 1.
    QVERIFY(pager->back());
    QCOMPARE(h->props().ptsmpagen, 1);
    QCOMPARE(shown(*h, "menuctn", 6), QString("少冰|加珍珠|大杯|味4|味5 +pager"));
    // One page of tastes: a pager click still fills it and shows the pager.
    auto small = screen(13);
    QVERIFY(fillSimplerFirstPage(*small, 3));
    // Twelve tastes in 13 slots. A single page needs one slot more than it has entries, so this is
    // the smallest count that does without the pager at first.
    QVERIFY(!small->pager("menuctn")->isVisibleTo(small.get()));
    QVERIFY(qobject_cast<tapointbtn *>(small->pager("menuctn"))->next());
    QVERIFY(small->pager("menuctn")->isVisibleTo(small.get()));
    QCOMPARE(small->props().ptsmpagen, 1);
}

// The form keeps its result in the host's properties rather than on an order line: pmemo the list,
// prem the names and paddprice the surcharge, all worked out anew at each click.
void TstSimpler::flavourForm()
{
    // No containers and no server connection: the buttons are made by hand as children of the
    // host.
    HarnessHost form(m_db, {}, HostProperties{}, {}, {}, {});
    QList<gflavbtn *> buttons;
    for (int i = 1; i <= 35; ++i) {
        auto *b = new gflavbtn(&form);
        b->setObjectName(QString("gflavbtn%1").arg(i));
        // The first three buttons carry the tastes; the other 32 stay without a code or a name.
        if (i <= 3) {
            b->ptasteno = kTastes.at(i - 1).at(0).toString();
            b->pshowname = kTastes.at(i - 1).at(1).toString();
        }
        buttons << b;
    }
    // C is clicked before B. The list keeps that order, the names come out in code order, and the
    // surcharge is 15 + 5 = 20.
    QVERIFY(buttons.at(2)->click());
    QVERIFY(buttons.at(1)->click());
    QCOMPARE(form.props().pmemo, QString(",C         ,B         "));
    QCOMPARE(form.props().prem, QString("加珍珠,大杯"));
    QCOMPARE(form.props().paddprice, Decimal(20));
    QCOMPARE(form.boxText("stextbox2"), QString("加珍珠,大杯"));
    QVERIFY(buttons.at(1)->selimg->isVisibleTo(&form) || !form.isVisible());
    QVERIFY(buttons.at(1)->pselect && !buttons.at(0)->pselect);
    QVERIFY(buttons.at(2)->click());    // taken away
    QCOMPARE(form.props().pmemo, QString(",B         "));
    QVERIFY(!buttons.at(2)->pselect);
    // The form is never shown, so visibility is asked relative to it; a plain isVisible would be
    // false for every child.
    QVERIFY(!buttons.at(2)->selimg->isVisibleTo(&form));
    // The flavour form reads the local tastes even with the server switch set.
    form.props().psqlquery = true;
    // The form has no server to read from, so A's name beside B's can come only from the local
    // table.
    QVERIFY(buttons.at(0)->click());
    QCOMPARE(form.props().prem, QString("少冰,加珍珠"));
}

// Four slots hold at most three goods without a pager. A fourth good brings the pager in and moves
// over to page 2, so the limit lies between the first two rows.
void TstSimpler::menus_data()
{
    QTest::addColumn<int>("goods");          // goods of menu M1 (4 slots)
    QTest::addColumn<QString>("colours");    // menu_colors
    QTest::addColumn<QString>("page1");
    QTest::addColumn<QString>("presses");
    QTest::addColumn<QString>("last");
    QTest::newRow("N - 1 goods") << 3 << "1" << "飯01|飯02|飯03" << "" << "飯01|飯02|飯03";
    QTest::newRow("N goods") << 4 << "1" << "飯01|飯02|飯03 +pager" << "N" << "飯04 +pager";
    QTest::newRow("next on the last page repeats") << 4 << "1" << "飯01|飯02|飯03 +pager" << "NN" << "飯04 +pager";
    // Seven goods make pages of 3, 3 and 1. This is also the row with menu_colors off, where the
    // looks fall back to the host's defaults.
    QTest::newRow("back on page 1 repeats") << 7 << "0" << "飯01|飯02|飯03 +pager" << "B" << "飯01|飯02|飯03 +pager";
}

// Follows the touch path: a menu button fills page 1 of its goods, the pager turns the pages, and
// another menu starts over at page 1.
void TstSimpler::menus()
{
    QFETCH(int, goods);
    QFETCH(QString, colours);
    QFETCH(QString, page1);
    QFETCH(QString, presses);
    QFETCH(QString, last);
    setSetting("menu_colors", colours);
    setSetting("menu_fore_colors", "1");
    setSetting("menu_back_colors", "1");
    // M1 is entered first but has tindex 2, so it must come second on screen; M3 has showmk 0 and
    // must not show at all.
    QVERIFY(put(m_db, "tsmenu", {{"tsmno", "M1"}, {"tsmname", "飯"}, {"showmk", 1}, {"tindex", 2}}));
    QVERIFY(put(m_db, "tsmenu", {{"tsmno", "M2"}, {"tsmname", "麵"}, {"showmk", 1}, {"tindex", 1}, {"tsmbcolor", 255}}));
    QVERIFY(put(m_db, "tsmenu", {{"tsmno", "M3"}, {"tsmname", "藏"}, {"showmk", 0}}));
    // The numbers are padded so that names sort as the numbers do when tiindex is equal, as it is
    // here.
    for (int i = 1; i <= goods; ++i)
        QVERIFY(put(m_db, "tsmenui", {{"tsmno", "M1"}, {"pkno", i}, {"goodname", QString("飯%1").arg(i, 2, 10, QChar('0'))},
                                      {"saleprice", 10 * i}, {"tiindex", 1}, {"tsgcolor", 255}, {"tsgfont", "Noto Serif CJK TC,20,"}}));
    QVERIFY(put(m_db, "tsmenui", {{"tsmno", "M2"}, {"pkno", 1}, {"goodname", "麵01"}, {"tiindex", 1}}));
    auto h = screen(4, 4, 4);
    h->vars().lcFont_Default_String = "Noto Sans CJK TC,9,";
    h->vars().lnTkbtn_default_color = 100;
    QVERIFY(fillSimplerFirstPage(*h, 1));
    QCOMPARE(shown(*h, "kindctn", 4), QString("麵|飯"));                         // showmk 1, by tindex
    auto *first = qobject_cast<tmenubtn *>(h->slot("kindctn", 1));
    // Slot 1 is M2, whose tsmbcolor is 255. A colour number keeps red in its low byte, so 255 is
    // pure red; with the setting off, the default number 100 is used instead.
    QCOMPARE(first->look().back, colours == "1" ? QColor(255, 0, 0) : colourOf(100));
    auto *rice = qobject_cast<tmenubtn *>(h->slot("kindctn", 2));
    QVERIFY(rice->touch());
    QCOMPARE(shown(*h, "goodctn", 4), page1);
    QCOMPARE(h->props().ptsgno, 1);
    auto *g = qobject_cast<tgmenubtn *>(h->slot("goodctn", 1));
    QCOMPARE(g->gprice->text(), QString("NT$10"));
    QCOMPARE(g->look().fore, colours == "1" ? QColor(255, 0, 0) : QColor(Qt::black));
    // The font text is a family, then a point size: the goods' own says 20, the host's default
    // says 9.
    QCOMPARE(g->look().font.pointSize(), colours == "1" ? 20 : 9);             // else lcFont_Default_String
    auto *pager = qobject_cast<pointbtnt *>(h->pager("goodctn"));
    // One letter is one press, N for next and anything else for back. A press that repeats the
    // page still returns true.
    for (QChar p : presses)
        QVERIFY(p == 'N' ? pager->next() : pager->back());
    QCOMPARE(shown(*h, "goodctn", 4), last);
    // Another menu shows its page 1; a menu without goods shows none and leaves ptsgno.
    QVERIFY(first->touch());
    QCOMPARE(shown(*h, "goodctn", 4), QString("麵01"));
    QCOMPARE(h->props().ptsgpagen, 1);
    // No goods belong to M9. The touch succeeds all the same, with an empty page and a page count
    // of 0.
    first->ptsmenuno = "M9";
    QVERIFY(first->touch());
    QCOMPARE(shown(*h, "goodctn", 4), QString());
    QCOMPARE(h->props().ptsgpage, 0);
    QCOMPARE(h->props().ptsgno, 1);
}

// Each row changes one thing about a plain goods of 120. price2 is the price before tastes and
// price is the one with their surcharge, so the two differ only where a taste is chosen. The
// counters column tells whether an id and a batch number were used up, even when no line came of
// it.
void TstSimpler::goodsTouch_data()
{
    QTest::addColumn<QVariantMap>("row");          // the tsmenui row over a plain goods of 120
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QVariantMap>("answer");       // the quantity form's or flavour form's answer
    QTest::addColumn<QList<QByteArray>>("scale");  // the scale's readings (weighed goods)
    QTest::addColumn<int>("added");                // lines added
    QTest::addColumn<QString>("qty");              // the goods' line's quantity, also in stextbox10
    QTest::addColumn<QString>("price2");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("counters");             // 0: untouched, 1: used
    QTest::addColumn<QString>("message");
    // Taken at run time so that the promotion rows are always current; start and end are the same
    // day, which tests both limits at once.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QVariantMap none;
    const QList<QByteArray> noScale;
    QTest::newRow("plain") << none << none << none << noScale << 1 << "1" << "120" << "120" << 1 << "";
    QTest::newRow("promotion today, both days in")
        << QVariantMap{{"probdate", today}, {"proedate", today}, {"proprice", "80"}} << none << none << noScale << 1 << "1"
        << "80" << "80" << 1 << "";
    QTest::newRow("promotion without an end date") << QVariantMap{{"probdate", today}, {"proprice", "80"}} << none << none
                                                   << noScale << 1 << "1" << "120" << "120" << 1 << "";
    // The promotion replaces the base of 120 but not the surcharge: saleprice2 is 80 and saleprice
    // 80 + 5 = 85.
    QTest::newRow("promotion keeps the tastes' surcharge")
        << QVariantMap{{"probdate", today}, {"proedate", today}, {"proprice", "80"}, {"goodtype", 1}}
        << QVariantMap{{"tgmenubtn_seasoning_sets", "1"}, {"tgmenubtn_seasoning_sets_off", "0"}}
        << QVariantMap{{"accepted", true}, {"pmemo", ",B         "}, {"prem", "加珍珠"}, {"paddprice", "5"}} << noScale << 1
        << "1" << "80" << "85" << 1 << "";
    // The three cancelling answers below leave the counters untouched, unlike the zero weight
    // further on: the quantity is asked for before the numbers are drawn, and the weighing comes
    // after.
    const QVariantMap ask{{"tgmenubtn_ask_quantity", "1"}};
    QTest::newRow("quantity 3") << none << ask << QVariantMap{{"accepted", true}, {"qty", "3"}} << noScale << 1 << "3" << "120"
                                << "120" << 1 << "";
    QTest::newRow("quantity 0 cancels") << none << ask << QVariantMap{{"accepted", true}, {"qty", "0"}} << noScale << 0 << ""
                                        << "" << "" << 0 << "";
    QTest::newRow("negative quantity cancels") << none << ask << QVariantMap{{"accepted", true}, {"qty", "-2"}} << noScale << 0
                                               << "" << "" << "" << 0 << "";
    QTest::newRow("no number cancels") << none << ask << QVariantMap{{"accepted", true}, {"qty", "x"}} << noScale << 0 << ""
                                       << "" << "" << 0 << "";
    const QVariantMap scale{{"scale_enabled", "1"}, {"scale_manual", "0"}, {"scale_reader_arg", "05"}};
    QVariantMap once = scale;
    // With 00 the scale is asked once and its 0 is final. The waiting reading of 2 must never be
    // fetched, which the request count checks.
    once.insert("scale_retries", "00");
    QVariantMap three = scale;
    three.insert("scale_retries", "03");
    QTest::newRow("retries 00: one reading, 0") << QVariantMap{{"weightmk", 1}} << once << none
                                                << QList<QByteArray>{"0\n", "2\n"} << 0 << "" << "" << "" << 1
                                                << "S 讀取重量為0,請重試!";
    // Two zero readings are passed over and the third, 1.25, becomes the quantity, for an amount
    // of 1.25 x 120 = 150.
    QTest::newRow("retries 03: 0, 0, 1.25") << QVariantMap{{"weightmk", 1}} << three << none
                                            << QList<QByteArray>{"0\n", "0\n", "1.25\n"} << 1 << "1.25" << "120" << "120" << 1
                                            << "";
}

// One click on a goods button with the quantity or flavour form answered from a queue and the
// scale played by a FarScale at the far end of a pseudo terminal pair.
void TstSimpler::goodsTouch()
{
    QFETCH(QVariantMap, row);
    QFETCH(QVariantMap, settings);
    QFETCH(QVariantMap, answer);
    QFETCH(QList<QByteArray>, scale);
    QFETCH(int, added);
    QFETCH(QString, qty);
    QFETCH(QString, price2);
    QFETCH(QString, price);
    QFETCH(int, counters);
    QFETCH(QString, message);
    for (auto it = settings.begin(); it != settings.end(); ++it)
        QVERIFY(setSetting(it.key(), it.value().toString()));
    QVariantMap r{{"tsmno", "M1"}, {"pkno", 4}, {"goodname", "紅茶"}, {"goodno", "G4"}, {"saleprice", "120"}, {"cost", "30"}};
    // Row entries replace the plain goods' values under the same key. Keys that end in "date"
    // arrive as ISO text and become real dates, as the table's columns need.
    for (auto it = row.begin(); it != row.end(); ++it)
        r.insert(it.key(), it.key().endsWith("date") ? QVariant(QDate::fromString(it.value().toString(), Qt::ISODate)) : it.value());
    QVERIFY(put(m_db, "tsmenui", r));
    QVERIFY(put(m_db, "tsmenu", {{"tsmno", "M1"}, {"tsmname", "飲料"}, {"showmk", 1}}));
    QVERIFY(put(m_db, "tsfset", {{"tsmno", "M1"}, {"pkno", 4}, {"fsetno", 1}}));
    auto h = screen(4);
    h->vars().cQtydec = "2";
    // Starting values other than 0 and different from each other show that each counter moved by
    // one and that the two weren't mixed up.
    QSqlQuery(m_db).exec("UPDATE outp SET imaxno = 7, bmaxno = 3");
    // The update went past the cursor, so the cursor must read the header again before the click
    // uses it.
    h->cursor("outp_v")->requery();
    // The answer has to be queued before the click, since the form is asked for while the click
    // runs.
    if (!answer.isEmpty())
        h->queueAnswer({answer.value("accepted").toBool(), answer});
    QTemporaryDir dir;
    QProcess pair;
    std::unique_ptr<FarScale> far;
    if (!scale.isEmpty()) {
        const QString socat = QStandardPaths::findExecutable("socat");
        QVERIFY2(!socat.isEmpty(), "socat comes from scripts/deps.sh");
        const QString near = dir.filePath("scale"), farPath = dir.filePath("far");
        // socat joins two pseudo terminals: what is written to one is read from the other. The
        // host opens the near end as its scale port and FarScale answers on the far end.
        pair.start(socat, {"pty,raw,echo=0,link=" + near, "pty,raw,echo=0,link=" + farPath});
        QVERIFY(pair.waitForStarted(5000));
        // The links appear some time after the process has started, so the start alone is not
        // enough to open them.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(near) && QFile::exists(farPath), 10000);
        // The links are resolved to the device behind them, and both serial ports get that real
        // path.
        far = std::make_unique<FarScale>(QFileInfo(farPath).canonicalFilePath(), scale);
        h->vmmscomqty().setPortName(QFileInfo(near).canonicalFilePath());
    }
    auto *grid = qobject_cast<xbrowse *>(h->member("xbrowse1"));
    // A known starting row, so that a move of the grid shows as 2.
    grid->pactiverow = 1;
    auto *g = qobject_cast<tgmenubtn *>(h->slot("goodctn", 1));
    // The trailing blank is deliberate: the order line must carry the name without it.
    g->pgoodname = "紅茶 ";
    g->ptsmenuno = "M1";
    g->ptsgno = 4;
    g->pimgmk = true;
    // The click reports success only when it added a line; a cancelled quantity and a zero weight
    // both return false.
    QCOMPARE(g->click(), added > 0);
    QCOMPARE(h->cursor("opitem_v")->rowCount(), added);
    if (!message.isEmpty())
        QCOMPARE(m_site->messenger().texts().last(), message);
    QCOMPARE(int(toWhole(h->cursor("outp_v")->value("imaxno"))), counters ? 8 : 7);
    QCOMPARE(int(toWhole(h->cursor("outp_v")->value("bmaxno"))), counters ? 4 : 3);
    // The list of two readings belongs to the row that may ask once; the list of three is used up
    // in full.
    if (far)
        QCOMPARE(far->requests(), scale.size() == 2 ? 1 : 3);
    // The far end lets go of its terminal before socat is stopped, so it never reads from a pair
    // that has gone.
    far.reset();
    if (pair.state() != QProcess::NotRunning) {
        pair.terminate();
        pair.waitForFinished(5000);
    }
    // A zero weight adds no line and leaves the cursor with none, yet the displays are still
    // brought up to date, unlike a cancelled quantity.
    if (message == zeroWeightText()) {
        // The tail still runs: an empty last goods, and the grid moves on.
        QCOMPARE(h->boxText("stextbox1"), QString());
        QCOMPARE(h->boxText("stextbox10"), QString("0.00"));
        QCOMPARE(h->boxText("getkey6"), QString("0"));
        QCOMPARE(grid->pactiverow, 2);
    }
    // Without a line there is no row 0 to check.
    if (!added)
        return;
    QCOMPARE(line(*h, 0, "goodname2").toString(), QString("紅茶"));
    QCOMPARE(line(*h, 0, "tradeqty").value<Decimal>(), D(qty));
    QCOMPARE(h->boxText("stextbox10"), D(qty).toString(2));
    QCOMPARE(line(*h, 0, "saleprice2").value<Decimal>(), D(price2));
    QCOMPARE(line(*h, 0, "saleprice").value<Decimal>(), D(price));
    QCOMPARE(line(*h, 0, "mkdname").toString(), QString("飲料"));
    // The id is the old imaxno plus one, 7 + 1, and the batch number the old bmaxno plus one, 3 +
    // 1.
    QCOMPARE(int(toWhole(line(*h, 0, "pkno"))), 8);
    QCOMPARE(int(toWhole(line(*h, 0, "bpkno"))), 4);
    // The total is rounded to whole units: 3 x 120 = 360 for the quantity row, 1.25 x 120 = 150
    // for the weighed one.
    QCOMPARE(h->boxText("getkey6"), (D(qty) * D(price)).round(0).toString(0));
}

namespace {

// Gives the second screen's lines as name/kind/id/batch. Ordering by rowid gives the order in
// which SQLite took them in, so this works on the local file only. An empty kind leaves two
// slashes together, as in "A餐//8/4".
QStringList secondScreenRows(const QSqlDatabase &db)
{
    QStringList out;
    QSqlQuery q("SELECT goodname2, okind, pkno, bpkno FROM scr2_datai ORDER BY rowid", db);
    while (q.next())
        out << QString("%1/%2/%3/%4").arg(q.value(0).toString(), q.value(1).toString()).arg(q.value(2).toLongLong())
                   .arg(q.value(3).toLongLong());
    return out;
}

} // namespace

// One touch of a set meal on an order that already has a line. It checks how line numbers, ids and
// batch numbers are dealt out among the goods, its components and an old line still without an id.
void TstSimpler::setMealAndTail()
{
    QVERIFY(setSetting("tgmenubtn_second_screen", "1"));
    QVERIFY(setSetting("tgmenubtn_second_screen_lines", "0"));
    QVERIFY(put(m_db, "tsmenu", {{"tsmno", "M1"}, {"tsmname", "套餐"}}));
    // goodtype 2 makes this a set meal. Its components are the tststg2 rows with the same tsmno
    // and pkno.
    QVERIFY(put(m_db, "tsmenui", {{"tsmno", "M1"}, {"pkno", 1}, {"goodname", "A餐"}, {"goodtype", 2}, {"saleprice", "150"}}));
    for (const char *c : {"湯", "飯", "茶"})
        QVERIFY(put(m_db, "tststg2", {{"tsmno", "M1"}, {"pkno", 1}, {"goodname", c}, {"saleprice", "0"}}));
    auto h = screen(4);
    QSqlQuery(m_db).exec("UPDATE outp SET imaxno = 7, bmaxno = 3");
    h->cursor("outp_v")->requery();
    // An old line (line_no 5) without an id.
    addLine(*h, {{"goodname2", "舊"}, {"tradeqty", "1"}, {"saleprice", "10"}, {"line_no", "5"}, {"bpkno", "2"}});
    auto *grid = qobject_cast<xbrowse *>(h->member("xbrowse1"));
    const int rowBefore = grid->pactiverow;
    // Runs the goods touch directly from a name, a menu number and a goods number, with no button
    // in between.
    QVERIFY(SimplerGoodsTouch(*h, {"A餐", "M1", 1, false}).run());
    QStringList got;
    // Line number, id and batch are listed together because they run apart: the line number goes
    // on from the highest in the order, the ids from the header's imaxno.
    for (int r = 0; r < h->cursor("opitem_v")->rowCount(); ++r)
        got << QString("%1/%2/%3/%4").arg(line(*h, r, "goodname2").toString()).arg(toWhole(line(*h, r, "line_no")))
                   .arg(toWhole(line(*h, r, "pkno"))).arg(toWhole(line(*h, r, "bpkno")));
    // L = 5: the goods L+1 with I+1, the components L+2 .. L+4 with I+2 .. I+4, all in batch B+1.
    QCOMPARE(got, (QStringList{"舊/5/9/2", "A餐/6/8/4", "-湯/7/10/4", "-飯/8/11/4", "-茶/9/12/4"}));
    // Five ids were used from 7 on: 8 for the goods, 9 for the old line that had none, and 10 to
    // 12 for the components. The old line keeps its batch 2.
    QCOMPARE(int(toWhole(h->cursor("outp_v")->value("imaxno"))), 12);
    QCOMPARE(int(toWhole(h->cursor("outp_v")->value("bmaxno"))), 4);
    QCOMPARE(line(*h, 4, "mkdname").toString(), QString("套餐"));
    QCOMPARE(line(*h, 4, "okind").toString(), QString("附"));
    // The second screen: the goods' line, then the lines as they get their ids, each with its own batch.
    QCOMPARE(secondScreenRows(m_db), (QStringList{"A餐//8/4", "舊//9/2", "-湯/附/10/4", "-飯/附/11/4", "-茶/附/12/4"}));
    // The header shows the last component line; its item count is the order's quantity.
    QSqlQuery head("SELECT scr_line1, scr_line2, ItemCount, Tamount FROM scr2_data", m_db);
    QVERIFY(head.next());
    QCOMPARE(head.value(0).toString(), QString("-茶"));
    // Quantity, price and amount of that component: 1 x 0 = 0.
    QCOMPARE(head.value(1).toString(), QString("1 X 0=0"));
    // The old line and the set meal count 1 each; the three components are left out.
    QCOMPARE(head.value(2).toInt(), 2);
    QCOMPARE(h->boxText("stextbox5"), QString("2"));
    QVERIFY(grid->pactiverow > rowBefore);     // moved on
    const int rowAfter = grid->pactiverow;
    // A blank name does nothing, not even the grid.
    QVERIFY(!SimplerGoodsTouch(*h, {"  ", "M1", 1, false}).run());
    QCOMPARE(grid->pactiverow, rowAfter);
    // The blank name also wrote nothing to the second screen, which still has its five lines.
    QCOMPARE(secondScreenRows(m_db).size(), 5);
}

// Both rows use the same order of 100 and the same shown tax of 9, so only the invoice kind can
// make the totals differ.
void TstSimpler::tailTotals_data()
{
    QTest::addColumn<QString>("invoice");
    QTest::addColumn<QString>("shownTax");
    QTest::addColumn<QString>("qty");
    QTest::addColumn<QString>("total");
    // 100 plus 5 % is 105; the shown tax of 9 is not used for this kind.
    QTest::newRow("三聯: 5 %") << "三聯" << "9" << "4.5" << "105.0";
    // Here the tax is taken as it is shown: 100 + 9 = 109.
    QTest::newRow("other kind: the tax shown") << "二聯" << "9" << "4.5" << "109.0";
}

// Calls the totals step by itself on a fixed order, with no click before it. One decimal is set
// for quantities and amounts, so the boxes show "4.5" and "100.0".
void TstSimpler::tailTotals()
{
    QFETCH(QString, invoice);
    QFETCH(QString, shownTax);
    QFETCH(QString, qty);
    QFETCH(QString, total);
    auto h = screen(4);
    h->vars().cQtydec = "1";
    h->vars().cAmodec = "1";
    h->setBoxText("getkey11", invoice);
    h->setBoxText("getkey7", shownTax);
    // Plain lines 1, 2 and 1.5 (amount 100), a component, a discount and a service line.
    addLine(*h, {{"goodname2", "A"}, {"tradeqty", "1"}, {"saleprice", "40"}, {"pkno", "1"}});
    // The plain lines come to 40 + 2 x 15 + 1.5 x 20 = 100. The discount of -5 and the service
    // charge of 5 cancel out, so the order stays at 100.
    addLine(*h, {{"goodname2", "B"}, {"tradeqty", "2"}, {"saleprice", "15"}, {"pkno", "2"}});
    addLine(*h, {{"goodname2", "C"}, {"tradeqty", "1.5"}, {"saleprice", "20"}, {"pkno", "3"}});
    addLine(*h, {{"goodname2", "-D"}, {"okind", "附"}, {"tradeqty", "1"}, {"pkno", "4"}});
    addLine(*h, {{"goodname2", "折"}, {"okind", "折"}, {"tradeqty", "1"}, {"saleprice", "-5"}, {"pkno", "5"}});
    addLine(*h, {{"goodname2", "服務費"}, {"tradeqty", "1"}, {"saleprice", "5"}, {"pkno", "6"}});
    // The quantity is 1 + 2 + 1.5 = 4.5: the component, the discount and the service line don't
    // count. The same figure is returned and written to its box.
    const SimplerTotals t = writeSimplerTotals(*h);
    QCOMPARE(h->boxText("stextbox5"), qty);
    QCOMPARE(h->boxText("getkey6"), QString("100.0"));
    QCOMPARE(h->boxText("stextbox4"), QString("-5.0"));
    QCOMPARE(h->boxText("stextbox3"), total);
    // The tax box is read but not rewritten, even when its value wasn't used.
    QCOMPARE(h->boxText("getkey7"), shownTax);
    QCOMPARE(t.qty, D(qty));
}

// The expected bytes for a quantity of 2. At a price of 45 the line is 90 and the order 90 plus 5
// %, which is 94.5, shown as 95.
void TstSimpler::poleDisplay_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<QString>("price");
    QTest::addColumn<QByteArray>("bytes");
    auto fw = [](const QString &t) { return fullWidth(t); };
    // Three lines of 30 bytes each in Big5, with letters and digits in full width: the name, the
    // quantity with its amount, and the order total.
    QTest::newRow("model 0") << "0" << "45" << text::toBig5(fitBytes(fw("Tea"), 30) + fitBytes(fw("X    2       90"), 30)
                                                          + fitBytes("小計：" + fw(QString("95").rightJustified(12)), 30));
    // Twice 50000000 is 100000000, too wide for its field, so seven stars stand in for the amount
    // and for the total.
    QTest::newRow("model 0, total too wide") << "0" << "50000000"
        << text::toBig5(fitBytes(fw("Tea"), 30) + fitBytes(fw("X    2  *******"), 30) + fitBytes("小計：" + fw(QString("*******").rightJustified(12)), 30));
    QTest::newRow("model 1") << "1" << "45" << QByteArray("PRICE:            90TOTAL:            95");
    // Two lines of 20 characters, a label of six and a field of 14. The line amount still turns
    // into stars, while the total of 105000000 is written in full.
    QTest::newRow("model 1, wide total fits") << "1" << "50000000" << QByteArray("PRICE:       *******TOTAL:     105000000");
}

// Reads what the customer display receives over a pseudo terminal pair, byte for byte, and checks
// that the port is left as it was found.
void TstSimpler::poleDisplay()
{
    QFETCH(QString, model);
    QFETCH(QString, price);
    QFETCH(QByteArray, bytes);
    const QString socat = QStandardPaths::findExecutable("socat");
    QVERIFY2(!socat.isEmpty(), "socat comes from scripts/deps.sh");
    QTemporaryDir dir;
    const QString near = dir.filePath("pole"), farPath = dir.filePath("pole-far");
    QProcess pair;
    pair.start(socat, {"pty,raw,echo=0,link=" + near, "pty,raw,echo=0,link=" + farPath});
    QVERIFY(pair.waitForStarted(5000));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(near) && QFile::exists(farPath), 10000);
    QSerialPort far(QFileInfo(farPath).canonicalFilePath());
    // The far end is open before the touch, ready to take the bytes as soon as the display is
    // written.
    QVERIFY(far.open(QIODevice::ReadOnly));
    // The setting pairs a port number with a device; number 1 is the one given to pdispport below.
    QVERIFY(setSetting("pole_display_ports", "1=" + QFileInfo(near).canonicalFilePath()));
    QVERIFY(setSetting("tile_pole_display", "1"));
    QVERIFY(setSetting("tile_pole_display_model", model));
    QVERIFY(setSetting("tgmenubtn_second_screen", "1"));
    QVERIFY(setSetting("tgmenubtn_second_screen_lines", "0"));
    QVERIFY(put(m_db, "tsmenui", {{"tsmno", "M1"}, {"pkno", 1}, {"goodname", "Tea"}, {"saleprice", price}}));
    auto h = screen(4);
    h->props().pdispport = 1;
    h->setBoxText("getkey11", "三聯");
    // Set to a value of the test's own so that the check after the touch can tell whether the
    // display put the old flow control back.
    h->vmmscom().setFlowControl(QSerialPort::HardwareControl);
    // One click of two: the line's quantity 2.
    QVERIFY(setSetting("tgmenubtn_ask_quantity", "1"));
    // Answers the quantity form with 2, so one touch yields a line of two.
    h->queueAnswer({true, {{"qty", "2"}}});
    QVERIFY(SimplerGoodsTouch(*h, {"Tea", "M1", 1, true}).run());
    QByteArray got;
    QElapsedTimer t;
    t.start();
    // Waits for the text and the one byte that leads it. The time limit turns missing bytes into a
    // failed comparison instead of a hang.
    while (got.size() < bytes.size() + 1 && t.elapsed() < 5000)
        if (far.waitForReadyRead(100) || far.bytesAvailable())
            got += far.readAll();
    // Every message starts with the byte 0x0c, ahead of the text for either model.
    QCOMPARE(got, QByteArray(1, '\x0c') + bytes);
    QVERIFY(!h->vmmscom().isOpen());
    QCOMPARE(h->vmmscom().flowControl(), QSerialPort::HardwareControl);
    // Both displays in one click: the second screen's header too.
    QSqlQuery head("SELECT scr_line1, ItemCount FROM scr2_data", m_db);
    QVERIFY(head.next());
    QCOMPARE(head.value(0).toString(), QString("Tea"));
    QCOMPARE(head.value(1).toInt(), 2);
    far.close();
    pair.terminate();
    pair.waitForFinished(5000);
}

// Runs the same menus and goods locally and on a PostgreSQL server, because the two sides differ
// in sort order, in weighing and in member prices.
void TstSimpler::serverOrder()
{
    // A machine without PostgreSQL skips the test rather than failing it.
    if (!vm::test::PgServer::available())
        QSKIP("PostgreSQL 15 is not installed");
    vm::test::PgServer pg;
    QString error;
    QVERIFY2(pg.start(&error), qPrintable(error));
    {
        // The handle lives in a block of its own so that it is gone before removeDatabase is
        // called for its name.
        QSqlDatabase server = connectServer(pg, "touchserver", &error);
        QVERIFY2(server.isOpen(), qPrintable(error));
        // Equal tiindex: names decide locally; on the server names alone, whatever tiindex says.
        for (bool remote : {false, true}) {
            const QSqlDatabase db = remote ? server : m_db;
            QVERIFY(put(db, "tsmenu", {{"tsmno", "M1"}, {"tsmname", "飯"}, {"showmk", 1}}, remote));
            QVERIFY(put(db, "tsmenui", {{"tsmno", "M1"}, {"pkno", 1}, {"goodname", "B"}, {"tiindex", 1}}, remote));
            QVERIFY(put(db, "tsmenui", {{"tsmno", "M1"}, {"pkno", 2}, {"goodname", "A"}, {"tiindex", 1}}, remote));
            // C has the lowest tiindex and the last name, so it comes first where tiindex counts
            // and last where names alone do.
            QVERIFY(put(db, "tsmenui", {{"tsmno", "M1"}, {"pkno", 3}, {"goodname", "C"}, {"tiindex", 0}}, remote));
            // The local file has its tastes from init; the server starts without them.
            if (remote)
                for (const QVariantList &t : kTastes)
                    QVERIFY(put(db, "taste", {{"tasteno", t.at(0)}, {"taname", t.at(1)}, {"taprice", t.at(2)}}, true));
        }
        QStringList seen;
        for (bool remote : {false, true}) {
            auto h = screen(4, 4, 4, server);
            // The switch alone decides which side is read; the host has the server connection in
            // both passes.
            h->props().psqlquery = remote;
            QVERIFY(fillSimplerFirstPage(*h, 1));
            QVERIFY(qobject_cast<tmenubtn *>(h->slot("kindctn", 1))->touch());
            QVERIFY(fillSimplerFirstPage(*h, 3));
            seen << shown(*h, "goodctn", 4) + " / " + shown(*h, "menuctn", 4);
        }
        // On the server goods are never weighed; a member rate of 90 turns 120 into 108.
        QVERIFY(setSetting("scale_enabled", "1"));
        // The scale is switched on although none is attached. The server's goods has weightmk 1,
        // so a quantity of 1 shows that no weighing took place.
        QVERIFY(setSetting("scale_manual", "0"));
        QVERIFY(setSetting("tgmenubtn_member_price", "1"));
        QVERIFY(put(server, "tsmenui", {{"tsmno", "M1"}, {"pkno", 9}, {"goodname", "稱重"}, {"saleprice", "120"}, {"weightmk", 1},
                                        {"mebprice", "99"}}, true));
        QVERIFY(put(server, "ctm", {{"ctmno", "C1"}, {"discrate", "90"}}, true));
        // The local copy has neither a weight mark nor a member price, only the same price of 120.
        QVERIFY(put(m_db, "tsmenui", {{"tsmno", "M1"}, {"pkno", 9}, {"goodname", "稱重"}, {"saleprice", "120"}}));
        // Mode 1 applies the member's rate, 120 x 90 / 100 = 108; mode 2 takes the goods' own
        // member price of 99.
        for (const char *mode : {"1", "2"}) {
            QVERIFY(setSetting("tgmenubtn_member_price", mode));
            for (bool remote : {true, false}) {
                auto h = screen(4, 4, 4, server);
                h->props().psqlquery = remote;
                // Has to be repeated in each pass, because screen() writes a new header without a
                // member.
                QSqlQuery(m_db).exec("UPDATE outp SET ctmno = 'C1'");
                h->cursor("outp_v")->requery();
                QVERIFY(SimplerGoodsTouch(*h, {"稱重", "M1", 9, false}).run());
                QCOMPARE(line(*h, 0, "tradeqty").value<Decimal>(), Decimal(1));
                // Locally neither the rate nor the member price applies.
                QCOMPARE(line(*h, 0, "saleprice").value<Decimal>(),
                         !remote ? Decimal(120) : QString(mode) == "1" ? Decimal(108) : Decimal(99));
            }
        }
        // Locally C leads with tiindex 0, then A and B by name; on the server it is plain name
        // order. The tastes come in code order on both sides.
        QCOMPARE(seen.at(0), QString("C|A|B / 少冰|加珍珠|大杯"));
        QCOMPARE(seen.at(1), QString("A|B|C / 少冰|加珍珠|大杯"));
        server.close();
    }
    // Only now, with the block's handle and the hosts that held copies gone, may the connection be
    // removed.
    QSqlDatabase::removeDatabase("touchserver");
}

// Builds one screen per language. The setting must be in place first, since the pager's texts are
// checked before anything is filled.
void TstSimpler::bothLanguages()
{
    for (const char *lang : {"0", "!"}) {
        setSetting("english_ui", lang);
        // The expectations follow what englishUi() makes of the setting, so the test doesn't
        // repeat the rule for reading it.
        const bool en = englishUi();
        auto h = screen(4);
        h->publics()._xAttachname = "Attach";
        auto *pager = qobject_cast<tapointbtn *>(h->pager("menuctn"));
        QCOMPARE(pager->nextbtn->text(), en ? QString("PgDn") : QString("下頁"));
        QCOMPARE(pager->backbtn->text(), en ? QString("PgUp") : QString("上頁"));
        QCOMPARE(pager->nextbtn->font().bold(), en);
        QCOMPARE(qobject_cast<pointbtnt *>(h->pager("goodctn"))->nextbtn->text(), en ? QString("PgDn") : QString("下頁"));
        QVERIFY(fillSimplerFirstPage(*h, 3));
        QCOMPARE(taste(*h, "A")->gname->font().family() == "Arial", en);
        // The component is known by the host's attach name under english_ui.
        const int main = addLine(*h, {{"goodname2", "Set"}, {"tradeqty", "1"}, {"saleprice2", "100"}, {"saleprice", "100"},
                                      {"bpkno", "3"}, {"pkno", "1"}});
        // The mark for a component differs by language, but the shared batch number 3 still leads
        // to the main line.
        const int comp = addLine(*h, {{"goodname2", "-Leg"}, {"okind", en ? "Attach" : "附"}, {"tradeqty", "1"},
                                      {"bpkno", "3"}, {"pkno", "2"}});
        QVERIFY(h->cursor("opitem_v")->goTo(comp));
        QVERIFY(taste(*h, "C")->click());
        // C on the component goes to the main line: 100 + 15 = 115. A mark that wasn't recognised
        // would leave the 100.
        QCOMPARE(line(*h, main, "saleprice").value<Decimal>(), Decimal(115));
        h->resize(600, 400);
        h->show();
        // The picture is grabbed only after the window is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(h.get()));
        // The variable holds the start of a path; the name goes on with "simpler" and the
        // setting's character, so each language gets its own picture. Unset or empty means no
        // picture.
        const QString shot = qEnvironmentVariable("VMERP_TOUCH_SHOT");
        if (!shot.isEmpty())
            h->grab().save(shot + "simpler" + lang[0] + ".png");
    }
}

// QTEST_MAIN sets up the QApplication that must exist before a host or a button is made.
QTEST_MAIN(TstSimpler)
#include "tst_simpler.moc"

// The goods windows through their widgets on a real store: add with the captions of the
// settings, the number pictures, the dealer block, the copy from another goods, the query by each
// condition (case-sensitive), the browse by bar code, the picture zoom that writes no goods row,
// and a key added meanwhile by another station.

#include "masterfixture.h"

#include "common/xreport2.h"
#include "framework/fgetkey.h"
#include "framework/getimage.h"
#include "framework/showgrid.h"
#include "framework/stextbox.h"
#include "framework/reportwindow.h"
#include "platform/db/bufferedview.h"
#include "platform/report/layout.h"
#include "platform/report/renderer.h"
#include "platform/report/rowsource.h"
#include "platform/report/sinks.h"
#include "platform/text/decimal.h"

#include "testsupport/pdftext.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QToolButton>

using namespace vm;
using namespace vm::test;

namespace {

// A failing check in here leaves only this helper, as QVERIFY returns from the function it stands
// in: the test is marked failed but its caller runs on. The key and name go in last, so they
// replace any goodno or goodname that more brings along.
void addGoods(MasterSite &site, const QString &no, const QString &name, const QVariantHash &more = {})
{
    QVariantHash v = more;
    v.insert(QStringLiteral("goodno"), no);
    v.insert(QStringLiteral("goodname"), name);
    QVERIFY(site.add(QStringLiteral("goods"), v) > 0);
}

// The result is used unchecked by the tests, so field must name an input of the form that is a
// line edit.
QLineEdit *box(masterform *f, const QString &field)
{
    return f->input<QLineEdit>(field);
}

// Reads the key from the form's buffered view, not from the store, and cuts the padding blanks so
// that it compares with a plain code such as A2.
QString current(masterform *f)
{
    return f->master()->value(QStringLiteral("goodno")).toString().trimmed();
}

// The picture of a number field is the pattern of its validator. An empty result means that the
// box has no regular-expression validator, which then fails the comparison instead of crashing.
QString pictureOf(masterform *f, const QString &field)
{
    auto *v = qobject_cast<const QRegularExpressionValidator *>(box(f, field)->validator());
    return v ? v->regularExpression().pattern() : QString();
}

// Runs step on the window of that form name as soon as it is shown.
void whenNamed(const QString &name, const std::function<void(stdforms *)> &step)
{
    // The function sits behind a shared pointer so that it can schedule itself again, and the
    // timers keep it alive after whenNamed has returned.
    auto poll = std::make_shared<std::function<void()>>();
    auto tries = std::make_shared<int>(0);
    *poll = [name, step, poll, tries] {
        // Released windows are passed over because a test may open the same form twice, and the
        // first one can still be among the top-level widgets when the second is awaited.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<stdforms *>(w); s && s->formName() == name && s->isVisible() && !s->isReleased()) {
                // The step runs before the function is cleared, since it is stored in the closure
                // that clearing destroys. Clearing also ends the circle of the function holding a
                // pointer to itself, so nothing captured may be used after it.
                step(s);
                *poll = nullptr;
                return;
            }
        // Looks again every 10 ms and gives up silently after 300 looks, about three seconds. A
        // window that never came shows only in the checks the test makes afterwards.
        if (++*tries < 300)
            QTimer::singleShot(10, [poll] { if (*poll) (*poll)(); });
    };
    // Even the first look waits for the event loop, so the caller can go on to the click that
    // opens the window.
    QTimer::singleShot(0, [poll] { if (*poll) (*poll)(); });
}

} // namespace

// QTest runs the private slots in the order of declaration and feeds each test from the slot of
// the same name ending in _data, once for each row. Each test builds its own MasterSite, so no
// goods or settings stored in one site are expected in the next.
class TstGoods : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void goodsAreAddedWithCaptionsAndPictures_data();
    void goodsAreAddedWithCaptionsAndPictures();
    void copyTakesTheListedFieldsOnly();
    void query_data();
    void query();
    void browseByBarCodeFinds();
    void pictureZoomWritesNoGoodsRow();
    void keyAddedMeanwhileIsRefusedBlankKeysRepeat();
    void goodsSearch_data();
    void goodsSearch();
    void quickAddWritesOneRow();
    void printFiltersByKindAndWholeLocation();
    void shippedLayoutsPrintTheRows_data();
    void shippedLayoutsPrintTheRows();
    void pictureLayoutsPrintThePictures_data();
    void pictureLayoutsPrintThePictures();
};

// The places are taken out of the field's width along with the point: a price is 14 characters
// wide, so two places leave 14 - 3 = 11 whole digits, and a quantity of 13 leaves 10. The minus
// sign is not counted.
void TstGoods::goodsAreAddedWithCaptionsAndPictures_data()
{
    QTest::addColumn<QString>("decimals");
    QTest::addColumn<QString>("dealers");
    QTest::addColumn<QString>("pricePicture");
    QTest::addColumn<QString>("qtyPicture");
    QTest::newRow("no places, dealers hidden") << "0" << "0" << "-?\\d{0,14}" << "-?\\d{0,13}";
    QTest::newRow("two places, dealers shown") << "2" << "1" << "-?\\d{0,11}(\\.\\d{0,2})?" << "-?\\d{0,10}(\\.\\d{0,2})?";
}

void TstGoods::goodsAreAddedWithCaptionsAndPictures()
{
    QFETCH(QString, decimals);
    QFETCH(QString, dealers);
    QFETCH(QString, pricePicture);
    QFETCH(QString, qtyPicture);
    MasterSite site;
    QVERIFY(site.isValid());
    // The settings are in place before the form opens, because the pictures, the dealer block and
    // its caption are checked straight after opening.
    setSetting(QStringLiteral("price_decimals"), decimals);
    setSetting(QStringLiteral("qty_decimals"), decimals);
    setSetting(QStringLiteral("dealer_prices"), dealers);
    setSetting(QStringLiteral("dealer_price_name_1"), QStringLiteral("VI"));
    setSetting(QStringLiteral("goods_field_caption_1"), QStringLiteral("顏色"));
    QVERIFY(site.add(QStringLiteral("kind"), {{QStringLiteral("line_no"), 1}, {QStringLiteral("kindno"), QStringLiteral("飲料")}}) > 0);
    // The dealer price goes into the store directly, so that the row with the dealers hidden also
    // has a value that a careless save could lose.
    addGoods(site, QStringLiteral("G1"), QStringLiteral("咖啡"),
             {{QStringLiteral("listprice1"), QVariant::fromValue(text::Decimal::fromString(QStringLiteral("88")))}});

    auto *f = site.open<masterform>(QStringLiteral("goods"));
    QVERIFY(f);
    QVERIFY(f->bindErrors().isEmpty());
    QCOMPARE(f->windowTitle(), QStringLiteral("品項基本資料管理系統"));
    QCOMPARE(pictureOf(f, QStringLiteral("listprice")), pricePicture);
    QCOMPARE(pictureOf(f, QStringLiteral("safeqty")), qtyPicture);
    // The input is asked whether it would be visible within the form, so the answer does not hang
    // on the form's own state on the screen. The dealer name below is expected in both rows,
    // hidden or not.
    const bool shown = dealers == QLatin1String("1");
    QCOMPARE(f->input(QStringLiteral("listprice1"))->isVisibleTo(f), shown);
    QCOMPARE(f->captionOf(QStringLiteral("dealername1")) != nullptr, true);
    QCOMPARE(f->input<stextbox>(QStringLiteral("dealername1"))->text(), QStringLiteral("VI"));
    auto *kinds = f->input<combo>(QStringLiteral("kindno"));
    QVERIFY(kinds->findText(QStringLiteral("飲料")) >= 0);
    // Filling the combo and the captions while opening must not mark the row as changed.
    QVERIFY(!f->master()->hasChanges());

    // Editing keeps the stored dealer price, hidden or not.
    click(f->bar()->button(CmdButtons::editbtn));
    // Only the spec is typed. The other two values in the check below must come through the save
    // by themselves: the dealer price unchanged, and the caption 顏色, which addGoods was not given,
    // from the setting.
    retype(box(f, QStringLiteral("spec")), QStringLiteral("大杯"));
    click(f->bar()->button(CmdButtons::savebtn));
    // Prices are stored as whole numbers with four implied places, so 88 reads back as 880000 and
    // the 35 typed further down as 350000.
    QCOMPARE(site.column(QStringLiteral("SELECT listprice1 || '|' || spec || '|' || udfcap1 FROM goods")),
             QStringList{QStringLiteral("880000|大杯|顏色")});

    // A number with more whole digits than its field holds is refused naming it, the text kept.
    click(f->bar()->button(CmdButtons::editbtn));
    site.messenger().clear();
    // The field takes five whole digits: 123456 is refused when the box is left, while 12345
    // passes.
    retype(box(f, QStringLiteral("pquan1")), QStringLiteral("123456"));
    leave(box(f, QStringLiteral("pquan1")));
    QVERIFY2(site.messenger().texts().value(0).contains(QLatin1String("pquan1")), qPrintable(site.messenger().texts().join(QLatin1Char('|'))));
    QCOMPARE(box(f, QStringLiteral("pquan1"))->text(), QStringLiteral("123456"));
    // The text is put right and the box left once more before the abort, so that the refused
    // number does not stand in the way of the next step.
    retype(box(f, QStringLiteral("pquan1")), QStringLiteral("12345"));
    leave(box(f, QStringLiteral("pquan1")));
    click(f->bar()->button(CmdButtons::abortbtn));

    // New: the captions of the settings at that moment; the kind typed beyond the list.
    setSetting(QStringLiteral("goods_field_caption_1"), QStringLiteral("尺寸"));
    click(f->bar()->button(CmdButtons::newbtn));
    // Leaving the key box is what takes the key over, so it comes before the other fields are
    // filled.
    typeText(f->keyInput()->Text1(), QStringLiteral("G2"));
    leave(f->keyInput()->Text1());
    // The kind file holds only 飲料. The text set here is in no list entry and must still be saved
    // as typed.
    kinds->setEditText(QStringLiteral("點心"));
    retype(box(f, QStringLiteral("listprice")), QStringLiteral("35"));
    leave(box(f, QStringLiteral("listprice")));
    click(f->bar()->button(CmdButtons::savebtn));
    // The flag is 2 once a save has gone through and the form is idle again; a refused save of a
    // new goods leaves it at 1, as the test of the key added meanwhile shows.
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(site.column(QStringLiteral("SELECT kindno || '|' || udfcap1 || '|' || listprice FROM goods WHERE goodno = 'G2'")),
             QStringList{QStringLiteral("點心|尺寸|350000")});

    // Page 2 shows the captions of the settings when it comes to the front.
    setSetting(QStringLiteral("goods_field_caption_1"), QStringLiteral("重量"));
    // Index 1 is page 2. The fresh caption is for display only: the stored row keeps 尺寸, and the
    // last check makes sure that turning the page leaves nothing to save.
    f->pages()->setCurrentIndex(1);
    QCOMPARE(f->input<stextbox>(QStringLiteral("udfcap1"))->text().trimmed(), QStringLiteral("重量"));
    QVERIFY(!f->master()->hasChanges());
}

// Goes through the conditions of the copy button in turn: refused while idle, refused in a new
// goods without a key, and only then opening the dialog.
void TstGoods::copyTakesTheListedFieldsOnly()
{
    MasterSite site;
    QVERIFY(site.isValid());
    // The source has a value in fields of both sorts, those that are copied and those that are
    // not, so that a field left blank in the new goods means it was skipped and not that there was
    // nothing to copy.
    addGoods(site, QStringLiteral("SRC"), QStringLiteral("紅茶"),
             {{QStringLiteral("spec"), QStringLiteral("中杯")}, {QStringLiteral("unit"), QStringLiteral("杯")},
              {QStringLiteral("discrate"), QVariant::fromValue(text::Decimal::fromString(QStringLiteral("90")))},
              {QStringLiteral("gbarcode"), QStringLiteral("4711")}, {QStringLiteral("udffld1"), QStringLiteral("甜")}});
    auto *f = site.open<masterform>(QStringLiteral("goods"));
    auto *copy = f->findChild<QPushButton *>(QStringLiteral("copybtn"));
    QVERIFY(copy);
    // The messenger is emptied before each click because the whole list of texts is compared, not
    // just the first one.
    site.messenger().clear();
    click(copy);
    QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("W本功能須於增修功能下才能執行!")});
    click(f->bar()->button(CmdButtons::newbtn));
    site.messenger().clear();
    click(copy);
    QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("S請先輸入貨品代號")});
    typeText(f->keyInput()->Text1(), QStringLiteral("NEW"));
    leave(f->keyInput()->Text1());
    // Cancel copies nothing; a code not on file is refused in the dialog.
    whenNamed(QStringLiteral("goodref"), [](stdforms *w) { click(w->findChild<QPushButton *>(QStringLiteral("command2"))); });
    // The click returns only when the dialog has been closed by the step armed above, so the field
    // can be checked at once.
    click(copy);
    QCOMPARE(f->master()->value(QStringLiteral("goodname")).toString().trimmed(), QString());
    whenNamed(QStringLiteral("goodref"), [](stdforms *w) {
        QLineEdit *key = w->findChild<fgetkey *>()->Text1();
        // The key box gets the focus first, as the text is sent as keystrokes.
        key->setFocus();
        typeText(key, QStringLiteral("SRC"));
        click(w->findChild<QPushButton *>(QStringLiteral("command1")));
    });
    click(copy);
    QCOMPARE(f->master()->value(QStringLiteral("goodname")).toString().trimmed(), QStringLiteral("紅茶"));
    QCOMPARE(f->master()->value(QStringLiteral("gbarcode")).toString().trimmed(), QStringLiteral("4711"));
    // The copy must leave the new key alone. The remark udffld1 and the discount rate, 甜 and 90 in
    // the source, stay empty and zero here.
    QCOMPARE(f->master()->value(QStringLiteral("goodno")).toString().trimmed(), QStringLiteral("NEW"));
    QCOMPARE(f->master()->value(QStringLiteral("udffld1")).toString().trimmed(), QString());
    QCOMPARE(f->master()->value(QStringLiteral("discrate")).value<text::Decimal>(), text::Decimal());
}

// A hitRow of 0 or more is the row to pick in the hit list, -1 cancels the list, and -2 marks the
// bar code case, which query() handles apart and without landsOn.
void TstGoods::query_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hitRow");
    QTest::addColumn<QString>("landsOn");
    // Goods (name, the 規格 field, bar code): A1 "Tea" spec "x2" bar 49001; A2 "tea" spec "x1" bar 12; A3 "Green Tea" spec "x3" bar 50.
    QTest::newRow("name, one hit") << "" << 0 << "Green" << 0 << "A3";
    QTest::newRow("name is case-sensitive") << "" << 0 << "tea" << 0 << "A2";
    // Tea is contained in the names of A1 and A3 but not in tea. By name Green Tea comes before
    // Tea, so the second row is A1.
    QTest::newRow("name, several by name: second") << "" << 0 << "Tea" << 1 << "A1";
    QTest::newRow("the 規格 field orders the rows: first") << "" << 1 << "x" << 0 << "A2";
    QTest::newRow("bar code orders by bar code: first") << "" << 3 << "" << -2 << "";
    // Taken as a wildcard, T%a would also match A3, whose name sorts first. Taken literally it
    // matches nothing, and the form ends on the first goods.
    QTest::newRow("percent is no wildcard") << "" << 0 << "T%a" << 0 << "A1";
    QTest::newRow("key wins") << "A2" << 0 << "Green" << 0 << "A2";
    QTest::newRow("hit list cancelled: first row") << "" << 0 << "ea" << -1 << "A1";
}

void TstGoods::query()
{
    QFETCH(QString, key);
    QFETCH(int, condition);
    QFETCH(QString, text);
    QFETCH(int, hitRow);
    QFETCH(QString, landsOn);
    MasterSite site;
    QVERIFY(site.isValid());
    addGoods(site, QStringLiteral("A1"), QStringLiteral("Tea"), {{QStringLiteral("spec"), QStringLiteral("x2")}, {QStringLiteral("gbarcode"), QStringLiteral("49001")}});
    addGoods(site, QStringLiteral("A2"), QStringLiteral("tea"), {{QStringLiteral("spec"), QStringLiteral("x1")}, {QStringLiteral("gbarcode"), QStringLiteral("12")}});
    addGoods(site, QStringLiteral("A3"), QStringLiteral("Green Tea"), {{QStringLiteral("spec"), QStringLiteral("x3")}, {QStringLiteral("gbarcode"), QStringLiteral("50")}});
    // This case opens the query window by itself instead of through the form, so that the order of
    // the hits and the window's answer can be read directly.
    if (hitRow == -2) {
        // The bar code condition orders the hit list by bar code: 12, 49001, 50.
        auto *w = site.open<querywindow>(QStringLiteral("goodsfmt"), {QString()});
        // One filled condition locks the others and the key. Emptying it must open them again,
        // which is why the box is cleared before the real search text is typed.
        typeText(w->condition(3), QStringLiteral("0"));
        QVERIFY(!w->condition(0)->isEnabled());
        QVERIFY(!w->keyInput()->Text1()->isEnabled());
        w->condition(3)->clear();
        QVERIFY(w->condition(0)->isEnabled());
        typeText(w->condition(3), QStringLiteral("1"));   // 12 and 49001
        QStringList order;
        // The list is armed before OK is clicked, since the click does not return while the list
        // is open. Column 5 of the hit list holds the bar code.
        whenOpen<hitlist>([&order](hitlist *h) {
            for (int r = 0; r < h->grid()->model()->rowCount(); ++r)
                order << h->grid()->model()->index(r, 5).data().toString().trimmed();
            h->grid()->cancel();
        });
        click(w->okButton());
        QCOMPARE(order, (QStringList{QStringLiteral("12"), QStringLiteral("49001")}));
        // A cancelled hit list answers with ten blanks, not with an empty string.
        QCOMPARE(w->pkeyvalue, QString(10, QLatin1Char(' ')));
        return;
    }
    auto *f = site.open<masterform>(QStringLiteral("goods"));
    // Starting on the last goods makes the rows that expect A1 prove a real move to the first one.
    f->master()->last();
    // The steps are nested in the order in which the windows open: the query window's step arms
    // the one for the hit list before it clicks OK. The test data is captured by value, so the
    // steps do not depend on this function's locals.
    whenOpen<querywindow>([=](querywindow *w) {
        if (!key.isEmpty())
            typeText(w->keyInput()->Text1(), key);
        else
            typeText(w->condition(condition), text);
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
    click(f->bar()->button(CmdButtons::seabtn));
    // The search button returns after both windows are closed, so the form already stands on its
    // goods.
    QCOMPARE(current(f), landsOn);
}

// The keys and the bar codes are ordered differently on purpose: by key the rows are B1, B2, B3,
// by bar code B2 (4711), B3 (4900), B1 (5000).
void TstGoods::browseByBarCodeFinds()
{
    MasterSite site;
    QVERIFY(site.isValid());
    addGoods(site, QStringLiteral("B1"), QStringLiteral("甲"), {{QStringLiteral("gbarcode"), QStringLiteral("5000")}});
    addGoods(site, QStringLiteral("B2"), QStringLiteral("乙"), {{QStringLiteral("gbarcode"), QStringLiteral("4711")}});
    addGoods(site, QStringLiteral("B3"), QStringLiteral("丙"), {{QStringLiteral("gbarcode"), QStringLiteral("4900")}});
    auto *b = site.open<browsewindow>(QStringLiteral("lookgoodbrs"), {QString(20, QLatin1Char(' ')), 1, 1});
    QVERIFY(b);
    QCOMPARE(b->grid()->model()->columnCount(), 17);
    QCOMPARE(b->highlightedColumn(), 0);
    // Choosing an order both sorts the rows and moves the highlight to the column sorted by, here
    // from column 0 to column 12.
    b->sortChoice()->setCurrentIndex(4);   // 條碼編號
    QCOMPARE(b->highlightedColumn(), 12);
    QCOMPARE(b->grid()->model()->index(0, 0).data().toString().trimmed(), QStringLiteral("B2"));
    QCOMPARE(b->grid()->model()->index(0, 12).data(Qt::BackgroundRole).value<QColor>(), QColor(128, 255, 128));
    // The quick find matches the beginning of the sorted column: 49 finds 4900, while 9 finds
    // nothing although 4900 contains it, and the current key is then empty.
    b->quickFind(QStringLiteral("49"));
    QCOMPARE(b->grid()->currentKey().trimmed(), QStringLiteral("B3"));
    b->quickFind(QStringLiteral("9"));
    QCOMPARE(b->grid()->currentKey(), QString());
    // A text that is not taken as one of the orders removes the highlight but leaves the rows as
    // they were, still with B2 first.
    b->sortChoice()->setEditText(QStringLiteral("單價"));
    QCOMPARE(b->highlightedColumn(), -1);
    QCOMPARE(b->grid()->model()->index(0, 0).data().toString().trimmed(), QStringLiteral("B2"));
}

void TstGoods::pictureZoomWritesNoGoodsRow()
{
    MasterSite site;
    QVERIFY(site.isValid());
    // The zoom window's box is named photopath like a column of the goods, so the value kept shows
    // whether the zoom has written its path into that column.
    addGoods(site, QStringLiteral("P1"), QStringLiteral("照片"), {{QStringLiteral("picpath1"), QStringLiteral("/no/such.jpg")},
                                                               {QStringLiteral("photopath"), QStringLiteral("kept")}});
    auto *f = site.open<masterform>(QStringLiteral("goods"));
    auto *slot = f->input<getimage>(QStringLiteral("picpath1"));
    QVERIFY(slot);
    // Idle: the path cannot be typed nor picked, and nothing is written.
    bool readOnly = false, browseOff = false;
    // The step may capture locals by reference because the double click below does not return
    // until the zoom window is closed. The results are kept in flags and checked there, as a
    // QVERIFY in the step would leave only the step.
    whenNamed(QStringLiteral("goodspg"), [&](stdforms *w) {
        auto *path = w->findChild<QLineEdit *>(QStringLiteral("photopath"));
        readOnly = path && path->isReadOnly() && path->text() == QStringLiteral("/no/such.jpg");
        browseOff = !w->findChild<QToolButton *>(QStringLiteral("Scmdbtn1"))->isEnabled();
        click(w->findChild<QPushButton *>(QStringLiteral("closebtn")));
    });
    QTest::mouseDClick(slot->Image1(), Qt::LeftButton);
    QVERIFY(readOnly);
    QVERIFY(browseOff);
    QVERIFY(!f->master()->hasChanges());
    // Editing: a picked path comes back into the slot and is saved by the form only.
    click(f->bar()->button(CmdButtons::editbtn));
    // Stands in for the file dialog, which would wait for a user. The path need not exist, as only
    // its text is followed.
    getimage::fileChooser() = [](QWidget *) { return QStringLiteral("/pics/new.jpg"); };
    whenNamed(QStringLiteral("goodspg"), [](stdforms *w) {
        click(w->findChild<QToolButton *>(QStringLiteral("Scmdbtn1")));
        click(w->findChild<QPushButton *>(QStringLiteral("closebtn")));
    });
    QTest::mouseDClick(slot->Image1(), Qt::LeftButton);
    // Closing the zoom has changed only the form's buffer: the store still holds the old path
    // until the save below.
    QCOMPARE(site.column(QStringLiteral("SELECT picpath1 || '|' || photopath FROM goods")), QStringList{QStringLiteral("/no/such.jpg|kept")});
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.column(QStringLiteral("SELECT picpath1 || '|' || photopath FROM goods")), QStringList{QStringLiteral("/pics/new.jpg|kept")});
}

// The key is free when it is typed and taken when it is saved, so the refusal has to come from the
// save and not from the check on leaving the key box.
void TstGoods::keyAddedMeanwhileIsRefusedBlankKeysRepeat()
{
    MasterSite site;
    QVERIFY(site.isValid());
    auto *f = site.open<masterform>(QStringLiteral("goods"));
    click(f->bar()->button(CmdButtons::newbtn));
    typeText(f->keyInput()->Text1(), QStringLiteral("D1"));
    leave(f->keyInput()->Text1());
    addGoods(site, QStringLiteral("D1"), QStringLiteral("別站"));   // another station, meanwhile
    site.messenger().clear();
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.messenger().texts().value(0), QStringLiteral("S此編號已存在檔內"));
    // The form is still adding, so the user can choose another key, and the row of the other
    // station remains the only one.
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(site.count(QStringLiteral("goods")), 1);
    // Blank keys save, more than once.
    click(f->bar()->button(CmdButtons::abortbtn));
    for (int i = 0; i < 2; ++i) {
        click(f->bar()->button(CmdButtons::newbtn));
        click(f->bar()->button(CmdButtons::savebtn));
        QCOMPARE(f->pcondflag(), 2);
    }
    // One row from the other station and two with blank keys.
    QCOMPARE(site.count(QStringLiteral("goods")), 3);
}

// The maker's number and the bar code must match as a whole, while the name may be contained. A
// single hit answers at once, and several open the hit list.
void TstGoods::goodsSearch_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hitRow");   // -1: no hit list expected, -2: cancel the window
    QTest::addColumn<QString>("result");
    QTest::newRow("maker's number equals") << "sgoodno" << "M-2" << -1 << "K2";
    QTest::newRow("maker's number only contained: nothing") << "sgoodno" << "M" << -1 << "";
    QTest::newRow("bar code equals") << "gbarcode" << "4711" << -1 << "K3";
    QTest::newRow("kind with one goods: no hit list") << "kindno" << "點心" << -1 << "K3";
    // 茶 is in the names of K1 and K2. 奶茶 sorts before 紅茶, so row 0 is K2.
    QTest::newRow("name in several: the hit list by name") << "goodname" << "茶" << 0 << "K2";
    QTest::newRow("cancel: 20 blanks") << "goodname" << "茶" << -2 << "                    ";
}

void TstGoods::goodsSearch()
{
    QFETCH(QString, input);
    QFETCH(QString, text);
    QFETCH(int, hitRow);
    QFETCH(QString, result);
    MasterSite site;
    QVERIFY(site.isValid());
    QVERIFY(site.add(QStringLiteral("kind"), {{QStringLiteral("line_no"), 1}, {QStringLiteral("kindno"), QStringLiteral("點心")}}) > 0);
    addGoods(site, QStringLiteral("K1"), QStringLiteral("紅茶"), {{QStringLiteral("sgoodno"), QStringLiteral("M-1")}});
    addGoods(site, QStringLiteral("K2"), QStringLiteral("奶茶"), {{QStringLiteral("sgoodno"), QStringLiteral("M-2")}});
    addGoods(site, QStringLiteral("K3"), QStringLiteral("餅乾"), {{QStringLiteral("gbarcode"), QStringLiteral("4711")}, {QStringLiteral("kindno"), QStringLiteral("點心")}});
    auto *w = site.open<stdforms>(QStringLiteral("getgoods1"));
    QVERIFY(w);
    // The kind is chosen in a combo and the others are typed. A typed condition locks the kind,
    // which is checked on the way.
    if (input == QLatin1String("kindno")) {
        w->findChild<combo *>(input)->setCurrentText(text);
    } else {
        auto *box = w->findChild<QLineEdit *>(input);
        box->setFocus();
        typeText(box, text);
        QCOMPARE(w->findChild<combo *>(QStringLiteral("kindno"))->isEnabled(), false);
    }
    // The step is armed for every row of the data, also where no hit list is expected. The flag
    // then tells whether one did open.
    bool listed = false;
    whenOpen<hitlist>([hitRow, &listed](hitlist *h) {
        listed = true;
        h->grid()->Grid1()->setCurrentIndex(h->grid()->model()->index(hitRow, 0));
        h->grid()->ok();
    });
    QString answer;
    // The answer arrives with the released signal, so the connection has to be made before the
    // button is clicked.
    connect(w, &stdforms::released, this, [&answer](const QString &r) { answer = r; });
    click(w->findChild<QPushButton *>(hitRow == -2 ? QStringLiteral("command2") : QStringLiteral("command1")));
    QCOMPARE(listed, hitRow >= 0);
    // A blank answer is compared untrimmed, so that the 20 blanks of a cancel stay distinct from
    // the empty answer of a search without hits.
    QCOMPARE(answer.trimmed().isEmpty() ? answer : answer.trimmed(), result);
}

void TstGoods::quickAddWritesOneRow()
{
    MasterSite site;
    QVERIFY(site.isValid());
    addGoods(site, QStringLiteral("OLD"), QStringLiteral("舊"));
    QString answer;
    // Both windows report into the same answer, which therefore holds the result of the one
    // released last.
    auto open = [&](const QString &code) {
        auto *w = site.open<stdforms>(QStringLiteral("newgoods"), {code});
        connect(w, &stdforms::released, this, [&answer](const QString &r) { answer = r; });
        return w;
    };
    auto *w = open(QStringLiteral("N1"));
    QVERIFY(w);
    // The code handed over appears as the bar code, and on saving it is also the key of the new
    // goods, as the checks below show.
    QCOMPARE(w->findChild<stextbox *>(QStringLiteral("gbarcode"))->text().trimmed(), QStringLiteral("N1"));
    auto *name = w->findChild<stextbox *>(QStringLiteral("goodname"));
    name->setFocus();
    typeText(name, QStringLiteral("新品"));
    click(w->findChild<QPushButton *>(QStringLiteral("command1")));
    QCOMPARE(answer.trimmed(), QStringLiteral("N1"));
    QCOMPARE(site.column(QStringLiteral("SELECT goodname FROM goods WHERE goodno = 'N1'")), QStringList{QStringLiteral("新品")});
    // A code on file is refused and the window stays; cancel leaves nothing behind.
    auto *again = open(QStringLiteral("OLD"));
    site.messenger().clear();
    click(again->findChild<QPushButton *>(QStringLiteral("command1")));
    QCOMPARE(site.messenger().texts().value(0), QStringLiteral("S此編號已存在檔內"));
    // The refused window is still open, so its cancel button can be used next. Cancelling answers
    // NOSHOW and leaves the two rows OLD and N1.
    QVERIFY(!again->isReleased());
    click(again->findChild<QPushButton *>(QStringLiteral("command2")));
    QCOMPARE(answer, QStringLiteral("NOSHOW"));
    QCOMPARE(site.count(QStringLiteral("goods")), 2);
}

void TstGoods::printFiltersByKindAndWholeLocation()
{
    MasterSite site;
    QVERIFY(site.isValid());
    QVERIFY(site.add(QStringLiteral("kind"), {{QStringLiteral("line_no"), 1}, {QStringLiteral("kindno"), QStringLiteral("飲料")}}) > 0);
    // The goods are added out of order, so the range C1 to C3 and the sorted rows cannot come from
    // the order of entry.
    addGoods(site, QStringLiteral("C3"), QStringLiteral("丙"), {{QStringLiteral("stocks"), QStringLiteral("A1")}, {QStringLiteral("kindno"), QStringLiteral("飲料")}});
    addGoods(site, QStringLiteral("C1"), QStringLiteral("甲"), {{QStringLiteral("stocks"), QStringLiteral("A12")}, {QStringLiteral("kindno"), QStringLiteral("飲料")}});
    addGoods(site, QStringLiteral("C2"), QStringLiteral("乙"), {{QStringLiteral("stocks"), QStringLiteral("A1")}});
    auto *w = site.open<reportwindow>(QStringLiteral("pgoods"));
    QVERIFY(w);
    QCOMPARE(w->range(1)->beginValue().trimmed(), QStringLiteral("C1"));
    QCOMPARE(w->range(1)->endValue().trimmed(), QStringLiteral("C3"));
    // Builds the rows anew on each call from what the window's inputs hold at that moment, so one
    // window serves for all the filters.
    auto codes = [w] {
        QStringList out;
        for (const QVariantMap &r : w->reportRows())
            out << r.value(QStringLiteral("goodno")).toString().trimmed();
        return out.join(QLatin1Char(','));
    };
    QCOMPARE(codes(), QStringLiteral("C1,C2,C3"));
    auto *kind = w->findChild<combo *>(QStringLiteral("kindno"));
    auto *place = w->findChild<QLineEdit *>(QStringLiteral("stocks"));
    kind->setCurrentText(QStringLiteral("飲料"));
    // The filters add up: the kind drops C2, which has none, and the location below then drops C1.
    QCOMPARE(codes(), QStringLiteral("C1,C3"));
    // The blanks around the location are ignored, and the whole location must match: A1 does not
    // find C1, which lies at A12.
    place->setText(QStringLiteral(" A1 "));
    QCOMPARE(codes(), QStringLiteral("C3"));
    w->choice(1)->setValue(5);
    QCOMPARE(w->layoutName(), QStringLiteral("rpgood4"));
    // The title travels in the rows themselves, as the column cPtype, and changes with the choice
    // made above.
    QCOMPARE(w->reportRows().value(0).value(QStringLiteral("cPtype")).toString(), QStringLiteral("貨品單價表"));
    // Printed to a PDF file: the one goods left, under its layout's title.
    QDir().mkpath(reportFolder());   // a new site gets the shipped layouts there
    // QFile::copy does not overwrite, so this also relies on the new site having no such layout
    // yet.
    QVERIFY(QFile::copy(QStringLiteral(":/reports/rpgood4.json"), QDir(reportFolder()).filePath(QStringLiteral("rpgood4.json"))));
    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("goods.pdf"));
    // This is the shared printer and not a copy. Its file name is taken back after the print so
    // that later prints do not go into this file.
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(site.messenger().texts().join(QLatin1Char('|'))));
    const QString text = test::pdfText(pdf);
    QVERIFY2(text.contains(QStringLiteral("貨品單價表")) && text.contains(QLatin1String("C3")), qPrintable(text));
    QVERIFY(!text.contains(QLatin1String("C1")) && !text.contains(QLatin1String("C2")));
    place->setText(QStringLiteral("B9"));
    site.messenger().clear();
    // Without rows no report is made and the warning is the only message.
    w->runReport(2, 0, 0, QString());
    QCOMPARE(site.messenger().texts(), QStringList{QStringLiteral("W無此資料")});
}

// Each row names a text that its layout must show for the same single goods. The prices appear as
// 12.50 and 7.25 because two places are set, although 12.5 was entered.
void TstGoods::shippedLayoutsPrintTheRows_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("shown");
    QTest::newRow("general") << "rpgoods" << "12.50";
    QTest::newRow("size and unit line") << "rpgood1" << "大杯";
    QTest::newRow("packing") << "rpgood2" << "箱";
    QTest::newRow("pictures: the file name under its frame") << "rpgood3" << "tea.jpg";
    QTest::newRow("prices") << "rpgood4" << "12.50";
    QTest::newRow("costs") << "rpgood5" << "7.25";
    QTest::newRow("pictures with costs") << "rpgood6" << "7.25";
}

void TstGoods::shippedLayoutsPrintTheRows()
{
    QFETCH(QString, layout);
    QFETCH(QString, shown);
    MasterSite site;
    QVERIFY(site.isValid());
    addGoods(site, QStringLiteral("T1"), QStringLiteral("紅茶"),
             {{QStringLiteral("spec"), QStringLiteral("大杯")}, {QStringLiteral("punit1"), QStringLiteral("箱")},
              {QStringLiteral("picpath1"), QStringLiteral("/pics/tea.jpg")},
              {QStringLiteral("listprice"), QVariant::fromValue(text::Decimal::fromString(QStringLiteral("12.5")))},
              {QStringLiteral("cost"), QVariant::fromValue(text::Decimal::fromString(QStringLiteral("7.25")))}});
    setSetting(QStringLiteral("price_decimals"), QStringLiteral("2"));
    // The window supplies only the rows. It stays on its first choice, so the title checked at the
    // end is the same for each layout.
    auto *w = site.open<reportwindow>(QStringLiteral("pgoods"));
    const QList<QVariantMap> rows = w->reportRows();
    QCOMPARE(rows.size(), 1);
    QString error;
    // The layout is read straight from the shipped resources, so no layout folder of the site is
    // involved.
    const auto l = report::loadLayout(layout, {QStringLiteral(":/reports")}, &error);
    QVERIFY2(l, qPrintable(error));
    report::RenderOptions o;
    // The renderer is called without the window here, so the variables that the layouts use have
    // to be given by hand; cPridec matches the price_decimals set above.
    o.variables = {{QStringLiteral("cPridec"), QStringLiteral("2")}, {QStringLiteral("cQtydec"), QStringLiteral("0")},
                   {QStringLiteral("cAmodec"), QStringLiteral("0")}, {QStringLiteral("_xtitle"), QStringLiteral("民宿")}};
    const report::ListRowSource source(rows);
    const auto pages = report::render(*l, source, o, &error);
    QVERIFY2(pages, qPrintable(error));
    // Rendering can deliver pages and still report errors, so both are checked.
    QVERIFY2(pages->errors.isEmpty(), qPrintable(pages->errors.join(QLatin1Char('\n'))));
    const QString text = report::plainText(*pages);
    QVERIFY2(text.contains(shown), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("貨品基本資料表")), qPrintable(text));
}

// The choices in the window run one ahead of the layout names: 4 gives rpgood3 and 7 gives
// rpgood6.
void TstGoods::pictureLayoutsPrintThePictures_data()
{
    QTest::addColumn<int>("option");
    QTest::addColumn<QString>("layout");
    QTest::newRow("圖片表") << 4 << "rpgood3";
    QTest::newRow("圖片表(含成本)") << 7 << "rpgood6";
}

// The picture layouts print the goods' pictures from their paths; a picture whose file is
// gone leaves its frame empty and the print goes on.
void TstGoods::pictureLayoutsPrintThePictures()
{
    QFETCH(int, option);
    QFETCH(QString, layout);
    MasterSite site;
    QVERIFY(site.isValid());
    const QString picture = QDir(site.site.path()).filePath(QStringLiteral("tea.png"));
    // A picture of one plain colour lets a single sampled point decide whether it was printed,
    // wherever in the picture the point falls.
    QImage blue(80, 60, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    QVERIFY(blue.save(picture));
    addGoods(site, QStringLiteral("T1"), QStringLiteral("紅茶"),
             {{QStringLiteral("picpath1"), picture}, {QStringLiteral("picpath2"), QStringLiteral("/pics/gone.jpg")}});
    auto *w = site.open<reportwindow>(QStringLiteral("pgoods"));
    w->choice(1)->setValue(option);
    QCOMPARE(w->layoutName(), layout);
    QDir().mkpath(reportFolder());
    QVERIFY(QFile::copy(QStringLiteral(":/reports/%1.json").arg(layout), QDir(reportFolder()).filePath(layout + QStringLiteral(".json"))));
    const QString pdf = QDir(site.site.path()).filePath(QStringLiteral("pictures.pdf"));
    QPrinter &printer = report::currentPrinter();
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    // Emptied just before the print, so that the count of warnings below covers the print alone.
    site.messenger().clear();
    QTest::mouseClick(w->bar()->button(prtseter::prtbtn), Qt::LeftButton);
    printer.setOutputFileName(QString());
    QVERIFY2(QFileInfo(pdf).size() > 0, qPrintable(site.messenger().texts().join(QLatin1Char('|'))));
    QCOMPARE(site.messenger().count('W'), 0);   // nothing refused or missing: only the status window
    // The page is judged as an image because its text would not show whether a picture was drawn.
    const QImage page = test::pdfPageImage(pdf);
    QVERIFY(!page.isNull());
    // The first frame holds the blue picture, the second (its file gone) stays white.
    QVERIFY2(test::coloursNear(test::pageColourAt(page, 127, 45), Qt::blue), qPrintable(test::pageColourAt(page, 127, 45).name()));
    // Both points are at the same height, in neighbouring frames of the layout. They are tied to
    // where the frames stand, so moving the frames in rpgood3 or rpgood6 means changing them here.
    // The colours are compared loosely, as drawing the page can shift them slightly.
    QVERIFY2(test::coloursNear(test::pageColourAt(page, 156, 45), Qt::white), qPrintable(test::pageColourAt(page, 156, 45).name()));
}

// Creates the QApplication that the widgets need and runs the slots. The moc output is included
// below because the class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TstGoods)
#include "tst_goods.moc"

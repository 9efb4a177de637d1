// The staff editor and the two code lists through their widgets on a real store: a staff member
// added, found by telephone prefix and browsed by leaving date; the caller-ID flag while the
// editor is open; goods kinds and currencies saved whole (blank keys dropped, a repeat refused,
// line numbers from the row buttons).

#include "masterfixture.h"

#include "framework/cmdmenu2.h"
#include "framework/getimage.h"
#include "framework/showgrid.h"
#include "framework/stextbox.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"

#include <QPushButton>
#include <QTableView>
#include <QToolButton>

using namespace vm;
using namespace vm::test;

namespace {

// QVERIFY returns from this helper only, so a failed insert marks the running test as failed while
// the caller carries on. Without a valid leaving date, leftdate is left out of the insert
// altogether instead of being given a value.
void addStaff(MasterSite &site, const QString &no, const QString &name, const QString &tel, const QDate &left = {})
{
    QVariantHash v{{QStringLiteral("salesno"), no}, {QStringLiteral("salesname"), name}, {QStringLiteral("tel"), tel}};
    if (left.isValid())
        v.insert(QStringLiteral("leftdate"), left);
    QVERIFY(site.add(QStringLiteral("sales"), v) > 0);
}

// The number is trimmed so that padding in the key field does not disturb the comparisons.
QString current(masterform *f)
{
    return f->master()->value(QStringLiteral("salesno")).toString().trimmed();
}

} // namespace

// Each test builds its own MasterSite, so no test depends on rows added by another and the slots
// can run singly. query_data only supplies the rows for query, which Qt Test runs once per row.
class TstStaff : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void staffIsAddedAndTheCallerFlagFollows();
    void query_data();
    void query();
    void browseByLeavingDateEmptyFirst();
    void photoZoomWritesOnlyTheStaffRow();
    void kindsSaveWhole();
    void currenciesDropBlankCodes();
};

void TstStaff::staffIsAddedAndTheCallerFlagFollows()
{
    MasterSite site;
    QVERIFY(site.isValid());
    // Zeroed first, so the 1 found after opening can only come from the editor.
    app()._xtelstatus = 0;
    auto *f = site.open<masterform>(QStringLiteral("sales"));
    QVERIFY(f);
    QVERIFY(f->bindErrors().isEmpty());
    QCOMPARE(app()._xtelstatus, 1.0);
    QVERIFY(!f->bar()->button(CmdButtons::prnbtn)->isVisible());
    auto *address = f->findChild<QToolButton *>(QStringLiteral("addrbtn"));
    // The button follows the edit state: disabled while browsing, enabled by the new button,
    // disabled again once the save has gone through.
    QVERIFY(address && !address->isEnabled());
    // The button stands right beside the address box, on its row.
    QWidget *box = f->input(QStringLiteral("saddr"));
    QVERIFY(box);
    // Both rectangles are mapped to the form's coordinates, because a widget's own position is
    // relative to its parent and the two may have different parents. With the box's right edge at
    // 200, the button's left edge may lie from 200 to 219, and its vertical centre must fall
    // within the box's height.
    const QRect boxAt(box->mapTo(f, QPoint(0, 0)), box->size());
    const QRect buttonAt(address->mapTo(f, QPoint(0, 0)), address->size());
    QVERIFY2(boxAt.top() <= buttonAt.center().y() && buttonAt.center().y() <= boxAt.bottom()
                 && buttonAt.left() >= boxAt.right() && buttonAt.left() - boxAt.right() < 20,
             qPrintable(QStringLiteral("box %1,%2 %3x%4, button %5,%6").arg(boxAt.x()).arg(boxAt.y()).arg(boxAt.width())
                            .arg(boxAt.height()).arg(buttonAt.x()).arg(buttonAt.y())));
    click(f->bar()->button(CmdButtons::newbtn));
    QVERIFY(address->isEnabled());
    QCOMPARE(f->master()->value(QStringLiteral("startdate")).toDate(), app()._xtoday);
    // Cleared so that the first text afterwards belongs to this save. value(0) gives an empty
    // string when there is no message, so a silent save fails the comparison without an index
    // error.
    site.messenger().clear();
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.messenger().texts().value(0), QStringLiteral("S 員工代號無法為空白,故不可存檔"));
    QCOMPARE(app()._xtelstatus, 1.0);
    typeText(f->keyInput()->Text1(), QStringLiteral("E01"));
    leave(f->keyInput()->Text1());
    // With the number filled in, the same save succeeds. The form is still open when the flag is
    // read as 0, so here the save clears it and not the closing.
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    QVERIFY(!address->isEnabled());
    QCOMPARE(app()._xtelstatus, 0.0);
    QCOMPARE(site.column(QStringLiteral("SELECT salesno || '|' || startdate FROM sales")),
             QStringList{QStringLiteral("E01|") + app()._xtoday.toString(Qt::ISODate)});
    // Opened with a staff number it stands there; closing without a save resets the flag.
    addStaff(site, QStringLiteral("E02"), QStringLiteral("李四"), QStringLiteral("02"));
    f->release();
    delete f;
    // E01 is in the store too, so standing on E02 shows that the number passed in was used, not
    // merely the first row.
    auto *g = site.open<masterform>(QStringLiteral("sales"), {4, 4, QStringLiteral("E02")});
    QCOMPARE(current(g), QStringLiteral("E02"));
    QCOMPARE(app()._xtelstatus, 1.0);
    // Nothing was saved in this second form, so the final 0 comes from closing it.
    g->release();
    delete g;
    QCOMPARE(app()._xtelstatus, 0.0);
}

// The condition column is the index of the box to type into: 0 is the telephone, 1 the name. Since
// the editor starts on E3, a search that finds nothing shows as a move to E1.
void TstStaff::query_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("landsOn");
    // E1 王小明 0912..., E2 陳大文 0288..., E3 王大同 0391... (the editor stands on E3)
    QTest::newRow("telephone begins with") << "" << 0 << "0288" << "E2";
    // 88 occurs inside the numbers of both E2 and E3 but begins neither, so a match by containment
    // would land on one of them and not on E1.
    QTest::newRow("telephone only contained: nothing, first row") << "" << 0 << "88" << "E1";
    QTest::newRow("name contains") << "" << 1 << "大文" << "E2";
    // The text is E3's name four times over. The stored name must contain what was typed, not the
    // reverse, so E3 does not match.
    QTest::newRow("name longer than the field finds nothing") << "" << 1 << "王大同王大同王大同王大同" << "E1";
    // The name text alone would match E2; the key decides.
    QTest::newRow("key wins over a name") << "E3" << 1 << "陳" << "E3";
}

void TstStaff::query()
{
    QFETCH(QString, key);
    QFETCH(int, condition);
    QFETCH(QString, text);
    QFETCH(QString, landsOn);
    MasterSite site;
    QVERIFY(site.isValid());
    addStaff(site, QStringLiteral("E1"), QStringLiteral("王小明"), QStringLiteral("0912345678"));
    addStaff(site, QStringLiteral("E2"), QStringLiteral("陳大文"), QStringLiteral("0288123456"));
    addStaff(site, QStringLiteral("E3"), QStringLiteral("王大同"), QStringLiteral("0391888888"));
    auto *f = site.open<masterform>(QStringLiteral("sales"));
    f->master()->last();
    // Set up before the search button is clicked, because these steps work inside the window which
    // that click opens. The row's values are captured by copy.
    whenOpen<querywindow>([=](querywindow *w) {
        // An empty key leaves the key box untouched, so that the condition alone decides the
        // search.
        if (!key.isEmpty())
            typeText(w->keyInput()->Text1(), key);
        typeText(w->condition(condition), text);
        click(w->okButton());
    });
    click(f->bar()->button(CmdButtons::seabtn));
    QCOMPARE(current(f), landsOn);
}

// The dates are chosen so that the expected order E2 (none), E3 (2023), E1 (2024) differs from
// both the order of insertion and the order of the keys; an ignored sort choice would give E1, E2,
// E3.
void TstStaff::browseByLeavingDateEmptyFirst()
{
    MasterSite site;
    QVERIFY(site.isValid());
    addStaff(site, QStringLiteral("E1"), QStringLiteral("甲"), QStringLiteral("1"), QDate(2024, 3, 1));
    addStaff(site, QStringLiteral("E2"), QStringLiteral("乙"), QStringLiteral("2"));
    addStaff(site, QStringLiteral("E3"), QStringLiteral("丙"), QStringLiteral("3"), QDate(2023, 1, 5));
    auto *b = site.open<browsewindow>(QStringLiteral("looksalesbrs"), {QString(10, QLatin1Char(' ')), 1, 1});
    QVERIFY(b);
    b->sortChoice()->setCurrentIndex(5);   // 離職日期
    // The sort choice and the grid column are numbered separately: entry 5 of the choice
    // highlights column 6.
    QCOMPARE(b->highlightedColumn(), 6);
    QStringList keys;
    // Read through the grid's model, so the keys come in the order shown and not in the order
    // stored.
    for (int r = 0; r < b->grid()->model()->rowCount(); ++r)
        keys << b->grid()->model()->index(r, 0).data().toString().trimmed();
    QCOMPARE(keys, (QStringList{QStringLiteral("E2"), QStringLiteral("E3"), QStringLiteral("E1")}));
}

void TstStaff::photoZoomWritesOnlyTheStaffRow()
{
    MasterSite site;
    QVERIFY(site.isValid());
    addStaff(site, QStringLiteral("E1"), QStringLiteral("甲"), QStringLiteral("1"));
    // The zoom window is the form goodspg, so a goods row with a photo of its own is put beside
    // the staff row to show that choosing a picture there leaves goods alone.
    QVERIFY(site.add(QStringLiteral("goods"), {{QStringLiteral("goodno"), QStringLiteral("G1")}, {QStringLiteral("photopath"), QStringLiteral("goods.jpg")}}) > 0);
    auto *f = site.open<masterform>(QStringLiteral("sales"));
    click(f->bar()->button(CmdButtons::editbtn));
    // Replaces the file choice with a fixed path, so no dialog waits for a user. It must be in
    // place before the zoom window's button is clicked.
    getimage::fileChooser() = [](QWidget *) { return QStringLiteral("/pics/e1.jpg"); };
    // The function holds a shared pointer to itself so that each timer can call it again. That
    // cycle would keep it alive for good; clearing *poll once the window has been handled breaks
    // it and ends the polling.
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [poll] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *s = qobject_cast<stdforms *>(w); s && s->formName() == QLatin1String("goodspg") && s->isVisible()) {
                // The picture is chosen before the window is closed, both in one pass.
                click(s->findChild<QToolButton *>(QStringLiteral("Scmdbtn1")));
                click(s->findChild<QPushButton *>(QStringLiteral("closebtn")));
                *poll = nullptr;
                return;
            }
        // The window is not up yet, so look again in 10 ms.
        QTimer::singleShot(10, [poll] { if (*poll) (*poll)(); });
    };
    // Queued before the double-click, so that it can run from the event loop while the zoom window
    // is open.
    QTimer::singleShot(0, [poll] { (*poll)(); });
    QTest::mouseDClick(f->input<getimage>(QStringLiteral("photopath"))->Image1(), Qt::LeftButton);
    click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(site.column(QStringLiteral("SELECT photopath FROM sales")), QStringList{QStringLiteral("/pics/e1.jpg")});
    QCOMPARE(site.column(QStringLiteral("SELECT photopath FROM goods")), QStringList{QStringLiteral("goods.jpg")});
}

void TstStaff::kindsSaveWhole()
{
    MasterSite site;
    QVERIFY(site.isValid());
    for (auto [no, name] : {std::pair{1, "飲料"}, {2, "點心"}, {3, "餐券"}})
        QVERIFY(site.add(QStringLiteral("kind"), {{QStringLiteral("line_no"), no}, {QStringLiteral("kindno"), QString::fromUtf8(name)}}) > 0);
    auto *f = site.open<listform>(QStringLiteral("kind"));
    QVERIFY(f);
    QCOMPARE(f->windowTitle(), QStringLiteral("品項類別資料建立系統"));
    cmdmenu2 *bar = f->listBar();
    QVERIFY(!bar->button(cmdmenu2::prnbtn)->isVisible());
    QVERIFY(!bar->button(cmdmenu2::savebtn)->isEnabled());
    click(bar->button(cmdmenu2::editbtn));
    db::BufferedView *v = f->view();
    // The insert button under the second kind: a blank row third, the rows renumbered.
    v->goTo(1);
    // The view's row and the grid's current cell are both put on index 1, the second kind, so the
    // insertion point is the same whichever of them is consulted.
    f->grid()->Grid1()->setCurrentIndex(f->grid()->Grid1()->model()->index(1, 0));
    QVERIFY(f->grid()->insertLine());
    QCOMPARE(v->rowCount(), 4);
    QStringList numbers;
    // Each row becomes number:name, with line_no printed without decimals. The inserted row
    // therefore reads 3: and the former third kind reads 4:餐券.
    for (int r = 0; r < v->rowCount(); ++r)
        numbers << v->value(r, QStringLiteral("line_no")).value<text::Decimal>().toString(0) + QLatin1Char(':')
                       + v->value(r, QStringLiteral("kindno")).toString().trimmed();
    QCOMPARE(numbers, (QStringList{QStringLiteral("1:飲料"), QStringLiteral("2:點心"), QStringLiteral("3:"), QStringLiteral("4:餐券")}));
    // A repeated name is refused naming it, the list kept as typed.
    v->setValue(0, QStringLiteral("kindno"), QStringLiteral("點心"));
    site.messenger().clear();
    // The rows now read 點心, 點心, blank, 餐券, so the save meets the repeat while a blank row is also
    // present.
    click(bar->button(cmdmenu2::savebtn));
    QCOMPARE(site.messenger().texts().value(0), QStringLiteral("W點心 重複,不可存檔!"));
    QCOMPARE(v->value(0, QStringLiteral("kindno")).toString().trimmed(), QStringLiteral("點心"));
    // The store still has the old first name, so the refused save has not written that change.
    QCOMPARE(site.column(QStringLiteral("SELECT kindno FROM kind ORDER BY line_no")).value(0), QStringLiteral("飲料"));
    // Corrected: the blank row is dropped, both changes written row by row.
    v->setValue(0, QStringLiteral("kindno"), QStringLiteral("茶飲"));
    click(bar->button(cmdmenu2::savebtn));
    QCOMPARE(site.column(QStringLiteral("SELECT kindno FROM kind ORDER BY line_no")),
             (QStringList{QStringLiteral("茶飲"), QStringLiteral("點心"), QStringLiteral("餐券")}));
    // The edit button is available again, so the form has left editing after the successful save.
    QVERIFY(bar->button(cmdmenu2::editbtn)->isEnabled());
}

void TstStaff::currenciesDropBlankCodes()
{
    MasterSite site;
    QVERIFY(site.isValid());
    QVERIFY(site.add(QStringLiteral("currency"), {{QStringLiteral("curtype"), QStringLiteral("USD")}, {QStringLiteral("curname"), QStringLiteral("美元")}}) > 0);
    QVERIFY(site.add(QStringLiteral("currency"), {{QStringLiteral("curtype"), QStringLiteral("JPY")}, {QStringLiteral("curname"), QStringLiteral("日圓")}}) > 0);
    auto *f = site.open<listform>(QStringLiteral("curtype"));
    QVERIFY(f);
    click(f->listBar()->button(cmdmenu2::editbtn));
    db::BufferedView *v = f->view();
    // The order in which the list loads the two currencies is not assumed; with just two rows, JPY
    // is at 1 if it is not at 0.
    const int jpy = v->value(0, QStringLiteral("curtype")).toString() == QLatin1String("JPY") ? 0 : 1;
    // The blanked row is already stored, so dropping it has to delete it from the table and not
    // merely skip an insert.
    v->setValue(jpy, QStringLiteral("curtype"), QString());
    site.messenger().clear();
    click(f->listBar()->button(cmdmenu2::savebtn));
    QCOMPARE(site.messenger().texts().value(0), QStringLiteral("S存檔完畢!"));
    QCOMPARE(site.column(QStringLiteral("SELECT curtype FROM currency")), QStringList{QStringLiteral("USD")});
}

// Supplies main with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstStaff)
#include "tst_staff.moc"

// The points tile and the unit-quantity tile on the ordering host: the figure each new line
// carries, the order's totals in stextbox9 (and the hours of stextbox11), the tile's own texts,
// the refused picks and the tax of a three-part invoice.
#include "common/settings.h"
#include "harnesshost.h"
#include "testsupport/tempsite.h"
#include "touch/records.h"
#include "touch/touch.h"
#include "touch/unittile.h"

#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace vm;
using namespace vm::touch;
using vm::touch::test::HarnessHost;
using text::Decimal;

class TstUnitTile : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_site = std::make_unique<vm::test::TempSite>();
        registerTouch();
        for (const char *s : {"thobjmp_cost_from_standard", "thobjmp_font_size", "thobjmp_pole_display"})
            setSetting(QString::fromLatin1(s), "0");
    }
    void cleanup() { m_site.reset(); }

    void figuresAndTotals_data();
    void figuresAndTotals();
    void refreshTexts_data();
    void refreshTexts();
    void refusedPicks_data();
    void refusedPicks();
    void threePartTax();

private:
    // The host on its own file with goods G01 and the open order T1 (imaxno 4, taxrate 5 %).
    std::unique_ptr<HarnessHost> host(QTemporaryDir &dir, const QString &goodsValues)
    {
        QString error;
        const QSqlDatabase db = openHostFile(dir.filePath("touch.db"), QStringLiteral("unittile"), &error);
        if (!db.isOpen())
            qFatal("%s", qPrintable(error));
        QSqlQuery q(db);
        if (!q.exec("INSERT INTO goods (goodno, goodname, gbarcode, listprice, cost, scost, stopmark, pointtype, "
                    "pointqty, tunitqty) VALUES " + goodsValues)
            || !q.exec("INSERT INTO outp (tradeno, imaxno, taxrate) VALUES ('T1', 4, 500)"))
            qFatal("fixture");
        auto h = std::make_unique<HarnessHost>(db, QSqlDatabase(), 3, 3, 3);
        h->cursor("outp_v")->setStartValue("T1");
        h->cursor("outp_v")->requery();
        h->cursor("opitem_v")->requery();
        return h;
    }
    QStringList messages() const { return m_site->messenger().texts(); }
    std::unique_ptr<vm::test::TempSite> m_site;
};

void TstUnitTile::figuresAndTotals_data()
{
    QTest::addColumn<bool>("units");
    QTest::addColumn<int>("pointtype");
    QTest::addColumn<QString>("lineFigure");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("hours");
    // pointqty 5, tunitqty 90; every row picks G01 twice.
    QTest::newRow("points redeemed") << false << 3 << "-5" << "-10" << "";
    QTest::newRow("no points") << false << 1 << "0" << "0" << "";
    QTest::newRow("bonus points") << false << 2 << "5" << "10" << "";
    QTest::newRow("other kind as stored") << false << 7 << "5" << "10" << "";
    QTest::newRow("units in hours") << true << 1 << "90" << "180" << "(3.00)";
}

void TstUnitTile::figuresAndTotals()
{
    QFETCH(bool, units);
    QFETCH(int, pointtype);
    QFETCH(QString, lineFigure);
    QFETCH(QString, total);
    QFETCH(QString, hours);
    QTemporaryDir dir;
    auto h = host(dir, QString("('G01', '包廂', '', 1000000, 400000, 300000, 0, %1, 500, 90)").arg(pointtype));
    setSetting("thobjmp_cost_from_standard", "1");
    std::unique_ptr<thobjmp> tile(units ? new thobjmt : new thobjmp);
    tile->setOrderingForm(h.get());
    tile->pgoodno = "G01";
    QVERIFY(tile->click());
    QVERIFY(tile->click());
    const QList<OrderLine> lines = h->orderLines();
    QCOMPARE(lines.size(), 2);
    for (const OrderLine &l : lines) {
        QCOMPARE((units ? l.units : l.points).toString(0), lineFigure);
        QCOMPARE((units ? l.points : l.units), Decimal());
        QCOMPARE(l.cost, Decimal(30));
    }
    QCOMPARE(lines.at(1).pkno, 6);
    QCOMPARE(lines.at(1).lineNo, 2);
    QCOMPARE(h->boxText("stextbox8"), QString("2"));
    QCOMPARE(h->boxText("stextbox9"), total);
    QCOMPARE(h->boxText("stextbox11"), hours);
    QCOMPARE(h->boxText("getkey6"), QString("200"));
}

void TstUnitTile::refreshTexts_data()
{
    QTest::addColumn<bool>("units");
    QTest::addColumn<QString>("fontSetting");
    QTest::addColumn<QString>("figure");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("fontSize");
    QTest::addColumn<QString>("figureText");
    QTest::addColumn<QString>("priceText");
    QTest::newRow("font 00 is 12") << false << "00" << "3" << "120" << 12 << "3" << "120";
    QTest::newRow("font 14") << false << "14" << "3" << "120" << 14 << "3" << "120";
    QTest::newRow("zero price and figure empty") << false << "00" << "0" << "0" << 12 << "" << "";
    QTest::newRow("units whole") << true << "00" << "90" << "50" << 12 << "90" << "50";
    QTest::newRow("no units empty") << true << "14" << "0" << "50" << 14 << "" << "50";
}

void TstUnitTile::refreshTexts()
{
    QFETCH(bool, units);
    QFETCH(QString, fontSetting);
    QFETCH(QString, figure);
    QFETCH(QString, price);
    QFETCH(int, fontSize);
    QFETCH(QString, figureText);
    QFETCH(QString, priceText);
    setSetting("thobjmp_font_size", fontSetting);
    std::unique_ptr<thobjmp> tile;
    if (units) {
        auto *t = new thobjmt;
        t->ptunitqty = Decimal::fromString(figure);
        tile.reset(t);
    } else {
        tile.reset(new thobjmp);
        tile->ppoint = Decimal::fromString(figure);
    }
    tile->pgoodno = "G01";
    tile->pgoodname = "包廂";
    tile->pprice = Decimal::fromString(price);
    tile->refresh();
    QCOMPARE(tile->Slabel1()->text(), QString("包廂"));
    QCOMPARE(tile->Slabel1()->font().pointSize(), fontSize);
    QCOMPARE(tile->Stextbox1()->text(), figureText);
    QCOMPARE(tile->Stextbox2()->text(), priceText);
    QVERIFY(!tile->Stextbox1()->isEnabled());
    tile->pgoodno = "  ";
    tile->refresh();
    for (QWidget *w : {static_cast<QWidget *>(tile->Slabel1()), static_cast<QWidget *>(tile->Stextbox1()),
                       static_cast<QWidget *>(tile->Stextbox2()), static_cast<QWidget *>(tile->Shape1())})
        QVERIFY(w->isHidden());
}

void TstUnitTile::refusedPicks_data()
{
    QTest::addColumn<bool>("units");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::newRow("stopped points") << false << "G02" << "S 此品項目前停用狀態,請選擇其它品項";
    QTest::newRow("stopped units") << true << "G02" << "S 此品項目前停用狀態,請選擇其它品項";
    QTest::newRow("barcode not resolved") << false << "4710001" << "S 無此貨品,請重新輸入";
    QTest::newRow("barcode on units") << true << "4710001" << "S 無此貨品,請重新輸入";
}

void TstUnitTile::refusedPicks()
{
    QFETCH(bool, units);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QTemporaryDir dir;
    auto h = host(dir, "('G01', '包廂', '4710001', 1000000, 0, 0, 0, 2, 500, 90), "
                       "('G02', '停用', '', 1000000, 0, 0, 1, 2, 500, 90)");
    std::unique_ptr<thobjmp> tile(units ? new thobjmt : new thobjmp);
    tile->setOrderingForm(h.get());
    tile->pgoodno = code;
    QVERIFY(!tile->click());
    QCOMPARE(messages().last(), message);
    QVERIFY(h->orderLines().isEmpty());
    QCOMPARE(h->cursor("outp_v")->value("imaxno").value<Decimal>(), Decimal(4));
}

void TstUnitTile::threePartTax()
{
    QTemporaryDir dir;
    auto h = host(dir, "('G01', '包廂', '', 2000000, 0, 0, 0, 1, 0, 30)");
    h->setBoxText("getkey11", "三聯");
    thobjmt tile;
    tile.setOrderingForm(h.get());
    tile.pgoodno = "G01";
    QVERIFY(tile.click());
    QCOMPARE(h->boxText("getkey6"), QString("200"));
    QCOMPARE(h->boxText("getkey7"), QString("10"));
    QCOMPARE(h->boxText("stextbox3"), QString("210"));
    QCOMPARE(h->boxText("stextbox11"), QString("(0.50)"));
    // Another invoice kind keeps the tax shown.
    h->setBoxText("getkey11", "二聯");
    h->setBoxText("getkey7", "3");
    QVERIFY(tile.click());
    QCOMPARE(h->boxText("getkey7"), QString("3"));
    QCOMPARE(h->boxText("stextbox3"), QString("403"));
    QCOMPARE(h->boxText("stextbox11"), QString("(1.00)"));
}

QTEST_MAIN(TstUnitTile)
#include "tst_unittile.moc"

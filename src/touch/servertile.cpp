#include "touch/servertile.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>

namespace vm::touch {

QString serverTileTaxFailureText()
{
    return QStringLiteral("S 通道無法建立，請重新進入系統。");
}

TileSteps serverTileSteps()
{
    TileSteps s;
    s.source = Source::Server;
    s.priceRule = QStringLiteral("thobjs_price_rule");
    s.quantityPrice = QStringLiteral("thobjs_quantity_price");
    s.taxOnTaxableLines = QStringLiteral("thobjs_tax_on_taxable_lines");
    s.poleDisplayMode = QStringLiteral("thobjs_pole_display_mode");
    s.poleDisplayModel = QStringLiteral("thobjs_pole_display_model");
    s.poleDisplayWidth = QStringLiteral("thobjs_pole_display_width");
    s.editAfterPick = QStringLiteral("thobjs_edit_after_pick");
    s.poleDisplaySwitch = QStringLiteral("thobjs_pole_display");
    s.padCustomer = false;
    s.goodsHook = false;
    s.compositeBarcode = false;
    s.discountGoods = false;
    s.latestPrice = false;
    s.weighing = false;
    s.accumulation = false;
    s.stockWarning = false;
    s.assemblyCheck = false;
    s.componentMarks = false;
    s.promotions = false;
    s.lineAmounts = true;
    s.levelPrices = 5;
    s.openBeginDate = true;
    s.tierTable = QStringLiteral("goods2");
    s.taxFailureText = serverTileTaxFailureText();
    return s;
}

thobjs::thobjs(TouchHost *host, QWidget *parent) : thobj(host, parent) {}

void thobjs::Refresh()
{
    // 1. Values and switches.
    Slabel1()->setText(pgoodname);
    Stextbox2()->setText(pgoodname);
    Stextbox1()->setText(host() ? pprice.toString(host()->priceDecimals()) : pprice.toString());
    pshowpic = host() && host()->props().pshowpic;
    pshowpri = host() && host()->props().pshowpri;
    // 2. The six parts follow the slot.
    const bool filled = !pgoodno.trimmed().isEmpty();
    for (QWidget *w : {static_cast<QWidget *>(Shape1()), static_cast<QWidget *>(Shape2()), static_cast<QWidget *>(Stextbox1()),
                       static_cast<QWidget *>(Stextbox2()), static_cast<QWidget *>(Image1()), static_cast<QWidget *>(Slabel1())})
        w->setVisible(filled);
    // 3. The name box shows exactly when pictures show.
    pshowname = pshowpic;
    // 4. The switches decide last.
    showParts(filled);
    Shape3()->show();
    Shape3()->raise();
}

TileClick::End thobjs::click()
{
    if (!host())
        return TileClick::End::Blank;
    TileClick c(*host(), pgoodno, serverTileSteps());
    return c.run();
}

bool thobjs::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Shape3() && event->type() == QEvent::MouseButtonRelease) {
        click();
        return true;
    }
    return thobj::eventFilter(watched, event);
}

} // namespace vm::touch

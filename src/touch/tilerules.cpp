/*
 * Works out the figures of a goods pick from plain values: the pieces of a composite barcode, the
 * unit price, the quantity tier's price and the order's tax. Only splitBarcode reads settings; the
 * other functions depend on their arguments alone, so the caller gathers all inputs first and
 * stores the results itself.
 */
#include "touch/tilerules.h"

#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "platform/text/big5.h"

namespace vm::touch {

QString barcodePiece(const QString &code, int start, int length)
{
    // A start equal to the width still gives the last position: in a code 13 wide, 13 is valid and
    // 14 gives an empty piece.
    if (start <= 0 || length <= 0 || start > text::big5Width(code))
        return {};
    return text::big5Mid(code, start, length);
}

BarcodePieces splitBarcode(const QString &code)
{
    BarcodePieces p;
    p.goods = barcodePiece(code, settings::thobjBarcodeGoodsStart.value(), settings::thobjBarcodeGoodsLength.value());
    p.price = barcodePiece(code, settings::thobjBarcodePriceStart.value(), settings::thobjBarcodePriceLength.value());
    p.remark = barcodePiece(code, settings::thobjBarcodeRemarkStart.value(), settings::thobjBarcodeRemarkLength.value());
    p.priceValue = Decimal::parse(p.price.trimmed()).value_or(Decimal());
    return p;
}

TilePrice tilePrice(const PriceInputs &in)
{
    // The level counts from 1 and the array from 0, so level 3 reads levelPrices[2]; a level
    // outside 1 to 9 uses listprice.
    const Decimal level = in.dealerLevel >= 1 && in.dealerLevel <= 9 ? in.levelPrices.at(in.dealerLevel - 1) : in.listprice;
    TilePrice t;
    if (in.compositePick) {
        // The order of the branches is the rule: a composite pick and a negative discount goods
        // are settled before the price rule is looked at.
        t.price = in.barcodePrice;
    } else if (in.listprice < Decimal() && in.kindno.startsWith(QStringLiteral("折扣"))) {
        t.price = in.listprice;
    } else if (in.rule == QLatin1String("0")) {
        t.price = in.listprice;
    } else if (in.rule == QLatin1String("1")) {
        t.price = level;
        t.preset = in.dealerLevel >= 1 && in.dealerLevel <= 9 && !level.isZero();
    } else if (in.rule == QLatin1String("2")) {
        t.price = (level * in.goodsFactor).round(in.priceDecimals);
        t.preset = in.goodsFactor != Decimal(1);
    } else if (in.rule == QLatin1String("3")) {
        t.price = (level * in.customerFactor).round(in.priceDecimals);
        t.preset = in.customerFactor != Decimal(1);
    } else if (in.rule == QLatin1String("4")) {
        t.price = in.hasPriceList ? in.priceListPrice : Decimal();
        t.preset = in.hasPriceList;
    } else if (in.rule == QLatin1String("5")) {
        t.price = in.hasLatest ? in.latestPrice : Decimal();
        t.preset = in.hasLatest;
    } else {
        t.price = in.listprice;
    }
    // This also covers a composite pick whose price piece was blank or no number.
    if (t.price.isZero())
        t.price = in.listprice;
    return t;
}

Decimal tierPrice(Decimal qty, const std::array<Decimal, 10> &bounds, const std::array<Decimal, 10> &prices,
                  Decimal listprice)
{
    // With used bounds 10 and 20, a quantity of 15 or 20 takes the second price. A quantity of 25
    // passes every bound and takes the second price too, from the loop below.
    for (int k = 0; k < 10; ++k)
        if (!bounds.at(k).isZero() && bounds.at(k) >= qty)
            return prices.at(k);
    for (int k = 9; k >= 0; --k)
        if (!bounds.at(k).isZero() && bounds.at(k) < qty)
            return prices.at(k);
    return listprice;
}

Decimal tileTax(bool triplicate, Decimal amount, Decimal shownTax, bool overTaxableLines, Decimal invoiceAmount,
                Decimal zeroRated, int amountDecimals)
{
    if (!triplicate)
        return shownTax;
    const Decimal rate = Decimal::fromString(QStringLiteral("0.05"));
    const Decimal base = overTaxableLines ? invoiceAmount - zeroRated : amount;
    return (base * rate).round(amountDecimals);
}

} // namespace vm::touch

#pragma once
// The pieces of a goods tile's pick that need no widgets and no store: the composite barcode's
// pieces, the price table, the quantity tiers and the tax of the order.

#include "platform/text/decimal.h"

#include <QList>
#include <QString>

#include <array>

namespace vm::touch {

using text::Decimal;

// A piece of a code by byte position (from 1) and length; a start of 0, a length of 0 or a
// start past the code's end gives an empty piece.
QString barcodePiece(const QString &code, int start, int length);

struct BarcodePieces
{
    QString goods, price, remark;
    Decimal priceValue;         // the price piece's number; 0 when it is no number
};
// The three pieces by the thobj_barcode_* settings read now.
BarcodePieces splitBarcode(const QString &code);

// What the price table needs of the pick.
struct PriceInputs
{
    bool compositePick = false;
    Decimal barcodePrice;
    Decimal listprice;
    std::array<Decimal, 9> levelPrices{};    // listprice1 .. listprice9
    QString kindno;
    QString rule;                            // thobj_price_rule
    int dealerLevel = 0;                     // 0 under tile_dealer_prices "0"
    Decimal goodsFactor = Decimal(1);        // 1, or discrate x 0.01
    Decimal customerFactor = Decimal(1);
    bool hasPriceList = false;               // rule "4": a valid cgitem row
    Decimal priceListPrice;
    bool hasLatest = false;                  // rule "5": the customer's latest sale of the goods
    Decimal latestPrice;
    int priceDecimals = 0;
};
struct TilePrice
{
    Decimal price;
    bool preset = false;         // the promotions' preset flag
};
// The first row of the price table whose condition holds; a price of 0 becomes listprice.
TilePrice tilePrice(const PriceInputs &in);

// The tier price of a quantity: the first used tier (bound above 0) whose bound is not below q,
// else the highest-numbered used tier below q, else listprice when no tier is used.
Decimal tierPrice(Decimal qty, const std::array<Decimal, 10> &bounds, const std::array<Decimal, 10> &prices,
                  Decimal listprice);

// The tax of the order at the fixed 5 %: the amount's (or the invoice amount less the zero-rated
// amount's) 5 % for a triplicate invoice, rounded to the amount decimals; the shown tax otherwise.
Decimal tileTax(bool triplicate, Decimal amount, Decimal shownTax, bool overTaxableLines, Decimal invoiceAmount,
                Decimal zeroRated, int amountDecimals);

} // namespace vm::touch

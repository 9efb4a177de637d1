#pragma once
// The promotion rules a goods touch applies to the goods' line right after adding it, without
// widgets: timed sale, timed promotion, quantity add-on, amount threshold and bundle, in that
// order, each under its own switch (gmenubtn_timed_sales, gmenubtn_timed_promotion,
// gmenubtn_quantity_promotion, gmenubtn_amount_promotion, gmenubtn_bundle_promotion).
//
// They may set a promotional price on the goods' line (okind "促"), append promotion lines after
// it for add-on or bundle goods (each raising the header's imaxno and bmaxno), or refuse the
// goods at this date and time. The date and time are the host's clock (TouchHost::now()).
//
// Daily windows include both ends to the minute; a window whose end is earlier than its begin
// spans midnight (22:00-02:00 holds at 23:00 and at 01:00). A row with an hour above 23, a minute
// above 59 or an end date before its begin date never holds.

#include "platform/text/decimal.h"
#include "touch/host.h"

#include <QDate>
#include <QTime>
#include <QVariantMap>

namespace vm::touch {

class SecondScreen;
using text::Decimal;

// The goods' line the rules act on, and what the touch knows of it.
struct PromotionInput
{
    int row = -1;               // the goods' line in opitem_v
    QString menu;               // the menu number (tsmno)
    int goodsRow = 0;           // the goods' number within the menu (gpkno, the line's tsgno)
    Decimal addPrices;          // the option add prices (seasonings and set meal)
    QString sizeName;           // the chosen size's name; blank for none
};

struct PromotionResult
{
    bool ok = true;             // false: a read failed; `failure` is the message, the touch ends
    QString failure;
    bool refused = false;       // the goods is not sold now: `refusal` is shown, its line removed
    QString refusal;
    QList<int> addedRows;       // promotion lines appended to opitem_v, in order
};

// The refusals.
QString timedSaleRefusal();
QString timedPromotionRefusal();

// The shared tests, for the rules and the tiles.
bool dateHolds(QDate today, QDate begin, QDate end);
bool timeHolds(QTime now, int beginHour, int beginMinute, int endHour, int endMinute);
// The day test of a row: whether any of its day flags is set (day1 .. day8, or .. day10 for the
// timed promotion) and, when so, whether the row holds today.
bool anyDayFlag(const QVariantMap &row, bool timedPromotion);
bool dayHolds(const QVariantMap &row, QDate today, bool holiday, bool timedPromotion);
// The largest add-on quantity: whole multiples of the required quantity among those counted,
// times the add-on quantity per multiple (0 when nothing is counted or nothing is required).
Decimal largestAddOn(Decimal counted, Decimal required, Decimal perRequired);

class Promotions
{
public:
    // `screen`: the second screen the rewrites and promotion lines go to (nullptr: none).
    Promotions(TouchHost &host, SecondScreen *screen);

    PromotionResult apply(const PromotionInput &in);

private:
    bool read(const QString &table, const PromotionInput &in, bool windowed, QList<QVariantMap> *rows);
    bool holidayToday(bool *holiday);
    bool holdsByDays(const QVariantMap &first, bool timedPromotion, bool *holds);
    void priceLine(int row, Decimal price, Decimal rate, Decimal addPrices);
    // The size row's price and rate: the first row naming the chosen size, or the first row.
    static std::pair<Decimal, Decimal> sizePrice(const QList<QVariantMap> &rows, const QString &sizeName);
    Decimal countedQty(const PromotionInput &in) const;
    void markUsed(const PromotionInput &in);
    struct NewLine
    {
        QString goodno, goodname2, tsmno2;
        int tskno = 0, tsgno = 0;
        Decimal qty, price, cost;
        bool used = false;       // gnote15 "Y"
    };
    int appendPromotionLine(const PromotionInput &in, const NewLine &line);
    bool menuGoods(const QString &menu, int pkno, QVariantMap *row);
    bool goodsCost(const QString &goodno, Decimal *cost);

    bool timedSale(const PromotionInput &in, PromotionResult &r);
    bool timedPromotion(const PromotionInput &in, PromotionResult &r);
    bool quantityAddOn(const PromotionInput &in, PromotionResult &r);
    bool amountThreshold(const PromotionInput &in, PromotionResult &r);
    bool bundle(const PromotionInput &in, PromotionResult &r);

    TouchHost &m_host;
    SecondScreen *m_screen;
    QDateTime m_now;
    int m_holiday = -1;          // unknown, 0, 1
};

} // namespace vm::touch

// The check-in of a booking: stays from its room lines.

#include "booking/checkin.h"

#include "booking/stayrules.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "common/tablehelpers.h"
#include "platform/db/bufferedview.h"
#include "platform/db/queryresult.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"

#include <QDate>
#include <QSqlQuery>
#include <QTime>
#include <QVariantHash>

namespace vm::booking {

namespace {

// Turns a shown booking into stays: a room line not yet marked becomes a stay row that takes along
// the goods lines of its room, and marked and unmarked lines alike get their share of the deposit
// stored. checkIn takes the booking from the caller's views and works out the shares before the
// transaction opens, then goes through the room lines inside it. A failure at any line rolls back
// the earlier lines too. The result is filled in after the commit, so a failed run hands back ok
// false and two empty lists.
Decimal dec(const db::BufferedView *v, int row, const char *field)
{
    return v->value(row, L(field)).value<Decimal>();
}

QString text(const db::BufferedView *v, int row, const char *field)
{
    return v->value(row, L(field)).toString();
}

QVariant money(Decimal d)
{
    return QVariant::fromValue(d);
}

} // namespace

// A deposit of 1000 over three lines of 1000 with hamount 3000 gives 333, 333 and 334. No lines
// give an empty list.
QList<Decimal> depositShares(const QList<Decimal> &lineAmounts, Decimal orpay, Decimal hamount)
{
    QList<Decimal> shares;
    Decimal given;
    for (int i = 0; i < lineAmounts.size(); ++i) {
        // The last line takes the remainder, so the shares add up to orpay exactly, whatever the
        // rounding did. A single line gets the whole deposit, even with hamount 0.
        if (i == lineAmounts.size() - 1) {
            shares << orpay - given;
            break;
        }
        // hamount is the booking's stored total, not the sum of the lines. Where the two differ
        // the last line absorbs it: amounts 1000 and 1000, hamount 4000 and orpay 800 give 200 and
        // 600. The zero test keeps the division from failing.
        const Decimal share = hamount.isZero() ? Decimal() : (orpay * lineAmounts.at(i) / hamount).round(0);
        shares << share;
        given += share;
    }
    return shares;
}

bool stayNumbersTyped()
{
    return stayNumbering() == StayNumbering::Typed;
}

CheckinResult checkIn(const QSqlDatabase &db, const db::BufferedView *header, const db::BufferedView *rooms,
                      const db::BufferedView *goods, const QDate &today, const QTime &now)
{
    CheckinResult result;
    const db::TableDef *stayDef = db::SchemaRegistry::instance().table(QStringLiteral("stay"));
    const db::TableDef *staygDef = db::SchemaRegistry::instance().table(QStringLiteral("stayg"));
    const db::TableDef *lineDef = db::SchemaRegistry::instance().table(QStringLiteral("orsitem"));
    // goods is not among the conditions, since a booking may come without a goods view. Nothing
    // has been read or written yet when this returns.
    if (!header || !rooms || !stayDef || !staygDef || !lineDef || header->eof())
        return result;
    const int places = settings::amountDecimals.value();
    const QString salcno = header->value(L("salcno")).toString();
    const QString ctmno = header->value(L("ctmno")).toString();
    const int taxmark = header->value(L("taxmark")).toInt();

    // Stays blank for a booking without a customer number. The number is trimmed for the lookup
    // only; the stay stores it as the header holds it.
    QString idno;
    if (!ctmno.trimmed().isEmpty()) {
        // A customer file that cannot be read fails the run rather than leave the id blank.
        const db::QueryResult c =
            db::runQuery(db, QStringLiteral("SELECT idno FROM ctm WHERE ctmno = ? ORDER BY _id LIMIT 1"), {ctmno.trimmed()});
        if (!c.ok)
            return result;
        idno = c.value(QStringLiteral("idno")).toString();
    }

    QList<Decimal> amounts;
    // Marked lines are counted in as well, so that shares and view rows have the same index and a
    // room's share does not depend on which lines are still open.
    for (int r = 0; r < rooms->rowCount(); ++r)
        amounts << dec(rooms, r, "saleprice") * dec(rooms, r, "tradeqty");
    const QList<Decimal> shares =
        depositShares(amounts, header->value(L("orpay")).value<Decimal>(), header->value(L("hamount")).value<Decimal>());

    // The goods lines still to place, in view order.
    QList<int> waiting;
    // Without a goods view the list stays empty. Later reads of goods go through an index from
    // this list, so a null view is never touched.
    for (int g = 0; goods && g < goods->rowCount(); ++g)
        waiting << g;

    db::WriteTransaction tx(db);
    if (!tx.isActive())
        return result;
    // Both statements are prepared once and bound anew for each line, in the order of their
    // placeholders.
    QSqlQuery mark(db);
    mark.prepare(QStringLiteral("SELECT inmark FROM orsitem WHERE salcno = ? AND pkno = ? ORDER BY _id LIMIT 1"));
    QSqlQuery line(db);
    line.prepare(QStringLiteral("UPDATE orsitem SET eorpay = ?, inmark = 1 WHERE salcno = ? AND pkno = ?"));
    QStringList made;
    for (int r = 0; r < rooms->rowCount(); ++r) {
        const int pkno = rooms->value(r, L("pkno")).toInt();
        // A marked line makes no second stay, but still passes through the update at the end of
        // the loop.
        const bool marked = rooms->value(r, L("inmark")).toInt() == 1;
        if (!marked) {
            // Another station may have turned the line since the form read it.
            mark.addBindValue(salcno);
            mark.addBindValue(pkno);
            if (!mark.exec() || (mark.next() && mark.value(0).toInt() == 1)) {
                tx.rollback();
                return result;
            }
            // Closes the read before rows are written and leaves the statement ready for the next
            // line's values.
            mark.finish();
            // Taken on the transaction's connection, and only for a line that is about to become a
            // stay. An empty answer ends the whole run.
            const QString stayno = stayNumber(db, stayNumbering(), today, true);
            if (stayno.isEmpty()) {
                tx.rollback();
                return result;
            }
            const QString room = text(rooms, r, "hsno");
            // Both start afresh for each stay: samount sums its goods, moved numbers them from 1
            // and ends up as the stay's imaxno.
            Decimal samount;
            int moved = 0;
            // Goods go to the first unmarked line with their room. With goods for rooms 101, 102
            // and 101, the line of 101 takes the first and third as pkno 1 and 2, and 102 keeps
            // waiting. A later line with the same room finds nothing left, so no goods line is
            // placed twice.
            for (auto it = waiting.begin(); it != waiting.end();) {
                const int g = *it;
                if (text(goods, g, "hsno").trimmed() != room.trimmed()) {
                    ++it;
                    continue;
                }
                samount += dec(goods, g, "tradeqty") * dec(goods, g, "saleprice");
                db::StoreError e;
                const qint64 id = db::insertRow(db, *staygDef,
                                                {{L("line_no"), goods->value(g, L("line_no"))},
                                                 {L("goodno"), goods->value(g, L("goodno"))},
                                                 {L("tradeqty"), goods->value(g, L("tradeqty"))},
                                                 {L("saleprice"), goods->value(g, L("saleprice"))},
                                                 {L("rem"), goods->value(g, L("rem"))},
                                                 {L("pkno"), ++moved},
                                                 {L("stayno"), stayno},
                                                 {L("datadate"), today},
                                                 {L("salcno"), salcno},
                                                 {L("spkno"), pkno}},
                                                &e);
                if (id < 0) {
                    tx.rollback();
                    return result;
                }
                // erase returns the next element, which is why this branch does not advance the
                // iterator itself.
                it = waiting.erase(it);
            }
            const Decimal thprice = dec(rooms, r, "saleprice");
            const Decimal dayqty = dec(rooms, r, "tradeqty");
            const Decimal hamount = (thprice * dayqty).round(places);
            // Rounded once, after the sum, so that the lines' rounding differences do not add up.
            samount = samount.round(places);
            // Tax is added for taxmark 1 (外加) alone: hamount 2000 and samount 300 give tax 115 and
            // tamount 2415, while with 2 or 3 tamount stays 2300. The rate is read from text so
            // that it is an exact decimal.
            const Decimal tax = taxmark == 1 ? (hamount + samount) * Decimal::fromString(QStringLiteral("0.05"))
                                             : Decimal();
            // salcno and spkno lead from the stay back to its booking and room line; the goods
            // rows carry the same pair.
            QVariantHash stay{{L("stayno"), stayno},
                              {L("salcno"), salcno},
                              {L("spkno"), pkno},
                              {L("ctmno"), ctmno},
                              {L("ctmname"), header->value(L("ctmname"))},
                              {L("tel1"), header->value(L("tel1"))},
                              {L("ctmidno"), idno},
                              {L("mobtel"), header->value(L("mobtel"))},
                              {L("sex"), header->value(L("sex")).toInt()},
                              {L("datadate"), today},
                              {L("salesno"), header->value(L("salesno"))},
                              {L("hsno"), room},
                              {L("hprice"), rooms->value(r, L("hprice"))},
                              {L("addqty"), rooms->value(r, L("addqty"))},
                              {L("addprice"), rooms->value(r, L("addprice"))},
                              {L("thprice"), money(thprice)},
                              {L("stdate"), rooms->value(r, L("stdate"))},
                              {L("dayqty"), money(dayqty)},
                              {L("enddate"), rooms->value(r, L("enddate"))},
                              {L("taxmark"), taxmark},
                              {L("intime"), now.toString(QStringLiteral("HH:mm"))},
                              {L("casename"), header->value(L("casename"))},
                              {L("remark"), rooms->value(r, L("rem"))},
                              {L("imaxno"), moved},
                              {L("hamount"), money(hamount)},
                              {L("samount"), money(samount)},
                              {L("amount"), money(hamount + samount)},
                              {L("tax"), money(tax)},
                              {L("tamount"), money(samount + hamount + tax)},
                              {L("orpay"), money(shares.value(r))},
                              {L("tkindno"), header->value(L("tkindno"))},
                              {L("mdis"), header->value(L("mdis"))}};
            db::StoreError e;
            // The stay is written after its goods because imaxno and the amounts are known only
            // once the goods loop has ended.
            if (db::insertRow(db, *stayDef, stay, &e) < 0) {
                tx.rollback();
                return result;
            }
            made << stayno;
        }
        // This update bypasses insertRow, so the share is converted to the field's stored form by
        // hand. It is the same share the stay holds in orpay.
        line.addBindValue(db::toStorage(*lineDef->field(L("eorpay")), money(shares.value(r))));
        line.addBindValue(salcno);
        line.addBindValue(pkno);
        if (!line.exec()) {
            tx.rollback();
            return result;
        }
    }
    if (!tx.commit())
        return result;
    result.ok = true;
    result.stays = made;
    // What still waits had no unmarked line with its room, for instance because that room was
    // turned in an earlier run. Lines without a goods code are not reported.
    for (int g : std::as_const(waiting))
        if (!text(goods, g, "goodno").trimmed().isEmpty())
            result.goodsLeft << QStringLiteral("%1 (%2)").arg(text(goods, g, "goodno").trimmed(),
                                                              text(goods, g, "hsno").trimmed());
    return result;
}

} // namespace vm::booking

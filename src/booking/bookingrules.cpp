/*
 * Works out a booking's numbers, prices, totals and dates on the buffered header, room and goods
 * views, and reads from the store what these steps need. Values flow from a line's prices and
 * quantities to its price per night, then into the sum of its side, then into the header's amount,
 * tax and receivable. Failed reads come back to the caller as a query result or a warning text,
 * except through lookupText, which gives blank. Preparing the lines changes only the views, while
 * making a guest a customer writes to the store in a transaction of its own.
 */
#include "booking/bookingrules.h"

#include "common/docnumbering.h"
#include "common/numbering.h"
#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/tablehelpers.h"
#include "platform/db/bufferedview.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"
#include "platform/text/trim.h"

#include <QSqlDatabase>
#include <QSqlQuery>

#include <optional>
#include <unordered_map>

namespace vm::booking {

namespace {


Decimal dec(const db::BufferedView *v, int row, const char *field)
{
    return v->value(row, QString::fromLatin1(field)).value<Decimal>();
}

} // namespace

const DocNumbering &bookingNumbering()
{
    return numberingOf(DocumentKind::Booking);
}

NumberScheme numberScheme()
{
    return bookingNumbering().scheme();
}

bool dateBased(NumberScheme s)
{
    return s == NumberScheme::Date || s == NumberScheme::YearMonth;
}

QString bookingNumber(const QSqlDatabase &db, NumberScheme s, const QDate &date, bool take)
{
    return bookingNumbering().numberOf(s, db, date, take);
}

// A room at 2000 with 2 extra beds at 500 gives 2000 + 2 x 500 = 3000.
Decimal pricePerNight(Decimal hprice, Decimal addqty, Decimal addprice)
{
    return hprice + addqty * addprice;
}

// Either view may be null and then adds nothing, which the one-sided totals further down rely on.
// Example with no decimal places: one room at 1000 for 2 nights and 4 goods at 40 give hamount
// 2000, samount 160 and amount 2160; tax kind 1 adds 108, so tamount is 2268.
Totals bookingTotals(const db::BufferedView *rooms, const db::BufferedView *goods, int taxmark,
                     int amountPlaces)
{
    Totals t;
    if (rooms)
        for (int r = 0; r < rooms->rowCount(); ++r)
            t.hamount += dec(rooms, r, "saleprice") * dec(rooms, r, "tradeqty");
    if (goods)
        for (int r = 0; r < goods->rowCount(); ++r)
            t.samount += dec(goods, r, "tradeqty") * dec(goods, r, "saleprice");
    t.amount = (t.hamount + t.samount).round(amountPlaces);
    // The tax is taken from the amount already rounded and is rounded itself, so the amount and
    // tax shown add up exactly to tamount.
    if (taxmark == 1)
        t.tax = (t.amount * Decimal::fromString(QStringLiteral("0.05"))).round(amountPlaces);
    t.tamount = t.amount + t.tax;
    return t;
}

void applyTotals(db::BufferedView *header, const Totals &t)
{
    const db::BufferedView::ChangeBatch batch(header);
    header->setValue(QStringLiteral("hamount"), QVariant::fromValue(t.hamount));
    header->setValue(QStringLiteral("samount"), QVariant::fromValue(t.samount));
    header->setValue(QStringLiteral("amount"), QVariant::fromValue(t.amount));
    header->setValue(QStringLiteral("tax"), QVariant::fromValue(t.tax));
    header->setValue(QStringLiteral("tamount"), QVariant::fromValue(t.tamount));
}

db::QueryResult customerCopy(const QSqlDatabase &db, const QString &ctmno, QVariantHash *copy)
{
    QVariantHash &v = *copy;
    // All six keys are set before the read, so the caller can copy every field whether or not a
    // customer is found, and nothing left over from an earlier customer survives.
    v = {{QStringLiteral("tel1"), QString()},     {QStringLiteral("ctmname"), QString()},
         {QStringLiteral("email"), QString()},    {QStringLiteral("mobtel"), QString()},
         {QStringLiteral("addressc"), QString()}, {QStringLiteral("sex"), 0}};
    const db::QueryResult r = db::runQuery(db,
                                           QStringLiteral("SELECT tel1, ctmname, email, motel2, addressc, sex FROM ctm "
                                                          "WHERE ctmno = ? ORDER BY \"_id\" LIMIT 1"),
                                           {ctmno.trimmed()});
    if (!r.found())
        return r;
    // Each copied text is cut to the width of the booking's own field.
    v[QStringLiteral("tel1")] = text::big5Left(r.value(QStringLiteral("tel1")).toString(), 20);
    v[QStringLiteral("ctmname")] = text::big5Left(r.value(QStringLiteral("ctmname")).toString(), 100);
    v[QStringLiteral("email")] = text::big5Left(r.value(QStringLiteral("email")).toString(), 60);
    // The customer table calls this field motel2 and the booking mobtel; addGuestAsCustomer maps
    // it the other way.
    v[QStringLiteral("mobtel")] = text::big5Left(r.value(QStringLiteral("motel2")).toString(), 20);
    v[QStringLiteral("addressc")] = text::big5Left(r.value(QStringLiteral("addressc")).toString(), 60);
    v[QStringLiteral("sex")] = r.value(QStringLiteral("sex")).toInt();
    return r;
}

// The counter lives in the header and only grows here: with the counter at 3, a new line gets 4
// and the header then holds 4. Removing a line does not lower it, so its number does not pass to
// another line. That matters because stayOfLine finds a stay by the pkno of its room line. A line
// that already has a number keeps it.
void giveKeyNumber(db::BufferedView *header, db::BufferedView *lines, int row, const QString &counter)
{
    if (lines->value(row, QStringLiteral("pkno")).toInt() != 0)
        return;
    const int next = header->value(counter).toInt() + 1;
    header->setValue(counter, next);
    lines->setValue(row, QStringLiteral("pkno"), next);
}

// Works on the views only; saving them is left to the caller. The header's number, customer and
// date must be final before the call, since they are read once at the start and copied into every
// line.
void prepareLines(db::BufferedView *header, db::BufferedView *rooms, db::BufferedView *goods)
{
    const QVariant salcno = header->value(QStringLiteral("salcno"));
    const QVariant ctmno = header->value(QStringLiteral("ctmno"));
    const QVariant datadate = header->value(QStringLiteral("datadate"));
    // The stamps tell the inputs and grids once per view, not once per value.
    std::optional<db::BufferedView::ChangeBatch> batches[3];
    for (int i = 0; db::BufferedView *v : {header, rooms, goods})
        batches[i++].emplace(v);
    const auto stamp = [&](db::BufferedView *v, const QString &counter, const QString &code) {
        for (int r = 0; r < v->rowCount(); ++r) {
            v->setValue(r, QStringLiteral("salcno"), salcno);
            v->setValue(r, QStringLiteral("ctmno"), ctmno);
            v->setValue(r, QStringLiteral("datadate"), datadate);
            v->setValue(r, QStringLiteral("line_no"), QVariant::fromValue(Decimal(r + 1)));
            if (!v->value(r, code).toString().trimmed().isEmpty()) // a line to be dropped gets none
                giveKeyNumber(header, v, r, counter);
        }
    };
    stamp(rooms, QStringLiteral("imaxno"), QStringLiteral("hsno"));
    stamp(goods, QStringLiteral("smaxno"), QStringLiteral("goodno"));
    const QString firstRoom =
        rooms->rowCount() > 0 ? rooms->value(0, QStringLiteral("hsno")).toString() : QString();
    // A room already entered on a goods line stays; only blank ones are filled.
    for (int r = 0; r < goods->rowCount(); ++r)
        if (goods->value(r, QStringLiteral("hsno")).toString().trimmed().isEmpty())
            goods->setValue(r, QStringLiteral("hsno"), firstRoom);
    for (auto &b : batches)
        b.reset();
    // Rows are deleted from the last to the first, because a deletion moves the rows below it up
    // and a forward loop would skip one.
    for (int r = rooms->rowCount() - 1; r >= 0; --r)
        if (rooms->value(r, QStringLiteral("hsno")).toString().trimmed().isEmpty())
            rooms->deleteRowAt(r);
    for (int r = goods->rowCount() - 1; r >= 0; --r)
        if (goods->value(r, QStringLiteral("goodno")).toString().trimmed().isEmpty())
            goods->deleteRowAt(r);
}

} // namespace vm::booking

namespace vm::booking {

DocumentsNaming documentsNaming(const QSqlDatabase &db, const QString &salcno)
{
    DocumentsNaming n;
    const QString key = salcno.trimmed();
    if (key.isEmpty())
        return n;
    // Appends the distinct numbers found in one table to a list. After a first failure the later
    // calls return at once, so the failure text names the table that failed first. A row with a
    // blank number still adds an empty entry, so the list is not empty and the booking still shows
    // as named.
    const auto collect = [&](const char *table, const char *number, QStringList *into) {
        if (!n.failure.isEmpty())
            return;
        const db::QueryResult r = db::runQuery(db,
                                               QStringLiteral("SELECT %1 AS no FROM %2 WHERE salcno = ? ORDER BY \"_id\"")
                                                   .arg(QString::fromLatin1(number), QString::fromLatin1(table)),
                                               {key});
        if (!r.ok) {
            n.failure = readFailureText(QString::fromLatin1(table), r);
            return;
        }
        for (const QVariantMap &row : r.rows) {
            const QString no = row.value(QStringLiteral("no")).toString().trimmed();
            if (!into->contains(no))
                into->append(no);
        }
    };
    // Three tables share the money list, so a number that occurs in more than one of them appears
    // there once.
    collect("orprepay", "orpno", &n.money);
    collect("revoke", "rvkno", &n.money);
    collect("orcashtra", "cashino", &n.money);
    collect("stay", "stayno", &n.stays);
    return n;
}

} // namespace vm::booking

namespace vm::booking {

namespace {

QString F(const char *s)
{
    return QString::fromLatin1(s);
}

const QStringList &fixedKinds()
{
    static const QStringList k{QStringLiteral("定價"),   QStringLiteral("平日價"), QStringLiteral("週五價"),
                               QStringLiteral("假日價"), QStringLiteral("節日價"), QStringLiteral("會員價"),
                               QStringLiteral("優惠價"), QStringLiteral("團體價")};
    return k;
}

// Runs parallel to fixedKinds: position i here is the price column of name i there, so 團體價, the
// eighth name, leads to gpprice. A change to either list must keep both in step.
const QStringList &fixedColumns()
{
    static const QStringList c{F("listprice"), F("eprice"),   F("friprice"),  F("hoprice"),
                               F("shoprice"),  F("mebprice"), F("niceprice"), F("gpprice")};
    return c;
}

// Turns a price as the store holds it, a whole number with four implied decimals, into a Decimal:
// 12500000 becomes 1250. Values read through a view are Decimals already and go through money
// instead.
Decimal stored(const QVariant &v)
{
    return Decimal::fromScaled(v.toLongLong(), 4);
}

Decimal money(const db::BufferedView *v, int row, const char *field)
{
    return v->value(row, F(field)).value<Decimal>();
}

} // namespace

QStringList priceKinds()
{
    return fixedKinds() + QStringList{settings::roomPriceCaption[0].text(), settings::roomPriceCaption[1].text()};
}

QString priceColumn(const QString &kind)
{
    // The fixed names are tried first, so an own caption that equals one of them leads to the
    // fixed column. If both own captions are the same, the first one wins.
    const QString k = text::trimRight(kind);
    for (int i = 0; i < fixedKinds().size(); ++i)
        if (fixedKinds().at(i) == k)
            return fixedColumns().at(i);
    if (k == text::trimRight(settings::roomPriceCaption[0].text()))
        return F("udfprice1");
    if (k == text::trimRight(settings::roomPriceCaption[1].text()))
        return F("udfprice2");
    return F("listprice");
}

db::QueryResult lookupRow(const QSqlDatabase &db, const QString &table, const QString &keyField, const QString &key,
                          const QString &field)
{
    const QString k = text::trimRight(key);
    if (k.isEmpty())
        return db::QueryResult::done();
    // A grid asks this for every worked-out cell it shows: the statement's text is written once
    // for each table, key and field.
    struct Names {
        QString table, keyField, field;
        bool operator==(const Names &) const = default;
    };
    // Hashes the same three fields that the defaulted comparison checks, as the map needs for
    // equal keys to meet.
    struct NamesHash {
        size_t operator()(const Names &n) const noexcept { return qHashMulti(0, n.table, n.keyField, n.field); }
    };
    // Each thread has its own map, so no lock is needed. It grows with the different combinations
    // of table and fields, not with the keys looked up.
    thread_local std::unordered_map<Names, QString, NamesHash> statements;
    QString &sql = statements[Names{table, keyField, field}];
    // An empty text means that the entry was just created. Table and field names cannot be bound
    // as values, so they are quoted into the text, while the key is bound on each call.
    if (sql.isEmpty())
        sql = QStringLiteral("SELECT %1 AS shown FROM %2 WHERE %3 = ? ORDER BY \"_id\" LIMIT 1")
                  .arg(db::quoteName(field), db::quoteName(table), db::quoteName(keyField));
    return db::runKeptQuery(db, sql, {k});
}

QString lookupText(const QSqlDatabase &db, const QString &table, const QString &keyField, const QString &key,
                   const QString &field)
{
    return lookupRow(db, table, keyField, key, field).value(F("shown")).toString();
}

QString roomTypeName(const QSqlDatabase &db, const QString &hsno)
{
    // Goes from the room to its type and from the type to its name. An unknown room gives a blank
    // type, for which the second lookup answers blank without a query.
    const QString type = lookupText(db, F("house"), F("hsno"), hsno, F("hstno"));
    return lookupText(db, F("housetype"), F("hstno"), type, F("hstname"));
}

RoomFacts roomFacts(const QSqlDatabase &db, const QString &hsno)
{
    RoomFacts f;
    const db::QueryResult room = db::runQuery(
        db, F("SELECT hstno, eatmark1, eatmark2, eatmark3 FROM house WHERE hsno = ? ORDER BY \"_id\" LIMIT 1"),
        {text::trimRight(hsno)});
    if (!room.ok) {
        f.failure = readFailureText(F("house"), room);
        return f;
    }
    if (room.found()) {
        f.hstno = room.value(F("hstno")).toString();
        for (int i = 0; i < 3; ++i)
            f.eat[i] = room.value(F("eatmark%1").arg(i + 1)).toInt();
    }
    // For a room not on file hstno is still blank here, and typePrice then gives 0 and an ok
    // result without reading.
    const db::QueryResult list = typePrice(db, f.hstno, F("listprice"), &f.listprice);
    // When the list price could not be read, its result is carried over unchanged, so the one
    // check below covers both reads.
    const db::QueryResult extra = list.ok ? typePrice(db, f.hstno, F("addprice"), &f.addprice) : list;
    if (!extra.ok)
        f.failure = readFailureText(F("housetype"), extra);
    return f;
}

db::QueryResult typePrice(const QSqlDatabase &db, const QString &hstno, const QString &column, Decimal *price)
{
    *price = Decimal();
    const QString type = text::trimRight(hstno);
    if (type.isEmpty())
        return db::QueryResult::done();
    // The column name comes from the caller and is quoted into the statement; the type is bound.
    const db::QueryResult r = db::runQuery(
        db, QStringLiteral("SELECT %1 AS price FROM housetype WHERE hstno = ? ORDER BY \"_id\" LIMIT 1").arg(db::quoteName(column)),
        {type});
    if (r.found())
        *price = stored(r.value(F("price")));
    return r;
}

void applyPriceCell(db::BufferedView *rooms, int row)
{
    rooms->setValue(row, F("saleprice"),
                    QVariant::fromValue(pricePerNight(money(rooms, row, "hprice"), money(rooms, row, "addqty"),
                                                      money(rooms, row, "addprice"))));
}

QString applyRoomDefaults(const QSqlDatabase &db, db::BufferedView *rooms, int row)
{
    // All reads are done before the first field is set, which is how a failed read leaves the line
    // untouched.
    const RoomFacts f = roomFacts(db, rooms->value(row, F("hsno")).toString());
    if (!f.failure.isEmpty())
        return f.failure;
    rooms->setValue(row, F("eatmark1"), f.eat[0]);
    rooms->setValue(row, F("eatmark2"), f.eat[1]);
    rooms->setValue(row, F("eatmark3"), f.eat[2]);
    // A price of 0 counts as not entered. A price already on the line therefore survives a change
    // of room, whereas a 0 is replaced by the type's price.
    if (money(rooms, row, "hprice").isZero())
        rooms->setValue(row, F("hprice"), QVariant::fromValue(f.listprice));
    if (money(rooms, row, "addprice").isZero())
        rooms->setValue(row, F("addprice"), QVariant::fromValue(f.addprice));
    // Must come last, since it works from the hprice and addprice just set.
    applyPriceCell(rooms, row);
    return {};
}

QString repriceRooms(const QSqlDatabase &db, db::BufferedView *rooms, const QString &kind, Decimal mdis,
                     int pricePlaces)
{
    const QString column = priceColumn(kind);
    // Every price is read before a line changes, so a failed read leaves the lines as they were.
    QList<Decimal> prices;
    for (int r = 0; r < rooms->rowCount(); ++r) {
        // A room or type that is not on file is no failure: its price is 0, and the line's hprice
        // becomes 0 below.
        const db::QueryResult type = lookupRow(db, F("house"), F("hsno"), rooms->value(r, F("hsno")).toString(), F("hstno"));
        if (!type.ok)
            return readFailureText(F("house"), type);
        Decimal p;
        const db::QueryResult t = typePrice(db, type.value(F("shown")).toString(), column, &p);
        if (!t.ok)
            return readFailureText(F("housetype"), t);
        prices << p;
    }
    for (int r = 0; r < rooms->rowCount(); ++r) {
        // The discount is the percentage still to be paid: a price of 2800 at mdis 90 gives 2800 x
        // 90 x 0.01 = 2520, and 100 leaves the price as it is. Unlike applyRoomDefaults, this
        // overwrites an hprice already on the line.
        rooms->setValue(r, F("hprice"),
                        QVariant::fromValue((prices.at(r) * mdis * Decimal::fromString(F("0.01"))).round(pricePlaces)));
        applyPriceCell(rooms, r);
    }
    return {};
}

namespace {

// Works out amount, tax and tamount again once the caller has filled in both sums, by the same
// rule as bookingTotals.
Totals finish(Totals t, int taxmark, int places)
{
    t.amount = (t.hamount + t.samount).round(places);
    t.tax = taxmark == 1 ? (t.amount * Decimal::fromString(F("0.05"))).round(places) : Decimal();
    t.tamount = t.amount + t.tax;
    return t;
}

} // namespace

Totals roomSideTotals(const db::BufferedView *header, const db::BufferedView *rooms, int amountPlaces)
{
    // Tax kind 0 is passed because this call serves only for hamount; finish applies the header's
    // real tax kind after the stored samount is in place.
    Totals t = bookingTotals(rooms, nullptr, 0, amountPlaces);
    t.samount = header->value(F("samount")).value<Decimal>();
    return finish(t, header->value(F("taxmark")).toInt(), amountPlaces);
}

Totals goodsSideTotals(const db::BufferedView *header, const db::BufferedView *goods, int amountPlaces)
{
    // The mirror of roomSideTotals: only samount is used from this call, and hamount comes from
    // the header, so the room lines need not be at hand.
    Totals t = bookingTotals(nullptr, goods, 0, amountPlaces);
    t.hamount = header->value(F("hamount")).value<Decimal>();
    return finish(t, header->value(F("taxmark")).toInt(), amountPlaces);
}

// The header's amount is taken as it stands, neither summed again from the two sides nor rounded;
// only tax and tamount are new.
Totals taxOf(const db::BufferedView *header, int taxmark, int amountPlaces)
{
    Totals t;
    t.hamount = header->value(F("hamount")).value<Decimal>();
    t.samount = header->value(F("samount")).value<Decimal>();
    t.amount = header->value(F("amount")).value<Decimal>();
    t.tax = taxmark == 1 ? (t.amount * Decimal::fromString(F("0.05"))).round(amountPlaces) : Decimal();
    t.tamount = t.amount + t.tax;
    return t;
}

QString totalsTooWide(const Totals &t)
{
    // N(14,4): 9 whole digits; N(10,4): 5.
    const auto over = [](Decimal d, int whole) {
        // The limit is 10 to the power of the allowed digits, and only the whole part is compared,
        // whatever its sign. For the tax with 5 digits, 99999.99 still fits and 100000 does not.
        std::int64_t limit = 1;
        for (int i = 0; i < whole; ++i)
            limit *= 10;
        return d.abs().integerPart() >= limit;
    };
    if (over(t.hamount, 9))
        return QStringLiteral("房價合計");
    if (over(t.samount, 9))
        return QStringLiteral("消費金額");
    if (over(t.amount, 9))
        return QStringLiteral("小計金額");
    if (over(t.tax, 5))
        return QStringLiteral("外加稅金");
    if (over(t.tamount, 9))
        return QStringLiteral("應收總計");
    return QString();
}

// Only the stored booking row gets the new number. The header view is read-only here and keeps its
// old ctmno, so the caller has to bring it up to date.
QString addGuestAsCustomer(const QSqlDatabase &db, const db::BufferedView *header)
{
    const db::TableDef *ctm = db::SchemaRegistry::instance().table(F("ctm"));
    if (!ctm || !header || header->eof())
        return QString();
    // Opened before a number is taken, so that the rollbacks below also undo the advance of the
    // customer counter.
    db::WriteTransaction tx(db);
    if (!tx.isActive())
        return QString();
    const DocNumbering &customers = numberingOf(DocumentKind::Customer);
    QString code;
    for (int tries = 0; tries < 100000; ++tries) {
        // Taking the number advances the counter on each pass, so the next try gets the next
        // number. An empty code means that the numbering refused, and it ends the loop at once.
        code = customers.numberOf(NumberScheme::Running, db, {}, true);
        if (code.isEmpty() || lookupText(db, F("ctm"), F("ctmno"), code, F("ctmno")).isEmpty())
            break;   // a number typed or imported earlier is passed over
    }
    if (code.isEmpty()) {
        tx.rollback();
        return QString();
    }
    // Cuts a text to the width the customer table declares for the field; a field without a width
    // takes the value as it is.
    const auto cut = [ctm](const char *field, const QVariant &v) {
        const db::FieldDef *f = ctm->field(F(field));
        return f && f->width > 0 ? QVariant(text::big5Left(v.toString(), f->width)) : v;
    };
    const QVariantHash row{{F("ctmno"), code},
                           {F("ctmname"), cut("ctmname", header->value(F("ctmname")))},
                           {F("tel1"), cut("tel1", header->value(F("tel1")))},
                           {F("email"), cut("email", header->value(F("email")))},
                           {F("motel2"), cut("motel2", header->value(F("mobtel")))},
                           {F("addressc"), cut("addressc", header->value(F("addressc")))},
                           {F("sex"), QVariant::fromValue(Decimal(header->value(F("sex")).toInt()))}};
    db::StoreError e;
    QSqlQuery link(db);
    link.prepare(F("UPDATE orsalc SET ctmno = ? WHERE salcno = ?"));
    link.addBindValue(code);
    link.addBindValue(text::trimRight(header->value(F("salcno")).toString()));
    // The steps run from left to right and stop at the first that fails, so the commit is reached
    // only after the customer is inserted and exactly one booking row is updated. A booking not
    // yet stored updates no row, and the new customer is then rolled back with it.
    if (db::insertRow(db, *ctm, row, &e) < 0 || !link.exec() || link.numRowsAffected() != 1 || !tx.commit()) {
        tx.rollback();
        return QString();
    }
    return code;
}

} // namespace vm::booking

namespace vm::booking {

void applyNights(db::BufferedView *rooms, int row)
{
    const QDate start = rooms->value(row, F("stdate")).toDate();
    // enddate is the last night, not the day of departure: 3 nights from 10 May end on 12 May, and
    // 1 night ends on its own first day. A fraction in tradeqty is ignored.
    if (start.isValid())
        rooms->setValue(row, F("enddate"), start.addDays(money(rooms, row, "tradeqty").integerPart() - 1));
}

bool nightsPastCalendar(const QDate &start, const QString &nights)
{
    const std::optional<Decimal> n = Decimal::parse(nights.trimmed());
    // Text that is no number, or a missing first night, gives false. From 31 December 9999 one
    // night still fits and two do not.
    return start.isValid() && n && start.addDays(n->integerPart() - 1) > QDate(9999, 12, 31);
}

QString applyGoodsDefaults(const QSqlDatabase &db, db::BufferedView *goods, int row)
{
    const QString code = goods->value(row, F("goodno")).toString();
    // As in applyRoomDefaults, a price other than 0 is kept, and a line without a code is left
    // alone without a read.
    if (code.trimmed().isEmpty() || !money(goods, row, "saleprice").isZero())
        return QString();
    const db::QueryResult r = lookupRow(db, F("goods"), F("goodno"), code, F("listprice"));
    if (!r.ok)
        return readFailureText(F("goods"), r);
    const QString listprice = r.value(F("shown")).toString();
    // The store's whole number again carries four decimals. A code not on file gives an empty
    // text, which converts to 0, so the price stays 0.
    goods->setValue(row, F("saleprice"), QVariant::fromValue(Decimal::fromScaled(listprice.toLongLong(), 4)));
    return QString();
}

db::QueryResult stayOfLine(const QSqlDatabase &db, const QString &salcno, int pkno)
{
    return db::runQuery(db, F("SELECT stayno FROM stay WHERE salcno = ? AND spkno = ? ORDER BY \"_id\" LIMIT 1"),
                        {salcno.trimmed(), pkno});
}

db::QueryResult customerOnFile(const QSqlDatabase &db, const QString &ctmno)
{
    return db::runQuery(db, F("SELECT 1 AS found FROM ctm WHERE ctmno = ? LIMIT 1"), {ctmno.trimmed()});
}

// With tamount 5000, orpay 1000, moneypay 3000 and discount 200, settled is 3200, paid 4200 and
// open 800. The discount counts as paid, and open turns negative when more is paid than is due.
PaidSums paidSums(const db::BufferedView &header)
{
    const auto d = [&header](const char *f) { return header.value(F(f)).value<Decimal>(); };
    PaidSums s;
    s.settled = d("moneypay") + d("discount");
    s.paid = d("orpay") + s.settled;
    s.open = d("tamount") - s.paid;
    return s;
}

} // namespace vm::booking

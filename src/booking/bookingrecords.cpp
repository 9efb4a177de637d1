/*
 * Reads booked room lines from the store with one SQL statement and returns each as a hash from
 * field name to value. The select list and a list of field definitions are built side by side, so
 * result column c is converted by definition c; a column added to one must be added to the other.
 * Optional conditions go into the text first, and their values are bound later under the same
 * tests.
 */
#include "booking/bookingrecords.h"

#include "common/settings.h"
#include "common/shorthand.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "platform/text/decimal.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vm::booking {

QString waitListedName(const QString &name)
{
    return text::big5Left(QStringLiteral("*") + name, 100);
}

QList<QVariantHash> bookingRecords(const QSqlDatabase &db, const BookingRecordQuery &query, QString *error)
{
    QList<QVariantHash> out;
    if (!query.first.isValid() || !query.last.isValid() || query.first > query.last) {
        if (error)
            *error = tr2("S 日期輸入錯誤", "S The date was entered wrongly");
        return out;
    }
    const auto &reg = db::SchemaRegistry::instance();
    const db::TableDef *item = reg.table(L("orsitem"));
    const db::TableDef *head = reg.table(L("orsalc"));
    const db::TableDef *house = reg.table(L("house"));
    if (!item || !head || !house)
        return out;
    QStringList cols;
    QList<const db::FieldDef *> defs;
    for (const db::FieldDef &f : item->fields) {
        cols << QStringLiteral("i.") + db::quoteName(f.name);
        defs << &f;
    }
    for (const char *f : {"ctmname", "tkmark", "tel1", "mobtel"}) {
        cols << QStringLiteral("s.") + db::quoteName(L(f));
        defs << head->field(L(f));
    }
    cols << QStringLiteral("h.\"hsname\"");
    defs << house->field(L("hsname"));
    // Each sub-select picks the one booking or room with the lowest _id, so a number stored twice
    // does not repeat the line. The left joins keep a line whose booking or room is missing.
    QString sql = QStringLiteral("SELECT %1 FROM orsitem i"
                                 " LEFT JOIN orsalc s ON s._id = (SELECT s2._id FROM orsalc s2"
                                 " WHERE s2.salcno = i.salcno ORDER BY s2._id LIMIT 1)"
                                 " LEFT JOIN house h ON h._id = (SELECT h2._id FROM house h2"
                                 " WHERE h2.hsno = i.hsno ORDER BY h2._id LIMIT 1)"
                                 " WHERE i.%2 >= :first AND i.%2 <= :last")
                      .arg(cols.join(QStringLiteral(", ")), query.byFirstNight ? L("stdate") : L("datadate"));
    // A null clsmark drops the line too, because NOT IN gives null for it.
    if (!query.everyState)
        sql += QStringLiteral(" AND s._id IS NOT NULL AND s.clsmark NOT IN (2, 3)");
    // A line whose room is not on file has a null hstno and so never matches a type asked for.
    if (!query.roomType.trimmed().isEmpty())
        sql += QStringLiteral(" AND h.hstno = :type");
    if (query.persons > 0)
        sql += QStringLiteral(" AND h.hsqty = :persons");
    sql += QStringLiteral(" ORDER BY i._id");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql);
    q.bindValue(L(":first"), query.first.toString(Qt::ISODate));
    q.bindValue(L(":last"), query.last.toString(Qt::ISODate));
    if (!query.roomType.trimmed().isEmpty())
        q.bindValue(L(":type"), query.roomType.trimmed());
    if (query.persons > 0)
        q.bindValue(L(":persons"), query.persons);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return out;
    }
    while (q.next()) {
        QVariantHash row;
        for (int c = 0; c < defs.size(); ++c) {
            const db::FieldDef &f = *defs.at(c);
            const QVariant v = q.value(c);
            // Nulls, among them the joined fields of a missing booking or room, become the field's
            // own empty value.
            row.insert(f.name, v.isNull() ? db::emptyValue(f) : db::fromStorage(f, v));
        }
        if (!query.everyState && row.value(L("tkmark")).toInt() == 2)
            row.insert(L("ctmname"), waitListedName(row.value(L("ctmname")).toString()));
        row.insert(L("bedqty"), QVariant::fromValue(text::Decimal(0)));
        out << row;
    }
    return out;
}

} // namespace vm::booking

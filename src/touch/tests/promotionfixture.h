#pragma once
// The fixture of the promotion and customer-display tests: an ordering host with a fixed clock
// that records what the outside forms were offered, rows written into the host's file by field
// value, and one menu: 可樂 (M1 row 1, 100, with sizes), the add-on 薯條 (M2 row 5, 50, cost 20) and the
// bundle goods 蛋塔 (M2 row 6, 40, cost 15), on the open order T1.

#include "harnesshost.h"
#include "platform/db/values.h"
#include "touch/records.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vm::touch::test {

class ClockHost : public HarnessHost
{
public:
    using HarnessHost::HarnessHost;
    QDateTime now() const override { return clock; }
    OutsideAnswer outsideForm(const QString &name, const QVariantMap &arguments) override
    {
        offered << arguments;
        if (!byForm.value(name).isEmpty()) {
            askedForms << name;
            return byForm[name].dequeue();
        }
        return HarnessHost::outsideForm(name, arguments);
    }
    QDateTime clock;
    QList<QVariantMap> offered;
    // Answers kept for one form, taken before the common queue.
    QHash<QString, QQueue<OutsideAnswer>> byForm;
};

// A row of a host table from readable values: numbers as text or numbers, dates as ISO text.
inline bool insertRow(const QSqlDatabase &db, const QString &table, const QVariantMap &values)
{
    const db::TableDef *def = touchTableDef(table);
    if (!def)
        return false;
    QStringList names, marks;
    QVariantList bound;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const db::FieldDef *f = def->field(it.key());
        if (!f) {
            qWarning("no field %s in %s", qPrintable(it.key()), qPrintable(table));
            return false;
        }
        QVariant v = it.value();
        if (f->type == db::FieldType::Numeric)
            v = QVariant::fromValue(text::Decimal::fromString(v.toString()));
        else if (f->type == db::FieldType::Date)
            v = QDate::fromString(v.toString(), Qt::ISODate);
        names << it.key();
        marks << QStringLiteral("?");
        bound << db::toStorage(*f, v);
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, names.join(','), marks.join(',')));
    for (int i = 0; i < bound.size(); ++i)
        q.bindValue(i, bound.at(i));
    if (!q.exec()) {
        qWarning() << q.lastError().text();
        return false;
    }
    return true;
}

inline bool fillMenu(const QSqlDatabase &db)
{
    return insertRow(db, "tsmmg", {{"tsmno", "M1"}, {"kpkno", 1}, {"pkno", 1}, {"goodno", "G01"}, {"goodname2", "可樂"},
                                   {"listprice", 100}, {"sizeqty", 1}})
           && insertRow(db, "tsmmg", {{"tsmno", "M2"}, {"kpkno", 2}, {"pkno", 5}, {"goodno", "G05"},
                                      {"goodname2", "薯條"}, {"mkdname", "點心"}, {"listprice", 50}})
           && insertRow(db, "tsmmg", {{"tsmno", "M2"}, {"kpkno", 2}, {"pkno", 6}, {"goodno", "G06"},
                                      {"goodname2", "蛋塔"}, {"mkdname", "點心"}, {"listprice", 40}})
           && insertRow(db, "goods", {{"goodno", "G05"}, {"goodname", "薯條"}, {"cost", 20}})
           && insertRow(db, "goods", {{"goodno", "G06"}, {"goodname", "蛋塔"}, {"cost", 15}})
           && insertRow(db, "outp", {{"tradeno", "T1"}, {"imaxno", 0}, {"bmaxno", 0}});
}

inline text::Decimal decimalAt(const db::BufferedView *v, int row, const char *field)
{
    const QVariant x = v->value(row, QString::fromLatin1(field));
    return x.metaType() == QMetaType::fromType<text::Decimal>() ? x.value<text::Decimal>()
                                                                 : text::Decimal::fromString(x.toString());
}

} // namespace vm::touch::test

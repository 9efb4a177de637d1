#pragma once
// The result table of a report run: typed columns in their order and the rows, held in memory
// (never a temporary file, so two windows or two stations never meet). A report window's
// selection builds one from the criteria without widgets; the window checks it, shows it
// through xReport2 and drops it.
//
//   ReportTable t(ReportTable::columnsOf({"hsno C(15)", "hsname C(60)", "m1 N(13,0)"}));
//   t.append({QStringLiteral("101"), QStringLiteral("海景房"), text::Decimal(3)});
//
// Values are what the store's fields hold in C++ (values.h): text, Decimal, QDate, int, bool.

#include "platform/db/schema.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

namespace vm {

// Inputs of a report run by name, as the report window read them from its controls (or as a
// test gives them): ranges under "<name>.from" / "<name>.to", everything else under its name.
// Texts are trimmed; date ends are QDate (invalid = empty date).
class ReportInputs
{
public:
    void set(const QString &name, const QVariant &value) { m_values.insert(name, value); }
    void setRange(const QString &name, const QVariant &from, const QVariant &to);
    QVariant value(const QString &name) const { return m_values.value(name); }
    QString text(const QString &name) const;
    int number(const QString &name, int fallback = 0) const;
    QDate date(const QString &name) const;
    QString from(const QString &range) const { return text(range + QStringLiteral(".from")); }
    QString to(const QString &range) const { return text(range + QStringLiteral(".to")); }
    QDate dateFrom(const QString &range) const { return date(range + QStringLiteral(".from")); }
    QDate dateTo(const QString &range) const { return date(range + QStringLiteral(".to")); }
    const QVariantMap &values() const { return m_values; }

private:
    QVariantMap m_values;
};

class ReportTable
{
public:
    ReportTable() = default;
    explicit ReportTable(const QList<db::FieldDef> &columns) : m_columns(columns) {}

    // Columns from "name C(n)", "name N(p,s)", "name D", "name M", "name I", "name L"; a
    // definition that cannot be read stops the program (declarations are code, not input).
    static QList<db::FieldDef> columnsOf(const QStringList &definitions);

    const QList<db::FieldDef> &columns() const { return m_columns; }
    QStringList fieldNames() const;
    int columnIndex(const QString &name) const; // -1 when there is none

    // A row in column order; missing trailing values become the columns' empty values.
    void append(const QVariantList &row);
    // An empty row (every column its empty value), to be filled with set().
    int appendEmpty();
    void set(int row, const QString &column, const QVariant &value);
    QVariant value(int row, const QString &column) const;
    const QList<QVariantList> &rows() const { return m_rows; }
    int rowCount() const { return int(m_rows.size()); }
    bool isEmpty() const { return m_rows.isEmpty(); }
    void clear() { m_rows.clear(); }

    // A read the selection could not run: the warning shown instead of the rows (or of "no
    // data"), with the store's reason; empty when the selection ran.
    void setFailure(const QString &warning) { m_failure = warning; }
    const QString &failure() const { return m_failure; }
    bool failed() const { return !m_failure.isEmpty(); }

    // The rows as the report writer and the export take them (field name -> value).
    QList<QVariantMap> toMaps() const;

    // The first value too wide for its column: false with the column's name and the reason.
    bool fitsColumns(QString *column = nullptr, QString *why = nullptr) const;

private:
    QList<db::FieldDef> m_columns;
    QList<QVariantList> m_rows;
    QString m_failure;
};

} // namespace vm

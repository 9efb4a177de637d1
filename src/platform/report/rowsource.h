#pragma once
// The rows a report runs over. Values are the C++ field values of the store (QString, Decimal,
// QDate, int, bool); see platform/db/values.h.

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QAbstractItemModel;

namespace vm::report {

class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    virtual QStringList fieldNames() const = 0;
    // The value of field `column` (an index into fieldNames()) in `row`.
    virtual QVariant value(int row, int column) const = 0;
    // Index of a field name (without regard to case), -1 when there is none.
    int fieldIndex(const QString &name) const;
};

// Rows held as a list of maps from field name to value. The field names are those of the first
// row, in the order of `fields` when given.
class ListRowSource : public RowSource
{
public:
    explicit ListRowSource(QList<QVariantMap> rows, QStringList fields = {});
    int rowCount() const override { return int(m_rows.size()); }
    QStringList fieldNames() const override { return m_fields; }
    QVariant value(int row, int column) const override;

private:
    QList<QVariantMap> m_rows;
    QStringList m_fields;
};

// Rows of an item model (a BufferedView or any table model): one row per model row, one field
// per column. The field names are the horizontal header texts under `nameRole`; the values are
// the data under `valueRole` (the edit role gives the stored value, not its display text).
class ModelRowSource : public RowSource
{
public:
    explicit ModelRowSource(const QAbstractItemModel *model, int nameRole = Qt::DisplayRole,
                            int valueRole = Qt::EditRole);
    int rowCount() const override;
    QStringList fieldNames() const override { return m_fields; }
    QVariant value(int row, int column) const override;

private:
    const QAbstractItemModel *m_model;
    QStringList m_fields;
    int m_valueRole;
};

} // namespace vm::report

/*
 * Gives reports one row-and-column view of two kinds of data, a list of maps and an item model; a
 * column number is a position in fieldNames().
 */
#include "platform/report/rowsource.h"

#include <QAbstractItemModel>

namespace vm::report {

int RowSource::fieldIndex(const QString &name) const
{
    const QStringList names = fieldNames();
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ListRowSource::ListRowSource(QList<QVariantMap> rows, QStringList fields)
    : m_rows(std::move(rows)), m_fields(std::move(fields))
{
    // A QVariantMap keeps its keys sorted, so these columns come out in key order, and a key found
    // only in later rows gets none.
    if (m_fields.isEmpty() && !m_rows.isEmpty())
        m_fields = m_rows.first().keys();
}

QVariant ListRowSource::value(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_fields.size())
        return {};
    return m_rows.at(row).value(m_fields.at(column));
}

// The names are read once, here; the model is not owned and must outlive this source.
ModelRowSource::ModelRowSource(const QAbstractItemModel *model, int nameRole, int valueRole)
    : m_model(model), m_valueRole(valueRole)
{
    for (int c = 0; c < model->columnCount(); ++c)
        m_fields.append(model->headerData(c, Qt::Horizontal, nameRole).toString());
}

int ModelRowSource::rowCount() const
{
    return m_model->rowCount();
}

QVariant ModelRowSource::value(int row, int column) const
{
    return m_model->data(m_model->index(row, column), m_valueRole);
}

} // namespace vm::report

#include "seekfetch.h"
#include "platform/db/store.h"

#include <QRegularExpression>

namespace vm::db::seekfetch {

PagedSql split(const QString &sql)
{
    PagedSql p;
    const qsizetype at = sql.lastIndexOf(QLatin1String("ORDER BY"), -1, Qt::CaseInsensitive);
    if (at < 0)
        return p;
    p.base = sql.left(at).trimmed();
    const QStringList parts = sql.mid(at + 8).split(QLatin1Char(','));
    static const QRegularExpression plain(QStringLiteral("^\"?([A-Za-z_][A-Za-z0-9_]*)\"?$"));
    for (const QString &part : parts) {
        const auto m = plain.match(part.trimmed());
        if (!m.hasMatch())
            return PagedSql{};
        p.orderFields << m.captured(1);
    }
    p.ok = !p.orderFields.isEmpty();
    return p;
}

QString firstPage(const QString &sql, int limit)
{
    return sql + QStringLiteral(" LIMIT %1").arg(limit);
}

QString keyParam(int i)
{
    return QStringLiteral(":_k%1").arg(i);
}

QString nextPage(const PagedSql &p, int limit)
{
    QStringList cols, keys;
    for (int i = 0; i < p.orderFields.size(); ++i) {
        cols << quoteName(p.orderFields.at(i));
        keys << keyParam(i);
    }
    // The leading-field bound lets the engine start at the first index entry; the row-value
    // comparison then skips the rows up to and including the last one read.
    return QStringLiteral("SELECT * FROM (%1) AS \"_page\" WHERE %2 >= %3 AND (%4) > (%5) ORDER BY %4 LIMIT %6")
        .arg(p.base, cols.first(), QStringLiteral(":_k0b"), cols.join(QStringLiteral(", ")),
             keys.join(QStringLiteral(", ")))
        .arg(limit);
}

} // namespace vm::db::seekfetch

/*
 * Builds the WHERE part of a report statement piece by piece and runs the finished statement. Each
 * condition adds its text to terms and its values to values, and sql() joins the terms with AND.
 * runSelection binds the values by position, so a condition's placeholders and values must be
 * added together and in the same order.
 */
#include "reports/selection.h"

#include "platform/db/datasession.h"

#include <QSqlError>

namespace vm::reports {

QString isoOrNull(const QDate &d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QString();
}

void Where::add(const QString &term, const QVariant &value)
{
    terms << term;
    values << value;
}

void Where::range(const QString &field, QString from, QString to, int cut)
{
    // With a cut of 10, a 12-character end keeps its first 10. Trimming follows the cut, so an end
    // left blank by it counts as open.
    if (cut > 0) {
        from = from.left(cut).trimmed();
        to = to.left(cut).trimmed();
    }
    if (!from.isEmpty())
        add(field + QStringLiteral(" >= ?"), from);
    if (!to.isEmpty())
        add(field + QStringLiteral(" <= ?"), to);
}

void Where::equal(const QString &field, const QString &value)
{
    if (!value.isEmpty())
        add(field + QStringLiteral(" = ?"), value);
}

void Where::equal(const QString &field, int value, int all)
{
    // With all = 4, the values 1 to 3 filter, while 0, 4 and 9 add nothing.
    if (value >= 1 && value < all)
        add(field + QStringLiteral(" = ?"), value);
}

void Where::contains(const QStringList &fields, const QString &text)
{
    if (text.isEmpty())
        return;
    QStringList any;
    for (const QString &f : fields) {
        any << QStringLiteral("instr(%1, ?) > 0").arg(f);
        // Once per field, as each instr has its own placeholder: two fields bind the same text
        // twice.
        values << text;
    }
    // The brackets keep the OR together when sql() joins it to other conditions with AND.
    terms << QLatin1Char('(') + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

void Where::dates(const QString &field, const QDate &from, const QDate &to)
{
    if (from.isValid())
        add(field + QStringLiteral(" >= ?"), isoOrNull(from));
    add(field + QStringLiteral(" <= ?"), isoOrNull(to));
}

void Where::overlap(const QString &alias, const QDate &from, const QDate &to)
{
    add(alias + QStringLiteral(".stdate <= ?"), isoOrNull(to));
    if (from.isValid())
        add(alias + QStringLiteral(".enddate >= ?"), isoOrNull(from));
}

QString Where::sql() const
{
    return terms.isEmpty() ? QString() : QStringLiteral(" WHERE ") + terms.join(QStringLiteral(" AND "));
}

QSqlQuery runSelection(db::DataSession &session, const QString &sql, const QVariantList &values)
{
    QSqlQuery q(session.database());
    // Set before the statement runs; callers can then only step ahead with next().
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        qWarning("report selection: %s", qPrintable(q.lastError().text()));
    for (const QVariant &v : values)
        q.addBindValue(v);
    // After a failed run next() returns false, so the callers' loops end at once and the report is
    // empty.
    if (!q.exec())
        qWarning("report selection: %s", qPrintable(q.lastError().text()));
    return q;
}

ReportDecl reportBase(const char *name, const char *title, bool modal, SessionKind session)
{
    ReportDecl d;
    d.name = QString::fromLatin1(name);
    d.title = QString::fromUtf8(title);
    d.layouts = {QStringLiteral("r") + d.name};
    d.modal = modal;
    d.session = session;
    return d;
}

} // namespace vm::reports

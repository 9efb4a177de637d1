#pragma once
// What the business reports' selections share: the conditions of a WHERE with their bound values,
// the run of a selection statement and the start of a report window's declaration.

#include "framework/reportwindow.h"

#include <QDate>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantList>

namespace vm::db {
class DataSession;
}

namespace vm::reports {

// A date as the store holds it; an invalid date is a null text (which binds NULL).
QString isoOrNull(const QDate &d);

// Conditions and their bound values, built up clause by clause; texts are searched as
// themselves (instr, never LIKE).
struct Where {
    QStringList terms;
    QVariantList values;

    void add(const QString &term, const QVariant &value);
    void addTerm(const QString &term) { terms << term; }
    // A code range; a blank end leaves its side open. cut > 0: both ends cut to that length and
    // trimmed first.
    void range(const QString &field, QString from, QString to, int cut = 0);
    // A single code: blank means no filter; the whole code must match.
    void equal(const QString &field, const QString &value);
    // An option of `all` choices: 1 .. all-1 filter on it, anything else (the last, 全部) does not.
    void equal(const QString &field, int value, int all);
    // Any of the fields holds the text.
    void contains(const QStringList &fields, const QString &text);
    // Both ends inclusive; an invalid start has no lower bound, the end is always bound.
    void dates(const QString &field, const QDate &from, const QDate &to);
    // Spans overlapping the date range: stdate not after its end, enddate not before its start
    // (an empty date is earlier than any date).
    void overlap(const QString &alias, const QDate &from, const QDate &to);
    // " WHERE a AND b ..." or nothing.
    QString sql() const;
};

// Runs a selection forward only on the session's connection, the values bound in order; a
// statement the engine refuses is logged and gives no rows.
QSqlQuery runSelection(db::DataSession &session, const QString &sql, const QVariantList &values);

// A report window's declaration as every report starts it: its name, its title, the layout
// "r<name>", modal or not, and the session it works in.
ReportDecl reportBase(const char *name, const char *title, bool modal, SessionKind session);

} // namespace vm::reports

/*
 * Supplies what the declared windows rest on: the read statement of a copy view, the session a
 * window works in and the entries that open it by name. copyView() turns a table, its joins and an
 * order into a ViewDef and reads no rows itself. shapeSession() looks for the opener's session
 * first and otherwise makes one that the owner deletes. The registerShape() overloads keep a copy
 * of the declaration inside a factory step, which builds a fresh window at each call.
 */
#include "framework/shapes.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "framework/binding.h"
#include "framework/docsave.h"
#include "framework/fgetkey.h"
#include "framework/getimage.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/showgrid.h"
#include "framework/stextbox.h"
#include "framework/textget.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/collation.h"
#include "platform/text/datefmt.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/statementcache.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "platform/text/decimal.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMap>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

QString Caption::text() const
{
    return en.isEmpty() ? zh : tr2(zh, en);
}

NewValue newValues::today(const QString &field)
{
    // The date is read when the step runs, not when the declaration is built, so a declaration
    // registered at start-up does not freeze it.
    return NewValue{field, [] { return QVariant(app()._xtoday); }};
}

db::ViewDef copyView(const QString &name, const QString &table, const QList<JoinDecl> &joins,
                     const QStringList &order, const QString &where)
{
    db::ViewDef v;
    v.name = name.toLower();
    v.kind = db::ViewKind::Seek;
    const db::TableDef *t = db::SchemaRegistry::instance().table(table);
    // An unknown table gives a view with a name and kind but no SQL, so a caller can tell by the
    // empty sql.
    if (!t)
        return v;
    v.database = t->database;
    v.sourceTables = {t->name};
    QStringList cols{QStringLiteral("\"_id\"")};
    for (const db::FieldDef &f : t->fields)
        cols << db::quoteName(f.name.toLower());
    // A joined field is a subquery rather than a JOIN, so the row count stays that of the main
    // table: no match gives NULL, and of several matches the lowest _id wins.
    for (const JoinDecl &j : joins) {
        v.sourceTables << j.table;
        for (const QString &f : j.fields)
            cols << QStringLiteral("(SELECT j.%1 FROM %2 j WHERE j.%3 = %4.%5 ORDER BY j.\"_id\" LIMIT 1) AS %1")
                        .arg(db::quoteName(f.toLower()), db::quoteName(j.table.toLower()),
                             db::quoteName(j.foreignKey.toLower()), db::quoteName(t->name.toLower()),
                             db::quoteName(j.localKey.toLower()));
    }
    // _id comes last in the order, so rows with equal sort fields still have one fixed sequence.
    QStringList by;
    for (const QString &o : order)
        by << db::quoteName(o.toLower());
    by << QStringLiteral("\"_id\"");
    // The condition goes in verbatim after WHERE, so it must be complete SQL with its own quoting.
    v.sql = QStringLiteral("SELECT %1 FROM %2%3 ORDER BY %4")
                .arg(cols.join(QStringLiteral(", ")), db::quoteName(t->name.toLower()),
                     where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where, by.join(QStringLiteral(", ")));
    return v;
}

db::DataSession *shapeSession(SessionKind kind, const QVariantList &args, QObject *owner)
{
    // With no session among the arguments, an Opener window falls through to a private one.
    if (kind == SessionKind::Opener) {
        for (const QVariant &a : args)
            if (auto *s = qobject_cast<db::DataSession *>(a.value<QObject *>()))
                return s;
    }
    if (!db::Store::current())
        return nullptr;
    auto session = privateSession(db::Store::current()->connection());
    // The owner is set before the unique_ptr lets go, so the session is deleted with the window.
    session->setParent(owner);
    return session.release();
}

// ---- registration --------------------------------------------------------------------------------

void registerShape(const FormDecl &decl)
{
    // The declaration is captured by value because the caller's object may be gone when the window
    // opens.
    FormFactory::instance().registerForm(decl.name, [decl] { return new masterform(decl); });
}

void registerShape(const ListDecl &decl)
{
    FormFactory::instance().registerForm(decl.name, [decl] { return new listform(decl); });
}

void registerShape(const BrowseDecl &decl)
{
    FormFactory::instance().registerForm(decl.name, [decl] { return new browsewindow(decl); });
}

void registerShape(const QueryDecl &decl)
{
    FormFactory::instance().registerForm(decl.name, [decl] { return new querywindow(decl); });
}

void registerShape(const HitListDecl &decl)
{
    FormFactory::instance().registerForm(decl.name, [decl] { return new hitlist(decl); });
}

} // namespace vm

/*
 * Prints one user's rights rows together with that user's own fields. onOpened keeps the user id
 * and, if given, the users window's session; headerValues uses them to collect the fields, from
 * the session's view when it stands on that user and from the database otherwise. runReport
 * gathers the header first and starts the base output only if that succeeded, and the rows
 * callback takes the user id from the same headerValues.
 */
#include "shell/pusermark.h"

#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/xreport2.h"
#include "framework/formfactory.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vm {

namespace {

// Each name serves as a header key, as a view column and as a quoted column in the SELECT on
// usermark, so a name added here must exist as a column in that table.
const QStringList kHeaderFields = {QStringLiteral("logno"),    QStringLiteral("logname"),  QStringLiteral("deptno"),
                                   QStringLiteral("address"),  QStringLiteral("tel"),      QStringLiteral("logname2"),
                                   QStringLiteral("logname3"), QStringLiteral("logname4"), QStringLiteral("logname5"),
                                   QStringLiteral("rem")};

QSqlDatabase storeConnection()
{
    // Without a current store this is an invalid connection; preparing a query on it returns
    // false, which leads the rows callback into its failure branch.
    return db::Store::current() ? db::Store::current()->connection() : QSqlDatabase();
}

ReportDecl userPrintDecl()
{
    ReportDecl d;
    d.name = QStringLiteral("pusermark");
    d.title = "使用者密碼列印視窗";
    d.modal = true;
    d.texts = {TextDecl{QStringLiteral("logno"), "使用識別碼"}};
    d.layouts = {QStringLiteral("rpumark")};
    // The user's rights rows in the order of the users window's lines.
    d.rows = [](reportwindow &w) {
        QList<QVariantMap> rows;
        // The cast holds because this declaration is passed only to the pusermark constructor.
        // headerValues is called without a failure pointer here; it sets logno before any read, so
        // the id is there even if the user row cannot be read.
        const QString user = static_cast<pusermark &>(w).headerValues().value(QStringLiteral("logno")).toString();
        QSqlQuery q(storeConnection());
        // Ordering by _id after funno keeps rows with the same funno in a fixed order.
        const bool prepared = q.prepare(QStringLiteral("SELECT \"funno\", \"funname\", \"ok0\", \"ok1\", \"ok2\", \"ok3\", \"ok4\", \"ok5\", "
                                 "\"ok6\", \"ok7\", \"ok8\", \"ok9\", \"usright\", \"menucol\", \"menurow\" "
                                 "FROM \"useritem\" WHERE \"logno\" = ? ORDER BY \"funno\", \"_id\""));
        q.addBindValue(user);
        if (!prepared || !q.exec()) {
            w.rowsFailed(readFailureText(QStringLiteral("useritem"), db::QueryResult::failed(q.lastError().text())));
            return rows;
        }
        while (q.next()) {
            QVariantMap r;
            for (int c = 0; c < q.record().count(); ++c) {
                const QString name = q.record().fieldName(c);
                // The ok0 to ok9 columns become true or false: 0 and null give false, any other
                // number true.
                r.insert(name, name.startsWith(QLatin1String("ok")) ? QVariant(q.value(c).toInt() != 0) : q.value(c));
            }
            rows << r;
        }
        return rows;
    };
    return d;
}

} // namespace

pusermark::pusermark() : reportwindow(userPrintDecl())
{
}

void pusermark::onOpened(const QVariantList &args)
{
    // Trimmed because headerValues compares it with a trimmed logno; a missing argument gives an
    // empty id.
    m_user = args.value(0).toString().trimmed();
    // The session is optional. It is held through a QPointer, which turns null if the session is
    // destroyed while this window is open, and headerValues then reads the database.
    if (args.size() > 1)
        m_session = args.at(1).value<QObject *>();
    if (auto *box = textInput(QStringLiteral("logno"))) {
        box->setText(m_user);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
    }
}

QVariantMap pusermark::headerValues(QString *failure) const
{
    QVariantMap values;
    for (const QString &f : kHeaderFields)
        values.insert(f, QString());
    // Set before any read, so the id is present when no user row is found or the read fails.
    values.insert(QStringLiteral("logno"), m_user);
    // The user row as the users window shows it, else as stored.
    if (auto *session = qobject_cast<db::DataSession *>(m_session.data())) {
        // A view that is at its end or has moved on to another user is passed over, and the stored
        // row is read instead.
        if (db::BufferedView *v = session->view(QStringLiteral("usermark_v"));
            v && !v->eof() && v->value(QStringLiteral("logno")).toString().trimmed() == m_user) {
            // A field the view has no column for stays empty; it is not fetched from the table.
            for (const QString &f : kHeaderFields)
                if (v->columnIndex(f) >= 0)
                    values.insert(f, v->value(f).toString().trimmed());
            return values;
        }
    }
    // The join puts the inner quotes and commas between the names and the outer pair closes both
    // ends, giving "logno", "logname" and so on. The user id is bound as a parameter.
    const db::QueryResult r = db::runQuery(
        storeConnection(),
        QStringLiteral("SELECT %1 FROM \"usermark\" WHERE \"logno\" = ?")
            .arg(QStringLiteral("\"") + kHeaderFields.join(QStringLiteral("\", \"")) + QStringLiteral("\"")),
        {m_user});
    if (!r.ok) {
        if (failure)
            *failure = readFailureText(QStringLiteral("usermark"), r);
        return values;
    }
    // A user without a row is not a failure: all fields but logno stay empty.
    if (r.found())
        for (const QString &f : kHeaderFields)
            values.insert(f, r.value(f.toLower()).toString().trimmed());
    return values;
}

void pusermark::runReport(int mode, int first, int last, const QString &exportScript)
{
    // The header values reach the layout as its variables for this output only.
    QString failure;
    // Must stay a named local: it has to live until the base runReport below has returned.
    ReportRunVariables header(headerValues(&failure));
    if (!failure.isEmpty()) {
        msgbox(failure);
        return;
    }
    reportwindow::runReport(mode, first, last, exportScript);
}

void registerUserPrint()
{
    FormFactory::instance().registerForm(QStringLiteral("pusermark"), [] { return new pusermark; });
}

} // namespace vm

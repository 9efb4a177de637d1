/*
 * Writes dial requests into two dBASE tables and runs the customer search. insertdial tests the
 * paths, cleans and checks the number, opens both tables, checks the width and then appends the
 * same row to each, so refusals of the number come before anything is written. The search side
 * turns the filled inputs into one condition with bound values, which findCustomers runs directly
 * and searchCustomer turns into a view for the picker.
 */
#include "comms/telephony.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/formdecl.h"
#include "framework/formfactory.h"
#include "platform/db/bufferedview.h"
#include "platform/db/dbfappend.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlQuery>

#include <memory>

namespace vm::comms {

namespace {

QString folder()
{
    // The file names are appended directly, so the setting has to end in a separator: /srv/tel/
    // gives /srv/tel/fstatus.dbf, while /srv/tel would give /srv/telfstatus.dbf.
    return settings::callerIdFolder.text().trimmed();
}

const QStringList &requiredFields()
{
    // datem is asked for in both tables although insertdial leaves it out of the row.
    static const QStringList f{QStringLiteral("callid"), QStringLiteral("telidno"), QStringLiteral("wstatus"),
                               QStringLiteral("datadate"), QStringLiteral("ttime"), QStringLiteral("datem")};
    return f;
}

} // namespace

QString fstatusPath()
{
    return folder() + QStringLiteral("fstatus.dbf");
}

QString tfstatusPath()
{
    return folder() + QStringLiteral("tfstatus.dbf");
}

QString dialNumber(const QString &typed)
{
    // 02-2345-6789 becomes 0223456789; a blank inside the number stays and is refused later by the
    // character test.
    return QString(typed).remove(QLatin1Char('-')).trimmed();
}

DialResult insertdial(const QString &typed)
{
    const QString number = dialNumber(typed);
    const QString paths[2] = {fstatusPath(), tfstatusPath()};
    if (!QFileInfo(paths[0]).isFile() || !QFileInfo(paths[1]).isFile()) {
        msgbox(QStringLiteral("S 撥號主機設定錯誤,請檢查"));
        return DialResult::NoTables;
    }
    if (number.isEmpty())
        return DialResult::Empty;
    static const QRegularExpression dialable(QStringLiteral("^[0-9*#+]+$"));
    if (!dialable.match(number).hasMatch()) {
        msgbox(QStringLiteral("S 撥出號碼只可包含數字、*、# 及 +,未撥號"));
        return DialResult::BadNumber;
    }
    // Both tables under their locks and checked before either is written.
    db::DbfAppender tables[2];
    // Both are opened before the first append; when the second fails, the first is closed as well,
    // so neither stays locked.
    for (int i = 0; i < 2; ++i) {
        QString why;
        if (!tables[i].open(paths[i], requiredFields(), &why)) {
            for (db::DbfAppender &t : tables)
                t.close();
            msgbox(QStringLiteral("W撥號資料檔 %1 無法使用(%2),未撥號").arg(paths[i], why));
            return DialResult::Failed;
        }
    }
    // The same number goes to both tables, so the narrower field decides: widths of 20 and 16
    // allow 16.
    const int width = qMin(tables[0].fieldWidth(QStringLiteral("callid")),
                           tables[1].fieldWidth(QStringLiteral("callid")));
    if (text::big5Width(number) > width) {
        for (db::DbfAppender &t : tables)
            t.close();
        msgbox(QStringLiteral("S 撥出號碼超過 %1 碼,無法撥號").arg(width));
        return DialResult::TooLong;
    }
    // One reading of the clock serves date and time, so the pair can't fall on two sides of
    // midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QVariantHash row{{QStringLiteral("callid"), number},
                           {QStringLiteral("telidno"), app()._xtelidno.trimmed()},
                           {QStringLiteral("wstatus"), QStringLiteral("2")},
                           {QStringLiteral("datadate"), now.date()},
                           {QStringLiteral("ttime"), now.toString(QStringLiteral("HH:mm"))}};
    for (int i = 0; i < 2; ++i) {
        QString why;
        if (!tables[i].append(row, &why)) {
            for (db::DbfAppender &t : tables)
                t.close();
            msgbox(QStringLiteral("W撥號資料檔 %1 無法使用(%2),未撥號").arg(paths[i], why));
            return DialResult::Failed;
        }
    }
    return DialResult::Written;
}

namespace {

// The values stand in binds in the order of the ? marks in where; both callers rely on that.
struct Search {
    QString where;
    QList<QVariant> binds;
};

Search customerSearch(const QString &code, const QString &name, const QString &tel, const QString &address)
{
    Search s;
    QStringList parts;
    if (!code.trimmed().isEmpty()) {
        parts << QStringLiteral("\"ctmno\" = ?");
        s.binds << text::big5Left(code, 10).trimmed();
    }
    if (!name.trimmed().isEmpty()) {
        // instr takes % and _ literally, where LIKE would treat them as wildcards.
        parts << QStringLiteral("instr(\"ctmname\", ?) > 0");
        s.binds << name.trimmed();
    }
    if (!tel.trimmed().isEmpty()) {
        parts << QStringLiteral("(instr(\"tel1\", ?) > 0 OR instr(\"tel2\", ?) > 0 OR instr(\"tellist\", ?) > 0)");
        // One input fills three marks, so the value is bound three times.
        s.binds << tel.trimmed() << tel.trimmed() << tel.trimmed();
    }
    if (!address.trimmed().isEmpty()) {
        parts << QStringLiteral("instr(\"addressc\", ?) > 0");
        s.binds << address.trimmed();
    }
    s.where = parts.join(QStringLiteral(" AND "));
    return s;
}

} // namespace

QStringList findCustomers(const QSqlDatabase &db, const QString &code, const QString &name, const QString &tel,
                          const QString &address)
{
    QStringList found;
    const Search s = customerSearch(code, name, tel, address);
    // With no input filled there is no condition, and WHERE would be followed directly by ORDER
    // BY, which is not valid SQL.
    if (s.where.isEmpty())
        return found;
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT \"ctmno\" FROM \"ctm\" WHERE %1 ORDER BY \"ctmno\", \"_id\"").arg(s.where));
    for (const QVariant &b : s.binds)
        q.addBindValue(b);
    if (q.exec())
        while (q.next())
            found << q.value(0).toString();
    return found;
}

QString searchCustomer(const QSqlDatabase &db, const QString &code, const QString &name, const QString &tel,
                       const QString &address)
{
    const Search s = customerSearch(code, name, tel, address);
    std::unique_ptr<db::BufferedView> rows;
    if (!s.where.isEmpty()) {
        // The found customers as a list of whole rows for the browse picker; the ? of the
        // condition become named values of the view.
        QString where = s.where;
        // Marks are numbered from the left to match binds: a code and a phone give :c0 for ctmno
        // and :c1 to :c3 for the three phone fields. Typed text is never part of the condition, so
        // a ? in it isn't touched.
        for (int i = 0; where.contains(QLatin1Char('?')); ++i)
            where.replace(where.indexOf(QLatin1Char('?')), 1, QStringLiteral(":c%1").arg(i));
        rows = std::make_unique<db::BufferedView>(copyView(QStringLiteral("ctm_found"), QStringLiteral("ctm"), {},
                                                           {QStringLiteral("ctmno")}, where),
                                                  db);
        for (int i = 0; i < s.binds.size(); ++i)
            rows->setParam(QStringLiteral("c%1").arg(i), s.binds.at(i));
        // An unusable view ends up like an empty result, with the same message.
        if (!rows->isValid() || !rows->requery())
            rows.reset();
    }
    if (!rows || rows->rowCount() == 0) {
        msgbox(QStringLiteral("S查無資料"));
        return QString();
    }
    // The picker gets a bare pointer; rows stays the owner and must live until showForm has
    // returned.
    const QString answer = showForm(QStringLiteral("lookctm"), {QString(), 5, 5, QVariant::fromValue<QObject *>(rows.get())});
    if (answer == QLatin1String("NOSHOW"))
        return QString();
    return answer.trimmed();
}

} // namespace vm::comms

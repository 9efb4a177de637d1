#include "comms/commsreports.h"

#include "common/appcontext.h"
#include "common/readfailure.h"
#include "framework/formfactory.h"
#include "framework/pchoice.h"
#include "framework/reportwindow.h"
#include "framework/stextbox.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/decimal.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "schema/schema.h"

#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace vm::comms {

namespace {

QString s(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

const db::TableDef &tableOf(const char *name)
{
    return *db::SchemaRegistry::instance().table(QString::fromLatin1(name));
}

// Every field of the rows a query gives, typed as the table's.
// The rows of a statement run here: a statement that fails gives the table's read warning, not
// an empty table.
ReportTable rowsOf(const db::TableDef &t, QSqlQuery &q)
{
    ReportTable out(t.fields);
    // A statement that could not be prepared keeps the engine's reason (a run would only say the
    // values do not match).
    if (q.lastError().isValid() || !q.exec()) {
        out.setFailure(readFailureText(t.name, db::QueryResult::failed(q.lastError().text())));
        return out;
    }
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < t.fields.size(); ++i)
            row << db::fromStorage(t.fields.at(i), q.value(i));
        out.append(row);
    }
    return out;
}

QString columnsOf(const db::TableDef &t)
{
    QStringList cols;
    for (const db::FieldDef &f : t.fields)
        cols << db::quoteName(f.name);
    return cols.join(QLatin1Char(','));
}

QString iso(const QDate &d)
{
    // The empty date is stored as '' (never bound as a null, which nothing equals).
    return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("");
}

} // namespace

ReportTable selectPsvevent(db::DataSession &session, const ReportInputs &in)
{
    const db::TableDef &t = tableOf("svevent");
    QSqlQuery q(session.database());
    q.prepare(QStringLiteral("SELECT %1 FROM \"svevent\" WHERE \"tradeno\" = ? ORDER BY \"_id\"").arg(columnsOf(t)));
    q.addBindValue(in.text(QStringLiteral("tradeno")));
    return rowsOf(t, q);
}

ReportTable selectPdaymsg(db::DataSession &session, const ReportInputs &in)
{
    const db::TableDef &t = tableOf("svevent");
    QSqlQuery q(session.database());
    q.prepare(QStringLiteral("SELECT %1 FROM \"svevent\" WHERE \"tradedate\" >= ? AND \"tradedate\" <= ? "
                             "ORDER BY \"tradedate\", \"tradeno\", \"_id\"")
                  .arg(columnsOf(t)));
    q.addBindValue(iso(in.dateFrom(QStringLiteral("period"))));
    q.addBindValue(iso(in.dateTo(QStringLiteral("period"))));
    ReportTable all = rowsOf(t, q);
    if (all.failed())
        return all;
    // A message holds the name cut to its 50 bytes: the typed name is cut the same way.
    const QString name = text::big5Left(in.text(QStringLiteral("ctmname")), 50).trimmed();
    const QString staff = in.text(QStringLiteral("salesno")).trimmed();
    const int state = in.number(QStringLiteral("clsstate"), 1);
    ReportTable out(t.fields);
    for (int r = 0; r < all.rowCount(); ++r) {
        if (!name.isEmpty() && all.value(r, QStringLiteral("ctmname")).toString().trimmed() != name)
            continue;
        if (!staff.isEmpty() && all.value(r, QStringLiteral("salesno")).toString().trimmed() != staff)
            continue;
        const bool closed = all.value(r, QStringLiteral("clsmark")).value<text::Decimal>().toDouble() == 1;
        if ((state == 1 && !closed) || (state == 2 && closed))
            continue;
        out.append(all.rows().at(r));
    }
    return out;
}

ReportTable selectPdwkmsg(db::DataSession &session, const ReportInputs &in)
{
    const db::TableDef &t = tableOf("wkmsg");
    QString sql = QStringLiteral("SELECT %1 FROM \"wkmsg\" WHERE \"tradedate\" >= ? AND \"tradedate\" <= ?").arg(columnsOf(t));
    QVariantList binds{iso(in.dateFrom(QStringLiteral("period"))), iso(in.dateTo(QStringLiteral("period")))};
    const QString handler = text::big5Left(in.text(QStringLiteral("salesno")), 10).trimmed();
    if (!handler.isEmpty()) {
        sql += QStringLiteral(" AND \"salesno\" = ?");
        binds << handler;
    }
    const QString subject = in.text(QStringLiteral("wksub")).trimmed();
    if (!subject.isEmpty()) {
        sql += QStringLiteral(" AND instr(\"wksub\", ?) > 0");   // a literal substring: % and _ are themselves
        binds << subject;
    }
    QSqlQuery q(session.database());
    q.prepare(sql);
    for (const QVariant &b : binds)
        q.addBindValue(b);
    ReportTable rows = rowsOf(t, q);
    if (rows.failed())
        return rows;
    // By the date as the date format shows it, then by number.
    QList<QVariantList> sorted = rows.rows();
    const int date = rows.columnIndex(QStringLiteral("tradedate"));
    const int no = rows.columnIndex(QStringLiteral("tradeno"));
    const QString code = app().dateFormatCode;
    const auto shown = [&](const QVariantList &r) {
        const QDate d = r.at(date).toDate();
        return d.isValid() ? text::formatDate(d, code) : QString();
    };
    std::stable_sort(sorted.begin(), sorted.end(), [&](const QVariantList &a, const QVariantList &b) {
        const QString x = shown(a), y = shown(b);
        return x != y ? x < y : a.at(no).toString() < b.at(no).toString();
    });
    ReportTable out(t.fields);
    for (const QVariantList &r : std::as_const(sorted))
        out.append(r);
    return out;
}

namespace {

// psvevent: the number it was given, shown and not editable.
class PsveventWindow : public reportwindow
{
public:
    explicit PsveventWindow(const ReportDecl &d) : reportwindow(d) {}

protected:
    void onOpened(const QVariantList &args) override
    {
        if (stextbox *box = textInput(QStringLiteral("tradeno"))) {
            box->setText(args.value(0).toString());
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
        }
    }
};

// pdaymsg: the range preset to the earliest and the latest stored message date.
class PdaymsgWindow : public reportwindow
{
public:
    explicit PdaymsgWindow(const ReportDecl &d) : reportwindow(d) {}

protected:
    void onOpened(const QVariantList &) override
    {
        rangechooser *r = range(QStringLiteral("period"));
        if (!r || !session())
            return;
        // Dates that cannot be read are said so; the range keeps its working-date ends.
        const db::QueryResult span = db::runQuery(
            session()->database(),
            QStringLiteral("SELECT min(\"tradedate\") AS \"first\", max(\"tradedate\") AS \"last\" FROM \"svevent\""));
        if (shownAsFailed(QStringLiteral("svevent"), span))
            return;
        const QString code = app().dateFormatCode;
        const QDate from = QDate::fromString(span.value(QStringLiteral("first")).toString(), Qt::ISODate);
        const QDate to = QDate::fromString(span.value(QStringLiteral("last")).toString(), Qt::ISODate);
        r->begin()->setText(from.isValid() ? text::formatDate(from, code) : QString());
        r->end()->setText(to.isValid() ? text::formatDate(to, code) : QString());
    }
};

RangeDecl period(const char *caption, bool emptyStart)
{
    RangeDecl r = RangeDecl::dates(s(caption), QStringLiteral("period"));
    r.emptyStart = emptyStart;
    return r;
}

KeyDecl staffKey(const char *caption)
{
    KeyDecl k;
    k.name = QStringLiteral("salesno");
    k.caption = s(caption);
    k.table = QStringLiteral("sales");
    k.column = QStringLiteral("salesno");
    k.picker = QStringLiteral("seeksales");
    k.nameField = QStringLiteral("salesname");
    k.nameCaption = s("/");
    k.nameBox = QStringLiteral("salesname");
    return k;
}

} // namespace

void registerCommsReports()
{
    schema::registerAll();   // the declarations are checked against the tables (idempotent)
    ReportDecl one;
    one.name = QStringLiteral("psvevent");
    one.title = s("留言記錄列印");
    one.layouts = {QStringLiteral("rpsvevent")};
    one.modal = true;
    one.session = SessionKind::Opener;
    one.texts = {TextDecl{QStringLiteral("tradeno"), s("留言單號"), 10}};
    one.select = &selectPsvevent;
    one.emptyResult = EmptyResult::PrintLayout;   // an unknown number: an empty report
    FormFactory::instance().registerForm(one.name, [one] { return new PsveventWindow(one); });

    ReportDecl day;
    day.name = QStringLiteral("pdaymsg");
    day.title = s("期間服務明細表");
    day.layouts = {QStringLiteral("rpdaymsg")};
    day.ranges = {period("查詢期間 從", false)};
    TextDecl customer{QStringLiteral("ctmno"), s("客戶代號 (空白表全部)"), 10};
    customer.onLeave = [](reportwindow &w) {
        // Any code is accepted; its name (empty when none has the code) goes into 客戶名稱.
        QString name;
        if (w.session()) {
            const db::QueryResult r = db::runQuery(
                w.session()->database(),
                QStringLiteral("SELECT \"ctmname\" FROM \"ctm\" WHERE \"ctmno\" = ? ORDER BY \"_id\" LIMIT 1"),
                {w.textInput(QStringLiteral("ctmno"))->text().trimmed()});
            shownAsFailed(QStringLiteral("ctm"), r);
            name = r.value(QStringLiteral("ctmname")).toString();
        }
        if (stextbox *box = w.textInput(QStringLiteral("ctmname")))
            box->setText(name);
    };
    day.texts = {customer, TextDecl{QStringLiteral("ctmname"), s("客戶名稱 (空白表全部)"), 100}};
    day.keys = {staffKey("轉交人員 (空白表全部)")};
    day.keys.first().anyCode = true;   // any code is taken; a code of no staff member shows no name
    day.choices = {ChoiceDecl{QStringLiteral("clsstate"), s("資料型態"), {s("結案"), s("未結"), s("全部")}, 1}};
    day.select = &selectPdaymsg;
    day.noRows = s("S此期間內沒有資料");
    FormFactory::instance().registerForm(day.name, [day] { return new PdaymsgWindow(day); });

    ReportDecl todo;
    todo.name = QStringLiteral("pdwkmsg");
    todo.title = s("期間待辦明細列印");
    todo.layouts = {QStringLiteral("rpdwkmsg")};
    todo.ranges = {period("待辦期間 從", true)};
    todo.keys = {staffKey("處理人員")};
    todo.texts = {TextDecl{QStringLiteral("wksub"), s("待辦主旨"), 120}};
    todo.select = &selectPdwkmsg;
    todo.noRows = s("S無資料");
    registerReport(todo);
}

} // namespace vm::comms

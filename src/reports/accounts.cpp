/*
 * Selects the rows of four reports: payments received, cancelled bookings, stays with an open
 * balance, and stays by customer. A selector gathers its conditions and their bound values in a
 * Where, runs the SELECT through runSelection, converts the stored values by their field
 * definitions and appends them to a ReportTable. Many values are found by position, so the select
 * list, the column list and the order in which a row is filled have to change together. Some
 * filters, such as the one on part of a customer's name, are applied to the rows after the query.
 */
#include "reports/accounts.h"

#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "reports/selection.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vm::reports {

using text::Decimal;

namespace {

// Returns a reference, so an unknown name yields a shared empty definition with no fields instead
// of a null pointer.
const db::TableDef &tableDef(const char *name)
{
    static const db::TableDef none;
    const db::TableDef *t = db::SchemaRegistry::instance().table(QString::fromLatin1(name));
    return t ? *t : none;
}

// A key range's end as the selection compares it: cut to the key's width, trailing blanks off
// (never a null text: that would bind NULL, which no row matches).
QString keyEnd(const QString &typed, int width)
{
    // The width counts QChars here, not Big5 bytes as big5Left does. "A1   " and "A1" both come
    // out as "A1".
    QString s = typed.isNull() ? QStringLiteral("") : typed.left(width);
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// An invalid date becomes an empty text that is not null, for the same reason as in keyEnd. Valid
// dates become yyyy-MM-dd, whose order as text is the order of the days.
QString iso(const QDate &d)
{
    return d.isValid() ? d.toString(Qt::ISODate) : QStringLiteral("");
}

// A key range: the from-end bounds only when given, the to-end always.
void keyRange(Where &w, const QString &field, const ReportInputs &in, const QString &range, int width)
{
    const QString from = keyEnd(in.from(range), width);
    if (!from.isEmpty())
        w.add(field + QStringLiteral(" >= ?"), from);
    // An empty to-end is still bound, so it lets through only rows whose key is blank. A NULL
    // field fails this comparison too.
    w.add(field + QStringLiteral(" <= ?"), keyEnd(in.to(range), width));
}

// The window's "dates" range; an empty end is the empty date, never a null text.
void period(Where &w, const QString &field, const ReportInputs &in)
{
    const QDate from = in.dateFrom(QStringLiteral("dates"));
    if (from.isValid())
        w.add(field + QStringLiteral(" >= ?"), iso(from));
    // With no end date the condition compares with the empty text, which leaves only rows whose
    // date is stored empty.
    w.add(field + QStringLiteral(" <= ?"), iso(in.dateTo(QStringLiteral("dates"))));
}

// A single key cut to its width; blank means no filter.
void equalKey(Where &w, const QString &field, const QString &value, int width)
{
    const QString v = keyEnd(value, width);
    if (!v.isEmpty())
        w.add(field + QStringLiteral(" = ?"), v);
}

// The select list of every field of a table under an alias, and the reading of them back.
QString allFields(const db::TableDef &t, const QString &alias)
{
    // The columns follow the order of t.fields. readFields counts on that order when it pairs each
    // value with its definition.
    QStringList cols;
    for (const db::FieldDef &f : t.fields)
        cols << alias + QStringLiteral(".\"") + f.name + QLatin1Char('"');
    return cols.join(QLatin1Char(','));
}

// The argument first is the position in the query where the table's own fields begin;
// fields.size() columns are read from there.
QVariantList readFields(const QSqlQuery &q, const db::TableDef &t, int first)
{
    QVariantList row;
    row.reserve(t.fields.size());
    for (int i = 0; i < t.fields.size(); ++i)
        row << db::fromStorage(t.fields.at(i), q.value(first + i));
    return row;
}

// Selected fields by name: "alias.field" as the field of a table.
struct Picks {
    struct Pick {
        db::FieldDef field;
        QString expr;
    };
    // The order of this list is the order of the select list, so the index given to value() is an
    // index into both.
    QList<Pick> picks;
    void add(const char *table, const char *alias, const char *field)
    {
        // A field the schema does not know is left out of the list, and the picks after it move up
        // by one. Code that uses fixed positions, such as n + 7 in selectPcashback, needs the full
        // list to be present.
        const db::FieldDef *f = tableDef(table).field(QString::fromLatin1(field));
        if (!f)
            return;
        picks.append({*f, QString::fromLatin1(alias) + QStringLiteral(".\"") + f->name + QLatin1Char('"')});
    }
    void add(const char *table, const char *alias, std::initializer_list<const char *> fields)
    {
        for (const char *f : fields)
            add(table, alias, f);
    }
    // The count tells the caller where further columns begin when it adds some to the SELECT
    // behind the picks.
    QString sql(int *count = nullptr) const
    {
        QStringList s;
        for (const Pick &p : picks)
            s << p.expr;
        if (count)
            *count = int(picks.size());
        return s.join(QLatin1Char(','));
    }
    QVariant value(const QSqlQuery &q, int first, int i) const
    {
        return db::fromStorage(picks.at(i).field, q.value(first + i));
    }
};

// Gives -1 for an unknown name. The callers pass the result straight to row.at(), so the names
// they ask for must exist in the table.
int fieldIndex(const db::TableDef &t, const QString &name)
{
    for (int i = 0; i < t.fields.size(); ++i)
        if (t.fields.at(i).name == name)
            return i;
    return -1;
}

// A variant that cannot be turned into a Decimal gives zero, so an amount that was not filled adds
// nothing to a sum.
Decimal dec(const QVariant &v)
{
    return v.value<Decimal>();
}

// Rows whose text column does not hold the typed text (case-sensitive, literal) are dropped.
void keepContaining(ReportTable &t, const QString &column, const QString &typed)
{
    // Only the test for blankness trims. The search itself uses the text as typed, blanks
    // included.
    if (typed.trimmed().isEmpty())
        return;
    // The matching rows are collected in a new table with the same columns, which then replaces
    // the caller's table.
    ReportTable kept(t.columns());
    for (const QVariantList &row : t.rows()) {
        if (row.value(t.columnIndex(column)).toString().contains(typed, Qt::CaseSensitive))
            kept.append(row);
    }
    t = kept;
}

void keepEqual(ReportTable &t, const QString &column, const QString &typed, int width)
{
    const QString key = keyEnd(typed, width);
    if (key.isEmpty())
        return;
    ReportTable kept(t.columns());
    const int c = t.columnIndex(column);
    for (const QVariantList &row : t.rows()) {
        // Both sides go through keyEnd, so a stored key padded with blanks still equals the typed
        // one.
        if (keyEnd(row.value(c).toString(), width) == key)
            kept.append(row);
    }
    t = kept;
}

// daypaySummary picks these after its other fields and recognises them by being the last seven.
const char *const kKinds[] = {"cashpay", "tranpay", "spay", "ttpay", "crdpay", "checkpay", "othpay"};

// Fills one table from two queries: first the receipts of orcashin with all their fields, then the
// deposits of orprepay, marked "*" in premark. Each part is sorted by date on its own, so the
// deposits follow the last receipt and are not mixed in among them.
ReportTable daypaySummary(db::DataSession &session, const ReportInputs &in)
{
    const db::TableDef &cashin = tableDef("orcashin");
    QList<db::FieldDef> columns = cashin.fields;
    columns += ReportTable::columnsOf({QStringLiteral("ctmname C(50)"), QStringLiteral("tel1 C(15)"),
                                       QStringLiteral("mobtel C(15)"), QStringLiteral("premark C(2)")});
    ReportTable t(columns);
    // putContact writes to this column and the two after it, so ctmname, tel1 and mobtel must stay
    // side by side in this order.
    const int name = t.columnIndex(QStringLiteral("ctmname"));
    // The name and telephones: of the row's stay when it names one, else of its booking.
    const QString contact = QStringLiteral(
        ", CASE WHEN %1.stayno <> '' THEN t.ctmname ELSE s.ctmname END"
        ", CASE WHEN %1.stayno <> '' THEN t.tel1 ELSE s.tel1 END"
        ", CASE WHEN %1.stayno <> '' THEN t.mobtel ELSE s.mobtel END");
    // The argument at is the position of the first of the three contact columns in the query.
    auto putContact = [&](QVariantList &row, const QSqlQuery &q, int at) {
        row[name] = text::big5Left(q.value(at).toString(), 50);
        row[name + 1] = text::big5Left(q.value(at + 1).toString(), 15);
        row[name + 2] = text::big5Left(q.value(at + 2).toString(), 15);
    };
    {
        Where w;
        keyRange(w, QStringLiteral("c.salesno"), in, QStringLiteral("staff"), 10);
        keyRange(w, QStringLiteral("c.ctmno"), in, QStringLiteral("customers"), 10);
        period(w, QStringLiteral("c.datadate"), in);
        // The left joins keep a receipt that has no stay or no booking. The one call of arg()
        // replaces every %1 in the contact text, and _id settles the order within a day.
        QSqlQuery q = runSelection(session,
                          QStringLiteral("SELECT ") + allFields(cashin, QStringLiteral("c"))
                              + contact.arg(QStringLiteral("c"))
                              + QStringLiteral(" FROM orcashin c LEFT JOIN stay t ON t.stayno = c.stayno"
                                               " LEFT JOIN orsalc s ON s.salcno = c.salcno")
                              + w.sql() + QStringLiteral(" ORDER BY c.datadate, c._id"),
                          w.values);
        const int n = int(cashin.fields.size());
        while (q.next()) {
            QVariantList row = readFields(q, cashin, 0);
            // Makes room for ctmname, tel1, mobtel and premark. This has to come before
            // putContact, which assigns to places that must already exist; premark stays empty for
            // a receipt.
            row << QString() << QString() << QString() << QString();
            putContact(row, q, n);
            t.append(row);
        }
    }
    {
        Picks p;
        p.add("orprepay", "p", {"salcno", "datadate", "salesno", "totpay", "remark", "recpno", "outmark",
                                "rpmark", "rctmname", "idno"});
        p.add("orsalc", "s", "ctmno");
        // The kinds have to be added last, since the loop below tells them from the other fields
        // by position alone.
        for (const char *k : kKinds)
            p.add("orprepay", "p", k);
        int n = 0;
        const QString picks = p.sql(&n);
        Where w;
        keyRange(w, QStringLiteral("p.salesno"), in, QStringLiteral("staff"), 10);
        keyRange(w, QStringLiteral("s.ctmno"), in, QStringLiteral("customers"), 10);
        period(w, QStringLiteral("p.datadate"), in);
        // A deposit has no stay: its booking gives the name.
        QSqlQuery q = runSelection(session,
                          QStringLiteral("SELECT ") + picks
                              + QStringLiteral(", s.ctmname, s.tel1, s.mobtel FROM orprepay p"
                                               " JOIN orsalc s ON s.salcno = p.salcno")
                              + w.sql() + QStringLiteral(" ORDER BY p.datadate, p._id"),
                          w.values);
        while (q.next()) {
            // The picks do not follow the table's column order, so a deposit starts as an empty
            // row and is filled by column name.
            const int r = t.appendEmpty();
            Decimal whole;
            for (int i = 0; i < n; ++i) {
                const QString field = p.picks.at(i).field.name;
                const QVariant v = p.value(q, 0, i);
                // With all 18 picks present, positions 11 to 17 are the kinds. A deposit of 1000
                // in cash and 500 by card shows 1500 in othpay, and the separate kinds are not
                // written.
                if (i >= n - 7)
                    whole += dec(v); // the seven kinds: folded into othpay below
                else
                    t.set(r, field, v);
            }
            t.set(r, QStringLiteral("othpay"), QVariant::fromValue(whole));
            t.set(r, QStringLiteral("premark"), QStringLiteral("*"));
            // The query lists the contact columns after the n picks, so they stand at n, n + 1 and
            // n + 2.
            t.set(r, QStringLiteral("ctmname"), text::big5Left(q.value(n).toString(), 50));
            t.set(r, QStringLiteral("tel1"), text::big5Left(q.value(n + 1).toString(), 15));
            t.set(r, QStringLiteral("mobtel"), text::big5Left(q.value(n + 2).toString(), 15));
        }
    }
    return t;
}

// DetailRows matches picks to columns by name, so a column renamed here without its field would no
// longer be filled. The name column holds 100 here against 50 in the summary.
QList<db::FieldDef> daypayDetailColumns()
{
    return ReportTable::columnsOf(
        {QStringLiteral("salcno C(15)"),   QStringLiteral("stayno C(15)"),   QStringLiteral("tpay N(14,4)"),
         QStringLiteral("tdis N(14,4)"),   QStringLiteral("cashino C(10)"),  QStringLiteral("datadate D"),
         QStringLiteral("ctmno C(10)"),    QStringLiteral("ctmname C(100)"), QStringLiteral("tel1 C(20)"),
         QStringLiteral("mobtel C(20)"),   QStringLiteral("stdate D"),       QStringLiteral("hamount N(14,4)"),
         QStringLiteral("tax N(14,4)"),    QStringLiteral("tamount N(14,4)"), QStringLiteral("samount N(14,4)"),
         QStringLiteral("cashpay N(14,4)"), QStringLiteral("tranpay N(14,4)"), QStringLiteral("spay N(14,4)"),
         QStringLiteral("ttpay N(14,4)"),  QStringLiteral("crdpay N(14,4)"), QStringLiteral("checkpay N(14,4)"),
         QStringLiteral("othpay N(14,4)"), QStringLiteral("salesno C(10)"),  QStringLiteral("dispay N(14,4)"),
         QStringLiteral("paytype C(50)"),  QStringLiteral("premark C(2)")});
}

// The detail rows: each pick goes to the column of its name (indices worked out once), the
// payment kinds are named as the row is made.
struct DetailRows {
    // Rows go straight into the caller's table, which must outlive this object. Its columns must
    // be final before construction, because the indices are taken there.
    ReportTable &t;
    QVariantList blank;
    int kinds[8] = {};
    int paytype = -1;
    explicit DetailRows(ReportTable &table) : t(table)
    {
        // A throwaway table with one empty row supplies the template from which row() starts.
        ReportTable one(t.columns());
        one.appendEmpty();
        blank = one.rows().first();
        // payKinds names the amounts by position, so this order must match its list of names, with
        // dispay last.
        const char *names[8] = {"cashpay", "tranpay", "spay", "ttpay", "crdpay", "checkpay", "othpay", "dispay"};
        for (int i = 0; i < 8; ++i)
            kinds[i] = t.columnIndex(QString::fromLatin1(names[i]));
        paytype = t.columnIndex(QStringLiteral("paytype"));
    }
    // Done once before the loop, so that no name is looked up for each row. The result runs
    // parallel to p.picks.
    QList<int> targets(const Picks &p) const
    {
        QList<int> to;
        for (const Picks::Pick &pick : p.picks)
            to << t.columnIndex(pick.field.name);
        return to;
    }
    QVariantList row(const Picks &p, const QList<int> &to, const QSqlQuery &q) const
    {
        QVariantList r = blank;
        // A pick without a column of its name is passed over. The deposits' totpay is one: the
        // caller puts it into tpay itself.
        for (int i = 0; i < to.size(); ++i)
            if (to.at(i) >= 0)
                r[to.at(i)] = p.value(q, 0, i);
        return r;
    }
    // Writes the names of the payment kinds into the caller's row and then adds it to the table,
    // so the amounts must be in place before the call.
    void append(QVariantList &r)
    {
        QList<Decimal> amounts;
        for (int k : kinds)
            amounts << dec(r.at(k));
        r[paytype] = payKinds(amounts);
        t.append(r);
    }
};

// Lists the settlement lines of orcashtra first and the deposits of orprepay after them, both
// through the same DetailRows so that they share one set of columns.
ReportTable daypayDetail(db::DataSession &session, const ReportInputs &in)
{
    ReportTable t(daypayDetailColumns());
    DetailRows out(t);
    {
        Picks p;
        p.add("orcashtra", "l", {"salcno", "stayno", "tpay", "tdis", "cashino", "datadate", "ctmno"});
        p.add("stay", "t", {"ctmname", "tel1", "mobtel", "stdate", "hamount", "tax", "tamount", "samount"});
        p.add("orcashin", "c", {"cashpay", "tranpay", "spay", "ttpay", "crdpay", "checkpay", "othpay",
                                "salesno", "dispay"});
        Where w;
        period(w, QStringLiteral("l.datadate"), in);
        keyRange(w, QStringLiteral("l.ctmno"), in, QStringLiteral("customers"), 10);
        keyRange(w, QStringLiteral("c.salesno"), in, QStringLiteral("staff"), 10);
        // A line is listed only if its receipt exists, while a missing stay just leaves its fields
        // unfilled. The amounts by kind belong to the receipt, so a receipt with two lines shows
        // them on both.
        QSqlQuery q = runSelection(session,
                          QStringLiteral("SELECT ") + p.sql()
                              + QStringLiteral(" FROM orcashtra l JOIN orcashin c ON c.cashino = l.cashino"
                                               " LEFT JOIN stay t ON t.stayno = l.stayno")
                              + w.sql() + QStringLiteral(" ORDER BY l.datadate, l._id"),
                          w.values);
        const QList<int> to = out.targets(p);
        while (q.next()) {
            QVariantList r = out.row(p, to, q);
            out.append(r);
        }
    }
    {
        Picks p;
        // totpay must stay second in this call, because the loop below reads it as pick 1.
        p.add("orprepay", "p", {"salcno", "totpay", "datadate"});
        p.add("orsalc", "s", {"ctmno", "ctmname", "tel1", "mobtel", "hamount", "tax", "tamount", "samount"});
        p.add("orprepay", "p", {"cashpay", "tranpay", "spay", "ttpay", "crdpay", "checkpay", "othpay", "salesno"});
        Where w;
        keyRange(w, QStringLiteral("p.salesno"), in, QStringLiteral("staff"), 10);
        keyRange(w, QStringLiteral("s.ctmno"), in, QStringLiteral("customers"), 10);
        period(w, QStringLiteral("p.datadate"), in);
        QSqlQuery q = runSelection(session,
                          QStringLiteral("SELECT ") + p.sql()
                              + QStringLiteral(" FROM orprepay p JOIN orsalc s ON s.salcno = p.salcno")
                              + w.sql() + QStringLiteral(" ORDER BY p.datadate, p._id"),
                          w.values);
        const QList<int> to = out.targets(p);
        const int tpay = t.columnIndex(QStringLiteral("tpay")), name = t.columnIndex(QStringLiteral("ctmname"));
        while (q.next()) {
            QVariantList r = out.row(p, to, q);
            r[tpay] = p.value(q, 0, 1); // the deposit's totpay
            // The asterisk marks a deposit in this format. It is part of the name by the time
            // selectPdaypay filters, so typing "*" as the name finds the deposits.
            r[name] = QStringLiteral("*") + r.at(name).toString().trimmed();
            out.append(r);
        }
    }
    return t;
}

} // namespace

QString payKinds(const QList<Decimal> &eightKinds)
{
    static const char *const names[] = {"現金", "轉帳", "劃撥", "匯款", "信用卡", "期票", "其他", "折讓"};
    QString s;
    for (int i = 0; i < 8 && i < eightKinds.size(); ++i) {
        if (!eightKinds.at(i).isZero())
            s += QString::fromUtf8(names[i]) + QChar(0x3000);
    }
    return s;
}

ReportTable selectPdaypay(db::DataSession &session, const ReportInputs &in)
{
    // Only format 2 gives the detail rows; other numbers give the summary.
    ReportTable t = in.number(QStringLiteral("format"), 1) == 2 ? daypayDetail(session, in)
                                                                 : daypaySummary(session, in);
    // Both filters work on the finished rows, so they see the name as the report shows it: in the
    // summary it comes from the stay or the booking and is already cut to 50 Big5 bytes.
    keepContaining(t, QStringLiteral("ctmname"), in.text(QStringLiteral("ctmname")));
    keepEqual(t, QStringLiteral("salcno"), in.text(QStringLiteral("salcno")), 15);
    return t;
}

// Lists the revoke records with data of their bookings. A row is built from left to right as the
// revoke fields, the nine picks, the name of the kind and the sum already paid, and the column
// list has to keep that order.
ReportTable selectPcashback(db::DataSession &session, const ReportInputs &in)
{
    const db::TableDef &revoke = tableDef("revoke");
    QList<db::FieldDef> columns = revoke.fields;
    columns += ReportTable::columnsOf(
        {QStringLiteral("ctmname C(100)"), QStringLiteral("tel1 C(20)"), QStringLiteral("mobtel C(20)"),
         QStringLiteral("tamount N(14,4)"), QStringLiteral("orpay N(14,4)"), QStringLiteral("backpay N(14,4)"),
         QStringLiteral("ctmno C(10)"), QStringLiteral("moneypay N(14,4)"), QStringLiteral("discount N(14,4)"),
         QStringLiteral("backtype C(10)"), QStringLiteral("pastpay N(12,4)")});
    ReportTable t(columns);
    Picks p;
    // Positions in this list are used below, counted from the end of the revoke fields: ctmname is
    // n, moneypay n + 7 and discount n + 8.
    p.add("orsalc", "s", {"ctmname", "tel1", "mobtel", "tamount", "orpay", "backpay", "ctmno", "moneypay",
                          "discount"});
    Where w;
    period(w, QStringLiteral("r.datadate"), in);
    keyRange(w, QStringLiteral("s.ctmno"), in, QStringLiteral("customers"), 10);
    QSqlQuery q = runSelection(session,
                      QStringLiteral("SELECT ") + allFields(revoke, QStringLiteral("r")) + QLatin1Char(',') + p.sql()
                          + QStringLiteral(" FROM revoke r JOIN orsalc s ON s.salcno = r.salcno") + w.sql()
                          + QStringLiteral(" ORDER BY r._id"),
                      w.values);
    const int n = int(revoke.fields.size());
    const QString typed = in.text(QStringLiteral("ctmname"));
    const QString staff = keyEnd(in.text(QStringLiteral("salesno")), 10);
    // Values 1 to 4 keep only records with the matching flag set; another value, such as 5, leaves
    // the kind unfiltered.
    const int kind = in.number(QStringLiteral("kind"), 5);
    static const char *const kindNames[] = {"取消", "保留", "沒收", "退還"};
    while (q.next()) {
        QVariantList row = readFields(q, revoke, 0);
        for (int i = 0; i < p.picks.size(); ++i)
            row << p.value(q, n, i);
        // This filter and the two after it skip the record before the last two columns are added,
        // so only complete rows reach the table.
        if (!typed.trimmed().isEmpty() && !row.at(n).toString().contains(typed, Qt::CaseSensitive))
            continue;
        if (!staff.isEmpty() && keyEnd(row.at(fieldIndex(revoke, QStringLiteral("salesno"))).toString(), 10) != staff)
            continue;
        int flags[4];
        // The fields count from 1 and the array from 0: backmk1 goes to flags[0], backmk4 to
        // flags[3].
        for (int k = 0; k < 4; ++k)
            flags[k] = row.at(fieldIndex(revoke, QStringLiteral("backmk%1").arg(k + 1))).toInt();
        if (kind >= 1 && kind <= 4 && flags[kind - 1] != 1)
            continue;
        QString backtype;
        // The first flag that is set gives the name: flags 0, 1, 0, 1 give "保留". With none set the
        // text stays empty.
        for (int k = 0; k < 4 && backtype.isEmpty(); ++k)
            if (flags[k] == 1)
                backtype = QString::fromUtf8(kindNames[k]);
        // The last column, pastpay, is moneypay plus discount of the booking.
        row << backtype << QVariant::fromValue(dec(row.at(n + 7)) + dec(row.at(n + 8)));
        t.append(row);
    }
    return t;
}

namespace {

// The stays of a selection with their computed balance columns.
QSqlQuery staysQuery(db::DataSession &session, const Where &w, const QString &order, bool withRoom)
{
    const db::TableDef &stay = tableDef("stay");
    // The room name follows all the stay fields, so it is read at fields.size(). The left join
    // keeps stays whose room is missing. A Where that mentions the alias h needs withRoom, or the
    // query would name a table it does not join.
    return runSelection(session,
               QStringLiteral("SELECT ") + allFields(stay, QStringLiteral("t"))
                   + (withRoom ? QStringLiteral(", h.hsname FROM stay t LEFT JOIN house h ON h.hsno = t.hsno")
                               : QStringLiteral(" FROM stay t"))
                   + w.sql() + order,
               w.values);
}

struct Balance {
    Decimal passpay, nowunpay;
};

// Works out what the guest has settled and what is still open. With tamount 10000, orpay 3000,
// moneypay 5000 and discount 500, passpay is 5500 and nowunpay 1500. The deposit side, orpay,
// lowers the open amount but is not counted in passpay. The two results are given in the order of
// the struct's members.
Balance balanceOf(const db::TableDef &stay, const QVariantList &row)
{
    auto v = [&](const char *f) { return dec(row.at(fieldIndex(stay, QString::fromLatin1(f)))); };
    return {v("moneypay") + v("discount"), v("tamount") - v("orpay") - v("moneypay") - v("discount")};
}

} // namespace

// Lists the stays that still have something to pay, with the room name and both balances. The
// balance is computed from the row and tested here, not in the SQL.
ReportTable selectPunpay(db::DataSession &session, const ReportInputs &in)
{
    const db::TableDef &stay = tableDef("stay");
    QList<db::FieldDef> columns = stay.fields;
    columns += ReportTable::columnsOf(
        {QStringLiteral("hsname C(60)"), QStringLiteral("nowunpay N(12,4)"), QStringLiteral("passpay N(12,4)")});
    ReportTable t(columns);
    Where w;
    keyRange(w, QStringLiteral("t.ctmno"), in, QStringLiteral("customers"), 10);
    period(w, QStringLiteral("t.datadate"), in);
    keyRange(w, QStringLiteral("t.hsno"), in, QStringLiteral("rooms"), 15);
    // A stay whose room is missing has no room type: a type filter drops it.
    equalKey(w, QStringLiteral("h.hstno"), in.text(QStringLiteral("hstno")), 10);
    equalKey(w, QStringLiteral("t.salesno"), in.text(QStringLiteral("salesno")), 10);
    QSqlQuery q = staysQuery(session, w, QStringLiteral(" ORDER BY t._id"), true);
    const int n = int(stay.fields.size());
    while (q.next()) {
        QVariantList row = readFields(q, stay, 0);
        const Balance b = balanceOf(stay, row);
        // Settled and overpaid stays are left out. The raw value is exact, so even 0.0001 still
        // open keeps a stay in the list.
        if (b.nowunpay.raw() <= 0)
            continue;
        // The order must follow the columns added above: room name, open amount, settled amount.
        // selectPctmde has the two amounts the other way round.
        row << q.value(n).toString().trimmed() << QVariant::fromValue(b.nowunpay) << QVariant::fromValue(b.passpay);
        t.append(row);
    }
    return t;
}

// Lists all stays of the chosen period and customers, settled ones included, which is where it
// differs from selectPunpay.
ReportTable selectPctmde(db::DataSession &session, const ReportInputs &in)
{
    const db::TableDef &stay = tableDef("stay");
    QList<db::FieldDef> columns = stay.fields;
    columns += ReportTable::columnsOf({QStringLiteral("passpay N(13,4)"), QStringLiteral("nowunpay N(14,4)")});
    ReportTable t(columns);
    Where w;
    period(w, QStringLiteral("t.datadate"), in);
    keyRange(w, QStringLiteral("t.ctmno"), in, QStringLiteral("customers"), 10);
    equalKey(w, QStringLiteral("t.salcno"), in.text(QStringLiteral("salcno")), 15);
    // Sorting by customer first keeps a customer's stays together in date order. No condition here
    // uses the room, so the join is not asked for.
    QSqlQuery q = staysQuery(session, w, QStringLiteral(" ORDER BY t.ctmno, t.datadate, t._id"), false);
    while (q.next()) {
        QVariantList row = readFields(q, stay, 0);
        const Balance b = balanceOf(stay, row);
        row << QVariant::fromValue(b.passpay) << QVariant::fromValue(b.nowunpay);
        t.append(row);
    }
    return t;
}

} // namespace vm::reports

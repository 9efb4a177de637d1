/*
 * Gives callers a view of the store as named tables: each is open in a TableSet under a lower-case
 * alias, with a row pointer, an order and a lock count. The locks of a set share one write
 * transaction, begun by the first lock and committed when the last is given back, so what is
 * written in between is stored together. A lookup parses its result text into an expression tree,
 * checks the types, reads the fields it names by SQL and evaluates the tree on the row found.
 * Gengraph() builds a temporary chart table out of these same parts.
 */
#include "common/tablehelpers.h"

#include "common/chartobject.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"
#include "platform/text/trim.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vm {

using db::FieldDef;
using db::FieldType;
using db::TableDef;
using vm::text::Decimal;

// Reaches the private members of the set and its tables for the helpers of this file.
struct TableHelpersAccess
{
    // The set owns the table through a unique_ptr, so the returned pointer stays good while
    // further tables are added. It ends with close() or with the set.
    static OpenTable *add(TableSet &set, const TableDef *def, const QString &alias, bool exclusive, bool temporary)
    {
        auto t = std::make_unique<OpenTable>();
        t->m_set = &set;
        t->m_def = def;
        t->m_alias = alias;
        t->m_exclusive = exclusive;
        t->m_temporary = temporary;
        set.m_tables.push_back(std::move(t));
        return set.m_tables.back().get();
    }
    // An OpenTable holds only a raw pointer to its definition, so a definition made at run time
    // has to be kept by the set. close() leaves it here; it goes with the set.
    static const TableDef *keepDef(TableSet &set, std::unique_ptr<TableDef> def)
    {
        set.m_tempDefs.push_back(std::move(def));
        return set.m_tempDefs.back().get();
    }
    // Only the tag's name is kept; orderBy() looks up its fields at each query.
    static void setOrder(OpenTable &t, const QString &tag) { t.m_order = tag; }
    // The id is the row's _id; -1 stands for no current row.
    static void setRecno(OpenTable &t, qint64 id) { t.m_recno = id; }
    static bool lock(OpenTable &t, const QString &chineseText, const QString &englishText);
    static bool unlock(OpenTable &t);
};

namespace {

// Free functions have no QObject::tr(), so the translation context is named here. Translations are
// found under exactly this context.
QString tr(const char *text)
{
    return QCoreApplication::translate("vm::tablehelpers", text);
}

// C:\data\Room.DBF becomes room. Backslashes are turned first because QFileInfo does not split at
// them on every platform. Only the last extension is dropped, so a.b.dbf gives a.b.
QString aliasOf(const QString &name)
{
    QString n = name.trimmed();
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QFileInfo(n).completeBaseName().trimmed().toLower();
}

// ---- result expressions -------------------------------------------------------------------

enum class EType { Text, Number, Date, Logical, Invalid };

// One node of a parsed result text. Field, Number and Str are leaves that use field, num and str;
// Neg uses a alone, and the other operations use both a and b.
struct Expr
{
    enum Op { Field, Number, Str, Add, Sub, Mul, Div, Neg } op = Number;
    const FieldDef *field = nullptr;
    Decimal num;
    QString str;
    std::unique_ptr<Expr> a, b;
    // Stays Invalid until typeOf() has run. evaluate() reads it to tell joined texts, date sums
    // and number sums apart.
    EType type = EType::Invalid;
};

// Recursive descent parser in which each level calls the next tighter one: sums, products,
// factors. So 2+3*4 is 2+(3*4), and the loops group from the left: 10-2-3 is (10-2)-3 = 5. A level
// that returns null has set m_error, or the level below it has. One parser object serves one
// parse().
class ExprParser
{
public:
    ExprParser(const TableDef &t, const QString &text) : m_t(t), m_s(text) {}

    std::unique_ptr<Expr> parse(QString *why)
    {
        auto e = parseSum();
        skipSpace();
        // A text such as "qty price" parses as qty and stops there; the rest is reported instead
        // of being dropped.
        if (e && m_pos < m_s.size())
            m_error = tr("無法識別的內容:%1").arg(m_s.mid(m_pos));
        if (!m_error.isEmpty()) {
            if (why)
                *why = m_error;
            return nullptr;
        }
        return e;
    }
    // Each field once, in the order of first use. lookup() and getbfldname() select their columns
    // in this order and read the values back by position.
    QList<const FieldDef *> fields() const { return m_fields; }

private:
    void skipSpace()
    {
        while (m_pos < m_s.size() && m_s.at(m_pos).isSpace())
            ++m_pos;
    }
    // Skips blanks first. On a mismatch it stays on the next character that is not blank, so a
    // caller can try one sign after another.
    bool take(QChar c)
    {
        skipSpace();
        if (m_pos < m_s.size() && m_s.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    static std::unique_ptr<Expr> binary(Expr::Op op, std::unique_ptr<Expr> a, std::unique_ptr<Expr> b)
    {
        auto e = std::make_unique<Expr>();
        e->op = op;
        e->a = std::move(a);
        e->b = std::move(b);
        return e;
    }
    std::unique_ptr<Expr> parseSum()
    {
        auto e = parseProduct();
        while (e) {
            if (take(QLatin1Char('+')))
                e = binary(Expr::Add, std::move(e), parseProduct());
            else if (take(QLatin1Char('-')))
                e = binary(Expr::Sub, std::move(e), parseProduct());
            else
                break;
            // The right side could not be parsed and m_error is set. A node without b must not get
            // out, because typeOf() follows both sides.
            if (!e->b)
                return nullptr;
        }
        return e;
    }
    std::unique_ptr<Expr> parseProduct()
    {
        auto e = parseFactor();
        while (e) {
            if (take(QLatin1Char('*')))
                e = binary(Expr::Mul, std::move(e), parseFactor());
            else if (take(QLatin1Char('/')))
                e = binary(Expr::Div, std::move(e), parseFactor());
            else
                break;
            // Same rule as in parseSum(): a missing right factor ends the parse.
            if (!e->b)
                return nullptr;
        }
        return e;
    }
    std::unique_ptr<Expr> parseFactor()
    {
        skipSpace();
        if (m_pos >= m_s.size()) {
            m_error = tr("運算式不完整");
            return nullptr;
        }
        // Read before the take() calls. They do not move on when they fail, so c is still the
        // current character in the branches further down.
        const QChar c = m_s.at(m_pos);
        if (take(QLatin1Char('('))) {
            auto e = parseSum();
            if (e && !take(QLatin1Char(')'))) {
                m_error = tr("缺少右括號");
                return nullptr;
            }
            return e;
        }
        // The minus binds to the next factor alone, so -2*3 is (-2)*3. As the method calls itself,
        // --5 and -(a+b) work too.
        if (take(QLatin1Char('-'))) {
            auto inner = parseFactor();
            if (!inner)
                return nullptr;
            auto e = std::make_unique<Expr>();
            e->op = Expr::Neg;
            e->a = std::move(inner);
            return e;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // The text runs to the next quote of the same kind and there is no escape. A single
            // quote can therefore stand only inside double quotes, and the other way round. Two
            // quotes in a row give an empty text.
            const qsizetype end = m_s.indexOf(c, m_pos + 1);
            if (end < 0) {
                m_error = tr("字串未結束");
                return nullptr;
            }
            auto e = std::make_unique<Expr>();
            e->op = Expr::Str;
            e->str = m_s.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return e;
        }
        if (c.isDigit() || c == QLatin1Char('.')) {
            qsizetype end = m_pos;
            while (end < m_s.size() && (m_s.at(end).isDigit() || m_s.at(end) == QLatin1Char('.')))
                ++end;
            // The whole run of digits and dots goes to Decimal::parse(), so a run it rejects is
            // shown in full in the message.
            const auto d = Decimal::parse(m_s.mid(m_pos, end - m_pos));
            if (!d) {
                m_error = tr("數字錯誤:%1").arg(m_s.mid(m_pos, end - m_pos));
                return nullptr;
            }
            auto e = std::make_unique<Expr>();
            e->op = Expr::Number;
            e->num = *d;
            m_pos = end;
            return e;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype end = m_pos;
            while (end < m_s.size() && (m_s.at(end).isLetterOrNumber() || m_s.at(end) == QLatin1Char('_')))
                ++end;
            const QString name = m_s.mid(m_pos, end - m_pos);
            // Names are checked against the definition here, before any SQL is built, so the
            // SELECT gets its result columns from the definition and not from the caller's text.
            const FieldDef *f = m_t.field(name);
            if (!f) {
                m_error = tr("欄位不存在:%1.%2").arg(m_t.name, name);
                return nullptr;
            }
            m_pos = end;
            if (!m_fields.contains(f))
                m_fields << f;
            auto e = std::make_unique<Expr>();
            e->op = Expr::Field;
            e->field = f;
            return e;
        }
        m_error = tr("無法識別的內容:%1").arg(m_s.mid(m_pos));
        return nullptr;
    }

    // Held by reference, and the field pointers of the tree point into it. The definition must
    // outlive the parser and every Expr it returned.
    const TableDef &m_t;
    QString m_s;
    qsizetype m_pos = 0;
    QString m_error;
    QList<const FieldDef *> m_fields;
};

// Works from the leaves upward and stores the type in the nodes as it goes. Invalid spreads: a
// node with an Invalid side is Invalid itself, so checkResult() needs to look only at the root. It
// has to run before evaluate().
EType typeOf(Expr &e)
{
    switch (e.op) {
    case Expr::Field:
        switch (e.field->type) {
        case FieldType::Char:
        case FieldType::Memo: return e.type = EType::Text;
        case FieldType::Numeric:
        case FieldType::Integer: return e.type = EType::Number;
        case FieldType::Date: return e.type = EType::Date;
        case FieldType::Logical: return e.type = EType::Logical;
        }
        return e.type = EType::Invalid;
    case Expr::Number: return e.type = EType::Number;
    case Expr::Str: return e.type = EType::Text;
    case Expr::Neg: return e.type = typeOf(*e.a) == EType::Number ? EType::Number : EType::Invalid;
    case Expr::Add: {
        const EType a = typeOf(*e.a), b = typeOf(*e.b);
        if (a == b && (a == EType::Text || a == EType::Number))
            return e.type = a;
        // A date may stand only on the left: date+3 is a date, 3+date is Invalid.
        if (a == EType::Date && b == EType::Number)
            return e.type = EType::Date;
        return e.type = EType::Invalid;
    }
    case Expr::Sub: {
        const EType a = typeOf(*e.a), b = typeOf(*e.b);
        if (a == EType::Number && b == EType::Number)
            return e.type = EType::Number;
        if (a == EType::Date && b == EType::Number)
            return e.type = EType::Date;
        // The difference of two dates is a number of days.
        if (a == EType::Date && b == EType::Date)
            return e.type = EType::Number;
        return e.type = EType::Invalid;
    }
    case Expr::Mul:
    case Expr::Div:
        // When the left side is no number the right side is not visited and keeps no type. That
        // does no harm, as the whole expression is refused.
        return e.type = typeOf(*e.a) == EType::Number && typeOf(*e.b) == EType::Number ? EType::Number : EType::Invalid;
    }
    return EType::Invalid;
}

// Decimals and integers are taken over directly; any other value goes through its text.
Decimal toNumber(const QVariant &v)
{
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    if (v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong)
        return Decimal(v.toLongLong());
    return Decimal::fromString(v.toString());
}

// The value of an expression on one row (fields already in their C++ form). Text fields inside
// a concatenation keep their full width, as stored fields always were padded.
QVariant evaluate(const Expr &e, const QHash<const FieldDef *, QVariant> &row, bool padText = false)
{
    switch (e.op) {
    case Expr::Field: {
        const QVariant v = row.value(e.field);
        // Padding is asked for inside a concatenation and by getbfldname(). Without it a field
        // gives its value as read.
        if (padText && e.field->type == FieldType::Char)
            return vm::text::big5PadRight(v.toString(), e.field->width);
        return v;
    }
    case Expr::Number: return QVariant::fromValue(e.num);
    case Expr::Str: return e.str;
    case Expr::Neg: return QVariant::fromValue(-toNumber(evaluate(*e.a, row)));
    case Expr::Add:
        // With AB in a C(4) field and C in a C(3) field the join is "AB  C  ", and the outermost
        // level trims it to "AB  C". An inner join stays padded, so that the next part starts in
        // its proper column.
        if (e.type == EType::Text) {
            // Joined texts keep the inner widths; the whole is right-trimmed like any text value.
            const QString joined = evaluate(*e.a, row, true).toString() + evaluate(*e.b, row, true).toString();
            return padText ? joined : text::trimRight(joined);
        }
        // Only the whole part of the number counts as days. QDate::addDays() on an empty date
        // gives an empty date again.
        if (e.type == EType::Date)
            return evaluate(*e.a, row).toDate().addDays(toNumber(evaluate(*e.b, row)).integerPart());
        return QVariant::fromValue(toNumber(evaluate(*e.a, row)) + toNumber(evaluate(*e.b, row)));
    case Expr::Sub:
        if (e.type == EType::Date)
            return evaluate(*e.a, row).toDate().addDays(-toNumber(evaluate(*e.b, row)).integerPart());
        // Here e.type is Number while the left side is a date, so this is date minus date: 10
        // March less 7 March gives 3. An empty date on either side gives 0.
        if (e.a->type == EType::Date) {
            const QDate a = evaluate(*e.a, row).toDate(), b = evaluate(*e.b, row).toDate();
            return QVariant::fromValue(Decimal(a.isValid() && b.isValid() ? b.daysTo(a) : 0));
        }
        return QVariant::fromValue(toNumber(evaluate(*e.a, row)) - toNumber(evaluate(*e.b, row)));
    case Expr::Mul: return QVariant::fromValue(toNumber(evaluate(*e.a, row)) * toNumber(evaluate(*e.b, row)));
    case Expr::Div: return QVariant::fromValue(toNumber(evaluate(*e.a, row)) / toNumber(evaluate(*e.b, row)));
    }
    return {};
}

// A checked result expression of a table.
struct Result
{
    std::unique_ptr<Expr> expr;
    QList<const FieldDef *> fields;

    bool ok() const { return expr != nullptr; }
    // The typed empty value: "" for text, 0 for numbers, the empty date, false.
    QVariant empty() const
    {
        // A plain field has an empty value of its own; a calculated result goes by its type. Call
        // this only when ok() is true, as it reads expr.
        if (expr->op == Expr::Field)
            return db::emptyValue(*expr->field);
        switch (expr->type) {
        case EType::Number: return QVariant::fromValue(Decimal());
        case EType::Date: return QDate();
        case EType::Logical: return false;
        default: return QString();
        }
    }
};

// Parses, checks the types and shows the message itself, so callers only test ok(). The fields are
// filled in only for a valid expression.
Result checkResult(const TableDef &t, const QString &text)
{
    Result r;
    QString why;
    ExprParser p(t, text);
    r.expr = p.parse(&why);
    // The text can be well formed and still make no sense, such as a text field times 2. Dropping
    // the tree turns this into the same failure as a parse error.
    if (r.expr && typeOf(*r.expr) == EType::Invalid) {
        why = tr("運算式型態不符:%1").arg(text);
        r.expr.reset();
    }
    if (!r.expr) {
        msgbox(tr2(tr("W查詢條件錯誤(%1):%2").arg(t.name, why),
                   QStringLiteral("WInvalid lookup on %1: %2").arg(t.name, why)));
        return r;
    }
    r.fields = p.fields();
    return r;
}

QString readErrorText(const TableDef &t, const QSqlError &e)
{
    return tr2(tr("W資料無法讀取(%1):%2").arg(t.name, e.text()),
               QStringLiteral("WData cannot be read(%1): %2").arg(t.name, e.text()));
}

// Shows the message itself, so callers just leave with a blank or null result.
OpenTable *aliasOrMessage(TableSet &set, const QString &alias)
{
    OpenTable *t = set.table(alias);
    if (!t)
        msgbox(tr2(tr("W檔案未開啟(%1)").arg(alias.trimmed()),
                   QStringLiteral("WTable not open(%1)").arg(alias.trimmed())));
    return t;
}

// The _id comes last, so rows with equal index fields keep a fixed order and the first match is
// the same row each time. Without an order, or with a tag the table does not have, _id alone
// decides.
QString orderBy(const OpenTable &t)
{
    QStringList cols;
    if (!t.order().isEmpty()) {
        for (const db::IndexDef &ix : t.def().indexes)
            if (ix.tag.compare(t.order(), Qt::CaseInsensitive) == 0)
                for (const QString &f : ix.fields)
                    cols << db::quoteName(f.toLower());
    }
    cols << QStringLiteral("\"_id\"");
    return cols.join(QLatin1String(", "));
}

// The first row (in the table's order) whose key fields equal the keys; the row pointer follows.
QVariant lookup(OpenTable &t, const QList<QPair<QString, QVariant>> &keys, const QString &resultText, bool emptyText)
{
    const TableDef &def = t.def();
    const Result res = checkResult(def, resultText);
    // There is no checked expression to take a typed empty value from, so an invalid result text
    // gives a blank text.
    if (!res.ok())
        return QString();
    QStringList where;
    QVariantList binds;
    for (const auto &k : keys) {
        const FieldDef *f = def.field(k.first);
        if (!f) {
            msgbox(tr2(tr("W查詢條件錯誤(%1):欄位不存在:%1.%2").arg(def.name, k.first),
                       QStringLiteral("WInvalid lookup on %1: no field %2").arg(def.name, k.first)));
            return QString();
        }
        where << db::quoteName(f->name.toLower()) + QStringLiteral(" = ?");
        // The key is converted by its field's definition and bound as a parameter, so quotes
        // inside a key cannot disturb the statement.
        binds << db::toStorage(*f, k.second);
    }
    // _id is column 0 and feeds the row pointer. The result's fields follow it, hence the i + 1
    // when the values are read.
    QStringList cols{QStringLiteral("\"_id\"")};
    for (const FieldDef *f : res.fields)
        cols << db::quoteName(f->name.toLower());
    QSqlQuery q(t.set().database());
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4 LIMIT 1")
                  .arg(cols.join(QLatin1String(", ")), db::quoteName(def.name.toLower()),
                       where.join(QLatin1String(" AND ")), orderBy(t)));
    for (const QVariant &b : binds)
        q.addBindValue(b);
    // A failed read leaves the row pointer where it was, unlike a search without a match, which
    // sets it to -1.
    if (!q.exec()) {
        msgbox(readErrorText(def, q.lastError()));
        return emptyText ? QVariant(QString()) : res.empty();
    }
    if (!q.next()) {
        TableHelpersAccess::setRecno(t, -1);
        return emptyText ? QVariant(QString()) : res.empty();
    }
    TableHelpersAccess::setRecno(t, q.value(0).toLongLong());
    QHash<const FieldDef *, QVariant> row;
    for (int i = 0; i < res.fields.size(); ++i)
        row.insert(res.fields.at(i), db::fromStorage(*res.fields.at(i), q.value(i + 1)));
    return evaluate(*res.expr, row);
}

// Reads one column definition: "Amount n(10,2)" gives the field amount, Numeric, width 10, 2
// decimals. The name is made lower case. The returned field counts only when ok is true.
FieldDef parseFieldDefinition(const QString &text, bool *ok)
{
    static const QRegularExpression re(
        QStringLiteral(R"(^\s*([A-Za-z_][A-Za-z0-9_]*)\s+([CNDMIL])\s*(?:\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))?\s*$)"),
        QRegularExpression::CaseInsensitiveOption);
    FieldDef f;
    const auto m = re.match(text);
    *ok = m.hasMatch();
    if (!*ok)
        return f;
    f.name = m.captured(1).toLower();
    const QChar type = m.captured(2).at(0).toUpper();
    // A width left out is captured as an empty text and becomes 0, which C and N refuse below.
    const int width = m.captured(3).toInt();
    const int decimals = m.captured(4).toInt();
    switch (type.unicode()) {
    case 'C': f.type = FieldType::Char; f.width = width; *ok = width > 0 && width <= 254; break;
    case 'N': f.type = FieldType::Numeric; f.width = width; f.decimals = decimals;
              *ok = width > 0 && width <= 20 && decimals <= 4 && decimals < width; break;
    case 'D': f.type = FieldType::Date; f.width = 8; break;
    case 'M': f.type = FieldType::Memo; break;
    case 'I': f.type = FieldType::Integer; f.width = 4; break;
    case 'L': f.type = FieldType::Logical; f.width = 1; break;
    default: *ok = false;
    }
    return f;
}

} // namespace

// ---- TableSet ---------------------------------------------------------------------------------

TableSet::TableSet(const QSqlDatabase &db) : m_db(db) {}

// Uses the connection of the current store. Without a store m_db stays an invalid connection, on
// which queries fail.
TableSet::TableSet()
{
    if (db::Store *s = db::Store::current())
        m_db = s->connection();
}

TableSet::~TableSet()
{
    // The transaction has to end before the tables are dropped; a DROP made inside it would be
    // undone by the rollback.
    m_tx.reset();   // rolls back what was written under locks never released
    // A temporary table created under a lock is already gone with the rollback, hence IF EXISTS.
    for (const auto &t : m_tables)
        if (t->isTemporary() && m_db.isOpen())
            QSqlQuery(m_db).exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(db::quoteName(t->def().name)));
}

// Accepts a path or a name in any case, because the argument goes through the same aliasOf() that
// made the stored aliases.
OpenTable *TableSet::table(const QString &alias) const
{
    const QString a = aliasOf(alias);
    for (const auto &t : m_tables)
        if (t->alias() == a)
            return t.get();
    return nullptr;
}

QStringList TableSet::aliases() const
{
    QStringList out;
    for (const auto &t : m_tables)
        out << t->alias();
    return out;
}

// Destroys the OpenTable, so pointers to it must not be used afterwards. An alias that is not open
// is ignored.
void TableSet::close(const QString &alias)
{
    OpenTable *t = table(alias);
    if (!t)
        return;
    // Giving back the locks commits when no other table of the set holds one. Closing therefore
    // stores what was written; call rollbackLocks() first to undo it.
    if (t->lockCount() > 0)
        unlockdb(*t);
    if (t->isTemporary())
        QSqlQuery(m_db).exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(db::quoteName(t->def().name)));
    for (auto it = m_tables.begin(); it != m_tables.end(); ++it)
        if (it->get() == t) {
            m_tables.erase(it);
            break;
        }
}

bool TableSet::holdsLock() const { return m_locks > 0; }

// Undoes what was written through the set's transaction since its first lock, for all tables and
// not just one. The tables stay open, and their row pointers are left as they are.
void TableSet::rollbackLocks()
{
    if (m_tx)
        m_tx->rollback();
    m_tx.reset();
    m_locks = 0;
    for (const auto &t : m_tables)
        t->m_locks = 0;
}

// ---- opening and locking ----------------------------------------------------------------------

OpenTable *openfile(TableSet &set, const QString &cTablename)
{
    const QString alias = aliasOf(cTablename);
    // A second open gives the same OpenTable, so both callers share its order, row pointer and
    // locks.
    if (OpenTable *t = set.table(alias))
        return t;
    // Opening reads nothing from the store; it only finds the definition. An unknown name is
    // logged and gives null without a message to the user.
    const TableDef *def = db::SchemaRegistry::instance().table(alias);
    if (!def) {
        qWarning("openfile: no table named %s", qPrintable(alias));
        return nullptr;
    }
    return TableHelpersAccess::add(set, def, alias, false, false);
}

OpenTable *openonly(TableSet &set, const QString &cTablename)
{
    const QString alias = aliasOf(cTablename);
    // Refuses a table this set already has open, under whichever way it was opened. Other sets and
    // other stations are not asked.
    if (set.table(alias)) {
        QString shown = cTablename;
        shown.remove(QLatin1Char(' '));
        msgbox(tr2(tr("W檔案使用中"),
                   QStringLiteral("WFile in use")) + QLatin1Char('(') + shown + QLatin1Char(')'));
        return nullptr;
    }
    const TableDef *def = db::SchemaRegistry::instance().table(alias);
    if (!def) {
        qWarning("openonly: no table named %s", qPrintable(alias));
        return nullptr;
    }
    return TableHelpersAccess::add(set, def, alias, true, false);
}

// All tables of a set share one write transaction. The first lock begins it, and later locks, on
// the same table or another, only raise the counts. False means that nothing was counted, so no
// unlock is due.
bool TableHelpersAccess::lock(OpenTable &t, const QString &chineseText, const QString &englishText)
{
    TableSet &set = *t.m_set;
    if (!set.m_tx) {
        for (;;) {
            auto tx = std::make_unique<db::WriteTransaction>(set.m_db);
            if (tx->isActive()) {
                set.m_tx = std::move(tx);
                break;
            }
            // Only a busy store is worth a retry; any other error is shown and ends the attempt.
            if (!tx->isBusy()) {
                msgbox(db::writeError(&t.def(), tx->error()));
                return false;
            }
            // The failed attempt is dropped before the message waits for an answer. Any answer
            // other than retry gives up the lock.
            tx.reset();
            if (msgbox(tr2(chineseText, englishText)) != BoxRetry)
                return false;
        }
    }
    ++set.m_locks;
    ++t.m_locks;
    return true;
}

// Gives back all locks of the table at once, however often it was locked. With A locked twice and
// B once the set counts 3: unlocking A leaves 1 and commits nothing, unlocking B leaves 0 and
// commits the writes of both.
bool TableHelpersAccess::unlock(OpenTable &t)
{
    TableSet &set = *t.m_set;
    if (t.m_locks == 0)
        return true;
    set.m_locks -= t.m_locks;
    t.m_locks = 0;
    if (set.m_locks > 0 || !set.m_tx)
        return true;
    // Taken out of the set before the commit, so the set is left without a transaction whatever
    // the outcome, and the next lock begins a new one.
    std::unique_ptr<db::WriteTransaction> tx = std::move(set.m_tx);
    // False tells the caller that the writes made under the locks were not stored. The counts are
    // cleared so that no table seems locked without a transaction.
    if (!tx->commit()) {
        msgbox(db::writeError(&t.def(), tx->error()));
        for (const auto &other : set.m_tables)
            other->m_locks = 0;
        set.m_locks = 0;
        return false;
    }
    return true;
}

// Takes the same lock as lockrdb(); only the wording of the retry message differs. Locking a
// record therefore also holds the set's whole write transaction.
bool lockfdb(OpenTable &t)
{
    return TableHelpersAccess::lock(t, QCoreApplication::translate("vm::tablehelpers", "R目前檔案被鎖定,請重試"),
                                    QStringLiteral("RThe current file is locked, please try again"));
}

bool lockrdb(OpenTable &t)
{
    return TableHelpersAccess::lock(t, QCoreApplication::translate("vm::tablehelpers", "R目前記錄被鎖定,請重試"),
                                    QStringLiteral("RThe current record is locked, please try again"));
}

// On success the lock stays held and the row pointer is on the new row. The caller fills the row
// and calls unlockdb(); the row is committed once no table of the set holds a lock.
bool appenddb(OpenTable &t)
{
    if (!lockrdb(t))
        return false;
    db::StoreError message;
    const qint64 id = db::insertRow(t.set().database(), t.def(), {}, &message);
    if (id < 0) {
        msgbox(message);
        // The blank row was not stored; the lock taken for it is given back.
        TableHelpersAccess::unlock(t);
        return false;
    }
    TableHelpersAccess::setRecno(t, id);
    return true;
}

bool unlockdb(OpenTable &t)
{
    return TableHelpersAccess::unlock(t);
}

// ---- creating -----------------------------------------------------------------------------------

OpenTable *createdbf(TableSet &set, const QString &path, const QStringList &cFld)
{
    // Only the base name of the path counts; the table is a temporary one on the set's connection,
    // not a file in that folder.
    const QString alias = aliasOf(path);
    auto fail = [&](const QString &why) -> OpenTable * {
        msgbox(tr2(tr("W暫存檔無法建立(%1):%2").arg(alias, why),
                   QStringLiteral("WTable cannot be created(%1): %2").arg(alias, why)));
        return nullptr;
    };
    static const QRegularExpression name(QStringLiteral("^[a-z_][a-z0-9_]*$"));
    // The alias is already lower case, so letters, digits and underscores are what may remain. An
    // empty name fails here as well.
    if (!name.match(alias).hasMatch())
        return fail(path);
    // SQLite looks among the temporary tables first, so one named like a registered table would
    // hide that table on this connection.
    if (db::SchemaRegistry::instance().table(alias))
        return fail(alias);
    if (cFld.isEmpty())
        return fail(QString());
    auto def = std::make_unique<TableDef>();
    def->name = alias;
    for (const QString &text : cFld) {
        bool ok = false;
        const FieldDef f = parseFieldDefinition(text, &ok);
        // Names were made lower case by the parser, so Qty and QTY count as the same column and
        // are refused.
        if (!ok || def->hasField(f.name))
            return fail(text);
        def->fields << f;
    }
    // Only now, with every definition checked, is an earlier table of this alias closed; a bad
    // definition leaves it open. Pointers to the earlier table end here.
    if (set.table(alias))
        set.close(alias);
    QSqlQuery q(set.database());
    QString sql = db::createTableSql(*def);
    // Replaces the first 12 characters, CREATE TABLE, so createTableSql() has to begin with
    // exactly these words.
    sql.replace(0, int(qstrlen("CREATE TABLE")), QStringLiteral("CREATE TEMP TABLE"));
    // Temporary tables belong to the connection, not to the set, so the DROP also clears one of
    // this name that the set does not know of.
    if (!q.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(db::quoteName(alias))) || !q.exec(sql))
        return fail(q.lastError().text());
    // The definition moves into the set first, because the OpenTable made next points to it.
    const TableDef *kept = TableHelpersAccess::keepDef(set, std::move(def));
    return TableHelpersAccess::add(set, kept, alias, true, true);
}

// ---- lookups --------------------------------------------------------------------------------------

QVariant getfldname(TableSet &set, const QVariant &key, const QString &alias, const QString &keyField,
                    const QString &result)
{
    // With false as the last argument, a key without a match gives the empty value of the result's
    // type: 0 for a number, an empty date for a date.
    OpenTable *t = aliasOrMessage(set, alias);
    return t ? lookup(*t, {{keyField, key}}, result, false) : QVariant(QString());
}

QVariant get2fldname(TableSet &set, const QVariant &key1, const QVariant &key2, const QString &alias,
                     const QString &keyField1, const QString &keyField2, const QString &result)
{
    // Both keys have to match in the same row, as lookup() joins the conditions with AND.
    OpenTable *t = aliasOrMessage(set, alias);
    return t ? lookup(*t, {{keyField1, key1}, {keyField2, key2}}, result, false) : QVariant(QString());
}

QVariant get3fldname(TableSet &set, const QVariant &key1, const QVariant &key2, const QVariant &key3,
                     const QString &alias, const QString &keyField1, const QString &keyField2,
                     const QString &keyField3, const QString &result)
{
    OpenTable *t = aliasOrMessage(set, alias);
    return t ? lookup(*t, {{keyField1, key1}, {keyField2, key2}, {keyField3, key3}}, result, false)
             : QVariant(QString());
}

QVariant getseekname(TableSet &set, const QVariant &key, const QString &alias, const QString &keyField,
                     const QString &result, const QString &tag)
{
    // The search uses the field of the index named by tag, so this argument has no effect on the
    // result.
    Q_UNUSED(keyField);
    OpenTable *t = aliasOrMessage(set, alias);
    if (!t)
        return QString();
    const db::IndexDef *ix = nullptr;
    for (const db::IndexDef &i : t->def().indexes)
        if (i.tag.compare(tag.trimmed(), Qt::CaseInsensitive) == 0)
            ix = &i;
    // One key can be compared with one field only, so an index over several fields is refused like
    // a missing one.
    if (!ix || ix->fields.size() != 1) {
        msgbox(tr2(tr("W索引不存在(%1):%2").arg(t->def().name, tag),
                   QStringLiteral("WNo such index of %1: %2").arg(t->def().name, tag)));
        return QString();
    }
    // The order stays set after the call, so later lookups on this table and a Gengraph() over it
    // follow this index. With true below, a key without a match gives a blank text even for a
    // number or a date.
    TableHelpersAccess::setOrder(*t, ix->tag);
    return lookup(*t, {{ix->fields.first(), key}}, result, true);
}

QVariant getbfldname(TableSet &set, const QVariant &key, const QString &table, const QString &keyField,
                     const QString &resultFields, const QString &resultType, int rowCount)
{
    // A blank key ends the call before the table or the result text is checked, and gives a blank
    // text even for type N.
    if (key.toString().trimmed().isEmpty())
        return QString();
    // The table need not be open: its definition then comes from the registry. No row pointer is
    // moved, and the rows are read by _id and not in the table's order.
    const OpenTable *open = set.table(table);
    const TableDef *def = open ? &open->def() : db::SchemaRegistry::instance().table(aliasOf(table));
    if (!def) {
        msgbox(tr2(tr("W檔案未開啟(%1)").arg(table.trimmed()),
                   QStringLiteral("WTable not open(%1)").arg(table.trimmed())));
        return QString();
    }
    const FieldDef *kf = def->field(keyField);
    const Result res = checkResult(*def, resultFields);
    if (!res.ok())
        return QString();
    if (!kf) {
        msgbox(tr2(tr("W查詢條件錯誤(%1):欄位不存在:%1.%2").arg(def->name, keyField),
                   QStringLiteral("WInvalid lookup on %1: no field %2").arg(def->name, keyField)));
        return QString();
    }
    QStringList cols;
    for (const FieldDef *f : res.fields)
        cols << db::quoteName(f->name.toLower());
    QSqlQuery q(set.database());
    q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ? ORDER BY \"_id\" LIMIT ?")
                  .arg(cols.join(QLatin1String(", ")), db::quoteName(def->name.toLower()), db::quoteName(kf->name.toLower())));
    q.addBindValue(db::toStorage(*kf, key));
    // A count of 0 or less still reads one row.
    q.addBindValue(qMax(1, rowCount));
    if (!q.exec()) {
        msgbox(readErrorText(*def, q.lastError()));
        return QString();
    }
    const QString type = resultType.trimmed().toUpper();
    const QString dateFormat = settings::dateFormat.text();
    // With a count above 1 each value is followed by a comma, the last one too: rows A and B of a
    // C(1) field give "A,B,".
    const QString after = rowCount > 1 ? QStringLiteral(",") : QString();
    QString text;
    // For type N each row replaces the number, so the last row read counts; without a row the
    // result is 0.
    QVariant number = QVariant::fromValue(Decimal());
    while (q.next()) {
        QHash<const FieldDef *, QVariant> row;
        for (int i = 0; i < res.fields.size(); ++i)
            row.insert(res.fields.at(i), db::fromStorage(*res.fields.at(i), q.value(i)));
        // Texts are taken unchanged: every character field keeps its full width.
        const QVariant v = evaluate(*res.expr, row, type != QLatin1String("D") && type != QLatin1String("N"));
        if (type == QLatin1String("D"))
            text += vm::text::formatDate(v.toDate(), dateFormat) + after;
        else if (type == QLatin1String("N"))
            number = QVariant::fromValue(toNumber(v));
        else
            text += v.toString() + after;
    }
    if (type == QLatin1String("N"))
        return number;
    return text;
}

// ---- charts -----------------------------------------------------------------------------------

namespace {

// The reverse of parseFieldDefinition(), so that createdbf() can rebuild a table's columns: qty
// with width 8 and 2 decimals gives "qty N(8,2)". A width outside the limits checked there makes
// createdbf() refuse the table.
QString fieldDefinition(const FieldDef &f)
{
    switch (f.type) {
    case FieldType::Char: return QStringLiteral("%1 C(%2)").arg(f.name).arg(f.width);
    case FieldType::Numeric: return QStringLiteral("%1 N(%2,%3)").arg(f.name).arg(f.width).arg(f.decimals);
    case FieldType::Date: return f.name + QStringLiteral(" D");
    case FieldType::Memo: return f.name + QStringLiteral(" M");
    case FieldType::Integer: return f.name + QStringLiteral(" I");
    case FieldType::Logical: return f.name + QStringLiteral(" L");
    }
    return f.name + QStringLiteral(" M");
}

// The x field's text in the data text.
QString pointText(const QVariant &v)
{
    // A numeric x value keeps its decimals here, while Gengraph() rounds the series values to
    // whole numbers.
    if (v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    if (v.metaType().id() == QMetaType::QDate)
        return vm::text::formatDate(v.toDate(), settings::dateFormat.text());
    if (v.metaType().id() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral(".T.") : QStringLiteral(".F.");
    return v.toString();
}

} // namespace

OpenTable *Gengraph(TableSet &set, const QString &dataAlias, int seriesCount, const QString &xCaption,
                    const QString &xField, const QString &yFields, const QString &outputPath,
                    const QString &outputAlias, int chartType, QString *dataText)
{
    // Null means that no output table was made. Once it exists it is returned even if a later step
    // failed and showed its message, so a result that is not null does not prove a finished chart.
    // A chartType of 0 keeps all rows; 3 keeps the third by _id (OFFSET 2), and a number beyond
    // the last row leaves none.
    Q_UNUSED(outputPath);
    OpenTable *data = aliasOrMessage(set, dataAlias);
    if (!data)
        return nullptr;
    // The template is opened on demand and stays open in the set afterwards.
    OpenTable *templ = set.table(QStringLiteral("graphxy"));
    if (!templ)
        templ = openfile(set, QStringLiteral("graphxy"));
    // openfile() only logs an unknown table, so aliasOrMessage() is called here just for its
    // message.
    if (!templ) {
        aliasOrMessage(set, QStringLiteral("graphxy"));
        return nullptr;
    }
    auto noField = [&](const QString &name) -> OpenTable * {
        msgbox(tr2(tr("W資料無法讀取(%1):%2").arg(data->def().name, name),
                   QStringLiteral("WData cannot be read(%1): %2").arg(data->def().name, name)));
        return nullptr;
    };
    // 1. The series' fields.
    QStringList names;
    QString rest = yFields;
    // Cuts off one name for each series but the last, which takes all that remains. With 3 series
    // "a,b,c" gives a, b and c; with 2 the last name would be "b,c", which is reported as a
    // missing field.
    for (int s = 1; s < seriesCount; ++s) {
        names << rest.section(QLatin1Char(','), 0, 0).trimmed();
        rest = rest.section(QLatin1Char(','), 1);
    }
    if (seriesCount > 0)
        names << rest.trimmed();
    const FieldDef *x = data->def().field(xField.trimmed().toLower());
    if (!x)
        return noField(xField);
    QList<const FieldDef *> ys;
    for (const QString &n : std::as_const(names)) {
        const FieldDef *f = data->def().field(n.toLower());
        if (!f)
            return noField(n);
        ys << f;
    }
    // 2. The template's rows copied into the output table.
    QStringList defs, columns;
    // Definitions and column names come from the same loop, so the INSERT and the SELECT below
    // name the same columns in the same order.
    for (const FieldDef &f : templ->def().fields) {
        defs << fieldDefinition(f);
        columns << db::quoteName(f.name.toLower());
    }
    OpenTable *out = createdbf(set, outputAlias, defs);
    if (!out)
        return nullptr;
    const QString outName = db::quoteName(out->def().name.toLower());
    QSqlQuery q(set.database());
    if (!q.exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 ORDER BY %4")
                    .arg(outName, columns.join(QLatin1String(", ")), db::quoteName(templ->def().name.toLower()),
                         orderBy(*templ)))) {
        msgbox(readErrorText(templ->def(), q.lastError()));
        return out;
    }
    // 3. The data text.
    QStringList cols{db::quoteName(x->name.toLower())};
    for (const FieldDef *f : std::as_const(ys))
        cols << db::quoteName(f->name.toLower());
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                    .arg(cols.join(QLatin1String(", ")), db::quoteName(data->def().name.toLower()), orderBy(*data)))) {
        msgbox(readErrorText(data->def(), q.lastError()));
        return out;
    }
    const QString eol = QStringLiteral("\r\n");
    // For the caption Month and two series the text starts with a blank, a tab and Month. A row
    // Jan with 12.4 and 7.6 then becomes Jan, 12 and 8, parted by tabs. Each line ends with a
    // carriage return and a line feed.
    QString text = QStringLiteral(" \t") + xCaption + eol;
    while (q.next()) {
        text += pointText(db::fromStorage(*x, q.value(0)));
        for (int s = 0; s < ys.size(); ++s)
            text += QLatin1Char('\t') + toNumber(db::fromStorage(*ys.at(s), q.value(s + 1))).round(0).toString(0);
        text += eol;
    }
    // Handed over before the charts are cut down and updated, so the caller has the text even if
    // one of those steps fails.
    if (dataText)
        *dataText = text;
    // 4. Only the chosen chart stays.
    if (chartType != 0
        && !q.exec(QStringLiteral("DELETE FROM %1 WHERE \"_id\" NOT IN (SELECT \"_id\" FROM %1 ORDER BY \"_id\" LIMIT 1 OFFSET %2)")
                       .arg(outName)
                       .arg(std::max(0, chartType - 1)))) {
        msgbox(readErrorText(out->def(), q.lastError()));
        return out;
    }
    // 5. The data handed to every chart left.
    msgbox(tr2(tr("C圖表整理中,請稍後"), QStringLiteral("CChart finishing, please wait..")));
    if (const FieldDef *chart = out->def().field(QStringLiteral("olegraph"))) {
        // All objects are read before the first UPDATE, so the SELECT is finished before its rows
        // change.
        QList<QPair<qint64, QString>> objects;
        if (q.exec(QStringLiteral("SELECT \"_id\", %1 FROM %2 ORDER BY \"_id\"").arg(db::quoteName(chart->name), outName)))
            while (q.next())
                objects.append({q.value(0).toLongLong(), db::fromStorage(*chart, q.value(1)).toString()});
        for (const auto &[id, object] : std::as_const(objects)) {
            QSqlQuery u(set.database());
            u.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"_id\" = ?").arg(outName, db::quoteName(chart->name)));
            u.addBindValue(db::toStorage(*chart, chartObjectWithData(object, text)));
            u.addBindValue(id);
            // The first failure ends the loop; charts already updated keep their new data.
            if (!u.exec()) {
                msgbox(readErrorText(out->def(), u.lastError()));
                break;
            }
        }
    }
    msgbox(tr2(tr("C圖表整理完成         "), QStringLiteral("CChart finishing is completed     ")));
    // No row is current in the finished table; the caller has to look one up first.
    TableHelpersAccess::setRecno(*out, -1);
    return out;
}

// ---- text and row helpers ---------------------------------------------------------------------

QString getmemotrim(const QString &text)
{
    // Trims the ends first, then removes the line breaks inside without putting a blank in their
    // place: "a", a line break and "b" give "ab".
    QString s = text.trimmed();
    s.remove(QLatin1Char('\r'));
    s.remove(QLatin1Char('\n'));
    return s;
}

QString zapelse(OpenTable &t, const ZapFilters &filters)
{
    // Pairs each filter with the field it applies to. A blank filter is skipped, and so is a field
    // the table does not have, so one call serves tables of different structure.
    const QList<QPair<QString, QString>> pairs = {
        {QStringLiteral("posiname"), filters.cposiname}, {QStringLiteral("jobname"), filters.cjobname},
        {QStringLiteral("placeno"), filters.cplaceno},   {QStringLiteral("areano"), filters.careano},
        {QStringLiteral("sysfld01"), filters.csysfld01}, {QStringLiteral("sysfld02"), filters.csysfld02},
        {QStringLiteral("sysfld03"), filters.csysfld03}, {QStringLiteral("sysfld04"), filters.csysfld04},
    };
    // Stays "0" until a filter has been applied; a table for which all filters were skipped loses
    // no row.
    QString czapmark = QStringLiteral("0");
    QSqlDatabase dbc = t.set().database();
    std::unique_ptr<db::WriteTransaction> tx;
    // A temporary table is seen by this connection alone and needs no write transaction. For a
    // table of the store the transaction makes the deletes of all filters count together or not at
    // all.
    if (!t.isTemporary()) {
        tx = std::make_unique<db::WriteTransaction>(dbc);
        if (!tx->isActive()) {
            msgbox(db::writeError(&t.def(), tx->error()));
            return czapmark;
        }
    }
    for (const auto &p : pairs) {
        if (p.second.trimmed().isEmpty())
            continue;
        const FieldDef *f = t.def().field(p.first);
        if (!f)
            continue;
        QSqlQuery q(dbc);
        // The filters narrow the table one after the other. From rows A/1, A/2 and B/1, placeno A
        // removes B/1 and areano 1 then removes A/2, which leaves A/1.
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 <> ?").arg(db::quoteName(t.def().name.toLower()), db::quoteName(f->name)));
        q.addBindValue(db::toStorage(*f, p.second));
        if (!q.exec()) {
            msgbox(db::writeError(&t.def(), q.lastError()));
            return czapmark;   // the transaction (if any) is rolled back
        }
        czapmark = QStringLiteral("1");
    }
    if (tx && tx->isActive() && !tx->commit())
        msgbox(db::writeError(&t.def(), tx->error()));
    // The current row may be among those deleted, so the pointer is cleared.
    TableHelpersAccess::setRecno(t, -1);
    return czapmark;
}

bool appendkey(int key, int mode, QObject *receiver)
{
    // Acts only on Enter, given as 13 or as either of Qt's two key codes, and only in modes 1 and
    // 3. False tells the caller that no key was sent.
    if ((mode != 1 && mode != 3) || (key != 13 && key != Qt::Key_Return && key != Qt::Key_Enter))
        return false;
    // Without a receiver the key goes to the object that has the focus now, not the one that has
    // it when the event is handled.
    QObject *target = receiver ? receiver : QGuiApplication::focusObject();
    if (!target)
        return false;
    // Posted events are handled after the current one has returned, so the Down key follows the
    // Enter being processed. The event queue takes ownership and deletes them. The release after
    // the press makes it a complete key stroke.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Down, Qt::NoModifier));
    return true;
}

} // namespace vm

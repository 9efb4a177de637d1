/*
 * Turns row values, settings and host variables into the keys, numbers, colours and fonts that
 * ordering controls work with, and runs their database reads. A slot's look is built in layers:
 * resetLook() gives the base, looksApply() decides whether stored looks count, and fillLook() lays
 * the row's values over it. readRecords() has resolvedStatement() put the table names into a
 * statement, then passes the values through fieldValue() so that local and server rows read alike.
 * A TouchRun must be made before the touch changes a cursor, because its constructor takes the
 * snapshots that fail() puts back.
 */
#include "touch/conventions.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "common/touchsettingentries.h"
#include "platform/db/bufferedview.h"
#include "platform/db/statementcache.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/trim.h"
#include "touch/records.h"
#include "touch/touchsettings.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <vector>

namespace vm::touch {

QString channelFailureText()
{
    return QStringLiteral("S 無法建立通道,請重新進入系統");
}

// The lowest byte is red: 255 gives pure red and 16711680 (0xff0000) pure blue. A value above
// 0xffffff is no colour either and gives the invalid QColor.
QColor colourOf(qint64 value)
{
    if (value <= 0 || value > 0xffffff)
        return {};
    return QColor(int(value & 0xff), int((value >> 8) & 0xff), int((value >> 16) & 0xff));
}

// Black and an invalid colour both give 0, which colourOf() reads back as no colour.
qint64 colourValue(const QColor &c)
{
    return c.isValid() ? c.red() + 256 * c.green() + 65536 * qint64(c.blue()) : 0;
}

// With "Arial,12,x" the family becomes Arial and the size 12; with "Arial,," only the family
// changes.
QFont applyFontString(const QFont &font, const QString &fontString)
{
    const qsizetype comma = fontString.indexOf(QLatin1Char(','));
    if (comma < 0)
        return font;
    const QString name = fontString.left(comma).trimmed();
    if (name.isEmpty())
        return font;
    QFont f = font;
    f.setFamily(name);
    bool ok = false;
    const double size = fontString.mid(comma + 1).section(QLatin1Char(','), 0, 0).trimmed().toDouble(&ok);
    if (ok && size > 0)
        f.setPointSizeF(size);
    return f;
}

qint64 toWhole(const QVariant &value)
{
    // The whole number a Decimal shows with no places (rounded half away from zero).
    if (value.metaType() == QMetaType::fromType<text::Decimal>())
        return value.value<text::Decimal>().round(0).integerPart();
    // Other values are cut at the point, not rounded: the text "2.7" gives 2 where a Decimal of
    // 2.7 gives 3. Text that is no number gives 0.
    return value.toString().trimmed().section(QLatin1Char('.'), 0, 0).toLongLong();
}

// Narrows without a range check, so the value has to fit an int.
int wholeOf(const QVariant &value)
{
    return int(toWhole(value));
}

text::Decimal decimalOf(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<text::Decimal>())
        return value.value<text::Decimal>();
    return text::Decimal::fromString(value.toString());
}

// A rate of 85 gives 0.85. Empty text reads as 0 and so gives 1, which leaves an amount unchanged
// when no rate is stored.
text::Decimal factorOf(const QVariant &rate)
{
    const text::Decimal r = decimalOf(rate);
    return r.isZero() ? text::Decimal(1) : r * text::Decimal::fromString(QStringLiteral("0.01"));
}

QString keyText(const QString &key)
{
    return text::trimBlanksRight(key);
}

// Leading blanks and case still count: "A1  " equals "A1", but " A1" and "a1" do not.
bool sameText(const QString &a, const QString &b)
{
    return text::trimBlanksRight(a) == text::trimBlanksRight(b);
}

// A plain substring search: the code "12" is found in "120,7", and an empty code is found in every
// list.
bool holdsCode(const QString &list, const QString &code)
{
    return list.contains(code);
}

QString padKey(const QString &key, int width)
{
    return key.left(width).leftJustified(width, QLatin1Char(' '));
}

// Group "G1" and item 7 give "G1", 18 blanks, 9 blanks and "7". An int of 0 or more has at most 10
// digits, so such a key is 30 characters long and the item number starts at a fixed place.
QString itemKey(const QString &group, int item)
{
    return groupKey(group) + QString::number(item).rightJustified(10, QLatin1Char(' '));
}

// The ordering screen's three kinds follow a host variable; the other kinds follow settings, read
// afresh on each call, so a changed setting counts from the next look on.
bool looksApply(SlotKind kind, const HostVariables &vars)
{
    registerTouchSettings();
    switch (kind) {
    case SlotKind::Menu:
    case SlotKind::Kind:
    case SlotKind::Goods:
        return sameText(vars.lcFont_Default_mark, QStringLiteral("1"));
    case SlotKind::OptionGroup:
    case SlotKind::OptionItem:
        return settings::orderButtonColors.is("1");
    case SlotKind::SimpleMenu:
    case SlotKind::SimpleGoods:
    case SlotKind::Taste:
        return settings::menuColors.is("1");
    }
    return false;
}

namespace {

// Eight slot kinds share four host colours, so a change to lnTkbtn_default_color shows on Kind,
// OptionGroup and SimpleMenu slots together.
qint64 defaultBack(SlotKind kind, const HostVariables &v)
{
    switch (kind) {
    case SlotKind::Menu: return v.lnTmbtn_default_color;
    case SlotKind::Kind: return v.lnTkbtn_default_color;
    case SlotKind::Goods: return v.lnTgbtn_default_color;
    case SlotKind::OptionGroup: return v.lnTkbtn_default_color;
    case SlotKind::OptionItem: return v.lnTsmbtn_default_color;
    case SlotKind::SimpleMenu: return v.lnTkbtn_default_color;
    case SlotKind::SimpleGoods: return v.lnTgbtn_default_color;
    case SlotKind::Taste: return v.lnTmbtn_default_color;
    }
    return 0;
}

} // namespace

// A default colour of 0 leaves the back invalid, and a default size of 0 or less keeps the size
// QFont starts with.
SlotLook resetLook(SlotKind kind, const HostVariables &vars)
{
    SlotLook look;
    look.back = colourOf(defaultBack(kind, vars));
    look.fore = QColor(Qt::black);
    look.font.setFamily(vars.lcFont_Default_name);
    if (vars.lnFont_Default_size > 0)
        look.font.setPointSize(vars.lnFont_Default_size);
    return look;
}

// Starts from resetLook(), so whatever the row leaves at 0 or blank keeps its reset value.
SlotLook fillLook(SlotKind kind, const HostVariables &vars, const RowLook &row)
{
    SlotLook look = resetLook(kind, vars);
    const bool simple = kind == SlotKind::SimpleMenu || kind == SlotKind::SimpleGoods || kind == SlotKind::Taste;
    if (!looksApply(kind, vars)) {
        // The simpler screen still takes its rows' font strings.
        if (simple)
            look.font = applyFontString(look.font, row.font);
        return look;
    }
    // Back and name colour each need their own setting besides menuColors; the font string needs
    // neither of them.
    if (simple) {
        if (settings::menuBackColors.is("1") && row.back > 0)
            look.back = colourOf(row.back);
        if (settings::menuForeColors.is("1") && row.fore > 0)
            look.fore = colourOf(row.fore);
        look.font = applyFontString(look.font, row.font);
        return look;
    }
    if (row.back > 0)
        look.back = colourOf(row.back);
    // The kind's colour is laid first and the row's own over it: kindFore 255 with fore 0 gives a
    // red name, while fore 65280 makes it green.
    if (kind == SlotKind::Goods && row.kindFore > 0)
        look.fore = colourOf(row.kindFore);
    if (row.fore > 0)
        look.fore = colourOf(row.fore);
    // The first font string that is not blank wins: the row's, then for goods the kind's, then
    // lcFont_Default_String for the ordering screen's kinds. Option slots have no fallback and
    // keep the reset font.
    QString font = row.font;
    if (font.trimmed().isEmpty() && kind == SlotKind::Goods)
        font = row.kindFont;
    if (font.trimmed().isEmpty() && (kind == SlotKind::Menu || kind == SlotKind::Kind || kind == SlotKind::Goods))
        font = vars.lcFont_Default_String;
    look.font = applyFontString(look.font, font);
    return look;
}

// Stops at the first problem found. A container the host lacks is skipped, and one that is not
// paged passes with a count of 0.
QString checkHost(const TouchHost &constHost)
{
    auto &host = const_cast<TouchHost &>(constHost);
    for (const ContainerDef &def : containerDefs()) {
        if (!host.container(def.name))
            continue;
        const int n = host.hostProperty(def.countProperty).toInt();
        if (def.paged && n < 2)
            return tr2("W容器%1的按鈕數(%2)至少要2個", "WContainer %1 needs at least 2 buttons (%2)")
                .arg(def.name, def.countProperty + QLatin1Char('=') + QString::number(n));
        for (int i = 1; i <= n; ++i)
            if (!host.slot(def.name, i))
                return tr2("W容器%1缺少按鈕%2", "WContainer %1 lacks the button %2")
                    .arg(def.name, def.slotName + QString::number(i));
    }
    return {};
}

// The view is borrowed from the host and has to outlive the run; the snapshot is the run's own
// copy of its state.
struct TouchRun::Saved
{
    db::BufferedView *view;
    db::BufferedView::Snapshot snapshot;
};

// A cursor the host does not have is left out, so fail() restores just those found here.
TouchRun::TouchRun(TouchHost &host) : m_host(host), m_saved(new QList<Saved>)
{
    for (const char *name : {"outp_v", "opitem_v", "rent_v", "rentitem_v"})
        if (db::BufferedView *v = host.cursor(QString::fromLatin1(name)))
            m_saved->append({v, v->snapshot()});
}

// Nothing is restored here: a touch that ends without fail() keeps its cursor changes.
TouchRun::~TouchRun()
{
    for (const QString &path : std::as_const(m_temporary))
        erasetemp(path);
    // Saved is incomplete in the header, so the list is held by pointer and deleted here, where
    // the type is known. Copying is disabled because two runs would delete the same list.
    delete m_saved;
}

QString TouchRun::temporaryTable()
{
    const QString path = tempfile(QStringLiteral("F"));
    // Noted before the caller uses the path, so its files are erased even when the touch fails
    // halfway.
    m_temporary << path;
    return path;
}

namespace {

// hostName is a pointer to member: it picks which of the host's public names to read, and is used
// just for Simpler under the English interface.
QString lineName(const TouchHost &constHost, LineNames who, const char *zh, QString HostPublics::*hostName,
                 const char *tileName)
{
    if (!englishUi() || who == LineNames::Other)
        return QString::fromUtf8(zh);
    if (who == LineNames::Tiles)
        return QString::fromLatin1(tileName);
    return const_cast<TouchHost &>(constHost).publics().*hostName;
}

} // namespace

QString attachedLineName(const TouchHost &host, LineNames who)
{
    return lineName(host, who, "附", &HostPublics::_xAttachname, "Attach");
}

QString discountLineName(const TouchHost &host, LineNames who)
{
    return lineName(host, who, "折", &HostPublics::_xDiscountname, "dis");
}

// Tiles is turned into Other before the call, so lineName() cannot return the empty tile name
// given here.
QString serviceLineName(const TouchHost &host, LineNames who)
{
    // The tiles name no service charge line of their own.
    return lineName(host, who == LineNames::Tiles ? LineNames::Other : who, "服務費", &HostPublics::_xService, "");
}

// With englishCompare under the English interface "三聯" itself no longer matches; just "Plus_tax"
// does.
bool addsTax(const QString &invoiceKind, bool englishCompare)
{
    const QString want = englishCompare && englishUi() ? QStringLiteral("Plus_tax") : QStringLiteral("三聯");
    return sameText(invoiceKind, want);
}

// The snapshots are kept after the restore, so a second call puts back the same state.
bool TouchRun::fail(const QString &message)
{
    m_failed = true;
    msgbox(message.isEmpty() ? channelFailureText() : message);
    for (const Saved &s : *m_saved)
        s.view->restore(s.snapshot);
    return false;
}

namespace {

// A value read as the field's type, the same from either side: numbers as Decimal, dates as
// QDate, texts right-trimmed; a null as the field's empty value. A column that is no field of
// the tables read keeps its value (a null reads empty).
QVariant fieldValue(const db::FieldDef *f, const QVariant &v, bool server)
{
    if (!f)
        return v.isNull() ? QVariant(QString()) : v;
    if (v.isNull())
        return db::emptyValue(*f);
    // Local rows hold values in storage form, which fromStorage() turns back; server values come
    // in the driver's own types and are converted below.
    if (!server)
        return db::fromStorage(*f, v);
    switch (f->type) {
    case db::FieldType::Numeric:
        return QVariant::fromValue(text::Decimal::fromString(v.toString()));
    case db::FieldType::Char:
        return text::trimBlanksRight(v.toString());
    case db::FieldType::Date:
        return v.toDate();
    default:
        return v;
    }
}

// A read's statement with every `{table}` replaced by the table's quoted name on its side, the
// tables it names, and the names and fields of its result's columns; made once per statement
// and side (the table declarations never change while the program runs).
struct ResolvedStatement
{
    QString sql;
    QStringList tables;
    QStringList columns;                    // the result's column names as the driver gives them
    QStringList names;                      // the same in lower case
    QList<const db::FieldDef *> fields;     // each column's field, nullptr for none
};

// Returns a reference into the kept hash, so the caller can store the column layout there. It is
// good until a later call adds a statement or clears the side.
ResolvedStatement &resolvedStatement(const QString &statement, bool server)
{
    static const QRegularExpression named(QStringLiteral("\\{([A-Za-z0-9_]+)\\}"));
    // Bounded: a run that made ever new statement texts starts again past this many.
    constexpr qsizetype kLimit = 512;
    // One hash per side, because a table's name can differ between them, and one pair per thread,
    // so no lock is needed.
    thread_local QHash<QString, ResolvedStatement> kept[2];
    QHash<QString, ResolvedStatement> &side = kept[server ? 1 : 0];
    if (const auto it = side.find(statement); it != side.end())
        return *it;
    if (side.size() >= kLimit)
        side.clear();
    ResolvedStatement made;
    made.sql = statement;
    // Tables are listed once, in the order they first appear; readRecords() relies on that order
    // to find a column's field and to name a table in its error.
    for (auto it = named.globalMatch(statement); it.hasNext();) {
        const QString t = it.next().captured(1);
        if (!made.tables.contains(t))
            made.tables << t;
    }
    for (const QString &t : std::as_const(made.tables))
        made.sql.replace(QLatin1Char('{') + t + QLatin1Char('}'), db::quoteName(sourceName(t, server).toLower()));
    return *side.insert(statement, made);
}

} // namespace

QStringList pagerCaptions(bool changesWithLanguage)
{
    if (changesWithLanguage && englishUi())
        return {QStringLiteral("PgUp"), QStringLiteral("PgDn")};
    return {QStringLiteral("上頁"), QStringLiteral("下頁")};
}

// Under the English interface the weight is set both ways: a bold font loses its bold when bold is
// false.
QFont interfaceFont(const QFont &font, bool bold)
{
    if (!englishUi())
        return font;
    QFont f = font;
    f.setFamily(QStringLiteral("Arial"));
    f.setBold(bold);
    return f;
}

ReadResult readRecords(const TouchHost &constHost, const QString &statement, const QVariantList &values,
                       Source source)
{
    auto &host = const_cast<TouchHost &>(constHost);
    const bool server = source == Source::Host ? host.props().psqlquery : source == Source::Server;
    ReadResult r;
    ResolvedStatement &resolved = resolvedStatement(statement, server);
    const QString &sql = resolved.sql;
    const QStringList &tables = resolved.tables;
    const QSqlDatabase db = server ? host.serverData() : host.localData();
    // Stands in whenever no kept query is at hand, so that query points at a live object on every
    // path.
    QSqlQuery own(db);
    QSqlQuery *query = &own;
    QString why;
    bool ok = db.isOpen();
    if (ok && server) {
        // The host keeps its server statements prepared; a kept one that fails (the server may
        // have dropped it) is made again once.
        for (int attempt = 0; attempt < 2; ++attempt) {
            query = host.keptStatement(db, sql, &why);
            ok = query != nullptr;
            if (!ok) {
                query = &own;
                break;
            }
            for (int i = 0; i < values.size(); ++i)
                query->bindValue(i, values.at(i));
            ok = query->exec();
            if (ok)
                break;
            // The error text is read before the statement is forgotten, since the query may go
            // with it; query then returns to own for the same reason.
            why = query->lastError().text();
            host.forgetStatement(db, sql);
            query = &own;
        }
    } else if (ok) {
        // The host's file keeps its statements prepared too (forward only: the rows are read
        // once, in order); another driver prepares its own each time.
        if (QSqlQuery *kept = db::keptQuery(db, sql))
            query = kept;
        else {
            own.setForwardOnly(true);
            ok = own.prepare(sql);
        }
        if (ok) {
            for (int i = 0; i < values.size(); ++i)
                query->bindValue(i, values.at(i));
            ok = query->exec();
        }
        why = query->lastError().text();
    }
    QSqlQuery &q = *query;
    if (!ok) {
        // Names the first table of the statement even when it joins several. With a closed
        // database no query ran, so the connection's own error is shown.
        r.error = tr2("W無法讀取資料表%1(%2)", "WThe table %1 cannot be read (%2)")
                      .arg(tables.isEmpty() ? QString() : sourceName(tables.first(), server),
                           why.isEmpty() ? db.lastError().text() : why);
        return r;
    }
    // Each column's name and field, found once for all rows (and kept with the statement while
    // its result has the same columns).
    const QSqlRecord shape = q.record();
    bool sameShape = resolved.columns.size() == shape.count();
    for (int i = 0; sameShape && i < shape.count(); ++i)
        sameShape = resolved.columns.at(i) == shape.fieldName(i);
    if (!sameShape) {
        resolved.columns.clear();
        resolved.names.clear();
        resolved.fields.clear();
        for (int i = 0; i < shape.count(); ++i) {
            const QString name = shape.fieldName(i).toLower();
            const db::FieldDef *f = nullptr;
            // The first table that has the field decides its type. An alias or computed column
            // matches none and keeps nullptr, so fieldValue() hands its value on unconverted.
            for (const QString &t : tables)
                if (const db::TableDef *td = touchTableDef(t); td && (f = td->field(name)))
                    break;
            resolved.columns << shape.fieldName(i);
            resolved.names << name;
            resolved.fields << f;
        }
    }
    // Copies (cheap, as Qt lists share their data) keep the loop independent of the kept entry.
    const QStringList names = resolved.names;
    const QList<const db::FieldDef *> fields = resolved.fields;
    while (q.next()) {
        QVariantMap row;
        // Rows are keyed by name, so of two columns with the same name the later one stays; a join
        // has to give them aliases.
        for (int i = 0; i < names.size(); ++i)
            row.insert(names.at(i), fieldValue(fields.at(i), q.value(i), server));
        r.rows << row;
    }
    // A kept statement holds no read open between reads.
    q.finish();
    r.ok = true;
    return r;
}

} // namespace vm::touch

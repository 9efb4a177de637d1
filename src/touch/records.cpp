/*
 * Declares the ordering host's tables as data and derives from that one list the local SQLite
 * tables, the PostgreSQL tables and the SQL of the order views. The list is built once, on first
 * use; the views and both table builders take names and fields from it, so a field is added in one
 * place. Lookups hand out pointers into these static lists. Opening the host's file installs the
 * collation first and then makes the missing tables. A table that exists is left as it is, so a
 * changed declaration does not reach an old file or server by itself.
 */
#include "touch/records.h"

#include "platform/db/collation.h"
#include "platform/db/store.h"
#include "schema/tabledsl.h"

#include <QSqlError>
#include <QSqlQuery>

namespace vm::touch {

using db::FieldDef;
using db::TableDef;
using schema::C;
using schema::D;
using schema::M;
using schema::N;
using schema::tag;

namespace {

using Fields = QList<FieldDef>;

// Sizes are fixed per kind of value so that columns which exchange values agree: the rental tile
// copies a goods' listprice into a line's saleprice, and both are declared through money.
FieldDef money(const char *name) { return N(name, 14, 4); }
FieldDef qty(const char *name) { return N(name, 13, 3); }
FieldDef number(const char *name) { return N(name, 5, 0); }     // kind, row, item and table numbers
FieldDef colour(const char *name) { return N(name, 10, 0); }
FieldDef flag(const char *name) { return N(name, 1, 0); }
FieldDef font(const char *name) { return C(name, 40); }
FieldDef lineNo() { return N("line_no", 6, 0); }

// Makes a run of fields with both ends included: stem "day" from 1 to 8 gives day1 to day8, and a
// from above to gives an empty list. The maker is a plain function pointer, so a lambda passed
// here must not capture anything.
Fields numbered(const char *stem, int from, int to, FieldDef (*make)(const char *))
{
    Fields out;
    for (int i = from; i <= to; ++i) {
        const QByteArray n = QByteArray(stem) + QByteArray::number(i);
        FieldDef f = make(n.constData());
        // The name is set from the joined bytes as a string of its own, because n ends with this
        // turn of the loop.
        f.name = QString::fromLatin1(n);
        out << f;
    }
    return out;
}

// A promotion's dates and daily window.
Fields period() { return {D("begdate"), D("enddate"), N("beghour", 2, 0), N("begmin", 2, 0), N("endhour", 2, 0), N("endmin", 2, 0)}; }
// These three fields lead the option tables tsmmgs, tsmmgt and tsmmgp, so a row there names its
// goods by the same three values.
Fields goodsRow() { return {C("tsmno", 10), number("kpkno"), number("gpkno")}; }
Fields pricing() { return {money("promprice"), N("promdis", 7, 2)}; }

// The defaults describe the common case: no index, kept on both sides, server name made of prefix
// and local name. A serverName that is not empty replaces that joined name as a whole, prefix
// included.
TouchTable make(const char *prefix, const char *name, Fields fields, QList<db::IndexDef> tags = {},
                Keep keep = Keep::Both, const char *serverName = "")
{
    TouchTable t;
    t.def = schema::table("TS", name, std::move(fields), std::move(tags));
    t.prefix = QString::fromLatin1(prefix);
    t.keep = keep;
    t.serverName = QString::fromLatin1(serverName);
    return t;
}

// Local names must be unique without regard to case, since touchTable returns the first match and
// a second table of the same name could not be found. The order here is also the order in which
// missing tables are created.
QList<TouchTable> declare()
{
    QList<TouchTable> t;
    // Menus of the ordering screen.
    t << make("ts_", "tsmenu", {C("tsmno", 10), C("tsmname", 40), colour("tsmcolor"), colour("tsmbcolor"),
                                font("tsmfont"), flag("showmk"), N("tindex", 8, 0)},
              {tag("tsmno", {"tsmno"}, "tsmno")});
    t << make("ts_", "tsmmk", {C("tsmno", 10), number("pkno"), C("mkdname", 40), lineNo(), colour("tskcolor"),
                               colour("tskbcolor"), font("tskfont"), N("tstqty", 3, 0)},
              {tag("tsmno", {"tsmno", "line_no"}, "tsmno+str(line_no)")});
    // The index leads with the menu, then kpkno, then the line number, so the rows of one menu and
    // kpkno lie together in line order.
    t << make("ts_", "tsmmg", Fields{C("tsmno", 10), number("kpkno"), number("pkno"), C("goodno", 20), C("goodname2", 40),
                                     C("mkdname", 40), lineNo(), money("listprice"), money("cost"), colour("tsgcolor"),
                                     colour("tsgbcolor"), font("tsgfont"), flag("pakmark"), N("tstqty", 3, 0),
                                     N("sizeqty", 3, 0), N("pakqty", 3, 0), flag("stopmark"), flag("kbmark"),
                                     flag("nosmark"), flag("notdis")},
              {tag("tsmno", {"tsmno", "kpkno", "line_no"}, "tsmno+str(kpkno)+str(line_no)")});
    // Options of a goods.
    t << make("ts_", "tsmmgs", goodsRow() + Fields{number("pkno"), C("sizename", 20), money("listprice"), lineNo()});
    t << make("ts_", "tsmmgt", goodsRow() + Fields{C("gtstno", 20), lineNo()});
    t << make("ts_", "tsmmkt", {C("tsmno", 10), number("kpkno"), C("gtstno", 20), lineNo()});
    t << make("ts_", "tstst", {C("gtstno", 20), C("gtstname", 40)}, {tag("gtstno", {"gtstno"}, "gtstno")});
    // Shared by tststm and tststgi, and appended after their own fields, so the three columns
    // stand last in both tables.
    const Fields itemLook{colour("bbackcolor"), colour("gfontcolor"), font("gfontname")};
    t << make("ts_", "tststm", Fields{C("gtstno", 20), number("pkno"), C("tstname", 60), money("addprice"),
                                      N("oneflag", 3, 0), N("maxflag", 3, 0), lineNo()} + itemLook);
    t << make("ts_", "tsmmgp", goodsRow() + Fields{C("gtstno", 20), C("pkname", 40), lineNo()});
    t << make("ts_", "tststg", {C("gtstno", 20), N("addmark", 1, 0), money("taddpri")});
    t << make("ts_", "tststgi", Fields{C("gtstno", 20), number("pkno"), C("pkgoodname", 60), C("goodno", 20),
                                       money("addprice"), N("oneflag", 3, 0), N("maxflag", 3, 0), flag("qtyflag"),
                                       lineNo()} + itemLook);
    // The simpler screen.
    t << make("ts_", "tsmenui", {C("tsmno", 10), number("pkno"), C("goodname", 40), C("goodno", 20),
                                 money("saleprice"), money("cost"), N("tiindex", 8, 0), colour("tsgcolor"),
                                 colour("tsgbcolor"), font("tsgfont"), N("goodtype", 1, 0), D("probdate"),
                                 D("proedate"), money("proprice"), flag("nodismk"), money("mebprice"),
                                 flag("weightmk")},
              {tag("tsmno", {"tsmno", "pkno"}, "tsmno+str(pkno)")});
    t << make("ts_", "tststg2", {C("tsmno", 10), number("pkno"), C("goodname", 40), money("saleprice")});
    // With no prefix and LocalOnly, this table has the same name whichever side a caller asks
    // sourceName for.
    t << make("", "tsfset", {C("tsmno", 10), number("pkno"), number("fsetno"), M("omemo"), M("orem")}, {},
              Keep::LocalOnly);
    t << make("ts_", "taste", {C("tasteno", 10), C("taname", 40), money("taprice"), colour("tstcolor"),
                               colour("tstbcolor"), font("tstfont")},
              {tag("tasteno", {"tasteno"}, "tasteno")});
    // Promotions and holidays.
    const Fields days = numbered("day", 1, 8, flag);
    // This promotion table has ten day flags, day1 to day10, while promotion2, promotion4 and
    // promotion5 share the list of eight and promotion3 has none. Code that walks the flags has to
    // know which table it reads.
    t << make("ts_", "promotion1", Fields{C("tsmno", 10), number("gpkno"), C("goodno", 20)} + period()
                                       + numbered("day", 1, 10, flag) + Fields{C("gsize", 20)} + pricing());
    // The fields ending in 2 repeat the menu, gpkno, goods number and quantity for a second goods,
    // so one row describes a pair.
    t << make("ts_", "promotion2", Fields{C("tsmno", 10), number("gpkno"), C("goodno", 20), C("tsmno2", 10),
                                          number("gpkno2"), C("goodno2", 20), qty("tradeqty"), qty("tradeqty2")}
                                       + period() + days + pricing());
    t << make("ts_", "promotion3", Fields{C("tsmno", 10), number("gpkno")} + period() + Fields{C("gsize", 20)} + pricing());
    t << make("ts_", "promotion4", Fields{C("tsmno", 10), number("gpkno")} + period() + days
                                       + Fields{N("dstype", 1, 0), money("setamo")} + pricing());
    t << make("ts_", "promotion5", Fields{C("promno", 20), lineNo(), C("tsmno", 10), number("gpkno")} + period() + days
                                       + Fields{qty("tradeqty"), qty("tradeqty2"), C("tsmno2", 10), number("gpkno2")}
                                       + pricing() + Fields{C("goodname2", 40), C("mkdname", 40), money("saleprice")});
    t << make("sa_", "holitem", {D("holdate")});
    // The store's goods and customers (the host's own supersets of the system's goods and ctm).
    t << make("st_", "goods",
              Fields{C("goodno", 20), C("goodname", 40), C("gbarcode", 25), money("listprice")}
                  + numbered("listprice", 1, 9, money)
                  + Fields{N("discrate", 10, 4), money("cost"), money("scost"), C("kindno", 10), qty("quantity"),
                           qty("safeqty"), C("photopath", 50), flag("stopmark"), N("gw", 8, 3), flag("pgmark"),
                           flag("cobmk"), N("prmark", 1, 0), flag("notaxmk"), flag("zmark"), flag("staxmk"),
                           money("stax"), flag("shmark"), money("limitprice"), flag("weightmk"), N("wgw", 8, 3)}
                  + numbered("maxqty", 1, 10, qty) + numbered("mprice", 1, 10, money)
                  + Fields{N("pointtype", 1, 0), N("pointqty", 10, 2), N("tunitqty", 8, 0)}
                  + numbered("gdrate", 1, 5, [](const char *n) { return N(n, 7, 2); })
                  + Fields{flag("peoplemk"), C("unitp", 10)},
              {tag("goodn", {"goodno"}, "goodno"), tag("goodbc", {"gbarcode"}, "gbarcode")});
    // Repeats the maxqty1 to maxqty10 and mprice1 to mprice10 columns of goods under the same
    // names. Being ServerOnly it is passed over by buildLocalTables and exists as st_goods2 on the
    // server.
    t << make("st_", "goods2", Fields{C("goodno", 20)} + numbered("maxqty", 1, 10, qty) + numbered("mprice", 1, 10, money),
              {tag("goodno", {"goodno"}, "goodno")}, Keep::ServerOnly);
    t << make("st_", "ctm", {C("ctmno", 10), N("outside", 2, 0), N("discrate", 10, 4)},
              {tag("ctmn", {"ctmno"}, "ctmno")});
    t << make("st_", "endsales", {C("goodno", 20), N("gmark", 1, 0), D("besdate"), D("eesdate")},
              {tag("goodno", {"goodno"}, "goodno")});
    // The key text puts the customer number straight after the goods number, so goodno must be
    // padded to its 20 characters for ctmno to start at the 21st.
    t << make("st_", "cgitem", {C("goodno", 20), C("ctmno", 10), money("saleprice"), D("edate")},
              {tag("goodctm", {"goodno", "ctmno"}, "goodno+ctmno")});
    t << make("st_", "bom", {C("prodno", 20)}, {tag("bomn", {"prodno"}, "prodno")});
    t << make("st_", "bitem", {C("prodno", 20), C("goodno", 20), qty("bomqty"), lineNo()});
    t << make("", "prbitem", {C("goodno", 20), number("pkno"), C("mkno", 10), C("mkspec", 60)}, {}, Keep::LocalOnly);
    t << make("", "makei", {C("mkno", 10), C("mkname", 40)}, {}, Keep::LocalOnly);
    // Restaurant tables.
    auto place = [](const char *n) { return N(n, 12, 4); };
    // Unlike the other tables, line_no has one decimal here, so a table can be placed between two
    // others without renumbering: 2.5 sorts between 2 and 3 in tstable_v.
    t << make("st_", "tstable",
              {C("areano", 10), number("pkno"), C("tableno", 20), C("tablename", 40), N("line_no", 6, 1),
               N("tbtype", 2, 0), colour("tbcolor"), font("tbfont"), place("tbtop"), place("tbleft"),
               place("tbwidth"), place("tbheight"), place("acttop"), place("actleft"), place("actwidth"),
               place("actheight"), money("tbpamt"), N("usetime", 5, 0), C("nowcond", 10), C("intime", 5),
               N("inpeople", 5, 0), money("tamount"), flag("prncond"), N("savemark", 1, 0), N("tablebind", 1, 0),
               C("btableno", 20), number("mpkno"), C("mtableno", 20), flag("sonmark"), flag("vmmark"),
               flag("opmark"), C("opuser", 20), flag("paylock")},
              {tag("areano", {"areano", "line_no"}, "areano+str(line_no)")});
    // One row holds a whole area: 2 leading fields and 4 for each of the 30 table numbers make 122
    // columns. Raising kTablesPerArea widens newly made tables only.
    Fields perArea{C("areano", 10), N("usetime", 5, 0)};
    for (int i = 1; i <= kTablesPerArea; ++i) {
        const QByteArray n = QByteArray::number(i);
        // The joined names are temporaries that live until the end of this statement, long enough
        // for the field makers to read them. The four fields of one table number stay side by
        // side: ttime1, tmqty1, tamo1, tabcolor1, then ttime2.
        perArea << C(("ttime" + n).constData(), 5) << N(("tmqty" + n).constData(), 5, 0)
                << money(("tamo" + n).constData()) << colour(("tabcolor" + n).constData());
    }
    // The server name is given outright because prefix and local name would make ts_tstablea. On
    // the server ts_tstable and st_tstable are therefore two different tables that differ in the
    // prefix alone.
    t << make("ts_", "tstablea", perArea, {}, Keep::Both, "ts_tstable");
    t << make("st_", "tsarea", {C("areano", 10), number("imaxno")}, {tag("areano", {"areano"}, "areano")});
    t << make("st_", "toutp", {C("tradeno", 20), C("deskno", 20)});
    t << make("ts_", "psusermark", {C("logno", 10), C("salesno", 10)}, {}, Keep::Both, "ts_usermark");
    // The host's order tables (their cursors are the views below); past sale lines are opitem rows.
    t << make("", "outp", {C("tradeno", 20), D("tradedate"), C("ctmno", 10), number("imaxno"), number("bmaxno"),
                           N("taxrate", 5, 2), money("taxamount"), money("taxamount0")},
              {tag("tradeno", {"tradeno"}, "tradeno")}, Keep::LocalOnly);
    // The first index serves the lines of one order, the second the earlier lines of a goods for a
    // customer. dtos turns the date into year, month and day digits, so text order is date order
    // within the same goods and customer.
    t << make("", "opitem",
              Fields{C("tradeno", 20), D("tradedate"), C("ctmno", 10), number("line_no"), number("pkno"),
                     number("bpkno"), C("goodno", 20), C("goodname2", 60), C("mkdname", 40), C("tsmno", 10),
                     number("tskno"), number("tsgno"), qty("tradeqty"), qty("tradeqty2"), money("listprice"),
                     money("saleprice2"), money("saleprice"), money("gamount"), money("cost"),
                     N("discrate", 10, 4), flag("notdis"), flag("nosmark"), C("okind", 10), M("smemo"),
                     C("sizerem", 40), M("omemo"), M("orem"), money("oaddpri"), M("pmemo"), M("pgrem"),
                     money("paddpri"), C("rem", 60), money("stax"), C("prodno", 20), C("gnote15", 20),
                     C("gnote2", 40), N("prtmark", 1, 0), N("pointqty", 10, 2), N("tunitqty", 8, 0), M("pklist1"),
                     M("pklist2"), M("pklist3")}
                  + numbered("rate", 1, 5, [](const char *n) { return N(n, 7, 2); })
                  + Fields{N("peopleqty", 5, 0)},
              {tag("tradeno", {"tradeno", "line_no"}, "tradeno+str(line_no)"),
               tag("goodctm", {"goodno", "ctmno", "tradedate"}, "goodno+ctmno+dtos(tradedate)")},
              Keep::LocalOnly);
    // imaxno is the counter that the rental tile raises to get the pkno of a new line. It is kept
    // apart from line_no, which the tile takes from the highest line plus 1.
    t << make("", "rent", {C("tradeno", 20), number("imaxno"), money("taxamount")},
              {tag("tradeno", {"tradeno"}, "tradeno")}, Keep::LocalOnly);
    t << make("", "rentitem", {C("tradeno", 20), number("line_no"), number("pkno"), C("goodno", 20), qty("rentqty"),
                               qty("tradeqty"), money("saleprice"), C("unitp", 10)},
              {tag("tradeno", {"tradeno", "line_no"}, "tradeno+str(line_no)")}, Keep::LocalOnly);
    return t;
}

// Maps a declared field to its PostgreSQL column type. A Numeric field of width 14 with 4 decimals
// becomes numeric(14,4), which leaves ten digits before the point; the server refuses a larger
// value. The switch has no default label, so a compiler can warn when a new field type is not
// handled.
QString pgType(const FieldDef &f)
{
    switch (f.type) {
    case db::FieldType::Char: return QStringLiteral("varchar(%1)").arg(f.width);
    case db::FieldType::Numeric: return QStringLiteral("numeric(%1,%2)").arg(f.width).arg(f.decimals);
    case db::FieldType::Date: return QStringLiteral("date");
    case db::FieldType::Memo: return QStringLiteral("text");
    case db::FieldType::Integer: return QStringLiteral("integer");
    case db::FieldType::Logical: return QStringLiteral("boolean");
    }
    return QStringLiteral("text");
}

// Builds a view over one declared table. The table name must be in the list, because the lookup
// result is used without a test. For rent the text selects _id, tradeno, imaxno and taxamount,
// filtered by :tradeno and ordered by tradeno and then _id.
db::ViewDef view(const char *name, db::ViewKind kind, const char *table, const QString &where,
                 const QString &order, QList<db::ViewParam> params, const QStringList &keys)
{
    const TableDef &t = touchTable(QString::fromLatin1(table))->def;
    db::ViewDef v;
    v.database = QStringLiteral("TS");
    v.name = QString::fromLatin1(name);
    v.kind = kind;
    v.sourceTables = {t.name};
    v.updateTable = t.name;
    // _id is added by hand because it is not among the declared fields, and for the same reason it
    // is missing from the updatable fields below.
    QStringList cols{QStringLiteral("\"_id\"")};
    for (const FieldDef &f : t.fields)
        cols << db::quoteName(f.name);
    // All four parts go into one arg call, which fills them in together, so a percent sign inside
    // a condition is not taken for another placeholder. The closing _id gives rows with equal line
    // numbers a fixed order.
    v.sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4, \"_id\"")
                .arg(cols.join(QStringLiteral(", ")), db::quoteName(t.name), where, order);
    v.params = std::move(params);
    v.keyFields = keys;
    v.updatableFields = t.fieldNames();
    v.sendUpdates = true;
    return v;
}

// Sets only the name and leaves the parameter's source at its default. The line views spell theirs
// out instead, since their value comes from the header view's row.
db::ViewParam startParam(const char *name)
{
    db::ViewParam p;
    p.name = QString::fromLatin1(name);
    return p;
}

// Runs the statements in order and stops at the first failure, reporting its text when error is
// given. Statements already run are not undone here, so the caller has to hold a transaction
// around the call.
bool runAll(const QSqlDatabase &db, const QStringList &statements, QString *error)
{
    QSqlQuery q(db);
    for (const QString &s : statements) {
        if (!q.exec(s)) {
            if (error)
                *error = q.lastError().text();
            return false;
        }
    }
    return true;
}

} // namespace

QString TouchTable::remoteName() const
{
    // Tested first, so a local table keeps its plain name: outp stays outp, whatever prefix or
    // server name might be set.
    if (keep == Keep::LocalOnly)
        return def.name;
    return serverName.isEmpty() ? prefix + def.name : serverName;
}

// The list is made on the first call and stays unchanged until the program ends, which is why
// pointers and references into it can be kept. declare must not call this function, as the static
// would then be entered again while it is being made.
const QList<TouchTable> &touchTables()
{
    static const QList<TouchTable> tables = declare();
    return tables;
}

const TouchTable *touchTable(const QString &name)
{
    for (const TouchTable &t : touchTables())
        if (t.def.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const db::TableDef *touchTableDef(const QString &name)
{
    const TouchTable *t = touchTable(name);
    return t ? &t->def : nullptr;
}

// A name that is not declared comes back unchanged, so callers can pass other tables through. A
// declared one comes back in its declared spelling: TSMENU gives tsmenu locally and ts_tsmenu for
// the server.
QString sourceName(const QString &localName, bool fromServer)
{
    const TouchTable *t = touchTable(localName);
    if (!t)
        return localName;
    return fromServer ? t->remoteName() : t->def.name;
}

const QList<db::ViewDef> &touchViews()
{
    using db::ViewKind;
    using db::ViewParam;
    // Line views take :tradeno from the current row of their header view, so the header has to be
    // loaded before its lines. Their rows are identified by tradeno and pkno; line_no only sorts
    // them.
    static const QList<db::ViewDef> views{
        view("outp_v", ViewKind::Document, "outp", QStringLiteral("\"tradeno\" = :tradeno"),
             QStringLiteral("\"tradeno\""), {startParam("tradeno")}, {QStringLiteral("tradeno")}),
        view("opitem_v", ViewKind::Line, "opitem", QStringLiteral("\"tradeno\" = :tradeno"),
             QStringLiteral("\"line_no\""),
             {{QStringLiteral("tradeno"), ViewParam::Source::HeaderRow, QStringLiteral("outp_v"), QStringLiteral("tradeno")}},
             {QStringLiteral("tradeno"), QStringLiteral("pkno")}),
        view("rent_v", ViewKind::Document, "rent", QStringLiteral("\"tradeno\" = :tradeno"),
             QStringLiteral("\"tradeno\""), {startParam("tradeno")}, {QStringLiteral("tradeno")}),
        view("rentitem_v", ViewKind::Line, "rentitem", QStringLiteral("\"tradeno\" = :tradeno"),
             QStringLiteral("\"line_no\""),
             {{QStringLiteral("tradeno"), ViewParam::Source::HeaderRow, QStringLiteral("rent_v"), QStringLiteral("tradeno")}},
             {QStringLiteral("tradeno"), QStringLiteral("pkno")}),
        view("tstable_v", ViewKind::List, "tstable", QStringLiteral("\"areano\" = :areano"),
             QStringLiteral("\"line_no\""), {startParam("areano")}, {QStringLiteral("areano"), QStringLiteral("pkno")}),
    };
    return views;
}

const db::ViewDef *touchView(const QString &name)
{
    for (const db::ViewDef &v : touchViews())
        if (v.name.compare(name, Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

bool buildLocalTables(const QSqlDatabase &db, QString *error)
{
    const QStringList existing = db.tables();
    QStringList statements;
    for (const TouchTable &t : touchTables()) {
        // The name test ignores case, as SQLite does for table names. A table that is passed over
        // gets no index statements either, so a new index on an existing table needs its own step.
        if (t.keep == Keep::ServerOnly || existing.contains(t.def.name, Qt::CaseInsensitive))
            continue;
        statements << db::createTableSql(t.def) << db::createIndexSql(t.def);
    }
    // With nothing missing no transaction is started, so opening a complete file does not ask for
    // the write lock.
    if (statements.isEmpty())
        return true;
    db::WriteTransaction tx(db);
    if (!tx.isActive()) {
        if (error)
            *error = tx.error().text();
        return false;
    }
    if (!runAll(db, statements, error))
        return false;
    if (!tx.commit()) {
        if (error)
            *error = tx.error().text();
        return false;
    }
    return true;
}

bool buildServerTables(const QSqlDatabase &db, QString *error)
{
    QStringList existing;
    // PostgreSQL keeps the case of quoted names, so names are lowered both here and when creating,
    // and the comparison can then be exact.
    for (const QString &n : db.tables())
        existing << n.toLower();
    QStringList statements;
    for (const TouchTable &t : touchTables()) {
        const QString name = t.remoteName().toLower();
        if (t.keep == Keep::LocalOnly || existing.contains(name))
            continue;
        QStringList cols{QStringLiteral("\"_id\" bigserial PRIMARY KEY")};
        for (const FieldDef &f : t.def.fields)
            cols << db::quoteName(f.name) + QLatin1Char(' ') + pgType(f);
        statements << QStringLiteral("CREATE TABLE %1 (%2)").arg(db::quoteName(name), cols.join(QStringLiteral(", ")));
        // Only the field list of an index is used on the server; the key expression plays no part.
        // Index names share one namespace within a schema, and the tag tsmno occurs on several
        // tables, so the table name goes in front: ts_tsmenu__tsmno.
        for (const db::IndexDef &ix : t.def.indexes) {
            QStringList keys;
            for (const QString &f : ix.fields)
                keys << db::quoteName(f);
            statements << QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                              .arg(db::quoteName(name + QLatin1String("__") + ix.tag), db::quoteName(name),
                                   keys.join(QStringLiteral(", ")));
        }
    }
    if (statements.isEmpty())
        return true;
    // transaction, commit and rollback cannot be called on the const parameter. The copy is a
    // second handle to the same connection, not a new one.
    QSqlDatabase conn = db;
    if (!conn.transaction()) {
        if (error)
            *error = conn.lastError().text();
        return false;
    }
    // PostgreSQL can roll back table creation, so one failed statement leaves none of the new
    // tables behind. runAll has stored the error text before the rollback runs.
    if (!runAll(conn, statements, error)) {
        conn.rollback();
        return false;
    }
    return conn.commit();
}

QSqlDatabase openHostFile(const QString &path, const QString &connectionName, QString *error)
{
    // A name used before is taken up again without being opened, since adding it twice would
    // replace the connection with a warning.
    QSqlDatabase db = QSqlDatabase::contains(connectionName) ? QSqlDatabase::database(connectionName, false)
                                                             : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    // A new file name takes effect only when the connection is next opened, so one still open on
    // another file has to be closed first.
    db.close();
    db.setDatabaseName(path);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        return QSqlDatabase();
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA busy_timeout=5000"));
    // The collation comes first because SQLite keeps collations per connection, not in the file,
    // and the tables need it. If it cannot be installed, no table is made.
    if (!db::installBig5Collation(db) || !buildLocalTables(db, error)) {
        // A message left by buildLocalTables is more exact and is kept; the connection's last
        // error only fills an empty one.
        if (error && error->isEmpty())
            *error = db.lastError().text();
        db.close();
        return QSqlDatabase();
    }
    return db;
}

} // namespace vm::touch

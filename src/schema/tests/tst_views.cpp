// Every view of the five databases opens on an empty and on a filled store, with its columns
// (names and types of its source fields) and its order.

#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "schema/schema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm::db;

namespace {

// Lets the table below be written with plain literals. The names are taken as Latin-1, which suits
// field names but not Chinese text.
QStringList L(std::initializer_list<const char *> names)
{
    QStringList out;
    for (const char *n : names)
        out << QLatin1String(n);
    return out;
}

// One row of the expectation table. The lists are compared with their order, so the same key
// fields in another sequence count as a difference.
struct Expect {
    ViewKind kind;
    QStringList columns;      // empty: every field of the one source table, in table order
    QStringList order;        // fields the rows are sorted by (before storage order)
    QStringList keys;
    // Goes together with keys: the registry test demands that a view sends updates exactly when it
    // has key fields.
    bool send;
};

// The views as the data model describes them, written out independently of their declarations.
QHash<QString, Expect> expected()
{
    using K = ViewKind;
    // Entries are assigned by name, so a name written twice would overwrite the first entry
    // without notice; the size check of 72 brings that to light.
    QHash<QString, Expect> e;
    // A seek view is ordered by the field it searches, has no key fields and sends nothing back.
    auto seek = [&](const char *n, const char *key) { e[QLatin1String(n)] = {K::Seek, {}, L({key}), {}, false}; };
    // A document view uses one field both as its order and as its key.
    auto doc = [&](const char *n, const char *key) { e[QLatin1String(n)] = {K::Document, {}, L({key}), L({key}), true}; };
    // Order and key are given separately because they can differ: kind_v is sorted by line_no but
    // keyed by kindno. Columns are named only where the view shows fewer than the whole table or
    // shows them in another order.
    auto list = [&](const char *n, QStringList order, QStringList keys, QStringList cols = {}) {
        e[QLatin1String(n)] = {K::List, cols, order, keys, true};
    };
    auto line = [&](const char *n, K k, QStringList order, QStringList keys) { e[QLatin1String(n)] = {k, {}, order, keys, true}; };
    // Templates have neither keys nor updates. Without an order they leave their rows out of the
    // rank comparison in filledStore.
    auto tmpl = [&](const char *n, QStringList cols, QStringList order = {}) { e[QLatin1String(n)] = {K::Template, cols, order, {}, false}; };

    seek("svevent_sv", "tradeno");
    tmpl("svevent_tv", {}, L({"tradedate", "tradetime"}));
    seek("wkmsg_sv", "tradeno");
    tmpl("wkmsg_tv", {}, L({"tradedate", "tradetime"}));

    seek("ckind_sv", "ckindno");
    list("ckind_v", L({"line_no"}), L({"line_no"}));
    list("job_v", L({"line_no"}), L({"line_no"}));
    list("posin_v", L({"line_no"}), L({"line_no"}));
    list("ctmarea_v", L({"line_no"}), L({"line_no"}));
    seek("ctm_sv", "ctmno");
    doc("ctm_v", "ctmno");
    // The key fields stand the other way round than in the other customer line views, and the
    // comparison is sensitive to that, so the sequence must not be tidied up.
    line("ctmitem_v", K::Line, L({"ctmno", "line_no"}), L({"line_no", "ctmno"}));
    line("ctmsitem_uv", K::CustomerLine, L({"line_no"}), L({"ctmno", "line_no"}));
    line("ctmsitem_v", K::Line, L({"line_no"}), L({"ctmno", "line_no"}));
    seek("ctmrec_sv", "ctmno");
    line("ctmrec_uv", K::CustomerLine, L({"ctmno"}), L({"ctmno"}));
    doc("ctmrec_v", "ctmno");
    line("ctmritem_uv", K::CustomerLine, L({"line_no"}), L({"ctmno", "line_no"}));
    line("ctmritem_v", K::Line, L({"line_no"}), L({"ctmno", "line_no"}));
    line("ctmcitem_uv", K::CustomerLine, L({"line_no"}), L({"ctmno", "line_no"}));
    line("ctmcitem_v", K::Line, L({"line_no"}), L({"ctmno", "line_no"}));
    seek("addr_sv", "serno");
    line("ctmaitem_v", K::Line, L({"line_no"}), L({"ctmno", "line_no"}));
    line("ctmgitem_v", K::Line, L({"line_no"}), L({"ctmno", "line_no"}));
    seek("housetype_sv", "hstno");
    doc("rstday_v", "rstno");
    seek("rstday_sv", "rstno");
    line("rstitem_v", K::Line, L({"line_no"}), L({"rstno", "line_no"}));
    seek("house_sv", "hsno");
    seek("orsalc_sv", "salcno");
    // Sorted by a field that is not part of its key, so the order cannot be derived from the key
    // list.
    line("orsitem_v", K::Line, L({"line_no"}), L({"pkno", "salcno"}));
    line("orsitemg_v", K::Line, L({"line_no"}), L({"pkno", "salcno"}));
    seek("revoke_sv", "rvkno");
    seek("orprepay_sv", "orpno");
    line("stayg_v", K::Line, L({"line_no"}), L({"pkno", "stayno"}));
    doc("stay_v", "stayno");
    doc("orsalc_v", "salcno");
    // These 19 columns are shared by two templates. What each adds goes at the end, giving 21
    // columns for orsitem_tv and 20 for orsitem2_tv, and the position counts in the comparison.
    const QStringList orsitem = L({"line_no", "hsno", "hprice", "addqty", "addprice", "saleprice", "stdate", "tradeqty",
                                   "enddate", "eatmark1", "eatmark2", "eatmark3", "inmark", "rem", "pkno", "salcno",
                                   "ctmno", "datadate", "eorpay"});
    tmpl("house_tv", {});
    tmpl("orsitem_tv", orsitem + L({"ctmname", "tkmark"}));
    tmpl("counter1_tv", L({"inmark", "hsno", "stdate", "enddate", "ctmname", "tel1", "mobtel", "salcno"}));
    tmpl("counter2_tv", L({"bedqty", "hsno", "hstname", "hsname", "hsqty", "eatmark1", "eatmark2", "eatmark3", "eprice", "hoprice"}));
    tmpl("orsitem2_tv", orsitem + L({"bedqty"}));
    seek("orcashin_sv", "cashino");
    seek("stay_sv", "stayno");
    doc("orcashin_v", "cashino");
    line("orcashtra_v", K::Line, L({"salcno"}), L({"stayno", "cashino"}));
    line("cashi_v", K::Line, L({"tradeno"}), L({"tradeno", "line_no"}));
    seek("cash_sv", "tradeno");
    doc("cash_v", "tradeno");
    seek("costi_sv", "itemno");
    list("costi_v", L({"itemno"}), L({"itemno"}));
    tmpl("todayin_tv", {}, L({"stayno"}));
    tmpl("todayavai_tv", L({"bedqty", "hsno", "hstname", "hsname", "hsqty", "eatmark1", "eatmark2", "eatmark3", "listprice",
                            "eprice", "hoprice", "addprice", "viewrem", "buildno", "flno"}), L({"hsno"}));
    tmpl("todayunin_tv", L({"stdate", "enddate", "datadate", "hsno", "hsname", "hsqty", "ctmname", "tel1", "mobtel", "rem",
                            "salcno", "addqty"}), L({"salcno"}));
    tmpl("orcashinb_tv", L({"cashino", "datadate", "salcno", "stayno", "stdate", "hamount", "samount", "tax", "tamount",
                            "orpay", "moneypay", "discount", "tdis", "tpay"}), L({"cashino"}));
    tmpl("ctmstay_tv", L({"stayno", "hsno", "hsname", "hstname", "stdate", "enddate", "hamount", "samount", "tax", "tamount"}),
         L({"stayno"}));

    seek("sales_sv", "salesno");
    // Written out in full because the seek helper takes a single key and this view sorts by three
    // fields.
    e[QStringLiteral("goods_sv")] = {K::Seek, {}, L({"goodno", "goodname", "spec"}), {}, false};
    list("kind_v", L({"line_no"}), L({"kindno"}), L({"line_no", "kindno"}));
    list("cur_v", L({"curtype"}), L({"curtype"}));
    line("useritem_v", K::Line, L({"logno", "funno"}), L({"logno", "funno"}));
    seek("usermark_sv", "logno");
    doc("usermark_v", "logno");
    list("phrase_v", L({"phrasename"}), L({"phrasename"}), L({"phraseno", "phrasename"}));
    e[QStringLiteral("phrase_sv")] = {K::Seek, L({"phraseno", "phrasename"}), L({"phrasename"}), {}, false};
    e[QStringLiteral("badrecp_sv")] = {K::Seek, L({"recpno", "datadate", "rem"}), L({"recpno"}), {}, false};

    seek("company_sv", "titleno");
    doc("rphead_v", "monthno");
    line("rphitem_v", K::Line, L({"monthno", "line_no"}), L({"monthno", "line_no"}));
    seek("rphead_sv", "monthno");
    seek("recpseq_sv", "tradeno");
    // No order, keys or updates are expected. With the empty order, filledStore checks its columns
    // and row count but not the sequence of its rows.
    e[QStringLiteral("rphitem_cv")] = {K::Whole, {}, {}, {}, false};
    return e;
}

// The header field that selects the rows of each line view (kept the same on every filled row).
QHash<QString, QString> linkFields()
{
    // The result is keyed by table and not by view, so a link field found through a line view also
    // affects the other views on that table. If several parameters name the same table, the last
    // one read wins.
    QHash<QString, QString> out;
    for (const ViewDef *v : SchemaRegistry::instance().views())
        for (const ViewParam &p : v->params)
            if (p.source == ViewParam::Source::HeaderRow)
                out.insert(v->sourceTables.first(), p.name);
    return out;
}

// A value of rank r (1..3) for a field: order by any field follows the rank.
QVariant rankValue(const FieldDef &f, int r)
{
    // Text of two bytes or more becomes "K1" to "K3", from which the rank can be read back; a
    // single byte has room for the digit only. A logical gives 1, 0, 1 and so cannot carry the
    // rank.
    switch (f.type) {
    case FieldType::Char: return f.width >= 2 ? QStringLiteral("K%1").arg(r) : QString::number(r);
    case FieldType::Memo: return QStringLiteral("memo %1").arg(r);
    case FieldType::Numeric: return qlonglong(r);
    case FieldType::Date: return QStringLiteral("2024-01-0%1").arg(r);
    case FieldType::Integer: return r;
    case FieldType::Logical: return r % 2;
    }
    return {};
}

} // namespace

// The tests share one store and depend on the order in which they are declared: emptyStore needs
// tables without rows, and filledStore then leaves three rows in each for what follows.
class TstViews : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    std::unique_ptr<Store> m_store;
    // A handle to the store's connection. Declared after the store, it is destroyed before it, so
    // no handle held here outlives the store.
    QSqlDatabase m_db;

    // Compares the names in their sequence first and then looks up each column's source field, so
    // a view that renames or reorders a column fails even if its types are right.
    void checkColumns(const BufferedView &v, const Expect &e)
    {
        const ViewDef &d = v.def();
        QStringList want = e.columns;
        // An empty list stands for all fields of the first source table, so a field added to that
        // table is expected in the view without a change to the expectations.
        if (want.isEmpty())
            want = SchemaRegistry::instance().table(d.sourceTables.first())->fieldNames();
        QCOMPARE(v.columnNames(), want);
        // Each column has the type and width of the field it comes from.
        for (int c = 0; c < v.columnCountOf(); ++c) {
            const FieldDef &col = v.column(c);
            bool found = false;
            // The source tables are tried in their declared order and the first with a field of
            // that name decides. For a name that occurs in two tables, their sequence therefore
            // settles which width is expected.
            for (const QString &t : d.sourceTables) {
                if (const FieldDef *f = SchemaRegistry::instance().table(t)->field(col.name)) {
                    QCOMPARE(int(col.type), int(f->type));
                    QCOMPARE(col.width, f->width);
                    QCOMPARE(col.decimals, f->decimals);
                    found = true;
                    break;
                }
            }
            // A column that none of the source tables has is an error, so a computed column under
            // a name of its own would not pass.
            QVERIFY2(found, qPrintable(col.name));
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Registration comes before the opening, since the store creates its tables from what is
        // registered.
        vm::schema::registerAll();
        QVERIFY(m_dir.isValid());
        m_store = std::make_unique<Store>(Store::fileIn(m_dir.filePath(QStringLiteral("data"))));
        QString error;
        QVERIFY2(m_store->open(&error), qPrintable(error));
        m_db = m_store->connection();
        QVERIFY(m_db.isOpen());
    }

    // Compares names both ways by way of the counts: the databases hold 52 + 4 + 10 + 1 + 5 = 72
    // views, the expectations hold 72 names, and each registered view must be among them.
    void registryHoldsEveryView()
    {
        const auto e = expected();
        QCOMPARE(e.size(), 72);
        const QList<QPair<QString, int>> perDb{{"OR", 52}, {"CR", 4}, {"ST", 10}, {"GA", 1}, {"TAX", 5}};
        for (const auto &[db, n] : perDb)
            QCOMPARE(SchemaRegistry::instance().views(db).size(), n);
        int sending = 0;
        for (const ViewDef *v : SchemaRegistry::instance().views()) {
            QVERIFY2(e.contains(v->name), qPrintable(v->name));
            const Expect &x = e[v->name];
            QCOMPARE(int(v->kind), int(x.kind));
            QCOMPARE(v->keyFields, x.keys);
            QCOMPARE(v->sendUpdates, x.send);
            sending += v->sendUpdates;
            // Every view that sends updates has key fields, and only those.
            QCOMPARE(!v->keyFields.isEmpty(), v->sendUpdates);
        }
        // Made up of 8 lists, 9 documents and 18 line views. The seek views, the templates and the
        // one whole view send nothing.
        QCOMPARE(sending, 35);
        // The creation order of the build programs.
        const QList<const ViewDef *> st = SchemaRegistry::instance().views(QStringLiteral("ST"));
        QCOMPARE(st.first()->name, QStringLiteral("sales_sv"));
        QCOMPARE(st.last()->name, QStringLiteral("badrecp_sv"));
        const QList<const ViewDef *> orv = SchemaRegistry::instance().views(QStringLiteral("OR"));
        QCOMPARE(orv.first()->name, QStringLiteral("ckind_sv"));
        // The index starts at 0, so this is the 34th view. A view inserted before it in the OR
        // database shifts the position and fails here.
        QCOMPARE(orv.at(33)->name, QStringLiteral("house_tv"));
        QCOMPARE(orv.last()->name, QStringLiteral("ctmstay_tv"));
    }

    // Being marked as updatable is separate from being sent: house_sv marks all its 22 fields
    // although the view sends no updates. The number is checked exactly, and a few names are added
    // so that a wrong set of the right size is likely to be noticed.
    void updatableMarks_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<int>("marked");
        QTest::addColumn<QStringList>("some");
        QTest::newRow("ctm_v: all 111") << "ctm_v" << 111 << L({"ctmno"});
        QTest::newRow("house_sv: all 22, not sent") << "house_sv" << 22 << L({"hsno"});
        QTest::newRow("ckind_sv: none") << "ckind_sv" << 0 << QStringList{};
        QTest::newRow("orsitem_tv: two") << "orsitem_tv" << 2 << L({"ctmname", "tkmark"});
        QTest::newRow("counter1_tv: all 8") << "counter1_tv" << 8 << L({"inmark", "salcno"});
        QTest::newRow("counter2_tv: none") << "counter2_tv" << 0 << QStringList{};
        QTest::newRow("phrase_sv: both") << "phrase_sv" << 2 << L({"phraseno", "phrasename"});
        QTest::newRow("rphitem_cv: all") << "rphitem_cv" << 7 << L({"monthno"});
    }
    void updatableMarks()
    {
        QFETCH(QString, view);
        QFETCH(int, marked);
        QFETCH(QStringList, some);
        const ViewDef *v = SchemaRegistry::instance().view(view);
        QVERIFY(v);
        QCOMPARE(v->updatableFields.size(), marked);
        for (const QString &f : some)
            QVERIFY2(v->updatableFields.contains(f), qPrintable(f));
    }

    // Opens the views with the default argument, which runs their queries at once. Line views must
    // cope here with a header that has no current row and give no rows instead of an error.
    void emptyStore()
    {
        const auto e = expected();
        DataSession s(m_db);
        for (const ViewDef *d : SchemaRegistry::instance().views()) {
            BufferedView *v = s.openView(d->name);
            // The message is put together even when the check passes, so it has to allow for a
            // null view itself.
            QVERIFY2(v && v->isValid(), qPrintable(d->name + QLatin1Char(' ') + (v ? v->lastError() : QString())));
            QVERIFY2(v->lastErrorKind() == BufferedView::ErrorKind::None, qPrintable(d->name + v->lastError()));
            QCOMPARE(v->rowCount(), 0);
            checkColumns(*v, e[d->name]);
        }
    }

    void filledStore()
    {
        // Three rows per table, written in the rank order 3, 1, 2; the field a line view selects
        // on holds the same value in every row of its table.
        const QHash<QString, QString> links = linkFields();
        // The rows are written with plain SQL and not through insertRow, so the values must
        // already have their stored form, such as ISO text for dates.
        for (const TableDef *t : SchemaRegistry::instance().tables()) {
            // Stored neither ascending nor descending, so a view that forgets its order returns 3,
            // 1, 2 and is caught.
            for (int r : {3, 1, 2}) {
                QStringList cols, marks;
                QVariantList vals;
                for (const FieldDef &f : t->fields) {
                    cols << QLatin1Char('"') + f.name + QLatin1Char('"');
                    marks << QStringLiteral("?");
                    // The link field gets rank 1 in all three rows, so the header's current row
                    // selects all of them. A table without a link looks up an empty name, which
                    // matches no field, and so takes the rank everywhere.
                    vals << rankValue(f, links.value(t->name) == f.name ? 1 : r);
                }
                QSqlQuery q(m_db);
                QVERIFY(q.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                      .arg(t->name, cols.join(','), marks.join(','))));
                for (const QVariant &v : vals)
                    q.addBindValue(v);
                QVERIFY2(q.exec(), qPrintable(t->name + q.lastError().text()));
            }
        }

        const auto e = expected();
        DataSession s(m_db);
        // Header views first, so that each line view finds its header's current row (rank 1).
        QList<const ViewDef *> order;
        for (const ViewDef *d : SchemaRegistry::instance().views())
            if (d->params.isEmpty() || d->params.first().source != ViewParam::Source::HeaderRow)
                order << d;
        for (const ViewDef *d : SchemaRegistry::instance().views())
            if (!order.contains(d))
                order << d;
        for (const ViewDef *d : order) {
            // Opened without running the query, because a seek view needs its start value first;
            // requery() below then fetches the rows once.
            BufferedView *v = s.openView(d->name, false);
            QVERIFY(v);
            if (d->kind == ViewKind::Seek)
                v->setStartValue(QStringLiteral("K2"));
            QVERIFY2(v->requery(), qPrintable(d->name + v->lastError()));
            const Expect &x = e[d->name];
            checkColumns(*v, x);
            int want = 3;
            // The CR templates are the exception among the templates: their query returns two of
            // the three rows, and the comparison further down demands that these are ranks 2 and
            // 3.
            if (d->kind == ViewKind::Template)
                want = d->database == QLatin1String("CR") ? 2 : 0;   // the open items; no row
            else if (d->kind == ViewKind::Seek) {
                const QString key = x.order.first();
                const FieldDef *f = SchemaRegistry::instance().table(d->sourceTables.first())->field(key);
                // Ranks 2 and 3 are at or after "K2"; a field kept at rank 1 has none.
                want = f->width >= 2 && links.value(d->sourceTables.first()) != key ? 2 : 0;
            }
            QVERIFY2(v->rowCount() == want, qPrintable(QStringLiteral("%1: %2 rows").arg(d->name).arg(v->rowCount())));
            // With fewer than two rows or no expected order there is no sequence to compare.
            if (v->rowCount() < 2 || x.order.isEmpty())
                continue;
            // Rows come by the order fields; where those are equal (a line view's link field), in
            // the order they were stored.
            const bool byLinkOnly = x.order == QStringList{links.value(d->sourceTables.first())};
            QList<int> ranks;
            for (int r = 0; r < v->rowCount(); ++r) {
                // Finds a column from which the rank can be read: text wide enough for "K3", whose
                // digit is what follows the first character. The link field is passed over because
                // it would give 1 for each row.
                QString firstNonLink;
                for (const QString &c : v->columnNames())
                    if (c != links.value(d->sourceTables.first()) && v->column(v->columnIndex(c)).type == FieldType::Char
                        && v->column(v->columnIndex(c)).width >= 2) {
                        firstNonLink = c;
                        break;
                    }
                ranks << v->value(r, firstNonLink).toString().mid(1).toInt();
            }
            // Where only the equal link field sorts, the storage order 3, 1, 2 must come through.
            // Otherwise the ranks ascend, from 1 with three rows and from 2 with two.
            const QList<int> wantRanks = byLinkOnly ? QList<int>{3, 1, 2}
                                                    : (want == 3 ? QList<int>{1, 2, 3} : QList<int>{2, 3});
            QVERIFY2(ranks == wantRanks, qPrintable(d->name));
        }
    }

    // By now filledStore has put rows into the tables, so a requery that still gives none shows
    // that the template does not read its source tables.
    void templatesAreFilledByTheirScreen()
    {
        DataSession s(m_db);
        BufferedView *t = s.openView(QStringLiteral("counter2_tv"), false);
        QVERIFY(t);
        QCOMPARE(t->rowCount(), 0);
        QVERIFY(t->requery());
        QCOMPARE(t->rowCount(), 0);
        // A fill matches columns by name: what the template lacks is dropped.
        const int r = t->appendValues({{QStringLiteral("hsno"), QStringLiteral("R101")},
                                       {QStringLiteral("bedqty"), 1},
                                       {QStringLiteral("stopmark"), 1}});
        QCOMPARE(t->value(r, QStringLiteral("hsno")).toString(), QStringLiteral("R101"));
        QCOMPARE(t->value(r, QStringLiteral("hstname")).toString(), QString());
        // A forced flush succeeds and keeps the row in the view, yet house has no R101 afterwards:
        // the row exists only in memory for the screen.
        QVERIFY(t->flush(BufferedView::WriteMode::Forced));   // sends nothing
        QCOMPARE(t->rowCount(), 1);
        QSqlQuery q(m_db);
        QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM house WHERE hsno = 'R101'")) && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    }
};

QTEST_GUILESS_MAIN(TstViews)
#include "tst_views.moc"

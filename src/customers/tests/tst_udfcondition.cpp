// The condition builder over a small fixture of customers whose captions stand in varying
// columns: chaining, the numeric and text comparisons, "like", an unknown caption, incomplete
// rows, bound values; the caption list and the help window.

#include "customers/customers.h"
#include "customers/udfcondition.h"

#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

using namespace vm;
using namespace vm::customers;

namespace {

using Rows = QList<UdfRow>;

// Each Site stores five customers whose captions stand in different pairs, and select() runs a
// built condition against them as a real query, so the tests check what the SQL finds rather than
// how it is worded.
class Site : public test::StoreSite
{
public:
    Site()
    {
        registerCustomers();
        struct C { const char *code; QList<QPair<int, QPair<const char *, const char *>>> udf; };
        // The number before each pair is its column number: {7, {"城市", "台北"}} is stored as udfcap7
        // = 城市 and udffld7 = 台北. C01 has the same caption in pair 3, which lets one search prove
        // that the position does not matter.
        const QList<C> customers = {
            {"C01", {{1, {"代碼", "A12"}}, {2, {"坪數", "25.7"}}, {3, {"城市", "台北市"}}, {4, {"結構體", "鋼骨"}}}},
            {"C02", {{2, {"坪數", "25.3"}}, {7, {"城市", "台北"}}, {4, {"結構體", "木造"}}, {5, {"英文", "abc"}}}},
            {"C03", {{2, {"坪數", ""}}, {1, {"代碼", "0"}}, {5, {"英文", "ABC"}}, {4, {"結構體", "鋼筋[a]_x"}}}},
            {"C04", {{2, {"坪數", "abc"}}, {1, {"代碼", "00"}}, {6, {"英文", "x'y"}}, {8, {"數量", "1e5"}}}},
            {"C05", {{2, {"坪數  ", "80"}}}},
        };
        for (const C &c : customers) {
            QVariantHash v{{QStringLiteral("ctmno"), QString::fromUtf8(c.code)}};
            for (const auto &[n, pair] : c.udf) {
                v.insert(QStringLiteral("udfcap%1").arg(n), QString::fromUtf8(pair.first));
                v.insert(QStringLiteral("udffld%1").arg(n), QString::fromUtf8(pair.second));
            }
            // A refused row only warns here; selects() later compares the row count with 5, so a
            // gap in the fixture still fails there.
            if (add(QStringLiteral("ctm"), v) < 0)
                qWarning("fixture row refused");
        }
    }

    // The customers the condition selects, in code order; "*" for no condition, "!" incomplete.
    QStringList select(const Rows &rows) const
    {
        // The qualifier must be the table alias of the query below, because every column in the
        // condition is written with it.
        const UdfCondition c = buildUdfCondition(rows, QStringLiteral("c."));
        if (c.kind == UdfCondition::Kind::Incomplete)
            return {QStringLiteral("!%1").arg(c.incompleteRow)};
        // Without a condition there is no SQL text to put after WHERE, so this case has to return
        // before the query is prepared.
        if (c.kind == UdfCondition::Kind::None)
            return {QStringLiteral("*")};
        QSqlQuery q(db());
        if (!q.prepare(QStringLiteral("SELECT c.ctmno FROM ctm c WHERE %1 ORDER BY c.ctmno").arg(c.sql)))
            return {QStringLiteral("prepare: ") + q.lastError().text()};
        // The keys of the map are the placeholder names with their colon, such as :udfc1, so they
        // go to bindValue as they are.
        for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
            q.bindValue(it.key(), it.value());
        if (!q.exec())
            return {QStringLiteral("exec: ") + q.lastError().text()};
        QStringList out;
        while (q.next())
            out << q.value(0).toString().trimmed();
        return out;
    }
};

// The logic word defaults to blank, which ends the chain at that row.
UdfRow r(const char *caption, const char *op, const char *value, const char *logic = "")
{
    return UdfRow{QString::fromUtf8(caption), QString::fromUtf8(op), QString::fromUtf8(value), QString::fromUtf8(logic)};
}

} // namespace

class TstUdfCondition : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void selects_data();
    void selects();
    void leadingNumber_data();
    void leadingNumber();
    void captionListAndHelp();
};

void TstUdfCondition::selects_data()
{
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<QStringList>("expected");
    auto add = [](const char *name, const Rows &rows, const QStringList &expected) {
        QTest::newRow(name) << rows << expected;
    };
    // C01 has 25.7 and C05 has 80, the latter under a caption stored with two trailing blanks; C02
    // with 25.3 stays out, as do the empty text of C03 and the "abc" of C04, both counted as 0.
    add("number above, trailing blanks of a stored caption do not count", {r("坪數", ">", "25.5")}, {"C01", "C05"});
    add("empty or no number counts as 0", {r("坪數", "<", "70")}, {"C01", "C02", "C03", "C04"});
    // The leading number of "0" is 0, which selects the text comparison: C03 holds "0" and
    // matches, C04 holds "00" and does not, though the two are equal as numbers.
    add("value 0 compares as text", {r("代碼", "=", "0")}, {"C03"});
    add("equal is whole value, caption in column 3 and 7", {r("城市", "=", "台北")}, {"C02"});
    add("like contains", {r("城市", "like", "台北")}, {"C01", "C02"});
    add("like is case-sensitive", {r("英文", "like", "abc")}, {"C02"});
    add("text order is byte order", {r("英文", "<", "a")}, {"C03"});
    // The stored "1e5" counts as 1, which is below 2; read with its exponent it would be 100000
    // and C04 would be missed.
    add("a leading number stops at an exponent", {r("數量", "<", "2")}, {"C04"});
    add("like with a number looks for the text", {r("坪數", "like", "25")}, {"C01", "C02"});
    add("like: brackets are themselves, _ any one character", {r("結構體", "like", "[a]")}, {"C03"});
    add("like: underscore", {r("結構體", "like", "鋼_")}, {"C01", "C03"});
    add("a quote is a value", {r("英文", "=", "x'y")}, {"C04"});
    add("typed SQL is a value", {r("英文", "=", "x'); DROP TABLE ctm; --")}, {});
    // The second row has no logic word, so rows three and four are not read; otherwise the missing
    // operator in row three would make the whole input incomplete.
    add("a row without logic word ends the chain",
        {r("坪數", ">", "25.5", "and"), r("結構體", "like", "鋼"), r("英文", "", ""), r("代碼", "=", "0")}, {"C01"});
    // The "and" has no following term to join and is dropped, leaving the same result as the first
    // case.
    add("row 1 alone", {r("坪數", ">", "25.5", "and")}, {"C01", "C05"});
    // The "or" of row one waits across the skipped row, whose own "and" is ignored, so the terms
    // join as 代碼 = 0 OR 城市 = 台北.
    add("an empty caption is passed over", {r("代碼", "=", "0", "or"), r("", "=", "x", "and"), r("城市", "=", "台北")},
        {"C02", "C03"});
    add("and binds tighter than or",
        {r("代碼", "=", "0", "or"), r("坪數", ">", "25.5", "and"), r("結構體", "like", "鋼")}, {"C01", "C03"});
    // A caption no record carries is a term true for no record; it chains like any other.
    add("unknown caption first", {r("無此欄", "=", "1", "and"), r("坪數", ">", "0")}, {});
    add("unknown caption second", {r("坪數", ">", "25.5", "and"), r("無此欄", "=", "x")}, {});
    add("unknown caption or", {r("無此欄", "=", "1", "or"), r("代碼", "=", "0")}, {"C03"});
    add("nothing but an empty caption", {r("", ">", "1")}, {"*"});
    add("no rows", {}, {"*"});
    // Row one is complete, yet the fault in row two makes the whole input incomplete; the number
    // after "!" counts rows from 1.
    add("a caption without value", {r("坪數", ">", "1", "and"), r("代碼", "=", "")}, {"!2"});
    add("a caption without operator", {r("代碼", "", "0")}, {"!1"});
}

void TstUdfCondition::selects()
{
    QFETCH(Rows, rows);
    QFETCH(QStringList, expected);
    Site s;
    QVERIFY(s.ok);
    QCOMPARE(s.select(rows), expected);
    // The count shows that the table is intact after every case, including the one whose value
    // contains a DROP TABLE statement.
    QCOMPARE(s.count(QStringLiteral("ctm")), 5);
}

void TstUdfCondition::leadingNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("plain") << "12" << 12.0;
    QTest::newRow("trailing text") << "12abc" << 12.0;
    QTest::newRow("sign and blanks") << "  -3" << -3.0;
    QTest::newRow("fraction") << "0.5" << 0.5;
    QTest::newRow("second point ends it") << "1.2.3" << 1.2;
    QTest::newRow("exponent is no part") << "1e5" << 1.0;
    QTest::newRow("letters first") << "A12" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void TstUdfCondition::leadingNumber()
{
    QFETCH(QString, text);
    QFETCH(double, number);
    QCOMPARE(customers::leadingNumber(text), number);
}

void TstUdfCondition::captionListAndHelp()
{
    Site s;
    QVERIFY(s.ok);
    // Six captions come from all the pairs together: those repeated between customers appear once,
    // and the padded 坪數 of C05 falls together with the plain one. The order is that of Big5.
    QCOMPARE(udfCaptions(s.db()), (QStringList{"代碼", "坪數", "城市", "英文", "結構體", "數量"}));

    UdfConditionPanel panel;
    panel.setDatabase(s.db());
    QCOMPARE(panel.captionButton(1)->toolTip(), QStringLiteral("帶欄位名稱"));
    QVERIFY(!panel.operatorList(1)->isEditable());
    // Seven operators and the blank entry in front of them.
    QCOMPARE(panel.operatorList(1)->count(), 8);
    // Row 5 is the last and has no row after it to be joined to.
    QVERIFY(!panel.logicList(5));
    // A pick by double click in the second column, then a cancel that empties the box.
    test::onNextModal([](QWidget *w) {
        auto *g = w->findChild<QTableWidget *>(QStringLiteral("Grid1"));
        QVERIFY(g);
        QCOMPARE(w->windowTitle(), QStringLiteral("欄位名稱瀏覽視窗"));
        QCOMPARE(g->rowCount(), 6);
        QCOMPARE(g->item(2, 1)->text(), QStringLiteral("城市"));
        Q_EMIT g->cellDoubleClicked(2, 1);
    });
    // The pick runs the modal list to its end, so the handler above must be set first and the box
    // can be checked on the next line.
    panel.pickCaption(2);
    QCOMPARE(panel.captionBox(2)->text(), QStringLiteral("城市"));
    test::onNextModal([](QWidget *w) { test::click(w->findChild<QAbstractButton *>(QStringLiteral("Command2"))); });
    panel.pickCaption(2);
    QCOMPARE(panel.captionBox(2)->text(), QString());

    // The incomplete message, shown by the panel.
    panel.captionBox(1)->setText(QStringLiteral("坪數"));
    // Only the caption of row 1 is filled, so its missing operator already makes the input
    // incomplete.
    QCOMPARE(panel.build().kind, UdfCondition::Kind::Incomplete);
    QCOMPARE(s.messenger().texts().value(0), incompleteUdfText());

    // No captions anywhere: the box is emptied and no list opens.
    QVERIFY(s.exec(QStringLiteral("UPDATE ctm SET udfcap1 = '', udfcap2 = '', udfcap3 = '', udfcap4 = '', udfcap5 = '', "
                                  "udfcap6 = '', udfcap7 = '', udfcap8 = ''")));
    // The text put in first shows that the pick empties the box itself; no modal handler is set,
    // as no window is expected.
    panel.captionBox(3)->setText(QStringLiteral("x"));
    panel.pickCaption(3);
    QCOMPARE(panel.captionBox(3)->text(), QString());

    test::onNextModal([](QWidget *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("專屬欄位查詢說明視窗"));
        QVERIFY(w->findChild<QWidget *>(QStringLiteral("helptext")));
        test::click(w->findChild<QAbstractButton *>(QStringLiteral("Command2")));
    });
    test::click(panel.helpButton());
}

QTEST_MAIN(TstUdfCondition)
#include "tst_udfcondition.moc"

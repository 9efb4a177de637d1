// The booking query window and its hit list: a typed number answered whole, the state choices,
// the stored order of several rows and the cancelled hit list.

#include "bookingfixture.h"

#include "framework/shapes.h"

#include <QComboBox>
#include <QTableView>

using namespace vm;
using namespace vm::test;

namespace {

querywindow *openQuery(BookingSite &)
{
    stdforms *f = FormFactory::instance().create(QStringLiteral("orsalcsfmt"));
    f->open({QString()}, QStringLiteral("orsalcsfmt"));
    f->show();
    return qobject_cast<querywindow *>(f);
}

QComboBox *choice(querywindow *w, const char *field)
{
    return w->findChild<QComboBox *>(QString::fromLatin1(field));
}

} // namespace

class TestBookingSearch : public QObject
{
    Q_OBJECT
private slots:
    void typedNumberIsTheAnswer();
    void stateChoices_data();
    void stateChoices();
    void severalRowsInStoredOrder();
    void customerSearch_data();
    void customerSearch();
};

void TestBookingSearch::typedNumberIsTheAnswer()
{
    BookingSite site;
    QVERIFY(
        site.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("ABCDEFGHIJKLMNO")}})
        > 0);
    querywindow *w = openQuery(site);
    QVERIFY(w);
    typeText(w->keyInput()->Text1(), QStringLiteral("ABCDEFGHIJKLMNO"));
    typeText(w->condition(1), QStringLiteral("nobody"));
    w->ok();
    QCOMPARE(w->pkeyvalue, QStringLiteral("ABCDEFGHIJKLMNO")); // all 15 characters
}

void TestBookingSearch::stateChoices_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("answer");
    QTest::newRow("結清 finds state 1 only") << QStringLiteral("結清") << QStringLiteral("B1");
    QTest::newRow("保留") << QStringLiteral("保留") << QStringLiteral("B2");
    QTest::newRow("no choice: nothing") << QStringLiteral("訂房") << QStringLiteral("many");
}

void TestBookingSearch::stateChoices()
{
    QFETCH(QString, typed);
    QFETCH(QString, answer);
    BookingSite site;
    for (int i = 0; i < 3; ++i)
        QVERIFY(site.add(QStringLiteral("orsalc"),
                         {{QStringLiteral("salcno"), QStringLiteral("B%1").arg(i)},
                          {QStringLiteral("clsmark"), i}})
                > 0);
    querywindow *w = openQuery(site);
    QVERIFY(w);
    QComboBox *state = choice(w, "clsmark");
    QVERIFY(state && state->isEditable());
    state->setEditText(typed);
    QStringList listed;
    whenOpen<hitlist>([&listed](hitlist *h) {
        for (int r = 0; r < h->grid()->model()->rowCount(); ++r)
            listed << h->grid()->model()->index(r, 0).data().toString();
        h->grid()->cancel();
    });
    w->ok();
    if (answer == QLatin1String("many")) {
        QCOMPARE(listed.size(), 3); // a text that is no choice adds no condition
        QCOMPARE(w->pkeyvalue, QString(15, QLatin1Char(' ')));
    } else {
        QCOMPARE(w->pkeyvalue.trimmed(), answer);
    }
}

void TestBookingSearch::severalRowsInStoredOrder()
{
    BookingSite site;
    for (const char *no : {"Z9", "A1", "M5"})
        QVERIFY(
            site.add(QStringLiteral("orsalc"),
                     {{QStringLiteral("salcno"), QString::fromLatin1(no)},
                      {QStringLiteral("ctmname"), QStringLiteral("O'Neil %1").arg(QString::fromLatin1(no))}})
            > 0);
    QVERIFY(site.add(QStringLiteral("orsalc"),
                     {{QStringLiteral("salcno"), QStringLiteral("X1")},
                      {QStringLiteral("ctmname"), QStringLiteral("Other")}})
            > 0);
    querywindow *w = openQuery(site);
    QVERIFY(w);
    typeText(w->condition(1), QStringLiteral("O'Neil"));
    QStringList listed, states;
    whenOpen<hitlist>([&](hitlist *h) {
        for (int r = 0; r < h->grid()->model()->rowCount(); ++r) {
            listed << h->grid()->model()->index(r, 0).data().toString().trimmed();
            states << h->grid()->model()->index(r, 5).data().toString();
        }
        h->grid()->Grid1()->setCurrentIndex(h->grid()->model()->index(2, 0));
        h->grid()->ok();
    });
    w->ok();
    QCOMPARE(listed, (QStringList{QStringLiteral("Z9"), QStringLiteral("A1"), QStringLiteral("M5")}));
    QCOMPARE(states, (QStringList{QString(), QString(), QString()})); // state 0 shows nothing
    QCOMPARE(w->pkeyvalue.trimmed(), QStringLiteral("M5"));
}

void TestBookingSearch::customerSearch_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("condition");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("answer");
    QTest::newRow("number with a name: the number") << "C2" << 2 << "王"
                                                    << "C2";
    QTest::newRow("phone: tel1 only") << "" << 4 << "0912"
                                      << "C1";
    QTest::newRow("name with an apostrophe") << "" << 2 << "O'Neil"
                                             << "C2";
    QTest::newRow("none found: blank") << "" << 2 << "nobody"
                                       << "";
}

void TestBookingSearch::customerSearch()
{
    QFETCH(QString, key);
    QFETCH(int, condition);
    QFETCH(QString, text);
    QFETCH(QString, answer);
    BookingSite site;
    QVERIFY(site.add(QStringLiteral("ctm"),
                     {{QStringLiteral("ctmno"), QStringLiteral("C1")},
                      {QStringLiteral("ctmname"), QStringLiteral("王大同")},
                      {QStringLiteral("tel1"), QStringLiteral("0912-111")}})
            > 0);
    QVERIFY(site.add(QStringLiteral("ctm"),
                     {{QStringLiteral("ctmno"), QStringLiteral("C2")},
                      {QStringLiteral("ctmname"), QStringLiteral("O'Neil")},
                      {QStringLiteral("tel2"), QStringLiteral("0912-222")},
                      {QStringLiteral("motel2"), QStringLiteral("0912-333")}})
            > 0);
    stdforms *f = FormFactory::instance().create(QStringLiteral("ctmsfmt2"));
    f->open({QString()}, QStringLiteral("ctmsfmt2"));
    f->show();
    auto *w = qobject_cast<querywindow *>(f);
    QVERIFY(w);
    if (!key.isEmpty())
        typeText(w->keyInput()->Text1(), key);
    typeText(w->condition(condition), text);
    w->ok();
    QCOMPARE(w->pkeyvalue.trimmed(), answer);
}

QTEST_MAIN(TestBookingSearch)
#include "tst_bookingsearch.moc"

// The lookup grid and the seek windows, driven through the staff picker over sales_sv.

#include "framefixture.h"

using namespace vm;
using namespace vm::example;

class TestShowgrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startValue_data();
    void startValue();
    void pick_data();
    void pick();
    void derivedColumn();
};

static void addThree(Fixture &fx)
{
    fx.addStaff(QStringLiteral("S003"), QStringLiteral("丙"));
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("甲"));
    fx.addStaff(QStringLiteral("S002"), QStringLiteral("乙"));
}

static QStringList listed(seekwindow *s)
{
    QStringList keys;
    QAbstractItemModel *m = s->grid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
        keys << m->index(r, 0).data().toString();
    return keys;
}

void TestShowgrid::startValue_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("blank lists every row") << "" << QStringList{"S001", "S002", "S003"};
    QTest::newRow("an existing key") << "S002" << QStringList{"S002", "S003"};
    QTest::newRow("between two keys") << "S0015" << QStringList{"S002", "S003"};
    QTest::newRow("after the last") << "T" << QStringList{};
}

void TestShowgrid::startValue()
{
    QFETCH(QString, start);
    QFETCH(QStringList, rows);
    Fixture fx;
    QVERIFY(fx.isValid());
    addThree(fx);
    QStringList got;
    QString header;
    QString startKept;
    QPoint pos;
    whenSeekOpens([&](seekwindow *s) {
        got = listed(s);
        header = s->grid()->model()->headerData(0, Qt::Horizontal).toString();
        startKept = s->pkeyvalue;
        pos = s->pos();
        QTest::mouseClick(s->grid()->Command2(), Qt::LeftButton);
    });
    QCOMPARE(showSeek(QStringLiteral("seeksales"), start, 5, 20), QStringLiteral("NOSHOW"));
    QCOMPARE(got, rows);
    QCOMPARE(header, QStringLiteral("員工代號"));
    QCOMPARE(startKept, start);
    QCOMPARE(pos, stdforms::unitsToPixels(5, 20).transposed());
}

void TestShowgrid::pick_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("shown");
    QTest::newRow("double click on the key") << "dblkey" << "S002" << true;
    QTest::newRow("double click on the name") << "dblname" << "S002" << true;
    QTest::newRow("Enter on the key") << "enterkey" << "S002" << true;
    QTest::newRow("Enter on the name does not pick") << "entername" << "NOSHOW" << false;
    QTest::newRow("OK") << "ok" << "S002" << true;
    QTest::newRow("cancel") << "cancel" << "NOSHOW" << false;
}

void TestShowgrid::pick()
{
    QFETCH(QString, how);
    QFETCH(QString, answer);
    QFETCH(bool, shown);
    Fixture fx;
    QVERIFY(fx.isValid());
    addThree(fx);
    bool mark = !shown;
    whenSeekOpens([&](seekwindow *s) {
        QTableView *g = s->grid()->Grid1();
        const int col = how.endsWith(QLatin1String("name")) ? 1 : 0;
        const QModelIndex idx = g->model()->index(1, col);
        g->setCurrentIndex(idx);
        const QPoint at = g->visualRect(idx).center();
        if (how.startsWith(QLatin1String("dbl"))) {
            QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        } else if (how.startsWith(QLatin1String("enter"))) {
            QTest::keyClick(g, Qt::Key_Return);
        } else if (how == QLatin1String("ok")) {
            QTest::mouseClick(s->grid()->Command1(), Qt::LeftButton);
        }
        if (!s->isReleased())   // nothing picked: cancel closes it
            QTest::mouseClick(s->grid()->Command2(), Qt::LeftButton);
        mark = s->pshowmark;
    });
    QCOMPARE(showSeek(QStringLiteral("seeksales"), QString(), 5, 20), answer);
    QCOMPARE(mark, shown);
}

void TestShowgrid::derivedColumn()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    addThree(fx);
    SeekDef def = seeksalesDef();
    def.name = QStringLiteral("seeksales2");
    def.columns[1].value = [](const db::BufferedView &v, int row) {
        return v.value(row, QStringLiteral("salesno")).toString() + QLatin1Char('/')
               + v.value(row, QStringLiteral("salesname")).toString();
    };
    registerSeekWindow(def);
    QString second;
    whenSeekOpens([&](seekwindow *s) {
        second = s->grid()->model()->index(0, 1).data().toString();
        QTest::mouseClick(s->grid()->Command1(), Qt::LeftButton);
    });
    QCOMPARE(showSeek(QStringLiteral("seeksales2"), QStringLiteral("S003"), 1, 1), QStringLiteral("S003"));
    QCOMPARE(second, QStringLiteral("S003/丙"));
    FormFactory::instance().unregisterForm(def.name);
}

QTEST_MAIN(TestShowgrid)
#include "tst_showgrid.moc"

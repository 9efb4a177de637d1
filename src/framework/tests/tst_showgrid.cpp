// The lookup grid and the seek windows, driven through the staff picker over sales_sv.

#include "framefixture.h"

#include "framework/gridfit.h"
#include "framework/showgrid.h"

#include <QHeaderView>
#include <QStandardItemModel>

using namespace vm;
using namespace vm::example;

// The seek tests share one pattern: whenSeekOpens() registers a callback first, then showSeek()
// opens the window and returns its answer. The callback therefore has to inspect the window and
// also close it. The last two tests work on a showgrid or plain table views directly, without a
// seek window.
class TestShowgrid : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startValue_data();
    void startValue();
    void pick_data();
    void pick();
    void derivedColumn();
    void columnsFittedFromTheFirstShow();
    void cellsDrawnAsTheStandardDelegateDraws_data();
    void cellsDrawnAsTheStandardDelegateDraws();
};

// The keys go in out of order, so a listing of S001, S002, S003 shows that the window sorts by key
// and not by insertion.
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

// The start value acts as an inclusive lower bound on the key. "S0015" sorts after "S001" and
// before "S002", so S002 and S003 remain; "T" sorts after every S key and leaves the list empty.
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
    // Values are copied into locals and compared after showSeek() returns, because a failing
    // QCOMPARE in here would return only from the lambda and leave the window open.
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
    // transposed() exchanges x and y of the converted pair, so 5 and 20 land on the opposite axes
    // from where unitsToPixels() puts them.
    QCOMPARE(pos, stdforms::unitsToPixels(5, 20).transposed());
}

// The text in "how" is taken apart by pick(): its start selects the action, and an ending of
// "name" selects column 1 instead of the key column. The column "shown" is the expected pshowmark.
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
    // Starts as the opposite of the expected value, so the final comparison fails if the callback
    // never runs.
    bool mark = !shown;
    whenSeekOpens([&](seekwindow *s) {
        QTableView *g = s->grid()->Grid1();
        const int col = how.endsWith(QLatin1String("name")) ? 1 : 0;
        // The blank start value lists all three rows, so row 1 is S002, the answer every
        // successful pick expects.
        const QModelIndex idx = g->model()->index(1, col);
        g->setCurrentIndex(idx);
        // visualRect() gives viewport coordinates, which is why the mouse events below go to the
        // viewport while the key goes to the view itself.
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
        // Read after the window was picked from or cancelled, so the window object has to outlive
        // its release at least until this callback ends.
        mark = s->pshowmark;
    });
    QCOMPARE(showSeek(QStringLiteral("seeksales"), QString(), 5, 20), answer);
    QCOMPARE(mark, shown);
}

// Replaces the second column's value with a function of the whole row, here key, slash and name,
// and checks that the grid shows the result while the answer is still the plain key.
void TestShowgrid::derivedColumn()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    addThree(fx);
    // The changed definition gets a name of its own, so the registered seeksales window keeps its
    // columns.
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
    // Starting at S003 leaves one row, so row 0 in the callback is S003 and OK returns that key.
    QCOMPARE(showSeek(QStringLiteral("seeksales2"), QStringLiteral("S003"), 1, 1), QStringLiteral("S003"));
    QCOMPARE(second, QStringLiteral("S003/丙"));
    // The factory is one shared instance, so the extra window is removed by name once the test is
    // done with it.
    FormFactory::instance().unregisterForm(def.name);
}

// The columns are fitted when the grid is shown, and again as it is resized or given new rows.
void TestShowgrid::columnsFittedFromTheFirstShow()
{
    showgrid grid;
    const auto rowsOf = [&grid](int columns, const QString &text) {
        // The grid is the parent of each model, so the first one stays alive after the second
        // replaces it and both go with the grid.
        auto *m = new QStandardItemModel(4, columns, &grid);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < columns; ++c)
                m->setItem(r, c, new QStandardItem(c == 0 ? text : QStringLiteral("X%1").arg(r)));
        return m;
    };
    grid.resize(520, 240);
    grid.setModel(rowsOf(3, QStringLiteral("訂房客戶名稱一二三四五六")));
    QTableView *g = grid.Grid1();
    const auto widths = [g] {
        QList<int> w;
        for (int c = 0; c < g->model()->columnCount(); ++c)
            w << g->columnWidth(c);
        return w;
    };
    // Fitted: fitting again changes nothing.
    const auto fitted = [&](const char *when) {
        // The widths are read before fitColumns() because that call may change them. On a mismatch
        // both sets are printed with the stage name, since the grid no longer has the old widths.
        const QList<int> now = widths();
        fitColumns(g);
        if (widths() != now)
            qWarning("%s: %s fitted to %s", when, qPrintable(QVariant::fromValue(now).toString()),
                     qPrintable(QVariant::fromValue(widths()).toString()));
        return widths() == now;
    };
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // fitted() alone would also pass if fitColumns() did nothing; a width other than the default
    // section size shows that a fit really took place.
    QVERIFY(g->columnWidth(0) != g->horizontalHeader()->defaultSectionSize());
    QVERIFY(fitted("shown"));
    const int wide = g->columnWidth(0);
    grid.resize(300, 240);
    // Pending events are run first, so a refit that was queued by the resize is done before the
    // widths are read.
    QCoreApplication::processEvents();
    QVERIFY(fitted("narrowed"));
    QVERIFY(g->columnWidth(0) < wide);
    QStandardItemModel *more = rowsOf(4, QStringLiteral("甲"));
    grid.setModel(more);
    // The long text arrives after setModel(), so the widths fitted to the short 甲 rows are out of
    // date unless the grid reacts to the inserted row.
    more->appendRow(new QStandardItem(QStringLiteral("一個很長很長很長的客戶名稱")));
    QCoreApplication::processEvents();
    QVERIFY(fitted("rows added"));
}

// Each row changes one thing from the "left" case: alignment, enabled state or width. At 38 pixels
// instead of 90 the long texts no longer fit.
void TestShowgrid::cellsDrawnAsTheStandardDelegateDraws_data()
{
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("columnWidth");
    QTest::newRow("left") << int(Qt::AlignLeft | Qt::AlignVCenter) << true << 90;
    QTest::newRow("right") << int(Qt::AlignRight | Qt::AlignVCenter) << true << 90;
    QTest::newRow("centred, top") << int(Qt::AlignHCenter | Qt::AlignTop) << true << 90;
    QTest::newRow("bottom") << int(Qt::AlignLeft | Qt::AlignBottom) << true << 90;
    QTest::newRow("disabled") << int(Qt::AlignLeft | Qt::AlignVCenter) << false << 90;
    QTest::newRow("narrow: long texts elided") << int(Qt::AlignLeft | Qt::AlignVCenter) << true << 38;
}

// The delegate of lookup grids draws every cell as the standard one does: texts of several
// scripts, empty cells, the selected row and the current cell, each alignment.
void TestShowgrid::cellsDrawnAsTheStandardDelegateDraws()
{
    QFETCH(int, alignment);
    QFETCH(bool, enabled);
    QFETCH(int, columnWidth);
    const QStringList texts{QStringLiteral("H00000021"), QStringLiteral("王0021"), QString(),
                            QStringLiteral("保留"),      QStringLiteral("O'Neil  Ltd."),
                            QStringLiteral("02-00000021 "), QStringLiteral("客戶名稱很長的一位客人"),
                            QStringLiteral("1,234.50"),  QStringLiteral("a\nb")};
    QStandardItemModel model(4, 3);
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c) {
            // Twelve cells share nine texts, so row 3 repeats the first three. Cell (0, 2) gets
            // the empty string, and cell (1, 1), made current below, gets index 4, the text with a
            // double space.
            auto *item = new QStandardItem(texts.at((r * 3 + c) % texts.size()));
            item->setTextAlignment(Qt::Alignment(alignment));
            model.setItem(r, c, item);
        }
    showgrid grid;
    // The comparison below uses bare table views, so this ties it to the lookup grid by checking
    // that the grid really installs this delegate.
    QVERIFY(dynamic_cast<ListCellDelegate *>(grid.Grid1()->itemDelegate()));
    QTableView lean, standard;
    lean.setItemDelegate(new ListCellDelegate(&lean));
    // Both views get the same model, palette, sizes and selection, which leaves the delegate as
    // the only difference that can show in the images.
    for (QTableView *v : {&lean, &standard}) {
        v->setPalette(grid.Grid1()->palette());   // the current row light cyan
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setModel(&model);
        v->verticalHeader()->setDefaultSectionSize(25);
        for (int c = 0; c < model.columnCount(); ++c)
            v->setColumnWidth(c, columnWidth);
        v->resize(360, 160);
        v->setEnabled(enabled);
        v->selectionModel()->setCurrentIndex(model.index(1, 1), QItemSelectionModel::ClearAndSelect
                                                                    | QItemSelectionModel::Rows);
    }
    // grab() renders a widget without showing it, and taking the viewport leaves the headers out
    // of the comparison.
    const QImage a = lean.viewport()->grab().toImage();
    const QImage b = standard.viewport()->grab().toImage();
    QCOMPARE(a.size(), b.size());
    QVERIFY(a == b);
}

QTEST_MAIN(TestShowgrid)
#include "tst_showgrid.moc"

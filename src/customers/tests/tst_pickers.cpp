// The customer pickers over a real store: the pick list behind other windows' customer-code
// inputs, the browse window of the customer form (payment text, sorts, quick seek, highlight,
// snapshot), the hit list and the similar-name list with their answers.

#include "customers/ctmform.h"
#include "customers/customers.h"

#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace vm;
using vm::text::Decimal;

namespace {

class Site : public test::StoreSite
{
public:
    Site()
    {
        registerCustomers();
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        setSetting(QStringLiteral("customer_numbering"), QStringLiteral("0"));
    }
    ~Site() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<stdforms *>(w)) {
                f->release();
                delete f;
            }
    }
    void customer(const QString &code, const QVariantHash &more = {}) const
    {
        QVariantHash v = more;
        v.insert(QStringLiteral("ctmno"), code);
        QVERIFY(add(QStringLiteral("ctm"), v) > 0);
    }
    template<class W>
    W *open(const QString &name, const QVariantList &args)
    {
        auto *w = qobject_cast<W *>(FormFactory::instance().create(name));
        if (!w)
            return nullptr;
        w->open(args);
        w->show();
        if (!QTest::qWaitForWindowExposed(w))
            qWarning("window not exposed");
        return w;
    }
};

QStringList keys(QAbstractItemModel *m, int column = 0)
{
    QStringList out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, column).data().toString().trimmed();
    return out;
}

} // namespace

class TstPickers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pickListFromStartValue_data();
    void pickListFromStartValue();
    void anotherWindowsKeyInputPicksACustomer();
    void browseColumnsSortsAndSeek();
    void browseSeekFarIntoTheRows();
    void browseFromTheCustomerForm_data();
    void browseFromTheCustomerForm();
    void hitAndSimilarLists();
};

void TstPickers::pickListFromStartValue_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<bool>("ok");          // OK, else cancel
    QTest::addColumn<QString>("answer");
    QTest::newRow("blank: everyone, OK on the first") << "" << QStringList{"A1", "B1", "B10", "C5"} << true << "A1";
    QTest::newRow("a start value lists later codes too") << "B1" << QStringList{"B1", "B10", "C5"} << true << "B1";
    QTest::newRow("after every code: OK answers blank") << "Z" << QStringList{} << true << "";
    QTest::newRow("after every code: cancel") << "Z" << QStringList{} << false << "NOSHOW";
}

void TstPickers::pickListFromStartValue()
{
    QFETCH(QString, start);
    QFETCH(QStringList, listed);
    QFETCH(bool, ok);
    QFETCH(QString, answer);
    Site s;
    QVERIFY(s.ok);
    for (const char *c : {"C5", "B10", "A1", "B1"})
        s.customer(QString::fromUtf8(c), {{QStringLiteral("ctmname"), QStringLiteral("客戶")}});
    auto *w = s.open<seekwindow>(QStringLiteral("seekctm"), {start, 5, 20});
    QVERIFY(w);
    QCOMPARE(w->windowTitle(), QStringLiteral("客戶資料查詢視窗"));
    QCOMPARE(keys(w->grid()->Grid1()->model()), listed);
    QPointer<seekwindow> alive(w);
    test::click(ok ? w->grid()->Command1() : w->grid()->Command2());
    QCOMPARE(w->pkeyvalue, answer);
}

// A key input of another window left with the customer lookup picks through seekctm.
void TstPickers::anotherWindowsKeyInputPicksACustomer()
{
    Site s;
    QVERIFY(s.ok);
    s.customer(QStringLiteral("C1"), {{QStringLiteral("ctmname"), QStringLiteral("甲")}});
    s.customer(QStringLiteral("C2"), {{QStringLiteral("ctmname"), QStringLiteral("乙")}});
    FormDecl d;
    d.name = QStringLiteral("tstbooking");
    d.title = "訂房";
    d.view = QStringLiteral("orsalc_v");
    d.key = QStringLiteral("salcno");
    d.keyCaption = "訂房單號";
    d.fields = {fields::code(QStringLiteral("ctmno"), "客戶代號", lookupCustomer())};
    auto *f = new masterform(d);
    f->open({});
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    test::click(f->bar()->button(CmdButtons::newbtn));
    auto *code = f->input<fgetkey>(QStringLiteral("ctmno"));
    QVERIFY(code);
    code->Text1()->setFocus();
    test::typeText(code->Text1(), QStringLiteral("C2"));
    QString seen;
    test::onNextModal<seekwindow>([&seen](seekwindow *w) {
        seen = w->formName() + QLatin1Char(':') + keys(w->grid()->Grid1()->model()).join(QLatin1Char(','));
        test::click(w->grid()->Command1());
    });
    QTest::keyClick(code->Text1(), Qt::Key_F2);
    QCOMPARE(seen, QStringLiteral("seekctm:C2"));
    QCOMPARE(code->Text1()->text(), QStringLiteral("C2"));
    QCOMPARE(f->master()->value(QStringLiteral("ctmno")).toString(), QStringLiteral("C2"));
}

void TstPickers::browseColumnsSortsAndSeek()
{
    Site s;
    QVERIFY(s.ok);
    const QString longAddress = QString(49, QChar(0x5730)) + QStringLiteral("A");   // 99 bytes
    s.customer(QStringLiteral("C3"), {{QStringLiteral("ctmname"), QStringLiteral("乙")},
                                      {QStringLiteral("addressc"), longAddress + QStringLiteral("Z")},
                                      {QStringLiteral("paytype"), QVariant::fromValue(Decimal(1))},
                                      {QStringLiteral("payday"), QVariant::fromValue(Decimal(30))}});
    s.customer(QStringLiteral("C1"), {{QStringLiteral("ctmname"), QStringLiteral("丙")},
                                      {QStringLiteral("addressc"), longAddress + QStringLiteral("B")}});
    s.customer(QStringLiteral("C2"), {{QStringLiteral("ctmname"), QStringLiteral("甲")},
                                      {QStringLiteral("addressc"), QStringLiteral("台北")}});
    auto *w = s.open<browsewindow>(QStringLiteral("lookctmbrs"), {QString(), 5, 5});
    QVERIFY(w);
    QAbstractItemModel *m = w->grid()->Grid1()->model();
    QCOMPARE(m->columnCount(), 11);
    QCOMPARE(m->headerData(9, Qt::Horizontal).toString(), QStringLiteral("付款方式"));
    QCOMPARE(keys(m), (QStringList{"C1", "C2", "C3"}));
    QCOMPARE(keys(m, 9), (QStringList{"月結0期票", "月結0期票", "貨到30期票"}));
    QCOMPARE(w->sortChoice()->count(), 6);
    QCOMPARE(w->sortChoice()->currentText(), QStringLiteral("客戶代號"));

    // Another station's change after the opening is not seen: the window shows its snapshot.
    QSqlQuery q(s.otherStation());
    QVERIFY(q.exec(QStringLiteral("INSERT INTO ctm (ctmno, ctmname) VALUES ('C0', '新')")));

    w->sortChoice()->setCurrentIndex(1);   // by name, in Big5 order: 乙 丙 甲
    QCOMPARE(keys(m), (QStringList{"C3", "C1", "C2"}));
    QCOMPARE(w->grid()->Grid1()->currentIndex().column(), 1);
    QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(), true);
    QCOMPARE(m->index(0, 1).data(Qt::BackgroundRole).isValid(), true);
    QCOMPARE(m->index(0, 0).data(Qt::BackgroundRole).isValid(), false);

    // By address: the first 99 bytes are the key, so the two long addresses keep their order in
    // the file (C3 was stored first) although their 100th bytes differ.
    w->sortChoice()->setCurrentIndex(5);
    QCOMPARE(keys(m), (QStringList{"C2", "C3", "C1"}));
    QCOMPARE(m->headerData(1, Qt::Horizontal, Qt::FontRole).value<QFont>().bold(), false);

    // Quick seek when the box is left: at or after the text in the current order.
    w->sortChoice()->setCurrentIndex(1);
    QLineEdit *find = w->findBox();
    auto seek = [&](const QString &text) {
        find->setFocus();
        find->setText(text);
        w->grid()->Grid1()->setFocus();
        return w->grid()->currentKey();
    };
    QCOMPARE(seek(QStringLiteral(" 丙 ")), QStringLiteral("C1"));
    QCOMPARE(w->grid()->Grid1()->currentIndex().column(), 1);
    QCOMPARE(seek(QStringLiteral("乙")), QStringLiteral("C3"));
    QCOMPARE(seek(QStringLiteral("龜")), QString());   // after every key: past the last row
    QCOMPARE(seek(QString()), QStringLiteral("C3"));   // empty: the first row
    QCOMPARE(m->rowCount(), 3);

    test::click(w->grid()->Command2());
    QCOMPARE(w->pkeyvalue, QStringLiteral("NOSHOW"));
}

// A seek far into many rows: the rows shown and the current row are those of their places in the
// order, before the rows before them were counted and after; Home, End and the arrows land there.
void TstPickers::browseSeekFarIntoTheRows()
{
    Site s;
    QVERIFY(s.ok);
    // Names not spread evenly (most begin with A), so a place guessed from the keys is wrong.
    QStringList names;
    {
        QSqlDatabase db = s.db();
        QVERIFY(db.transaction());
        QSqlQuery q(db);
        QVERIFY(q.prepare(QStringLiteral("INSERT INTO ctm (ctmno, ctmname) VALUES (?, ?)")));
        for (int i = 0; i < 600; ++i) {
            const QString name = i < 500 ? QStringLiteral("A%1").arg(i, 3, 10, QLatin1Char('0'))
                                         : QStringLiteral("Z%1").arg(i - 500, 3, 10, QLatin1Char('0'));
            q.addBindValue(QStringLiteral("C%1").arg((i * 7) % 600, 3, 10, QLatin1Char('0')));
            q.addBindValue(name);
            QVERIFY(q.exec());
            names << name;
        }
        QVERIFY(db.commit());
    }
    auto *w = s.open<browsewindow>(QStringLiteral("lookctmbrs"), {QString(), 5, 5});
    QVERIFY(w);
    QTableView *g = w->grid()->Grid1();
    w->sortChoice()->setCurrentIndex(1);
    const auto shown = [&] {
        QStringList out;
        // The rows wholly in sight.
        for (int r = qMax(0, g->rowAt(0)); r < g->model()->rowCount()
             && g->rowViewportPosition(r) + g->rowHeight(r) <= g->viewport()->height(); ++r)
            if (g->rowViewportPosition(r) >= 0)
                out << g->model()->index(r, 1).data().toString().trimmed();
        return out;
    };
    const auto current = [&] { return g->currentIndex().siblingAtColumn(1).data().toString().trimmed(); };

    w->quickFind(QStringLiteral("A400"));
    const QStringList screen = shown();
    QVERIFY(screen.size() > 5);
    QCOMPARE(screen.last(), QStringLiteral("A400"));   // below the first screen: shown at the bottom
    QCOMPARE(screen, names.mid(401 - screen.size(), screen.size()));
    QCOMPARE(current(), QStringLiteral("A400"));
    QTRY_COMPARE(g->currentIndex().row(), 400);   // placed once idle
    QCOMPARE(shown(), screen);
    QCOMPARE(current(), QStringLiteral("A400"));

    // A key pressed before the window was idle: the rows are placed first, then it moves.
    struct Move {
        const char *seek;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        const char *name;
        int row;
    };
    const Move moves[] = {
        {"A300", Qt::Key_Down, Qt::NoModifier, "A301", 301},
        {"A250", Qt::Key_Up, Qt::NoModifier, "A249", 249},
        {"A250", Qt::Key_End, Qt::ControlModifier, "Z099", 599},
        {"A250", Qt::Key_Home, Qt::ControlModifier, "A000", 0},
        {"Z050", Qt::Key_Down, Qt::NoModifier, "Z051", 551},   // among the last rows: placed at once
    };
    for (const Move &m : moves) {
        w->sortChoice()->setCurrentIndex(0);   // sorted afresh: the grid at the top, nothing read
        w->sortChoice()->setCurrentIndex(1);
        w->quickFind(QString::fromLatin1(m.seek));
        QCOMPARE(current(), QString::fromLatin1(m.seek));
        QTest::keyClick(g, m.key, m.modifiers);
        QCOMPARE(current(), QString::fromLatin1(m.name));
        QCOMPARE(g->currentIndex().row(), m.row);
        QVERIFY(shown().contains(QString::fromLatin1(m.name)));
    }

    // A seek among the rows shown moves in them; OK answers the code of the row.
    w->quickFind(QStringLiteral("Z055"));
    QCOMPARE(g->currentIndex().row(), 555);
    QCOMPARE(current(), QStringLiteral("Z055"));
    test::click(w->grid()->Command1());
    QCOMPARE(w->pkeyvalue.trimmed(), QStringLiteral("C%1").arg((555 * 7) % 600, 3, 10, QLatin1Char('0')));
}

void TstPickers::browseFromTheCustomerForm_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a customer chosen") << false << "C2";
    QTest::newRow("OK over an empty file") << true << "";
}

void TstPickers::browseFromTheCustomerForm()
{
    QFETCH(bool, empty);
    QFETCH(QString, shown);
    Site s;
    QVERIFY(s.ok);
    if (!empty) {
        s.customer(QStringLiteral("C1"));
        s.customer(QStringLiteral("C2"));
    }
    auto *f = new customers::CustomerForm;
    f->open({1, 5});
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QString answered = QStringLiteral("<not opened>");
    test::onNextModal<browsewindow>([&](browsewindow *w) {
        if (w->rowCount() > 1)
            w->grid()->Grid1()->setCurrentIndex(w->grid()->Grid1()->model()->index(1, 0));
        test::click(w->grid()->Command1());
        answered = w->pkeyvalue;
    });
    test::click(f->navigator()->button(NavButtons::browbtn));
    QCOMPARE(answered, shown);
    QCOMPARE(f->keyInput()->Text1()->text(), shown);
}

void TstPickers::hitAndSimilarLists()
{
    Site s;
    QVERIFY(s.ok);
    s.customer(QStringLiteral("C1"), {{QStringLiteral("ctmname"), QStringLiteral("王")},
                                      {QStringLiteral("udfcap1"), QStringLiteral("血型")},
                                      {QStringLiteral("udffld1"), QStringLiteral("A")}});
    s.customer(QStringLiteral("C2"), {{QStringLiteral("ctmname"), QStringLiteral("李")}});
    // The caller's rows, in the caller's order (a read-only cursor of its own).
    auto rows = db::BufferedView::open(QStringLiteral("ctm_sv"), s.db());
    QVERIFY(rows);
    rows->requery();
    rows->goTo(1);
    QVERIFY(rows->deleteRowAt(0));   // a set the caller selected: C2 only, then C1 again
    rows->appendValues({{QStringLiteral("ctmno"), QStringLiteral("C1")}, {QStringLiteral("ctmname"), QStringLiteral("王")}});
    const QVariant arg = QVariant::fromValue<QObject *>(rows.get());

    auto *hits = s.open<browsewindow>(QStringLiteral("lookctm"), {arg});
    QVERIFY(hits);
    QAbstractItemModel *m = hits->grid()->Grid1()->model();
    QCOMPARE(keys(m), (QStringList{"C2", "C1"}));
    QCOMPARE(m->headerData(6, Qt::Horizontal).toString(), QStringLiteral("專屬欄位"));
    QCOMPARE(keys(m, 6), (QStringList{"", "血型=A"}));
    QVERIFY(!hits->sortChoice()->isVisible());
    test::click(hits->grid()->Command2());
    QCOMPARE(hits->pkeyvalue, QString(10, QLatin1Char(' ')));

    auto *similar = s.open<browsewindow>(QStringLiteral("lookctm2"), {arg});
    QVERIFY(similar);
    QCOMPARE(similar->grid()->Grid1()->model()->columnCount(), 5);
    QVERIFY(!similar->grid()->Command1()->isVisible());
    test::click(similar->grid()->Command2());
    QCOMPARE(similar->pkeyvalue, QString());

    auto *picked = s.open<browsewindow>(QStringLiteral("lookctm2"), {arg});
    QTableView *g = picked->grid()->Grid1();
    g->setCurrentIndex(g->model()->index(1, 0));
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Return);
    QCOMPARE(picked->pkeyvalue, QStringLiteral("C1"));
}

QTEST_MAIN(TstPickers)
#include "tst_pickers.moc"

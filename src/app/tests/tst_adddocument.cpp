// The second worked example of docs/architecture.md ("How to add a window"): a document form with
// a line grid, from its declaration to its test. The guide quotes this file;
// scripts/check_doc_quotes.sh keeps the quoted blocks and this file the same.

#include "common/msgbox.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

using namespace vm;
using vm::text::Decimal;

namespace vm::example {

// The rules, without widgets: a quantity a line may hold, and the lines made ready for the save
// (the header's number in each, the header's goods total from them).
QString quantityRefusal(Decimal quantity)
{
    return quantity < Decimal(0) ? QStringLiteral("S數量不可小於零") : QString();
}

void prepareGoodsLines(db::BufferedView &header, db::BufferedView &lines)
{
    Decimal total;
    for (int r = 0; r < lines.rowCount(); ++r) {
        lines.setValue(r, QStringLiteral("stayno"), header.value(QStringLiteral("stayno")));
        total += lines.value(r, QStringLiteral("tradeqty")).value<Decimal>()
                 * lines.value(r, QStringLiteral("saleprice")).value<Decimal>();
    }
    header.setValue(QStringLiteral("samount"), QVariant::fromValue(total));
}

// The declaration: the header view and its key, the inputs, and the line grid over the line
// view with its columns; a column may carry its cell's own check.
FormDecl stayGoodsDecl()
{
    FormDecl d;
    d.name = QStringLiteral("staygoods");
    d.title = "住宿消費建立系統";
    d.view = QStringLiteral("stay_v");
    d.key = QStringLiteral("stayno");
    d.keyCaption = "住宿單號";
    d.fields = {
        fields::text(QStringLiteral("hsno"), "客房編號"),
        fields::of(QStringLiteral("samount"), "消費金額", FieldKind::Number),
    };
    XColumn quantity{QStringLiteral("tradeqty"), QStringLiteral("數量")};
    quantity.check = [](const QString &text, int) { return quantityRefusal(Decimal::fromString(text)); };
    d.lines = {LineGridDecl{QStringLiteral("stayg_v"),
                            {{QStringLiteral("goodno"), QStringLiteral("品項編號")},
                             quantity,
                             {QStringLiteral("saleprice"), QStringLiteral("單價")}}}};
    return d;
}

// A subclass only because the window adds a step: the lines made ready before the standard save.
class StayGoodsForm : public docform
{
public:
    StayGoodsForm() : docform(stayGoodsDecl()) {}

protected:
    void onOpened(const QVariantList &) override
    {
        commands()->steps(CommandBar::Save).before = [this] {
            prepareGoodsLines(*master(), *lineView(1));
            return true;
        };
    }
};

void registerDocumentExample()
{
    registerShape<StayGoodsForm>(QStringLiteral("staygoods"));
}

} // namespace vm::example

namespace {

// Types text over a cell of the grid and leaves it with Tab, as the clerk does.
void typeInCell(xbrowse *grid, int row, const QString &field, const QString &text)
{
    int column = -1;
    for (int c = 0; c < grid->columns().size(); ++c)
        if (grid->columns().at(c).field == field)
            column = c;
    QTableView *t = grid->Grid1();
    t->setFocus();
    const QModelIndex at = t->model()->index(row, column);
    t->setCurrentIndex(at);
    t->edit(at);
    auto *box = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY2(box, qPrintable(field));
    box->selectAll();
    box->del();
    test::typeText(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
}

} // namespace

class TstAddDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { example::registerDocumentExample(); }

    // Opened by name, the form saves its header and its lines in one go: the lines carry the
    // header's number and the header the lines' total.
    void savesTheHeaderWithItsLines()
    {
        test::StoreSite site;
        QVERIFY(site.isValid());
        QPointer<stdforms> window = FormFactory::instance().create(QStringLiteral("staygoods"));
        QVERIFY(window);
        window->open({2, 5}, QStringLiteral("staygoods"));
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *form = qobject_cast<docform *>(window.data());
        QVERIFY(form && form->bindErrors().isEmpty());
        test::click(form->bar()->button(CmdButtons::newbtn));
        form->keyInput()->Text1()->setFocus();
        test::typeText(form->keyInput()->Text1(), QStringLiteral("S001"));
        xbrowse *grid = form->lineGrid(1);
        QVERIFY(grid);
        for (int line = 0; line < 2; ++line) {
            test::click(grid->Scmdbtn1());
            typeInCell(grid, line, QStringLiteral("goodno"), QStringLiteral("G%1").arg(line + 1));
            typeInCell(grid, line, QStringLiteral("tradeqty"), QString::number(line + 2));
            typeInCell(grid, line, QStringLiteral("saleprice"), QStringLiteral("120"));
        }
        site.messenger().answer(BoxNo);   // "存檔完畢!是否繼續"
        test::click(form->bar()->button(CmdButtons::savebtn));
        QCOMPARE(site.count(QStringLiteral("stay")), 1);
        QCOMPARE(site.column(QStringLiteral("SELECT rtrim(stayno) FROM stayg ORDER BY _id")),
                 (QStringList{QStringLiteral("S001"), QStringLiteral("S001")}));
        QCOMPARE(form->master()->value(QStringLiteral("samount")).value<Decimal>(), Decimal(600));
        form->release();
        delete window.data();
    }

    // The cell's rule as a table of cases.
    void quantityRule_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("none") << "0" << QString();
        QTest::newRow("some") << "2.5" << QString();
        QTest::newRow("below zero") << "-1" << "S數量不可小於零";
    }
    void quantityRule()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QCOMPARE(example::quantityRefusal(Decimal::fromString(typed)), refusal);
    }
};

QTEST_MAIN(TstAddDocument)
#include "tst_adddocument.moc"

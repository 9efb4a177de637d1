// The customer query window ctmsfmt over a real store: which search decides, the filters, the
// hit list, no hit, an incomplete condition row, the enabling rules, and the customer form's
// query button.

#include "customers/ctmform.h"
#include "customers/ctmquery.h"
#include "customers/customers.h"

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "platform/db/bufferedview.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QPointer>
#include <QtTest>

using namespace vm;
using namespace vm::customers;

namespace {

// Runs ctmsfmt as a modal window over a fresh store of three customers and compares the text it
// hands back to its caller. A modal window blocks whoever opens it, so the steps to drive it are
// queued with onNextModal before the call or click that opens it. query() keeps that order and
// nests a second handler for the hit list, while the form's own button is tested with the same
// pattern. Site registers the forms and writes the settings before a window is built.
class Site : public test::StoreSite
{
public:
    Site()
    {
        registerCustomers();
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        setSetting(QStringLiteral("customer_remark_caption_1"), QStringLiteral("0"));
        setSetting(QStringLiteral("customer_remark_caption_2"), QStringLiteral("會員等級"));
        // A row the store refuses gives just a warning here, so the failure shows up later in the
        // comparison that needed the row.
        auto c = [this](const char *code, QVariantHash v) {
            v.insert(QStringLiteral("ctmno"), QString::fromUtf8(code));
            if (add(QStringLiteral("ctm"), v) < 0)
                qWarning("fixture refused");
        };
        // Stored in this order: C3 first.
        c("C3", {{"ctmname", "王大同"}, {"idno", "A123456789"}, {"tel1", "02-9"}, {"motel", "0800-1"}, {"ckindno", "A"},
                 {"jobname", "餐飲"}, {"areano", "100"}, {"udfcap2", "坪數"}, {"udffld2", "30"}});
        // Shares its idno with C3 but is stored after it. Its 0800 number sits in fax2 where C3
        // has one in motel, so a search for 0800 has to look in both fields to find the two.
        c("C1", {{"ctmname", "李大華"}, {"idno", "A123456789"}, {"tel1", "02-1"}, {"fax2", "0800-2"}, {"ckindno", "A1"},
                 {"addressc", "台北市中正區"}, {"areano", "999"}, {"sysfld02", "金卡"}});
        // Holds the caption 坪數 in slot 5 with the value 45, where C3 holds it in slot 2 with 30. A
        // condition row must therefore look for the caption across slots and compare the value of
        // the same slot.
        c("C2", {{"ctmname", "陳小明"}, {"tel1", "03-5"}, {"ckindno", "A"}, {"jobname", "資訊"}, {"udfcap5", "坪數"},
                 {"udffld5", "45"}});
        add(QStringLiteral("ckind"), {{"ckindno", "A"}});
        add(QStringLiteral("ckind"), {{"ckindno", "A1"}});
        add(QStringLiteral("job"), {{"jobname", "餐飲"}});
        add(QStringLiteral("job"), {{"jobname", "資訊"}});
        add(QStringLiteral("ctmarea"), {{"areano", "100"}, {"areaname", "中正區"}});
    }
    ~Site() override
    {
        // The body of this destructor runs before the StoreSite base is destroyed, so the forms
        // close while the store still exists, also when a failed check has left a test early.
        vm::test::closeOpenForms();
    }
};

using Fill = std::function<void(QWidget *)>;

// Looks for an fgetkey first and hands back its inner box, then falls back to a plain line edit.
// The answer is null when neither carries the name.
QLineEdit *box(QWidget *w, const char *name)
{
    if (auto *k = w->findChild<fgetkey *>(QString::fromUtf8(name)))
        return k->Text1();
    return w->findChild<QLineEdit *>(QString::fromUtf8(name));
}

void type(QWidget *w, const char *name, const QString &text)
{
    QLineEdit *e = box(w, name);
    // A missing box fails the test but returns from this helper alone; the caller's next steps
    // still run.
    QVERIFY2(e, name);
    e->setFocus();
    test::typeText(e, text);
}

void choose(QWidget *w, const char *name, const QString &text)
{
    auto *c = w->findChild<QComboBox *>(QString::fromUtf8(name));
    QVERIFY2(c, name);
    const int i = c->findText(text, Qt::MatchStartsWith);
    // Index 0 is refused along with -1 for no match, so the text has to start an entry after the
    // first one.
    QVERIFY2(i > 0, qPrintable(text));
    c->setCurrentIndex(i);
}

// Opens ctmsfmt with the caller's blank, fills it, presses 確定, and answers the hit list when it
// opens (its codes go to `listed`; `pick` the row chosen, -1 cancel). The window's result.
QString query(const Fill &fill, QStringList *listed = nullptr, int pick = -1, bool *stayedOpen = nullptr)
{
    // Must be queued before showForm, which does not return until the window has ended.
    test::onNextModal([=](QWidget *w) {
        fill(w);
        // The list opens inside the click on Command1, so its handler has to be waiting by then.
        // The lambdas copy the pointer `listed`, and the codes still land in the caller's list.
        if (listed)
            test::onNextModal([=](QWidget *hits) {
                auto *b = qobject_cast<browsewindow *>(hits);
                QVERIFY(b);
                for (int r = 0; r < b->rowCount(); ++r)
                    *listed << b->keyAt(r).trimmed();
                if (pick < 0) {
                    test::click(b->grid()->Command2());
                } else {
                    // Command1 takes the current row, so the row is made current first. Rows count
                    // from 0: pick 1 is the second hit.
                    b->grid()->Grid1()->setCurrentIndex(b->grid()->Grid1()->model()->index(pick, 0));
                    test::click(b->grid()->Command1());
                }
            });
        test::click(w->findChild<QAbstractButton *>(QStringLiteral("Command1")));
        if (stayedOpen) {
            *stayedOpen = !static_cast<stdforms *>(w)->isReleased();
            // A window that refused the input is still running and would keep showForm from
            // returning, so it is cancelled here.
            if (*stayedOpen)
                test::click(w->findChild<QAbstractButton *>(QStringLiteral("Command2")));
        }
    });
    return showForm(QStringLiteral("ctmsfmt"), {QStringLiteral("caller")});
}

} // namespace

class TstCtmQuery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void searches_data();
    void searches();
    void hitListAndItsCancel();
    void noHitAndIncompleteRow();
    void enablingAndCaptions();
    void customerFormQueryButton();
};

// The expected text is compared exactly, blanks included. Each lambda is wrapped in Fill because a
// test column accepts just the type it was declared with.
void TstCtmQuery::searches_data()
{
    QTest::addColumn<Fill>("fill");
    QTest::addColumn<QString>("result");
    // The name 王 alone would lead to C3. The code is handed back 10 wide, C2 and eight blanks,
    // while the rows below expect the code without padding.
    QTest::newRow("code wins over a name") << Fill([](QWidget *w) {
        box(w, "ctmno")->setText(QStringLiteral("C2"));   // as the pick list leaves it
        type(w, "ctmname", QStringLiteral("王"));
    }) << QStringLiteral("C2        ");
    QTest::newRow("shared 統一編號: the one stored first, 10 wide")
        << Fill([](QWidget *w) { type(w, "idno", QStringLiteral("A123456789")); }) << QStringLiteral("C3");
    // Category A leaves C3 and C2, and the job 資訊 then leaves C2.
    QTest::newRow("category A, not A1") << Fill([](QWidget *w) {
        type(w, "ckindno", QStringLiteral("A"));
        choose(w, "jobname", QStringLiteral("資訊"));
    }) << QStringLiteral("C2");
    QTest::newRow("only filters decide") << Fill([](QWidget *w) { choose(w, "jobname", QStringLiteral("餐飲")); })
                                         << QStringLiteral("C3");
    QTest::newRow("remark filter") << Fill([](QWidget *w) { type(w, "sysfld02", QStringLiteral("金卡")); })
                                   << QStringLiteral("C1");
    QTest::newRow("postal code of the district list")
        << Fill([](QWidget *w) { choose(w, "areano", QStringLiteral("100")); }) << QStringLiteral("C3");
    // In 台北市中正區 the % spans 市中, and the 區 after the match does no harm because the text may stand
    // anywhere in the address.
    QTest::newRow("address contains, % wildcard")
        << Fill([](QWidget *w) { type(w, "addressc", QStringLiteral("台北%正")); }) << QStringLiteral("C1");
    // 陳 finds C2, whose job is 資訊, so the filter 餐飲 leaves nothing and the caller's own value
    // comes back.
    QTest::newRow("a name search's hit the filter drops")
        << Fill([](QWidget *w) {
               type(w, "ctmname", QStringLiteral("陳"));
               choose(w, "jobname", QStringLiteral("餐飲"));
           })
        << QStringLiteral("caller");
    // 45 > 40 keeps C2 and 30 > 40 drops C3, although the condition is typed in row 1 and neither
    // customer uses slot 1.
    QTest::newRow("condition rows, caption in column 2 and 5") << Fill([](QWidget *w) {
        type(w, "udfcap1", QStringLiteral("坪數"));
        w->findChild<QComboBox *>(QStringLiteral("udfop1"))->setCurrentText(QStringLiteral(">"));
        type(w, "udfval1", QStringLiteral("40"));
    }) << QStringLiteral("C2");
    QTest::newRow("quotes and brackets are values") << Fill([](QWidget *w) {
        type(w, "ctmname", QStringLiteral("x'] -- %_["));
    }) << QStringLiteral("caller");
}

// No handler is queued for a hit list, so a data row has to be one that is answered without
// opening it.
void TstCtmQuery::searches()
{
    QFETCH(Fill, fill);
    QFETCH(QString, result);
    Site s;
    QVERIFY(s.ok);
    QCOMPARE(query(fill), result);
}

// A phone matching only motel of one customer and only fax2 of another: both, in tel1 order;
// cancelling the list answers 10 blanks.
void TstCtmQuery::hitListAndItsCancel()
{
    Site s;
    QVERIFY(s.ok);
    QStringList listed;
    // The blank typed before 0800 must not spoil the match. C1 has tel1 02-1 and C3 has 02-9,
    // which gives the order checked below.
    QCOMPARE(query([](QWidget *w) { type(w, "tel", QStringLiteral(" 0800")); }, &listed, -1), QString(10, QLatin1Char(' ')));
    QCOMPARE(listed, (QStringList{"C1", "C3"}));
    // query() appends to the list, so the codes of the first search have to go first.
    listed.clear();
    QCOMPARE(query([](QWidget *w) { type(w, "ctmname", QStringLiteral("大")); }, &listed, 1).trimmed(), QStringLiteral("C1"));
    QCOMPARE(listed, (QStringList{"C3", "C1"}));   // 王大同 before 李大華 in Big5 order
}

void TstCtmQuery::noHitAndIncompleteRow()
{
    Site s;
    QVERIFY(s.ok);
    // No cancel is pressed in this call, so it returns only if the window closes by itself after
    // finding nothing.
    QCOMPARE(query([](QWidget *w) { type(w, "idno", QStringLiteral("Z999")); }), QStringLiteral("caller"));
    QCOMPARE(s.messenger().texts(), QStringList{QStringLiteral("S 查無資料")});
    // Starts as false so that the check below also fails if the handler did not run.
    bool open = false;
    QCOMPARE(query([](QWidget *w) { type(w, "udfcap1", QStringLiteral("坪數")); }, nullptr, -1, &open),
             QStringLiteral("caller"));
    QVERIFY(open);
    QCOMPARE(s.messenger().texts().last(), QStringLiteral("S 專屬欄位條件輸入不完全,請重新輸入"));
}

void TstCtmQuery::enablingAndCaptions()
{
    Site s;
    QVERIFY(s.ok);
    test::onNextModal([](QWidget *w) {
        QCOMPARE(w->windowTitle(), QStringLiteral("客戶資料查詢視窗"));
        QCOMPARE(static_cast<stdforms *>(w)->pcondflag(), 3);
        QCOMPARE(static_cast<stdforms *>(w)->formName(), QStringLiteral("stdforms"));
        QVERIFY(w->findChild<QLabel *>() != nullptr);
        QStringList labels;
        for (QLabel *l : w->findChildren<QLabel *>())
            labels << l->text();
        // The first caption setting is 0 and its label reads 備註說明一; the second setting's text
        // appears as the label itself.
        QVERIFY(labels.contains(QStringLiteral("備註說明一")));
        QVERIFY(labels.contains(QStringLiteral("會員等級")));
        QCOMPARE(box(w, "idno")->maxLength(), 10);
        // A typed name shuts the code and the condition rows, but filters such as the job stay
        // usable beside it.
        type(w, "ctmname", QStringLiteral("王"));
        QVERIFY(box(w, "ctmname")->isEnabled());
        QVERIFY(!box(w, "ctmno")->isEnabled());
        QVERIFY(!box(w, "udfcap1")->isEnabled());
        QVERIFY(w->findChild<QComboBox *>(QStringLiteral("jobname"))->isEnabled());
        // Removes the single character typed, and with the name empty again the other searches
        // must open up.
        QTest::keyClick(box(w, "ctmname"), Qt::Key_Backspace);
        QVERIFY(box(w, "ctmno")->isEnabled());
        QVERIFY(box(w, "udfcap1")->isEnabled());
        // A value in condition row 3 shuts the name search, while row 1 stays open because
        // condition rows can be combined.
        type(w, "udfval3", QStringLiteral("1"));
        QVERIFY(!box(w, "ctmname")->isEnabled());
        QVERIFY(box(w, "udfcap1")->isEnabled());
        test::click(w->findChild<QAbstractButton *>(QStringLiteral("Command2")));
    });
    QCOMPARE(showForm(QStringLiteral("ctmsfmt"), {QStringLiteral("caller")}), QStringLiteral("caller"));
}

// The form's query button: the form moves to the answered customer.
void TstCtmQuery::customerFormQueryButton()
{
    Site s;
    QVERIFY(s.ok);
    auto *f = new CustomerForm;
    f->open({1, 5});
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    QVERIFY(f->bar()->button(CmdButtons::seabtn)->isEnabled());
    // C1 and C3 share this number, and the form must land on C3, the one stored first.
    test::onNextModal([](QWidget *w) {
        type(w, "idno", QStringLiteral("A123456789"));
        test::click(w->findChild<QAbstractButton *>(QStringLiteral("Command1")));
    });
    test::click(f->bar()->button(CmdButtons::seabtn));
    QCOMPARE(f->master()->value(QStringLiteral("ctmno")).toString().trimmed(), QStringLiteral("C3"));
}

QTEST_MAIN(TstCtmQuery)
#include "tst_ctmquery.moc"

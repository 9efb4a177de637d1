// The voiding window through its widgets: the document marked at save and unmarked at delete in
// the same transaction, only the mark written, the number not issued, a blank or repeated number,
// the search's cancel.

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/cmdmenu.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "invoice/badrecp.h"
#include "invoice/invoice.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace vm;
using namespace vm::invoice;
using vm::text::Decimal;

namespace {

// A store with one payment (AB00000001, 1050) and one deposit (AB00000002, 300), so that each test
// can see which of the two tables a voiding touched.
class Site : public test::StoreSite
{
public:
    Site()
    {
        registerInvoice();
        setSetting("no_continue_prompt", "1");
        setSetting("ledger_amount_decimals", "0");
        app()._xtoday = QDate(2026, 3, 5);
        add("orcashin", {{"cashino", "PAY1"}, {"recpno", "AB00000001"}, {"totpay", QVariant::fromValue(Decimal(1050))},
                         {"rpmark", 1}});
        add("orprepay", {{"orpno", "DEP1"}, {"recpno", "AB00000002"}, {"totpay", QVariant::fromValue(Decimal(300))}});
    }
    ~Site() override
    {
        // Runs before the base class is torn down, so the windows are gone while the store still
        // exists.
        vm::test::closeOpenForms();
    }
    BadrecpForm *open()
    {
        stdforms *f = FormFactory::instance().create("badrecp");
        f->open({6, 38}, "badrecp");
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("badrecp not exposed");
        // Gives null when the factory built a window of another class; voiding checks for that
        // before using the form.
        return qobject_cast<BadrecpForm *>(f);
    }
    QStringList marks() const
    {
        // Packs the flags in front of the number: "P01AB00000001" is a payment with outmark 0 and
        // rpmark 1, and voiding turns it into "P11AB00000001". The D row sorts first, which fixes
        // the order in the expected lists.
        return column("SELECT 'P' || outmark || rpmark || recpno FROM orcashin UNION ALL "
                      "SELECT 'D' || outmark || recpno FROM orprepay ORDER BY 1");
    }
};

void voidNumber(BadrecpForm *f, const QString &no)
{
    test::click(f->bar()->button(CmdButtons::newbtn));
    f->keyInput()->Text1()->setFocus();
    test::typeText(f->keyInput()->Text1(), no);
    // Tab leaves the key field, as a clerk would, so the checks made on leaving run before the
    // save.
    QTest::keyClick(f->keyInput()->Text1(), Qt::Key_Tab);
    // One day after the working date set in Site, so the stored date can be told from a default.
    f->master()->setValue("datadate", QDate(2026, 3, 6));
    test::click(f->bar()->button(CmdButtons::savebtn));
}

} // namespace

class tst_badrecp : public QObject
{
    Q_OBJECT
private slots:
    void voiding_data();
    void voiding();
    void refusals();
};

void tst_badrecp::voiding_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QStringList>("marks");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("message");
    // An empty message means that no warning is expected. The marks list names both documents, so
    // a mark on the wrong one fails the row as well.
    QTest::newRow("a payment's number") << "AB00000001" << QStringList{"D0AB00000002", "P11AB00000001"} << "1050"
                                        << "";
    QTest::newRow("a deposit's number") << "AB00000002" << QStringList{"D1AB00000002", "P01AB00000001"} << "300"
                                        << "";
    QTest::newRow("a number never issued: saved, nothing marked")
        << "AB00000009" << QStringList{"D0AB00000002", "P01AB00000001"} << "" << "S此發票號碼未開立";
}

void tst_badrecp::voiding()
{
    QFETCH(QString, number);
    QFETCH(QString, message);
    Site s;
    BadrecpForm *f = s.open();
    QVERIFY(f);
    // After the add, the question whether to go on; No returns to idle.
    setSetting("no_continue_prompt", "0");
    // Queued before the save, because the question comes up while the click is still being
    // handled.
    s.messenger().answer(BoxNo);
    voidNumber(f, number);
    setSetting("no_continue_prompt", "1");
    // For the rows without a message this checks that no empty text was shown; for the unissued
    // number it requires the warning.
    QCOMPARE(s.messenger().texts().contains(message), !message.isEmpty());
    QCOMPARE(s.messenger().texts().last(), QStringLiteral("Y存檔完成,是否繼續"));
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(s.column("SELECT recpno || ':' || datadate FROM badrecp"), QStringList{number + ":2026-03-06"});
    QTEST(s.marks(), "marks");
    QTEST(f->totalBox()->text(), "total");

    // Deleting the voided row takes the mark back, in the same transaction.
    s.messenger().answer(BoxYes);
    test::click(f->bar()->button(CmdButtons::delbtn));
    QCOMPARE(s.count("badrecp"), 0);
    // Both documents are back at outmark 0 and the payment's rpmark is still 1. For the number
    // never issued this shows that the delete left the documents alone.
    QCOMPARE(s.marks(), (QStringList{"D0AB00000002", "P01AB00000001"}));
}

void tst_badrecp::refusals()
{
    Site s;
    BadrecpForm *f = s.open();
    // Leaves one voided row and one marked payment behind; the counts and marks further down build
    // on them.
    voidNumber(f, "AB00000001");
    // A blank number is refused.
    voidNumber(f, "");
    QCOMPARE(s.messenger().texts().last(), QStringLiteral("S 發票號碼無法為空白,故不可存檔"));
    test::click(f->bar()->button(CmdButtons::abortbtn));
    // Another station voided the number after this one left the key: checked again at save.
    test::click(f->bar()->button(CmdButtons::newbtn));
    // Set in the record directly, so the number doesn't pass through the key field. The row added
    // next then plays the other station, and only the check at save can find the repeat.
    f->master()->setValue("recpno", "AB00000002");
    s.add("badrecp", {{"recpno", "AB00000002"}});
    test::click(f->bar()->button(CmdButtons::savebtn));
    QVERIFY(s.messenger().texts().last().endsWith(QStringLiteral("此編號已存在檔內")));
    // One row from the first voiding and one added by the test itself; the refused save added
    // none.
    QCOMPARE(s.count("badrecp"), 2);
    QCOMPARE(s.marks(), (QStringList{"D0AB00000002", "P11AB00000001"}));   // nothing written
    test::click(f->bar()->button(CmdButtons::abortbtn));

    // The search's cancel goes to the first voided row.
    f->master()->last();
    // Must be set up before the click, since the search window is modal and the click doesn't
    // return until it closes.
    test::onNextModal([](QWidget *w) {
        if (auto *q = qobject_cast<querywindow *>(w))
            q->cancel();
    });
    test::click(f->bar()->button(CmdButtons::seabtn));
    QCOMPARE(f->master()->currentRow(), 0);
}

QTEST_MAIN(tst_badrecp)
#include "tst_badrecp.moc"

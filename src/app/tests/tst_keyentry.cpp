// The document key input of the forms that number their documents, by mode: whether the box is
// enabled, and where the focus stands once the mode has changed (after New the number box takes
// the focus when the new document's number is typed; otherwise the form's date or first input
// does). The table holds the forms' behaviour as the clerk has known it.

#include "app/areas.h"
#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/cmdmenu.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "testsupport/storesite.h"
#include "formsweep.h"

#include <QApplication>
#include <QPointer>
#include <QtTest>

using namespace vm;
using namespace vm::test::sweep;

namespace {

// The steps from opening: none; New under typed, running and date numbering; Edit; New, then
// Undo, typed and running; the opening itself asking for a new document (a refund for a booking),
// typed or running.
enum class Step {
    Browse,
    AddTyped,
    AddNumbered,
    AddDated,
    Edit,
    UndoTypedAdd,
    UndoNumberedAdd,
    OpenedTyped,
    OpenedNumbered,
};

// Where the focus stands in f: "key" for the key input, a declared field's name for its input,
// the object name of any other control, "-" for none inside the form.
QString focusIn(const masterform *f)
{
    const QWidget *w = QApplication::focusWidget();
    if (!w || !f->isAncestorOf(w))
        return QStringLiteral("-");
    if (f->keyInput() && f->keyInput()->isAncestorOf(w))
        return QStringLiteral("key");
    for (const FieldDecl &d : f->decl().fields)
        if (const QWidget *in = f->input(d.field); in && (in == w || in->isAncestorOf(w)))
            return d.field;
    return w->objectName();
}

// Runs the events until the focus stays where it is (an input that takes no entry in this mode
// hands the focus on, one control at a time).
void settleFocus()
{
    const QWidget *last = nullptr;
    for (int steady = 0, round = 0; steady < 3 && round < 50; ++round) {
        QTest::qWait(10);
        const QWidget *now = QApplication::focusWidget();
        steady = now == last ? steady + 1 : 0;
        last = now;
    }
}

struct Numbering {
    const char *form;
    const char *setting;
    const char *typed;      // the code of a typed number
    const char *numbered;   // the code of a running number
    const char *dated;      // the code of a number from the date (none: the form has no such)
};

const Numbering kForms[] = {
    {"orsalc", "booking_numbering", "0", "1", "2"},
    {"stay", "stay_numbering", "0", "1", "2"},
    {"ctm", "customer_numbering", "0", "1", nullptr},
    {"cash", "ledger_numbering", "1", "0", nullptr},
    {"rstday", nullptr, nullptr, nullptr, nullptr},
    {"orprepay", "deposit_numbering", "0", "1", nullptr},
    {"orcashin", "settlement_numbering", "0", "1", nullptr},
    {"revoke", "refund_numbering", "0", "1", nullptr},
    {"wkmsg", "todo_numbering", "1", "0", "2"},
    {"svevent", "message_numbering", "1", "0", "2"},
    {"recpseq", "invoice_range_numbering", "1", "0", nullptr},
};

} // namespace

class TstKeyEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerProgramWindows(); }

    void keyInputByMode_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("focus");
        const auto row = [](const char *form, Step step, bool enabled, const char *focus) {
            static const char *names[] = {"browse", "add typed", "add numbered", "add dated", "edit", "undo typed",
                                          "undo numbered", "opened typed", "opened numbered"};
            QTest::newRow(qPrintable(QString::fromLatin1(form) + QLatin1Char(' ') + QLatin1String(names[int(step)])))
                << QString::fromLatin1(form) << int(step) << enabled << QString::fromUtf8(focus);
        };
        row("orsalc", Step::Browse, true, "newbtn");
        row("orsalc", Step::AddTyped, true, "key");
        row("orsalc", Step::AddNumbered, false, "datadate");
        row("orsalc", Step::AddDated, false, "datadate");
        row("orsalc", Step::Edit, false, "ctmno");
        row("orsalc", Step::UndoTypedAdd, true, "key");
        row("orsalc", Step::UndoNumberedAdd, true, "qt_tabwidget_tabbar");

        row("stay", Step::Browse, true, "newbtn");
        row("stay", Step::AddTyped, true, "key");
        row("stay", Step::AddNumbered, false, "datadate");
        row("stay", Step::AddDated, false, "datadate");
        row("stay", Step::Edit, false, "salcno");
        row("stay", Step::UndoTypedAdd, true, "key");
        row("stay", Step::UndoNumberedAdd, true, "cmdorderr");

        row("ctm", Step::Browse, true, "newbtn");
        row("ctm", Step::AddTyped, true, "key");
        row("ctm", Step::AddNumbered, false, "ckindno");
        row("ctm", Step::Edit, true, "qt_tabwidget_tabbar");
        row("ctm", Step::UndoTypedAdd, true, "key");
        row("ctm", Step::UndoNumberedAdd, true, "qt_tabwidget_tabbar");

        row("cash", Step::Browse, false, "newbtn");
        row("cash", Step::AddTyped, true, "key");
        row("cash", Step::AddNumbered, false, "datadate");
        row("cash", Step::Edit, false, "datadate");
        row("cash", Step::UndoTypedAdd, false, "newbtn");
        row("cash", Step::UndoNumberedAdd, false, "datadate");

        row("rstday", Step::Browse, false, "newbtn");
        row("rstday", Step::AddTyped, false, "hmonth");
        row("rstday", Step::Edit, false, "hmonth");
        row("rstday", Step::UndoTypedAdd, false, "hmonth");

        row("orprepay", Step::Browse, true, "newbtn");
        row("orprepay", Step::AddTyped, true, "key");
        row("orprepay", Step::AddNumbered, false, "datadate");
        row("orprepay", Step::Edit, true, "datadate");
        row("orprepay", Step::UndoTypedAdd, true, "key");
        row("orprepay", Step::UndoNumberedAdd, false, "datadate");

        row("orcashin", Step::Browse, true, "newbtn");
        row("orcashin", Step::AddTyped, true, "key");
        row("orcashin", Step::AddNumbered, false, "datadate");
        row("orcashin", Step::Edit, true, "datadate");
        row("orcashin", Step::UndoTypedAdd, true, "key");
        // The box is open again when Undo puts the focus in it, as on the other forms, and hands it
        // on (the form used to open it only after Undo, which left the focus in the date).
        row("orcashin", Step::UndoNumberedAdd, true, "cmdsalc");

        row("revoke", Step::Browse, true, "newbtn");
        row("revoke", Step::AddTyped, true, "key");
        row("revoke", Step::AddNumbered, false, "datadate");
        row("revoke", Step::Edit, true, "datadate");
        row("revoke", Step::UndoTypedAdd, true, "key");
        row("revoke", Step::UndoNumberedAdd, false, "datadate");
        row("revoke", Step::OpenedTyped, true, "key");
        row("revoke", Step::OpenedNumbered, false, "datadate");

        row("wkmsg", Step::Browse, true, "newbtn");
        row("wkmsg", Step::AddTyped, true, "key");
        row("wkmsg", Step::AddNumbered, false, "tradedate");
        row("wkmsg", Step::AddDated, false, "tradedate");
        row("wkmsg", Step::Edit, false, "tradedate");
        row("wkmsg", Step::UndoTypedAdd, true, "key");
        row("wkmsg", Step::UndoNumberedAdd, true, "cacul");

        row("svevent", Step::Browse, true, "newbtn");
        row("svevent", Step::AddTyped, true, "key");
        row("svevent", Step::AddNumbered, false, "tradedate");
        row("svevent", Step::AddDated, false, "tradedate");
        row("svevent", Step::Edit, false, "tradedate");
        row("svevent", Step::UndoTypedAdd, true, "key");
        row("svevent", Step::UndoNumberedAdd, true, "cacul");

        row("recpseq", Step::Browse, true, "newbtn");
        row("recpseq", Step::AddTyped, true, "key");
        row("recpseq", Step::AddNumbered, false, "titleno");
        row("recpseq", Step::Edit, true, "titleno");
        row("recpseq", Step::UndoTypedAdd, true, "key");
        row("recpseq", Step::UndoNumberedAdd, false, "titleno");
    }

    void keyInputByMode()
    {
        QFETCH(QString, form);
        QFETCH(int, step);
        QFETCH(bool, enabled);
        QFETCH(QString, focus);
        const Numbering *n = nullptr;
        for (const Numbering &k : kForms)
            if (form == QLatin1String(k.form))
                n = &k;
        QVERIFY(n);
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        fillEveryTable(site, QDate(2026, 12, 27));
        const Step s = Step(step);
        if (n->setting) {
            const char *code = n->typed;
            if (s == Step::AddNumbered || s == Step::UndoNumberedAdd || s == Step::OpenedNumbered)
                code = n->numbered;
            else if (s == Step::AddDated)
                code = n->dated;
            QVERIFY(code);
            setSetting(QString::fromLatin1(n->setting), QString::fromLatin1(code));
        }
        const bool opensNew = s == Step::OpenedTyped || s == Step::OpenedNumbered;
        QPointer<masterform> f = openForm(form, opensNew ? QVariantList{3, 3, QStringLiteral("0001")} : QVariantList{});
        QVERIFY(f);
        QVERIFY(f->keyInput());
        const auto press = [&f](CmdButtons::Button b) {
            QAbstractButton *button = f->bar()->button(b);
            QVERIFY(button && button->isEnabled());
            QTest::mouseClick(button, Qt::LeftButton);
            settleFocus();
        };
        switch (s) {
        case Step::Browse:
            break;
        case Step::AddTyped:
        case Step::AddNumbered:
        case Step::AddDated:
            press(CmdButtons::newbtn);
            QCOMPARE(f->mode(), FormMode::Adding);
            break;
        case Step::Edit:
            press(CmdButtons::editbtn);
            QCOMPARE(f->mode(), FormMode::Editing);
            break;
        case Step::OpenedTyped:
        case Step::OpenedNumbered:
            settleFocus();
            QCOMPARE(f->mode(), FormMode::Adding);
            break;
        case Step::UndoTypedAdd:
        case Step::UndoNumberedAdd:
            press(CmdButtons::newbtn);
            QCOMPARE(f->mode(), FormMode::Adding);
            press(CmdButtons::abortbtn);
            QCOMPARE(f->mode(), FormMode::Idle);
            break;
        }
        settleFocus();
        QVERIFY(f);
        const bool on = f->keyInput()->isEnabled();
        const QString at = focusIn(f);
        f->release();
        QCoreApplication::processEvents();
        QCOMPARE(on, enabled);
        QCOMPARE(at, focus);
    }
};

QTEST_MAIN(TstKeyEntry)
#include "tst_keyentry.moc"

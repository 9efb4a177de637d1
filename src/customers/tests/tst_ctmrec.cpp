// The talk-record form over a real store, through its widgets: opening on an empty file, New with
// the copy from the customer (once per code), a code that is no customer, the code check at save
// against a second station, blank lines, the job title cut, the lock on the main salesperson, the
// query and browse windows with their results, and the memo thrown away by Undo.

#include "customers/ctmrecform.h"
#include "customers/customers.h"

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/detailwindow.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/fpointer.h"
#include "framework/shapes.h"
#include "framework/textget.h"
#include "framework/xbrowse.h"
#include "masterdata/masterdata.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableView>
#include <QPointer>
#include <QtTest>

using namespace vm;
using namespace vm::customers;

namespace {

// Drives a TalkRecordForm through its buttons and boxes and compares what it holds at three
// levels: the text in a box, the value in the master buffer and the row in the saved table. Site
// supplies two customers, one salesperson and a fixed day, and its open() shows the form on
// whatever headers the test has added before. The form's pcondflag tells the mode: 1 after New, 2
// when viewing and 3 when editing. Tests enter a mode by a button, change values, then save or
// undo, and queue the handler of a modal window before the click that opens it.
class Site : public test::StoreSite
{
public:
    Site()
    {
        registerMasterdata();
        registerCustomers();
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        app()._xtoday = QDate(2024, 1, 10);
        // C1 fills each field that New copies: attention goes to mcontact, tel1 to mtel, fax1 to
        // mfax, motel2 to mmobile, email to memail and posiname to posin.
        add(QStringLiteral("ctm"), {{"ctmno", "C1"}, {"ctmname", "甲公司"}, {"attention", "王經理"}, {"tel1", "02-1"},
                                    {"fax1", "02-2"}, {"motel2", "0912"}, {"email", "a@b"}, {"posiname", "經理"}});
        add(QStringLiteral("ctm"), {{"ctmno", "C2"}, {"ctmname", "乙公司"}, {"tel1", "03-5"}});
        add(QStringLiteral("sales"), {{"salesno", "U1"}, {"salesname", "林"}});
    }
    ~Site() override
    {
        // Runs before the StoreSite base is destroyed, so the forms are closed while their store
        // is still there.
        vm::test::closeOpenForms();
    }
    // Adds a saved header straight to the store, bypassing the form. The code is inserted last and
    // replaces a ctmno passed in `more`. Headers meant to be shown on opening must be added before
    // open().
    void header(const char *code, QVariantHash more = {})
    {
        more.insert(QStringLiteral("ctmno"), QString::fromUtf8(code));
        QVERIFY(add(QStringLiteral("ctmrec"), more) > 0);
    }
    TalkRecordForm *open()
    {
        auto *f = new TalkRecordForm;
        f->open({1, 6});
        f->show();
        // Several steps depend on a box losing the focus, and Qt moves the real focus between
        // widgets only in an active window.
        f->activateWindow();
        // QVERIFY leaves by a bare return, which does not fit a function that returns a pointer,
        // so a window that fails to appear is reported as a warning.
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("not exposed");
        // Set once more after opening, so that a header made by New is dated 2024-01-10 whatever
        // the opening did to the day.
        app()._xtoday = QDate(2024, 1, 10);
        return f;
    }
};

QString shownText(TalkRecordForm *f, const char *field)
{
    auto *e = f->input<QLineEdit>(QString::fromUtf8(field));
    return e ? e->text().trimmed() : QStringLiteral("<none>");
}

// Reads the master buffer, so unsaved input is included. The text is trimmed, which lets codes
// padded with blanks compare by their content.
QString value(TalkRecordForm *f, const char *field)
{
    const QVariant v = f->master()->value(QString::fromUtf8(field));
    // QVariant::toString gives an empty string for a custom type it has no conversion for, so a
    // Decimal is unpacked and turned into text by its own method.
    if (v.userType() == qMetaTypeId<text::Decimal>())
        return v.value<text::Decimal>().toString();
    return v.toString().trimmed();
}

// Types the code and leaves the box.
void typeCode(TalkRecordForm *f, const QString &code)
{
    QLineEdit *k = f->keyInput()->Text1();
    k->setFocus();
    // The typed text has to replace a code already in the box, not join it.
    k->selectAll();
    test::typeText(k, code);
    // Moving the focus on is what triggers the code check and the copy from the customer. Events
    // still waiting are then processed, so the caller sees the finished result.
    f->input(QStringLiteral("datadate"))->setFocus();
    QCoreApplication::processEvents();
}

// Replaces the text of a line edit and drops the focus, so that the form takes the input over as
// if the user had left the box. The field must name a QLineEdit of the form.
void typeInto(TalkRecordForm *f, const char *field, const QString &t)
{
    auto *e = f->input<QLineEdit>(QString::fromUtf8(field));
    e->setFocus();
    e->selectAll();
    test::typeText(e, t);
    e->clearFocus();
}

} // namespace

class TstCtmRec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newHeaderCopiesOnce();
    void codeCheckedAgainAtSave();
    void linesAndTitleCut();
    void dropDownsTakeTypedValues();
    void lockOnMainSalesperson_data();
    void lockOnMainSalesperson();
    void queryWindow();
    void browseWindow();
    void memoThrownAwayByUndo();
};

void TstCtmRec::newHeaderCopiesOnce()
{
    Site s;
    QVERIFY(s.ok);
    TalkRecordForm *f = s.open();
    QVERIFY(f->master()->eof());   // an empty file: no header, empty grids
    QCOMPARE(f->lineView(TalkRecordForm::Talks)->rowCount(), 0);
    QVERIFY(f->bar()->button(CmdButtons::prnbtn)->isHidden());

    // New starts with contype 1 and today's date before a code is given; the customer's data comes
    // in when the code box is left.
    test::click(f->bar()->button(CmdButtons::newbtn));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(value(f, "contype"), QStringLiteral("1"));
    QCOMPARE(f->master()->value(QStringLiteral("datadate")).toDate(), QDate(2024, 1, 10));
    typeCode(f, QStringLiteral("C1"));
    // Checks six copied fields in one string: 王經理, 02-1, 02-2, 0912, a@b and 經理.
    QCOMPARE(value(f, "mcontact") + value(f, "mtel") + value(f, "mfax") + value(f, "mmobile") + value(f, "memail")
                 + value(f, "posin"),
             QStringLiteral("王經理02-102-20912a@b經理"));
    QCOMPARE(shownText(f, "ctmname"), QStringLiteral("甲公司"));
    typeInto(f, "mcontact", QStringLiteral("陳副理"));
    QCOMPARE(value(f, "mcontact"), QStringLiteral("陳副理"));
    typeCode(f, QStringLiteral("C1"));   // left again, the same code: what was typed stays
    QCOMPARE(value(f, "mcontact"), QStringLiteral("陳副理"));
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    // One row made of C1, 陳副理, contype 1 and the date, which proves that the edited contact was
    // saved and not the customer's 王經理.
    QCOMPARE(s.column(QStringLiteral("SELECT ctmno || mcontact || contype || datadate FROM ctmrec")),
             QStringList{QStringLiteral("C1陳副理12024-01-10")});

    // A code that is no customer: a header all the same, nothing copied, the customer fields blank.
    test::click(f->bar()->button(CmdButtons::newbtn));
    typeCode(f, QStringLiteral("X9"));
    QCOMPARE(value(f, "mcontact"), QString());
    QCOMPARE(shownText(f, "ctmname"), QString());
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(s.count(QStringLiteral("ctmrec")), 2);

    // A code that has a header is refused when it is left; a blank code at save names the code.
    test::click(f->bar()->button(CmdButtons::newbtn));
    // Cleared so that the first message read below is the one raised by leaving the code box.
    s.messenger().clear();
    typeCode(f, QStringLiteral("C1"));
    QCOMPARE(s.messenger().texts().value(0), QStringLiteral("此編號已存在檔內"));
    // Empties the code with the keyboard and leaves the box, so the save meets a blank code. It
    // must be refused: the form stays in mode 1 and the table keeps its two headers, C1 and X9.
    f->keyInput()->Text1()->selectAll();
    QTest::keyClick(f->keyInput()->Text1(), Qt::Key_Delete);
    f->input(QStringLiteral("datadate"))->setFocus();
    test::click(f->bar()->button(CmdButtons::savebtn));
    QVERIFY(s.messenger().texts().last().contains(QStringLiteral("客戶代號")));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(s.count(QStringLiteral("ctmrec")), 2);
}

// Two stations add a header for one customer: the second save is told and keeps its input.
void TstCtmRec::codeCheckedAgainAtSave()
{
    Site s;
    QVERIFY(s.ok);
    TalkRecordForm *f = s.open();
    test::click(f->bar()->button(CmdButtons::newbtn));
    // C2 has no header yet, so the check on leaving the box passes and the clash can be found only
    // by the check at save.
    typeCode(f, QStringLiteral("C2"));
    typeInto(f, "mcontact", QStringLiteral("趙"));
    // Uses a second connection to put the row in between this form's code check and its save.
    QSqlQuery other(s.otherStation());
    QVERIFY(other.exec(QStringLiteral("INSERT INTO ctmrec (ctmno, mcontact) VALUES ('C2', '別站')")));
    s.messenger().clear();
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(s.messenger().texts().value(0), QStringLiteral("此編號已存在檔內"));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(value(f, "mcontact"), QStringLiteral("趙"));
    // The other station's row must be the one left: the refused save neither adds a second row nor
    // overwrites it.
    QCOMPARE(s.column(QStringLiteral("SELECT mcontact FROM ctmrec")), QStringList{QStringLiteral("別站")});
}

// Product lines without a code go at save, blank contact and talk lines stay; the five grids
// follow the header shown; a job title is cut to 10 bytes, never inside a character.
void TstCtmRec::linesAndTitleCut()
{
    Site s;
    QVERIFY(s.ok);
    s.header("C1");
    s.header("C2");
    // A competing-product line under the second header, so that moving there has something to show
    // in one grid and nothing in another.
    QVERIFY(s.add(QStringLiteral("ctmaitem"), {{"ctmno", "C2"}, {"line_no", 1}, {"goodno", "P9"}}) > 0);
    TalkRecordForm *f = s.open();
    QCOMPARE(value(f, "ctmno"), QStringLiteral("C1"));
    test::click(f->bar()->button(CmdButtons::editbtn));
    // Each grid gets two lines. The test on Products relies on the enum order, with Contacts and
    // Talks before the three product grids.
    for (int n : {int(TalkRecordForm::Contacts), int(TalkRecordForm::Talks), int(TalkRecordForm::Products),
                  int(TalkRecordForm::Competing), int(TalkRecordForm::Existing)}) {
        db::BufferedView *v = f->lineView(n);
        v->append();
        v->setValue(QStringLiteral("line_no"), 1);
        v->append();
        v->setValue(QStringLiteral("line_no"), 2);
        if (n >= TalkRecordForm::Products)
            v->setValue(QStringLiteral("goodno"), QStringLiteral("P1"));
    }
    f->master()->setValue(QStringLiteral("posin"), QStringLiteral("業務部資深經理"));   // 14 bytes
    // Each character takes 2 bytes, so the 10 bytes kept are the first five characters. The cut
    // happens when the value is set, and the check after the save shows that nothing more is lost.
    QCOMPARE(value(f, "posin"), QStringLiteral("業務部資深"));
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    // Both lines must be there although they hold nothing but their number.
    for (const char *t : {"ctmcitem", "ctmritem"})
        QCOMPARE(s.column(QStringLiteral("SELECT ctmno FROM %1 ORDER BY line_no").arg(QLatin1String(t))),
                 (QStringList{"C1", "C1"}));
    // A surviving line without a code would show as an extra empty entry. The filter on C1 keeps
    // the P9 line of C2 out of the result.
    for (const char *t : {"ctmsitem", "ctmaitem", "ctmgitem"})
        QCOMPARE(s.column(QStringLiteral("SELECT goodno FROM %1 WHERE ctmno = 'C1'").arg(QLatin1String(t))),
                 QStringList{"P1"});
    QCOMPARE(value(f, "posin"), QStringLiteral("業務部資深"));
    test::click(f->navigator()->button(NavButtons::endbtn));   // the last header
    QCOMPARE(value(f, "ctmno"), QStringLiteral("C2"));
    // The one line is P9. The two blank talk lines belong to C1 and must not be shown here.
    QCOMPARE(f->lineView(TalkRecordForm::Competing)->rowCount(), 1);
    QCOMPARE(f->lineView(TalkRecordForm::Talks)->rowCount(), 0);
}

// The job title, main salesperson and district drop-downs offer their lists and take typed text
// too: a picked item stores its value, typed text is stored as typed and shown again as stored.
void TstCtmRec::dropDownsTakeTypedValues()
{
    Site s;
    QVERIFY(s.ok);
    QVERIFY(s.add(QStringLiteral("ctmarea"), {{"areano", "01"}, {"areaname", "北區"}}) > 0);
    s.header("C1", {{"salesno", "U1"}});
    TalkRecordForm *f = s.open();
    auto *sales = f->input<QComboBox>(QStringLiteral("salesno"));
    auto *title = f->input<QComboBox>(QStringLiteral("posin"));
    auto *area = f->input<QComboBox>(QStringLiteral("areaname"));
    QVERIFY(sales && title && area);
    QVERIFY(sales->isEditable() && title->isEditable() && area->isEditable());
    // The contrast to the three above: ckcur takes a choice from its list but no typed text.
    QVERIFY(!f->input<QComboBox>(QStringLiteral("ckcur"))->isEditable());
    QCOMPARE(sales->currentText(), QStringLiteral("U1 林"));   // a stored value of the list shows its item
    test::click(f->bar()->button(CmdButtons::editbtn));
    // Picking an item has to reach the master buffer at once, without leaving the box or saving.
    area->setCurrentIndex(area->findText(QStringLiteral("北區")));
    QCOMPARE(value(f, "areaname"), QStringLiteral("北區"));
    // Neither X9 nor 顧問 is an entry the fixture supplies, so both must get through as plain text.
    for (QComboBox *box : {sales, title}) {
        box->setFocus();
        box->lineEdit()->selectAll();
        test::typeText(box->lineEdit(), box == sales ? QStringLiteral("X9") : QStringLiteral("顧問"));
    }
    QCOMPARE(value(f, "salesno"), QStringLiteral("X9"));
    QCOMPARE(value(f, "posin"), QStringLiteral("顧問"));
    // Picking replaces the typed X9, and the buffer gets the code U1, not the whole item text U1
    // 林.
    sales->setCurrentIndex(sales->findText(QStringLiteral("U1 林")));
    QCOMPARE(value(f, "salesno"), QStringLiteral("U1"));
    sales->lineEdit()->selectAll();
    // Typed and saved with no explicit step out of the box in between, so the save has to find the
    // new text in the buffer.
    test::typeText(sales->lineEdit(), QStringLiteral("X9"));
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(s.column(QStringLiteral("SELECT salesno || '/' || posin || '/' || areaname FROM ctmrec")),
             QStringList{"X9/顧問/北區"});
    QCOMPARE(sales->currentText(), QStringLiteral("X9"));   // a value outside the list shows as stored
}

// With the lock at 1 the user, trimmed, must equal the header's salesperson, and two blanks count
// as equal: " U1 " may edit a header of U1, but U1 may not edit one without a salesperson. With
// the lock at 0 the names do not matter.
void TstCtmRec::lockOnMainSalesperson_data()
{
    QTest::addColumn<QString>("lock");
    QTest::addColumn<QString>("salesno");
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("off") << "0" << "U1" << "U2" << true;
    QTest::newRow("no salesperson, no user") << "1" << "" << "" << true;
    QTest::newRow("no salesperson, a user") << "1" << "" << "U1" << false;
    QTest::newRow("the salesperson") << "1" << "U1" << " U1 " << true;
    QTest::newRow("another user") << "1" << "U1" << "U2" << false;
    QTest::newRow("a salesperson, no user") << "1" << "U1" << "" << false;
}

void TstCtmRec::lockOnMainSalesperson()
{
    QFETCH(QString, lock);
    QFETCH(QString, salesno);
    QFETCH(QString, user);
    QFETCH(bool, allowed);
    Site s;
    QVERIFY(s.ok);
    setSetting(QStringLiteral("lock_talk_records"), lock);
    s.header("C1", {{"salesno", salesno}});
    TalkRecordForm *f = s.open();
    // Set after the form has opened, so the form must look at the current user when a button is
    // pressed.
    app()._xnowuser = user;
    test::click(f->bar()->button(CmdButtons::editbtn));
    // Mode 3 means that editing has begun; a refused edit leaves the form viewing in mode 2.
    QCOMPARE(f->pcondflag(), allowed ? 3 : 2);
    if (!allowed)
        QCOMPARE(s.messenger().texts().value(0), QStringLiteral("S 權限不足，您不是此單的主要業務，不可修改"));
    if (allowed) {
        // Handing the header on to another salesperson: no more edits for this user under the lock.
        f->master()->setValue(QStringLiteral("salesno"), QStringLiteral("U9"));
        test::click(f->bar()->button(CmdButtons::savebtn));
        s.messenger().clear();
        test::click(f->bar()->button(CmdButtons::editbtn));
        // The header now belongs to U9 and the user is blank or U1, so the lock refuses. With the
        // lock off U2 may edit again, and that edit is undone before New is tried.
        QCOMPARE(f->pcondflag(), lock == QLatin1String("1") ? 2 : 3);
        if (f->pcondflag() == 3)
            test::click(f->bar()->button(CmdButtons::abortbtn));
    } else {
        // Deleting is held to the same rule but has its own message, and the header must still be
        // in the table.
        test::click(f->bar()->button(CmdButtons::delbtn));
        QCOMPARE(s.messenger().texts().last(), QStringLiteral("S 權限不足，您不是此單的主要業務，不可刪除"));
        QCOMPARE(s.count(QStringLiteral("ctmrec")), 1);
    }
    test::click(f->bar()->button(CmdButtons::newbtn));   // New is never restricted
    QCOMPARE(f->pcondflag(), 1);
    // Leaves New without saving, so that the form is back to viewing when Site closes it.
    test::click(f->bar()->button(CmdButtons::abortbtn));
}

void TstCtmRec::queryWindow()
{
    Site s;
    QVERIFY(s.ok);
    s.header("C1", {{"mcontact", "王經理"}, {"salesno", "U1"}});
    s.header("Z7", {{"mcontact", "王小姐"}, {"salesno", "U1"}});   // no such customer
    TalkRecordForm *f = s.open();
    // An empty `result` means that the query names no header to go to. An empty `listed` means
    // that no hit list is expected.
    struct Case { const char *name; std::function<void(QWidget *)> fill; const char *result; QStringList listed; };
    const QList<Case> cases = {
        {"a code without header is handed back", [](QWidget *w) {
             // C2 is a customer without a talk record, so there is no header to move to and the
             // form shows its first one, C1.
             w->findChild<fgetkey *>(QStringLiteral("ctmno"))->Text1()->setText(QStringLiteral("C2"));
         }, "C2", {}},
        {"the orphan found by contact, in contact order", [](QWidget *w) {
             // Both contacts begin with 王, and 王小姐 sorts before 王經理, which puts Z7 ahead of C1. Z7
             // has no customer row and must not be lost for that.
             auto *e = w->findChild<QLineEdit *>(QStringLiteral("mcontact"));
             e->setFocus();
             test::typeText(e, QStringLiteral("王"));
         }, "", {"Z7", "C1"}},
        {"staff set and a name: the name search", [](QWidget *w) {
             // Both headers belong to U1, so staff alone would list two. The name 甲 fits C1 only,
             // and a single hit is taken without a list.
             w->findChild<QComboBox *>(QStringLiteral("salesno"))->setCurrentIndex(1);
             auto *e = w->findChild<QLineEdit *>(QStringLiteral("ctmname"));
             e->setFocus();
             test::typeText(e, QStringLiteral("甲"));
         }, "C1", {}},
        {"staff alone", [](QWidget *w) { w->findChild<QComboBox *>(QStringLiteral("salesno"))->setCurrentIndex(1); },
         "", {"C1", "Z7"}},
        {"no hit, quotes and % as themselves", [](QWidget *w) {
             // If % and _ worked as wildcards this text could match more than itself; taken
             // literally it matches no name.
             auto *e = w->findChild<QLineEdit *>(QStringLiteral("ctmname2"));
             e->setFocus();
             test::typeText(e, QStringLiteral("%'_"));
         }, "", {}},
    };
    // All cases share one form, so each starts from the header on which the one before left it.
    for (const Case &c : cases) {
        QStringList listed;
        test::onNextModal([&](QWidget *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("客戶洽談記錄查詢視窗"));
            c.fill(w);
            // Queued only when a list is expected; a handler without a list to answer would stay
            // behind for the next modal window.
            if (!c.listed.isEmpty())
                test::onNextModal([&](QWidget *hits) {
                    auto *b = qobject_cast<browsewindow *>(hits);
                    QVERIFY(b);
                    QCOMPARE(b->windowTitle(), QStringLiteral("客戶洽談記錄瀏覽視窗"));
                    for (int r = 0; r < b->rowCount(); ++r)
                        listed << b->keyAt(r).trimmed();
                    // The list is cancelled after its codes are read, so cases with several hits
                    // end without a choice and the form shows C1.
                    test::click(b->grid()->Command2());
                });
            test::click(w->findChild<QAbstractButton *>(QStringLiteral("Command1")));
        });
        test::click(f->bar()->button(CmdButtons::seabtn));
        QCOMPARE(listed, c.listed);
        // The form on the header found, else on its first header.
        const QString shown = value(f, "ctmno");
        QCOMPARE(shown, QString::fromUtf8(c.result).isEmpty() || QString::fromUtf8(c.result) == QLatin1String("C2")
                            ? QStringLiteral("C1") : QString::fromUtf8(c.result));
    }
    QVERIFY(s.messenger().texts().contains(QStringLiteral("S 查無資料")));
}

// Dates order by the calendar under m/d/y, the empty date first; a quick seek past the end then OK
// answers blank and the form stays where it was.
void TstCtmRec::browseWindow()
{
    Site s;
    QVERIFY(s.ok);
    // Written as m/d/y these dates are 01/05/2024 and 12/01/2023, so sorting the text would put C1
    // before C2. By the calendar C2 comes first.
    s.header("C1", {{"datadate", QDate(2024, 1, 5)}});
    s.header("C2", {{"datadate", QDate(2023, 12, 1)}});
    s.header("C3", {});
    TalkRecordForm *f = s.open();
    app().dateFormatCode = QStringLiteral("1");
    // Moves off the first header, so that staying in place at the end can be told from falling
    // back to C1.
    test::click(f->navigator()->button(NavButtons::nextbtn));   // next: C2
    QCOMPARE(value(f, "ctmno"), QStringLiteral("C2"));
    test::onNextModal([](QWidget *w) {
        auto *b = qobject_cast<browsewindow *>(w);
        QVERIFY(b);
        QCOMPARE(b->windowTitle(), QStringLiteral("客戶洽談記錄資料瀏覽"));
        b->sortBy(2);
        QStringList keys;
        for (int r = 0; r < b->rowCount(); ++r)
            keys << b->keyAt(r).trimmed();
        QCOMPARE(keys, (QStringList{"C3", "C2", "C1"}));
        QCOMPARE(b->keyAt(0), QStringLiteral("C3"));
        // C3 has a header but no row in ctm, so its customer name is empty and sorts before the
        // other two.
        b->sortBy(1);
        QCOMPARE(b->keyAt(0).trimmed(), QStringLiteral("C3"));   // no customer: the empty name first
        b->sortBy(0);
        // ZZ lies behind the last code C3, so the seek ends on no row and OK has no key to hand
        // over.
        b->quickFind(QStringLiteral("ZZ"));
        test::click(b->grid()->Command1());
        QCOMPARE(b->pkeyvalue.trimmed(), QString());
    });
    test::click(f->navigator()->button(NavButtons::browbtn));
    QCOMPARE(value(f, "ctmno"), QStringLiteral("C2"));
}

void TstCtmRec::memoThrownAwayByUndo()
{
    Site s;
    QVERIFY(s.ok);
    s.header("C1");
    QVERIFY(s.add(QStringLiteral("ctmritem"), {{"ctmno", "C1"}, {"line_no", 1}, {"rmemo", "原"}}) > 0);
    TalkRecordForm *f = s.open();
    test::click(f->bar()->button(CmdButtons::editbtn));
    xbrowse *g = f->lineGrid(TalkRecordForm::Talks);
    // The grid's page has to be in front, because the click further down is aimed at a position
    // measured on the visible cell.
    f->pages()->setCurrentIndex(3);
    QTableView *t = g->Grid1();
    // The memo opens in its own modal window, which must be in mode 3 because the form is being
    // edited. Confirming it passes the text to the line's buffer and not to the table.
    test::onNextModal([](QWidget *w) {
        auto *d = qobject_cast<detailwindow *>(w);
        QVERIFY(d);
        QCOMPARE(d->pcondflag(), 3);
        d->findChild<textget *>(QStringLiteral("rmemo"))->setPlainText(QStringLiteral("新"));
        test::click(d->confirmButton());
    });
    // Clicks the middle of row 0, column 7, which opens the memo window. The click returns after
    // the handler above has confirmed it.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualRect(t->model()->index(0, 7)).center());
    // At this point the buffer holds 新 and the table still 原, which is the state that Undo has to
    // take back.
    QCOMPARE(f->lineView(TalkRecordForm::Talks)->value(0, QStringLiteral("rmemo")).toString(), QStringLiteral("新"));
    QCOMPARE(s.column(QStringLiteral("SELECT rmemo FROM ctmritem")), QStringList{QStringLiteral("原")});
    // Undo must restore the line's memo as well, although it was confirmed in a window of its own.
    test::click(f->bar()->button(CmdButtons::abortbtn));
    QCOMPARE(f->lineView(TalkRecordForm::Talks)->value(0, QStringLiteral("rmemo")).toString(), QStringLiteral("原"));
}

QTEST_MAIN(TstCtmRec)
#include "tst_ctmrec.moc"

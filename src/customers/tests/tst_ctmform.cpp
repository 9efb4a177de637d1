// The customer form driven through its widgets over a real store: running numbers, the detail
// rows and the one talk header saved with the customer, a failed save that keeps the input, a blank
// code, delete with its questions, the identity and age rules, the address keys, the module
// switches, the dial list and the opening on a given customer.

#include "customers/ctmform.h"
#include "customers/customers.h"

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTimer>
#include <QtTest>

using namespace vm;
using namespace vm::customers;
using vm::text::Decimal;

namespace {

// A window of a later build: records how it was opened and closes at once.
struct Opened {
    QString name;
    QVariantList args;
    QStringList dialRows;   // the callout's table, read while it is open
};
// Shared by Recorder, which appends, and by the tests, which compare its size and entries. It
// outlives a single test, so the Site constructor empties it and a count such as 1 means one
// window opened since then.
QList<Opened> g_opened;

// One class serves for all recorded windows: the name it is built with is the one formName() gives
// back, and that name decides whether the dial table is read.
class Recorder : public stdforms
{
public:
    explicit Recorder(const QString &name) : stdforms(name) {}
    bool isModalWindow() const override { return true; }

protected:
    void onInit(const QVariantList &args) override
    {
        Opened o{formName(), args, {}};
        // For the callout the first argument is the name of a temp table. It has to be read here,
        // while the window opens, because dialList() checks that the table is gone afterwards.
        // Temp tables belong to one connection, so the query runs on the store's own.
        if (formName() == QLatin1String("callout") && db::Store::current()) {
            QSqlQuery q(db::Store::current()->connection());
            // An empty remark still leaves the separator, so the number 02-111 without a remark is
            // recorded as "02-111|".
            q.exec(QStringLiteral("SELECT tel || '|' || rem FROM temp.%1 ORDER BY _id").arg(args.value(0).toString()));
            while (q.next())
                o.dialRows << q.value(0).toString();
        }
        g_opened << o;
        // The zero timer fires only when the event loop runs again, so the window is released
        // after onInit has returned and not in the middle of its own opening.
        QTimer::singleShot(0, this, [this] { release(); });
    }
};

// The factory is shared by the whole process and calls the lambda later, so the name is captured
// by value. A recorder stays registered until someone unregisters it: the Site destructor for most
// names, detailWindowsGetModeAndBuffers() for its own two.
void registerRecorder(const QString &name)
{
    FormFactory::instance().registerForm(name, [name] { return new Recorder(name); });
}

// The fixture for one test: it sets the numbering mode and a fixed day and opens forms. The
// destructor body runs before the StoreSite base is torn down, so the forms are gone while the
// base part of the site still exists.
class Site : public test::StoreSite
{
public:
    // With running set, codes come from the counter behind the prefix C; otherwise the clerk types
    // them. Settings that a form is to see are written before open() in these tests.
    explicit Site(bool running)
    {
        registerCustomers();
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        setSetting(QStringLiteral("customer_numbering"), running ? QStringLiteral("1") : QStringLiteral("0"));
        setSetting(QStringLiteral("customer_number_prefix"), QStringLiteral("C"));
        app()._xtoday = QDate(2024, 1, 10);
        g_opened.clear();
    }
    // open() hands out forms that no test deletes, so they are collected here among the top-level
    // widgets. The cast skips windows that are not stdforms.
    ~Site() override
    {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *f = qobject_cast<stdforms *>(w)) {
                f->release();
                delete f;
            }
        // The whole list is unregistered, whichever of the names the test used, so that the next
        // test again starts with these windows missing and their buttons disabled.
        for (const char *n : {"addmsg2", "addmsg", "addmail", "callout", "ctmstay", "getaddr"})
            FormFactory::instance().unregisterForm(QString::fromUtf8(n));
    }
    // QVERIFY returns from this helper, not from the test that called it; the failure is still
    // recorded against the running test.
    void row(const QString &table, const QVariantHash &values) const { QVERIFY(add(table, values) > 0); }
    void customer(const QString &code, const QVariantHash &more = {}) const
    {
        // The code is inserted last into a copy, so it replaces a ctmno that the extra values
        // might carry.
        QVariantHash v = more;
        v.insert(QStringLiteral("ctmno"), code);
        QVERIFY(add(QStringLiteral("ctm"), v) > 0);
    }
    // The form is shown and activated because the tests send real clicks and keys and check the
    // focus. The two default arguments open it on the first customer.
    CustomerForm *open(const QVariantList &args = {1, 5})
    {
        auto *f = new CustomerForm;
        f->open(args);
        f->show();
        f->activateWindow();
        // QVERIFY contains a plain return and cannot be used in a function that returns a pointer,
        // so a window that is not exposed only gives a warning.
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("customer form not exposed");
        app()._xtoday = QDate(2024, 1, 10);   // the opening set it to today
        return f;
    }
};

// The callers use the result without a null check, so the field must be one that the form shows in
// a QLineEdit.
QLineEdit *box(CustomerForm *f, const char *field)
{
    return f->input<QLineEdit>(QString::fromUtf8(field));
}

// Selecting all first makes the typed text replace the old content instead of adding to it.
// Keystrokes are used, not setText, so that the rules that react to typing take part.
void typeInto(QLineEdit *w, const QString &text)
{
    w->setFocus();
    w->selectAll();
    test::typeText(w, text);
}

} // namespace

// Qt Test runs the private slots in turn, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own Site and so does not lean on the one before.
class TstCtmForm : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runningNumbersSaveDetailsAndOneTalkHeader();
    void failedSaveKeepsInputAndGap();
    void blankCodeIsRefused();
    void deleteAsksAndTakesTalkProducts_data();
    void deleteAsksAndTakesTalkProducts();
    void identityAndAgeFollowInputs();
    void addressKeysAndDateFill();
    void moduleSwitches_data();
    void moduleSwitches();
    void dialList();
    void opensOnGivenCustomer_data();
    void opensOnGivenCustomer();
    void undoOfNewCustomer();
    void captionsListsAndWindowsNotThereYet();
    void detailWindowsGetModeAndBuffers();
};

void TstCtmForm::runningNumbersSaveDetailsAndOneTalkHeader()
{
    Site s(true);
    QVERIFY(s.ok);
    setSetting(QStringLiteral("customer_field_caption_3"), QStringLiteral("嗜好"));
    // The counter stands at 41 while the highest stored code is 40, so the expected C00042 shows
    // that the proposal comes from the counter and not from the customers.
    QVERIFY(s.add(QStringLiteral("seqno"), {{QStringLiteral("ctmseqno"), QStringLiteral("C00041")}}) > 0);
    s.customer(QStringLiteral("C00012"));
    s.customer(QStringLiteral("C00040"));
    CustomerForm *f = s.open();
    // The flag is 1 while the customer form is open and back to 0 once it is closed, which the
    // last line of this test checks.
    QCOMPARE(app()._xtelstatus, 1.0);

    test::click(f->bar()->button(CmdButtons::newbtn));
    // The mode is 1 while adding, 2 while a record is only shown and 3 while editing.
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(f->keyInput()->Text1()->text(), QStringLiteral("C00042"));
    // A number from the counter may not be overtyped, so the key is locked until the save or the
    // undo.
    QVERIFY(!f->keyInput()->isEnabled());
    QCOMPARE(box(f, "datadate")->text().isEmpty(), false);
    typeInto(box(f, "ctmname"), QStringLiteral("王小明"));
    typeInto(box(f, "shortname"), QStringLiteral("小明"));

    // What the detail windows leave in the buffers: typed rows still at line number 0, an empty
    // contact row, an item without an item number.
    db::BufferedView *contacts = f->lineView(CustomerForm::Contacts);
    contacts->append();
    contacts->setValue(QStringLiteral("atten"), QStringLiteral("陳經理"));
    contacts->append();
    contacts->append();
    contacts->setValue(QStringLiteral("tel"), QStringLiteral("02-1234"));
    db::BufferedView *items = f->lineView(CustomerForm::Items);
    items->append();
    items->setValue(QStringLiteral("idnameno"), QStringLiteral("X1"));
    items->append();
    items->setValue(QStringLiteral("iidno"), QStringLiteral("no item number"));

    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    QVERIFY(f->keyInput()->isEnabled());
    // The condition leaves out the two customers stored without a name. The third caption is
    // written into the customer row itself, so the row keeps the wording in force when it was
    // saved.
    QCOMPARE(s.column(QStringLiteral("SELECT ctmno || ctmname || udfcap3 FROM ctm WHERE ctmname <> ''")),
             QStringList{QStringLiteral("C00042王小明嗜好")});
    QCOMPARE(s.column(QStringLiteral("SELECT ctmseqno FROM seqno")), QStringList{QStringLiteral("C00042")});
    // Three rows were appended, but the empty one is dropped before numbering: the first gets 10
    // and the third gets 20, not 30.
    QCOMPARE(s.column(QStringLiteral("SELECT ctmno || ':' || line_no || ':' || atten || tel FROM ctmcitem ORDER BY line_no")),
             (QStringList{QStringLiteral("C00042:10:陳經理"), QStringLiteral("C00042:20:02-1234")}));
    // The item without an item number is not saved, and the one that is saved receives the
    // customer's code, name and short name from the form.
    QCOMPARE(s.column(QStringLiteral("SELECT ctmno || idnameno || ctmname || shortname FROM ctmitem")),
             QStringList{QStringLiteral("C00042X1王小明小明")});
    // The test never appended a talk header; the save made it, dated with the record date that New
    // had filled in.
    QCOMPARE(s.column(QStringLiteral("SELECT ctmno || ' ' || datadate FROM ctmrec")),
             QStringList{QStringLiteral("C00042 2024-01-10")});

    // Saved again with another record date: the one talk header follows it.
    test::click(f->bar()->button(CmdButtons::editbtn));
    // The date is set in the buffer, not typed, so the step does not depend on the date format of
    // the input.
    f->master()->setValue(QStringLiteral("datadate"), QDate(2024, 2, 1));
    test::click(f->bar()->button(CmdButtons::savebtn));
    // One row in the result means the header was updated in place; a second insert would give two.
    QCOMPARE(s.column(QStringLiteral("SELECT ctmno || ' ' || datadate FROM ctmrec")),
             QStringList{QStringLiteral("C00042 2024-02-01")});

    // A code typed in by hand above the counter: New still proposes the counter's next, Save goes above.
    s.customer(QStringLiteral("C00090"));
    test::click(f->bar()->button(CmdButtons::newbtn));
    // The counter stands at 42, so 43 is proposed although C00090 is on file. The save then looks
    // at the stored codes, takes 91 and moves the counter there too.
    QCOMPARE(f->keyInput()->Text1()->text(), QStringLiteral("C00043"));
    typeInto(box(f, "ctmname"), QStringLiteral("林"));
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(s.column(QStringLiteral("SELECT ctmno FROM ctm WHERE ctmname = '林'")), QStringList{QStringLiteral("C00091")});
    QCOMPARE(s.column(QStringLiteral("SELECT ctmseqno FROM seqno")), QStringList{QStringLiteral("C00091")});

    test::click(f->bar()->button(CmdButtons::closebtn));
    QCOMPARE(app()._xtelstatus, 0.0);
}

// A save that fails after the number was taken keeps the clerk's input and leaves a gap.
void TstCtmForm::failedSaveKeepsInputAndGap()
{
    Site s(true);
    QVERIFY(s.ok);
    // Without a counter row and without customers the numbering begins at C00001.
    CustomerForm *f = s.open();
    test::click(f->bar()->button(CmdButtons::newbtn));
    QCOMPARE(f->keyInput()->Text1()->text(), QStringLiteral("C00001"));
    typeInto(box(f, "ctmname"), QStringLiteral("張三"));
    db::BufferedView *talks = f->lineView(CustomerForm::Talks);
    talks->append();
    talks->setValue(QStringLiteral("rnote"), QStringLiteral("拜訪"));
    // Another station stores the code the take will give out, past the re-check.
    QSqlQuery q(s.otherStation());
    // The trigger goes by the name, so the insert of this customer fails whatever number it gets.
    // It is not a temp trigger and therefore also acts on the form's connection. The name in it
    // must match the one typed above.
    QVERIFY(q.exec(QStringLiteral("CREATE TRIGGER steal BEFORE INSERT ON ctm WHEN NEW.ctmname = '張三' "
                                  "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // The recorded messages are cleared before the click so that the first text is the one from
    // this save.
    s.messenger().clear();
    test::click(f->bar()->button(CmdButtons::savebtn));
    QVERIFY2(s.messenger().texts().value(0).startsWith(QStringLiteral("S存檔不成功")), qPrintable(s.messenger().texts().join('|')));
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(box(f, "ctmname")->text(), QStringLiteral("張三"));
    // The detail buffers survive the failure as well as the boxes; otherwise the talk row would be
    // missing from the second save below.
    QCOMPARE(talks->rowCount(), 1);
    QCOMPARE(s.count(QStringLiteral("ctm")), 0);
    // The customer was not stored, yet the counter keeps C00001: taking the number is not undone
    // with the failed save.
    QCOMPARE(s.column(QStringLiteral("SELECT ctmseqno FROM seqno")), QStringList{QStringLiteral("C00001")});

    QVERIFY(q.exec(QStringLiteral("DROP TRIGGER steal")));
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    // The second attempt takes a fresh number, so C00001 is never used. The kept talk row is
    // stored under C00002, which shows that the code is put into the details at save time.
    QCOMPARE(s.column(QStringLiteral("SELECT ctmno FROM ctm")), QStringList{QStringLiteral("C00002")});
    QCOMPARE(s.column(QStringLiteral("SELECT ctmno || rnote FROM ctmritem")), QStringList{QStringLiteral("C00002拜訪")});
}

void TstCtmForm::blankCodeIsRefused()
{
    Site s(false);
    QVERIFY(s.ok);
    s.customer(QStringLiteral("C7"));
    setSetting(QStringLiteral("uppercase_key_input"), QStringLiteral("1"));
    CustomerForm *f = s.open();
    test::click(f->bar()->button(CmdButtons::newbtn));
    QVERIFY(f->keyInput()->isEnabled());
    // With manual numbering a code already in the file is refused where it was typed.
    QLineEdit *key = f->keyInput()->Text1();
    key->setFocus();
    test::typeText(key, QStringLiteral("c7"));
    QCOMPARE(key->text(), QStringLiteral("C7"));   // uppercase_key_input
    s.messenger().clear();
    // The check for an existing code runs when the key is left, so Tab sets it off; the focus then
    // has to return to the key.
    QTest::keyClick(key, Qt::Key_Tab);
    QCOMPARE(s.messenger().texts().value(0), QStringLiteral("此編號已存在檔內"));
    QCOMPARE(QApplication::focusWidget(), key);
    key->clear();
    // The box and the buffered value are both emptied, so that neither can still supply the code
    // C7 to the save.
    f->master()->setValue(QStringLiteral("ctmno"), QString());
    typeInto(box(f, "ctmname"), QStringLiteral("無代號"));
    s.messenger().clear();
    test::click(f->bar()->button(CmdButtons::savebtn));
    QVERIFY(s.messenger().texts().value(0).contains(QStringLiteral("客戶代號")));
    QCOMPARE(f->pcondflag(), 1);
    // The one customer left is the C7 stored at the start.
    QCOMPARE(s.count(QStringLiteral("ctm")), 1);
    QCOMPARE(box(f, "ctmname")->text(), QStringLiteral("無代號"));
}

void TstCtmForm::deleteAsksAndTakesTalkProducts_data()
{
    QTest::addColumn<bool>("booked");
    // The answers are given in the order of the questions, and their number is also the number of
    // questions expected.
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("no booking: one question, yes") << false << QList<int>{BoxYes} << true;
    QTest::newRow("no booking: no") << false << QList<int>{BoxNo} << false;
    // A No to the booking question ends the matter: with one answer queued, a second question
    // would break the count.
    QTest::newRow("booked: asked first, no") << true << QList<int>{BoxNo} << false;
    QTest::newRow("booked: yes, yes") << true << QList<int>{BoxYes, BoxYes} << true;
}

void TstCtmForm::deleteAsksAndTakesTalkProducts()
{
    QFETCH(bool, booked);
    QFETCH(QList<int>, answers);
    QFETCH(bool, deleted);
    Site s(false);
    QVERIFY(s.ok);
    s.customer(QStringLiteral("C1"));
    s.customer(QStringLiteral("C2"));
    for (const char *t : {"ctmcitem", "ctmrec", "ctmritem", "ctmaitem", "ctmgitem"})
        QVERIFY(s.add(QString::fromUtf8(t), {{QStringLiteral("ctmno"), QStringLiteral("C1")}}) > 0);
    // C2 gets a row in the same table to show that the delete is limited to the customer on
    // screen.
    QVERIFY(s.add(QStringLiteral("ctmaitem"), {{QStringLiteral("ctmno"), QStringLiteral("C2")}}) > 0);
    if (booked)
        QVERIFY(s.add(QStringLiteral("orsalc"), {{QStringLiteral("salcno"), QStringLiteral("B1")},
                                                 {QStringLiteral("ctmno"), QStringLiteral("C1")}}) > 0);
    CustomerForm *f = s.open();
    QCOMPARE(f->keyInput()->Text1()->text(), QStringLiteral("C1"));
    s.messenger().clear();
    // The questions are asked inside the click on Delete, so the answers must be waiting before
    // it.
    for (int a : answers)
        s.messenger().answer(a);
    test::click(f->bar()->button(CmdButtons::delbtn));
    // Nothing pending means that every queued answer was used, and the equal count means that no
    // further question came up.
    QCOMPARE(s.messenger().pending(), 0);
    QCOMPARE(s.messenger().requests().size(), answers.size());
    if (booked)
        QCOMPARE(s.messenger().requests().value(0).buttons.value(0), int(BoxNo));   // No is the default
    const int left = deleted ? 0 : 1;
    QCOMPARE(s.column(QStringLiteral("SELECT count(*) FROM ctm WHERE ctmno = 'C1'")), QStringList{QString::number(left)});
    for (const char *t : {"ctmcitem", "ctmrec", "ctmritem", "ctmaitem", "ctmgitem"})
        QCOMPARE(s.column(QStringLiteral("SELECT count(*) FROM %1 WHERE ctmno = 'C1'").arg(QLatin1String(t))),
                 QStringList{QString::number(left)});
    // The booking stays on file even when its customer is deleted.
    QCOMPARE(s.count(QStringLiteral("orsalc")), booked ? 1 : 0);
    QCOMPARE(s.column(QStringLiteral("SELECT count(*) FROM ctmaitem WHERE ctmno = 'C2'")), QStringList{QStringLiteral("1")});
    // After the delete the form moves on to the customer that remains.
    if (deleted)
        QCOMPARE(f->keyInput()->Text1()->text(), QStringLiteral("C2"));
}

void TstCtmForm::identityAndAgeFollowInputs()
{
    Site s(false);
    QVERIFY(s.ok);
    s.customer(QStringLiteral("C1"), {{QStringLiteral("age"), QVariant::fromValue(Decimal(0))}});
    CustomerForm *f = s.open();
    // Shown only: the rules act in adding and editing.
    f->master()->setValue(QStringLiteral("idno"), QStringLiteral("A123456789"));
    QCOMPARE(f->input<opkey>(QStringLiteral("sex"))->value(), 0);
    // The value set while idle is thrown away so that editing starts from the stored row.
    f->master()->revertCurrent();

    test::click(f->bar()->button(CmdButtons::editbtn));
    // The small letter is accepted, and the 2 after it gives sex 2.
    typeInto(box(f, "idno"), QStringLiteral("a223456789"));
    QCOMPARE(f->input<opkey>(QStringLiteral("sex"))->value(), 2);
    typeInto(box(f, "idno"), QStringLiteral("12345678"));
    QCOMPARE(f->input<opkey>(QStringLiteral("sex"))->value(), 2);
    // The date is written in the format the application is set to, so the input can read it back
    // under any setting.
    typeInto(box(f, "birthdate"), text::formatDate(QDate(1980, 5, 1), app().dateFormatCode));
    QTest::keyClick(box(f, "birthdate"), Qt::Key_Tab);
    // The age is the difference of the years, 2024 - 1980 = 44, although on 10 January the
    // birthday in May is still to come. It rests on the fixed day that open() sets.
    QCOMPARE(box(f, "age")->text().trimmed(), QStringLiteral("44"));
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(s.column(QStringLiteral("SELECT sex || '/' || age FROM ctm")), QStringList{QStringLiteral("2/44")});
}

void TstCtmForm::addressKeysAndDateFill()
{
    Site s(false);
    QVERIFY(s.ok);
    s.customer(QStringLiteral("C1"), {{QStringLiteral("addressc"), QStringLiteral("台北市信義路1號")}});
    CustomerForm *f = s.open();
    QVERIFY(!f->button(QStringLiteral("cmdaddr1"))->isEnabled());   // getaddr is not there yet
    test::click(f->bar()->button(CmdButtons::editbtn));
    QLineEdit *invoice = box(f, "addressr");
    invoice->setFocus();
    // F5 in the empty invoice address copies the contact address into it.
    QTest::keyClick(invoice, Qt::Key_F5);
    QCOMPARE(invoice->text(), QStringLiteral("台北市信義路1號"));
    QLineEdit *date = box(f, "datadate");
    QVERIFY(date->text().trimmed().isEmpty());
    // Gaining the focus is enough to fill a blank date with today; nothing is typed, and the value
    // is read from the buffer.
    date->setFocus();
    QCOMPARE(f->master()->value(QStringLiteral("datadate")).toDate(), QDate(2024, 1, 10));

    // With the address input there: its text is appended and gives the blank postal code.
    registerRecorder(QStringLiteral("getaddr"));
    // A second form is opened because the first was built while the address window was still
    // unregistered. Even with the window there, the button works only during editing and is
    // disabled again by the undo.
    CustomerForm *g = s.open();
    test::click(g->bar()->button(CmdButtons::editbtn));
    QVERIFY(g->button(QStringLiteral("cmdaddr1"))->isEnabled());
    test::click(g->bar()->button(CmdButtons::abortbtn));
    QVERIFY(!g->button(QStringLiteral("cmdaddr1"))->isEnabled());
}

void TstCtmForm::moduleSwitches_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<QString>("message");   // "" when the window opens
    QTest::addColumn<QString>("opens");     // "" when nothing opens
    QTest::newRow("sms off") << "cmdsms" << "sms_enabled" << "0" << false << "S 請選購或啟動簡訊精靈" << "";
    QTest::newRow("sms on, idle") << "cmdsms" << "sms_enabled" << "1" << false << "" << "addmsg2";
    // While editing, the SMS and mail buttons do nothing and say nothing, whereas the message
    // window in the row after next opens all the same.
    QTest::newRow("sms on, editing") << "cmdsms" << "sms_enabled" << "1" << true << "" << "";
    QTest::newRow("message off") << "cmdmsg" << "caller_id_enabled" << "0" << false << "S 請選購或啟動來電精靈" << "";
    QTest::newRow("message on, editing") << "cmdmsg" << "caller_id_enabled" << "1" << true << "" << "addmsg";
    QTest::newRow("dial off") << "cmddial" << "caller_id_enabled" << "0" << false << "S 請選購或啟動來電精靈" << "";
    QTest::newRow("mail off") << "cmdmail" << "mail_enabled" << "0" << false << "S 請選購或啟動郵件精靈" << "";
    QTest::newRow("mail on, idle") << "cmdmail" << "mail_enabled" << "1" << false << "" << "addmail";
    QTest::newRow("mail on, editing") << "cmdmail" << "mail_enabled" << "1" << true << "" << "";
}

void TstCtmForm::moduleSwitches()
{
    QFETCH(QString, button);
    QFETCH(QString, setting);
    QFETCH(QString, value);
    QFETCH(bool, editing);
    QFETCH(QString, message);
    QFETCH(QString, opens);
    Site s(false);
    QVERIFY(s.ok);
    s.customer(QStringLiteral("C1"), {{QStringLiteral("ctmname"), QStringLiteral("王")},
                                      {QStringLiteral("motel2"), QStringLiteral("0912")},
                                      {QStringLiteral("email"), QStringLiteral("w@example.com")}});
    CustomerForm *before = s.open();
    QVERIFY(!before->button(button)->isEnabled());   // the window is not registered yet
    for (const char *n : {"addmsg2", "addmsg", "addmail", "callout"})
        registerRecorder(QString::fromUtf8(n));
    setSetting(setting, value);
    CustomerForm *f = s.open();
    // A registered window is enough to enable the button, even with the module off; the switch is
    // looked at only on the click, which then gives the message.
    QVERIFY(f->button(button)->isEnabled());
    if (editing)
        test::click(f->bar()->button(CmdButtons::editbtn));
    s.messenger().clear();
    test::click(f->button(button));
    QTRY_COMPARE(g_opened.size(), opens.isEmpty() ? 0 : 1);
    // When no message came, value(0) yields a null string, which compares equal to the "" in the
    // table.
    QCOMPARE(s.messenger().texts().value(0), message);
    if (opens.isEmpty())
        return;
    QCOMPARE(g_opened.first().name, opens);
    const QVariantList args = g_opened.first().args;
    // The SMS window gets the mobile number from motel2 first. The other windows start with the
    // kind, the code and the name, and mail adds the address as the fourth argument.
    if (opens == QLatin1String("addmsg2"))
        QCOMPARE(args.value(0).toString(), QStringLiteral("0912"));
    else
        QCOMPARE(args.mid(0, 3), (QVariantList{QStringLiteral("客戶"), QStringLiteral("C1"), QStringLiteral("王")}));
    if (opens == QLatin1String("addmail"))
        QCOMPARE(args.value(3).toString(), QStringLiteral("w@example.com"));
}

void TstCtmForm::dialList()
{
    Site s(false);
    QVERIFY(s.ok);
    // The numbers come from three fields, and tellist is itself a list separated by commas. The
    // comma at its end must not produce an empty fourth row.
    s.customer(QStringLiteral("C1"), {{QStringLiteral("tel1"), QStringLiteral("02-111")},
                                      {QStringLiteral("motel2"), QStringLiteral("0912")},
                                      {QStringLiteral("tellist"), QStringLiteral("03-333,")}});
    s.customer(QStringLiteral("C2"));
    registerRecorder(QStringLiteral("callout"));
    setSetting(QStringLiteral("caller_id_enabled"), QStringLiteral("1"));
    CustomerForm *f = s.open();
    test::click(f->button(QStringLiteral("cmddial")));
    QTRY_COMPARE(g_opened.size(), 1);
    QCOMPARE(g_opened.first().dialRows,
             (QStringList{QStringLiteral("02-111|"), QStringLiteral("0912|"), QStringLiteral("03-333|")}));
    // The table is gone once the dial list closed.
    QSqlQuery q(s.db());
    QVERIFY(!q.exec(QStringLiteral("SELECT * FROM temp.%1").arg(g_opened.first().args.value(0).toString())));

    // C2 has no telephone at all, so the dial list is refused with a message and the count of
    // opened windows stays at 1.
    test::click(f->navigator()->button(NavButtons::nextbtn));
    s.messenger().clear();
    test::click(f->button(QStringLiteral("cmddial")));
    QCOMPARE(s.messenger().texts().value(0), QStringLiteral("S 未輸入任何電話可以撥號"));
    QCOMPARE(g_opened.size(), 1);
}

void TstCtmForm::opensOnGivenCustomer_data()
{
    QTest::addColumn<QVariantList>("args");
    QTest::addColumn<QString>("shown");
    QTest::newRow("two arguments") << QVariantList{1, 5} << "C1";
    // Trailing blanks in the given code are ignored, so "C2  " finds C2. A code that finds nothing
    // falls back to the first customer, as if it had not been given.
    QTest::newRow("a code that matches") << QVariantList{1, 5, QStringLiteral("C2  ")} << "C2";
    QTest::newRow("a code that matches no customer") << QVariantList{1, 5, QStringLiteral("C9")} << "C1";
}

void TstCtmForm::opensOnGivenCustomer()
{
    QFETCH(QVariantList, args);
    QFETCH(QString, shown);
    Site s(false);
    QVERIFY(s.ok);
    s.customer(QStringLiteral("C1"));
    s.customer(QStringLiteral("C2"));
    QVERIFY(s.add(QStringLiteral("ctmcitem"), {{QStringLiteral("ctmno"), QStringLiteral("C2")},
                                               {QStringLiteral("atten"), QStringLiteral("李")}}) > 0);
    CustomerForm *f = s.open(args);
    QCOMPARE(f->keyInput()->Text1()->text(), shown);
    // The detail buffers must belong to the customer shown: the only contact is C2's, so C1 has
    // none.
    QCOMPARE(f->lineView(CustomerForm::Contacts)->rowCount(), shown == QLatin1String("C2") ? 1 : 0);
}

void TstCtmForm::undoOfNewCustomer()
{
    Site s(true);
    QVERIFY(s.ok);
    s.customer(QStringLiteral("C00001"));
    s.customer(QStringLiteral("C00005"));
    CustomerForm *f = s.open();
    test::click(f->bar()->button(CmdButtons::newbtn));
    QVERIFY(!f->keyInput()->isEnabled());
    test::click(f->bar()->button(CmdButtons::abortbtn));
    QVERIFY(f->keyInput()->isEnabled());
    // The form was opened on the first customer, but undoing a new one lands on the last, C00005.
    QCOMPARE(f->keyInput()->Text1()->text(), QStringLiteral("C00005"));
    QCOMPARE(s.count(QStringLiteral("seqno")), 0);   // the proposal wrote nothing
}

void TstCtmForm::captionsListsAndWindowsNotThereYet()
{
    Site s(false);
    QVERIFY(s.ok);
    // A caption of "0" counts as not set and leaves the built-in text; any real text, as in the
    // second one, replaces it.
    setSetting(QStringLiteral("customer_remark_caption_1"), QStringLiteral("0"));
    setSetting(QStringLiteral("customer_remark_caption_2"), QStringLiteral("會員等級"));
    // The higher code is stored first, so the order in the list can come only from sorting by
    // code.
    s.row(QStringLiteral("ctmarea"), {{QStringLiteral("areano"), QStringLiteral("200")}, {QStringLiteral("areaname"), QStringLiteral("北區")}});
    s.row(QStringLiteral("ctmarea"), {{QStringLiteral("areano"), QStringLiteral("100")}, {QStringLiteral("areaname"), QStringLiteral("中正區")}});
    s.customer(QStringLiteral("C1"));
    CustomerForm *f = s.open();
    QCOMPARE(f->label(QStringLiteral("sysfld01"))->text(), QStringLiteral("備註說明一"));
    QCOMPARE(f->label(QStringLiteral("sysfld02"))->text(), QStringLiteral("會員等級"));
    // Print opens a window of a later build: shown, not usable; the query window is there.
    QVERIFY(!f->bar()->button(CmdButtons::prnbtn)->isEnabled());
    QVERIFY(f->bar()->button(CmdButtons::seabtn)->isEnabled());
    QVERIFY(f->bar()->button(CmdButtons::newbtn)->isEnabled());

    // The district list shows name and code in code order and stores the name.
    auto *district = f->input<combo>(QStringLiteral("placeno"));
    // Two districts give three entries because one entry stands before them, so the districts
    // begin at index 1.
    QCOMPARE(district->count(), 3);
    QCOMPARE(district->itemText(1), QStringLiteral("中正區 100"));
    test::click(f->bar()->button(CmdButtons::editbtn));
    district->setFocus();
    // Index 2 is the district with code 200; only its name is stored, without the code that the
    // list shows beside it.
    district->setCurrentIndex(2);
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(s.column(QStringLiteral("SELECT placeno FROM ctm")), QStringList{QStringLiteral("北區")});
}

// The detail windows get the form's mode and session and edit its buffers; the talk remark window
// gets a blank talk header first while adding or editing.
void TstCtmForm::detailWindowsGetModeAndBuffers()
{
    Site s(false);
    QVERIFY(s.ok);
    s.customer(QStringLiteral("C1"));
    for (const char *n : {"ctmrec_rem", "ctmcitem"})
        registerRecorder(QString::fromUtf8(n));
    CustomerForm *f = s.open();
    test::click(f->button(QStringLiteral("cmdrecrem")));
    QTRY_COMPARE(g_opened.size(), 1);
    QCOMPARE(g_opened.last().args.value(0).toInt(), 2);
    QCOMPARE(f->lineView(CustomerForm::Header)->rowCount(), 0);   // idle: nothing appended
    test::click(f->bar()->button(CmdButtons::editbtn));
    test::click(f->button(QStringLiteral("cmdrecrem")));
    QTRY_COMPARE(g_opened.size(), 2);
    QCOMPARE(g_opened.last().args.value(0).toInt(), 3);
    // The session travels as a QObject pointer in the arguments, and it must be the form's own so
    // that the window works on the same buffers.
    QCOMPARE(g_opened.last().args.value(1).value<QObject *>(), static_cast<QObject *>(f->session()));
    QCOMPARE(f->lineView(CustomerForm::Header)->rowCount(), 1);
    test::click(f->button(QStringLiteral("cmdcitem")));
    QTRY_COMPARE(g_opened.size(), 3);
    QCOMPARE(g_opened.last().name, QStringLiteral("ctmcitem"));
    // The contact window appends no talk header: the count is still the 1 that the remark window
    // caused.
    QCOMPARE(f->lineView(CustomerForm::Header)->rowCount(), 1);
    // These two names are not in the list of the Site destructor, so they are removed here, or the
    // recorders would stay registered for whatever runs next.
    for (const char *n : {"ctmrec_rem", "ctmcitem"})
        FormFactory::instance().unregisterForm(QString::fromUtf8(n));
}

// The macro creates the QApplication that widgets need and runs the slots. The class is declared
// in a source file, so its moc output has to be included below it.
QTEST_MAIN(TstCtmForm)
#include "tst_ctmform.moc"

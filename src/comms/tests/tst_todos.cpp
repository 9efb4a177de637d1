// The quick message window addmsg and the to-do windows through their widgets over a real store:
// the to-do numbers of the form per scheme (two stations, prefix changes, "ADD" closed unsaved),
// its refusals, the to-do finders, and addmsg's refusals, emptied inputs, contact data from the
// stored customer, history and its number series with the message form's.

#include "comms/addmsg.h"
#include "comms/comms.h"
#include "comms/messagenumbering.h"
#include "comms/wkmsgform.h"
#include "common/appcontext.h"
#include "common/settings.h"
#include "customers/customers.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "framework/textget.h"
#include "shell/mmenu.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

using namespace vm;
using namespace vm::comms;

namespace {

// Creates the form by its factory name, opens it with the menu cell (6,26) by default and hands it
// to the caller, who owns it. The form is shown and made active because the tests work through
// focus and key events, which Qt gives only to the active window; if activation times out, only a
// warning is logged and the test goes on.
std::unique_ptr<WkmsgForm> openTodo(const QVariantList &args = {6, 26})
{
    std::unique_ptr<WkmsgForm> f(qobject_cast<WkmsgForm *>(FormFactory::instance().create(QStringLiteral("wkmsg"))));
    f->open(args);
    f->show();
    QApplication::setActiveWindow(f.get());
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("the form did not become active");
    return f;
}

// Runs a box's own leave handling by a real change of focus. The first event round lets the focus
// arrive before Tab is sent, the second lets anything queued by the leave finish before the caller
// checks results.
void leave(QWidget *w)
{
    w->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(w, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

// Gives null when the input of tradedate is not a line edit.
QLineEdit *dateBox(WkmsgForm *f)
{
    return qobject_cast<QLineEdit *>(f->input(QStringLiteral("tradedate")));
}

} // namespace

// Each test that touches data starts with its own StoreSite and declares it before the form, so
// the form is destroyed first and never outlives its store.
class tst_todos : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all tests: the factory can create the windows by name only after they are
    // registered.
    void initTestCase()
    {
        registerComms();
        customers::registerPickers();
    }
    // Runs after each test. Objects given to deleteLater wait for an event loop to delete them,
    // and none runs between tests, so the pending deletions are delivered here instead of leaking
    // into the next test.
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // Each step: prefix|entry date of a new to-do saved; the numbers the saves give.
    void numbers_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("dateFormat");
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("numbers");
        QTest::newRow("running, empty counter") << "0" << "0" << "" << QStringList{"T|2025-03-14"} << QStringList{"T00001"};
        // The counter holds the last number taken, not the next free one: T00041 on file gives
        // T00042.
        QTest::newRow("running after T00041") << "0" << "0" << "T00041" << QStringList{"T|2025-03-14"} << QStringList{"T00042"};
        // The number is 0, the year less 1911, month, day and a two-digit count: 2025-03-14 gives
        // 0 114 03 14 01. The prefix T does not appear, and the count starts again at 01 on the
        // next day.
        QTest::newRow("date numbers") << "2" << "0" << "" << QStringList{"T|2025-03-14", "T|2025-03-14", "T|2025-03-15"}
                                      << QStringList{"0114031401", "0114031402", "0114031501"};
        // Here the prefix leads, then year, month and a four-digit count: T 114 03 0001. April
        // starts again at 0001.
        QTest::newRow("year-month") << "3" << "0" << "" << QStringList{"T|2025-03-14", "T|2025-04-01"}
                                    << QStringList{"T114030001", "T114040001"};
        // With date_format 1 the year part comes from 2025 itself as 025, where format 0 gives
        // 114.
        QTest::newRow("year-month, calendar years") << "3" << "1" << "" << QStringList{"T|2025-03-14"}
                                                    << QStringList{"T025030001"};
        // The counter is stored without prefix, so both prefixes share one series: after 114030006
        // the T to-do takes 0007 and the W to-do 0008, not 0001.
        QTest::newRow("prefix changed within the month") << "3" << "0" << "114030006"
                                                         << QStringList{"T|2025-03-14", "W|2025-03-20"}
                                                         << QStringList{"T114030007", "W114030008"};
        QTest::newRow("code 9 as year-month") << "9" << "0" << "" << QStringList{"T|2025-03-14"} << QStringList{"T114030001"};
    }
    void numbers()
    {
        QFETCH(QString, code);
        QFETCH(QString, dateFormat);
        QFETCH(QString, counter);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, numbers);
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("todo_numbering"), code);
        setSetting(QStringLiteral("date_format"), dateFormat);
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        // The schemes keep their counters in different tables: the running number with its prefix
        // in crseqno, the others without prefix in crwkseqno. A counter put in the wrong one would
        // not be seen by the scheme under test.
        if (!counter.isEmpty()) {
            if (code == QLatin1String("0"))
                site.add(QStringLiteral("crseqno"), {{"wkmsgno", counter}});
            else
                site.add(QStringLiteral("crwkseqno"), {{"seqno", counter}});
        }
        auto f = openTodo();
        for (const QString &step : steps) {
            // Set before add, so the number proposed for the new to-do already has this step's
            // prefix.
            setSetting(QStringLiteral("todo_number_prefix"), step.section(QLatin1Char('|'), 0, 0));
            f->commands()->add();
            // pcondflag is 1 while a new to-do is being entered and 2 once it is saved; a save
            // that is refused leaves it at 1.
            QCOMPARE(f->pcondflag(), 1);
            // setValue alone does not pass through the date box, so the box is entered and left
            // afterwards to let the form react to the new date, on which the dated numbers depend.
            f->master()->setValue("tradedate", QDate::fromString(step.section(QLatin1Char('|'), 1), Qt::ISODate));
            leave(dateBox(f.get()));
            f->master()->setValue("wksub", QStringLiteral("事項"));
            f->commands()->save();
            QCOMPARE(f->pcondflag(), 2);
        }
        // Ordered by _id, the rows come in the order they were saved, so each number is compared
        // with its own step.
        QCOMPARE(site.column(QStringLiteral("SELECT tradeno FROM wkmsg ORDER BY _id")), numbers);
        QCOMPARE(site.messenger().texts(), QStringList());
    }

    // Two stations press New: both are shown one proposal, the second save takes the next.
    void twoStations()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("todo_numbering"), QStringLiteral("0"));
        setSetting(QStringLiteral("todo_number_prefix"), QStringLiteral("T"));
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        auto f = openTodo();
        f->commands()->add();
        // The number on the form is only a proposal at this point; nothing has been reserved in
        // the store.
        QCOMPARE(f->master()->value("tradeno").toString(), QStringLiteral("T00001"));
        // propose leaves the counter alone, which is why the other station sees T00001 as well.
        // take then uses that number up, so the save below cannot keep the one shown and stores
        // T00002.
        QCOMPARE(MessageNumbering::todos().propose(site.otherStation(), {}), QStringLiteral("T00001"));
        QCOMPARE(MessageNumbering::todos().take(site.otherStation(), {}), QStringLiteral("T00001"));
        f->commands()->save();
        QCOMPARE(site.column(QStringLiteral("SELECT tradeno FROM wkmsg")), QStringList{"T00002"});
        // An edit keeps its number, also with a new entry date.
        f->commands()->edit();
        f->master()->setValue("tradedate", QDate(2024, 1, 1));
        f->commands()->save();
        QCOMPARE(site.column(QStringLiteral("SELECT tradeno FROM wkmsg")), QStringList{"T00002"});
    }

    // Typed numbering refuses no blank number: one to-do is saved with it, a second fails to save
    // (the number is on file) and stays on the form. Then the refusals: an empty entry date after
    // Cancel, and "ADD" closed without saving takes nothing.
    void refusals()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        setSetting(QStringLiteral("todo_numbering"), QStringLiteral("1"));
        {
            auto f = openTodo();
            f->commands()->add();
            f->master()->setValue("wksub", QStringLiteral("第一"));
            f->commands()->save();
            QCOMPARE(f->pcondflag(), 2);
            // The blank number is trimmed and joined with a bar, so the expected text shows
            // plainly that nothing stands before the bar.
            QCOMPARE(site.column(QStringLiteral("SELECT trim(tradeno) || '|' || wksub FROM wkmsg")),
                     QStringList{QStringLiteral("|第一")});
            // Messages pile up over the whole test; the count taken here lets the check below look
            // only at those raised by the second save.
            const int shown = int(site.messenger().texts().size());
            f->commands()->add();
            f->master()->setValue("wksub", QStringLiteral("第二"));
            f->commands()->save();
            QCOMPARE(f->pcondflag(), 1);
            QCOMPARE(site.messenger().texts().mid(shown), QStringList{QStringLiteral("S此編號已存在檔內")});
            QCOMPARE(site.count(QStringLiteral("wkmsg")), 1);
            QCOMPARE(f->master()->value("wksub").toString(), QStringLiteral("第二"));
            // Gives up the refused to-do, so that the form is not destroyed in the middle of an
            // entry.
            f->commands()->undo();
        }
        setSetting(QStringLiteral("todo_numbering"), QStringLiteral("2"));
        {
            auto f = openTodo();
            f->commands()->add();
            f->master()->setValue("tradedate", QDate());
            // The answer is laid ready before the box is left, because the message comes up inside
            // leave and has to be answered there.
            site.messenger().answer(BoxCancel);
            leave(dateBox(f.get()));
            // The same text is recorded with X when the box is left and with S on save, so the two
            // checks prove that both places refuse the empty date.
            QCOMPARE(site.messenger().texts().last(), QStringLiteral("X　建檔日期未輸入"));
            f->commands()->save();
            QCOMPARE(site.messenger().texts().last(), QStringLiteral("S　建檔日期未輸入"));
            QCOMPARE(site.count(QStringLiteral("wkmsg")), 1);   // the blank-numbered one only
            f->commands()->undo();
        }
        setSetting(QStringLiteral("todo_numbering"), QStringLiteral("0"));
        // The third argument makes the form start a new to-do by itself on opening, without a call
        // to add. The same arguments also make it modal.
        auto f = openTodo({6, 26, QStringLiteral("ADD")});
        QVERIFY(f->isModalFor({6, 26, QStringLiteral("ADD")}));
        // Polled rather than checked once, since the new to-do may begin only after open has
        // returned to the event loop.
        QTRY_COMPARE(f->pcondflag(), 1);
        f->commands()->undo();
        // Two states count as nothing taken: no counter row at all, or a row whose wkmsgno is
        // still blank. Either shows that proposing T00001 did not use it up.
        QCOMPARE(site.count(QStringLiteral("crseqno")) == 0
                     || site.column(QStringLiteral("SELECT wkmsgno FROM crseqno")).value(0).trimmed().isEmpty(),
                 true);
        QCOMPARE(site.count(QStringLiteral("wkmsg")), 1);
    }

    // 建檔時間 takes the current time when its box takes the focus while blank, and the open list
    // shows the stored time under 時間; a time typed in the box is kept; a box the clerk never
    // entered stays blank (the time is filled on entry only).
    void creationTime_data()
    {
        // entered says whether the time box gets the focus at all; typed is what is then keyed
        // over the filled time, and empty text leaves the filled time as it is.
        QTest::addColumn<bool>("entered");
        QTest::addColumn<QString>("typed");
        QTest::newRow("time box entered") << true << "";
        QTest::newRow("time box never entered") << false << "";
        QTest::newRow("time typed") << true << "08:15:00";
    }
    void creationTime()
    {
        QFETCH(bool, entered);
        QFETCH(QString, typed);
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("todo_numbering"), QStringLiteral("0"));
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        auto f = openTodo();
        // One second is taken off because the box shows whole seconds: a start at 10:00:00.700
        // would otherwise be later than the 10:00:00 shown in the same second, and the range check
        // would fail.
        const QTime before = QTime::currentTime().addSecs(-1);
        f->commands()->add();
        QCoreApplication::processEvents();
        // A new to-do starts in the date box, so at this point the time box has not been entered
        // and must still be blank.
        QVERIFY(dateBox(f.get())->hasFocus());
        auto *timeBox = qobject_cast<QLineEdit *>(f->input(QStringLiteral("tradetime")));
        QVERIFY(timeBox);
        if (entered) {
            QVERIFY(timeBox->text().trimmed().isEmpty());
            timeBox->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(timeBox->hasFocus());
            // The upper bound is read after the box was filled, so the shown time has to lie
            // between the start of the test and now.
            const QTime shown = QTime::fromString(timeBox->text().trimmed(), QStringLiteral("HH:mm:ss"));
            QVERIFY2(shown.isValid() && shown >= before && shown <= QTime::currentTime(), qPrintable(timeBox->text()));
            if (!typed.isEmpty()) {
                // Selecting the filled time makes the typed one replace it instead of being added
                // to it.
                timeBox->selectAll();
                QTest::keyClicks(timeBox, typed);
            }
        }
        auto *subject = qobject_cast<QLineEdit *>(f->input(QStringLiteral("wksub")));
        QVERIFY(subject);
        // Moving on to the subject takes the focus out of the time box, so a typed time goes
        // through the normal leave before the save.
        subject->setFocus();
        test::typeText(subject, QStringLiteral("合約"));
        f->commands()->save();
        QCOMPARE(f->pcondflag(), 2);
        const QString stored = site.column(QStringLiteral("SELECT tradetime FROM wkmsg")).value(0).trimmed();
        const QTime at = QTime::fromString(stored, QStringLiteral("HH:mm:ss"));
        // Three outcomes: never entered stores blank, entered without typing stores a time within
        // the test's run, and typed text is stored exactly as keyed.
        if (!entered)
            QCOMPARE(stored, QString());
        else if (typed.isEmpty())
            QVERIFY2(at.isValid() && at >= before && at <= QTime::currentTime(), qPrintable(stored));
        else
            QCOMPARE(stored, typed);
        // The form goes before the list is opened, so what the list shows can only come from the
        // saved row.
        f.reset();

        std::unique_ptr<stdforms> w(FormFactory::instance().create(QStringLiteral("wkregistry")));
        w->open();
        QTableWidget *list = w->findChild<QTableWidget *>();
        QVERIFY(list);
        // The column is found by its caption, so the check does not depend on the order of
        // columns; -1 remains when no header matches and fails the check after the loop.
        int column = -1;
        for (int c = 0; c < list->columnCount(); ++c)
            if (list->horizontalHeaderItem(c) && list->horizontalHeaderItem(c)->text() == QStringLiteral("時間"))
                column = c;
        QVERIFY(column >= 0);
        QVERIFY(list->item(0, column));
        // Row 0 is the only to-do in this store, so no search for it is needed.
        QCOMPARE(list->item(0, column)->text().trimmed(), stored);
        w->release();
    }

    // An empty 預計完成 shows the working date on entry, selected: a typed date replaces it, by
    // mouse click and by Tab alike.
    void defaultOnEntryIsReplaced_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("click") << true;
        QTest::newRow("tab") << false;
    }
    void defaultOnEntryIsReplaced()
    {
        QFETCH(bool, byMouse);
        test::StoreSite site;
        QVERIFY(site.ok);
        auto f = openTodo();
        f->commands()->add();
        auto *box = qobject_cast<QLineEdit *>(f->input(QStringLiteral("pshipdate")));
        QVERIFY(box);
        if (byMouse) {
            // The click lands 4 pixels inside the right edge at half height. A mouse press in a
            // line edit normally sets the cursor and drops the selection, so this proves that the
            // selection survives the click.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 4, box->height() / 2));
        } else {
            box->setFocus(Qt::TabFocusReason);
        }
        // Focus, filled date and selection are awaited one after the other, as each may arrive in
        // a later round of events. Typing before the selection stands would mix the new date with
        // the old.
        QTRY_VERIFY(box->hasFocus());
        QTRY_VERIFY(!box->text().trimmed().isEmpty());
        QTRY_COMPARE(box->selectedText(), box->text());
        // The year is counted from 1911, so 115.12.29 has to reach the record as 2026-12-29. No
        // selectAll comes before the typing: the form's own selection must do the replacing.
        const QString typed = QStringLiteral("115.12.29");
        QTest::keyClicks(box, typed);
        QCOMPARE(box->text().trimmed(), typed);
        // The record takes over the typed date when the box is left, so it is read only after
        // this.
        leave(box);
        QCOMPARE(f->master()->value(QStringLiteral("pshipdate")).toDate(), QDate(2026, 12, 29));
        f->commands()->undo();
    }

    // The to-do finders: the browse on T00042 after a re-sort, the quick find, the search by
    // subject, by the staff who entered (not the handler), a 20-byte typed number cut to 10.
    void finders()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        site.add(QStringLiteral("sales"), {{"salesno", "A01"}, {"salesname", "乙"}});
        site.add(QStringLiteral("sales"), {{"salesno", "A02"}, {"salesname", "甲"}});
        // The handler salesno and the enterer tsalesno are crossed between this to-do and the
        // next, so a staff search on the wrong field would answer with the wrong one. T00042 is
        // also stored before T00041, which tells key order from storing order.
        site.add(QStringLiteral("wkmsg"), {{"tradeno", "T00042"}, {"wksub", "簽合約"}, {"salesno", "A01"}, {"tsalesno", "A02"}});
        site.add(QStringLiteral("wkmsg"), {{"tradeno", "T00041"}, {"wksub", "合約續約"}, {"salesno", "A02"}, {"tsalesno", "A01"}});
        site.add(QStringLiteral("wkmsg"), {{"tradeno", "T00043"}, {"wksub", "其他"}, {"wkmemo", "50%"}});
        std::unique_ptr<browsewindow> w(qobject_cast<browsewindow *>(FormFactory::instance().create(QStringLiteral("lookwkmsgbrs"))));
        w->open({QStringLiteral("T00042"), 1, 1});
        // Reads the key of the grid's current row anew at each call, so it follows the to-do and
        // not a row position when the sort changes.
        const auto current = [&] { return w->keyAt(w->grid()->Grid1()->currentIndex().row()); };
        QCOMPARE(current(), QStringLiteral("T00042"));
        w->sortByCaption(QStringLiteral("人員名稱"));
        QCOMPARE(current(), QStringLiteral("T00042"));
        w->sortByCaption(QStringLiteral("待辦單號"));
        // T0004 is the start of all three numbers; with the list sorted by number, the find stops
        // at the first of them, T00041.
        w->quickFind(QStringLiteral("T0004"));
        QCOMPARE(current(), QStringLiteral("T00041"));
        w.reset();

        // Runs one query and returns its answer. Condition 0 is the staff, 1 the subject, 2 the
        // memo, and a negative one means the number box. The keys listed go into listed, which is
        // refilled only when the hit list opens.
        const auto search = [](int condition, const QString &text, QStringList *listed) {
            std::unique_ptr<stdforms> s(FormFactory::instance().create(QStringLiteral("wkmsgsfmt")));
            auto *q = qobject_cast<querywindow *>(s.get());
            q->open({QString(10, QLatin1Char(' '))});
            if (condition < 0)
                q->keyInput()->Text1()->setText(text);
            else
                q->condition(condition)->setText(text);
            // Has to be set up before ok, because ok does not return while the modal hit list is
            // open. The handler copies the first column, the to-do number, and accepts the row the
            // list stands on.
            test::onNextModal<hitlist>([listed](hitlist *h) {
                listed->clear();
                for (int r = 0; r < h->grid()->model()->rowCount(); ++r)
                    *listed << h->grid()->model()->index(r, 0).data().toString();
                h->grid()->ok();
            });
            q->ok();
            return q->pkeyvalue;
        };
        {
            // Typing disables the other inputs; a picker's fill (setText) does not.
            std::unique_ptr<stdforms> s(FormFactory::instance().create(QStringLiteral("wkmsgsfmt")));
            auto *q = qobject_cast<querywindow *>(s.get());
            q->open({QString(10, QLatin1Char(' '))});
            q->condition(0)->setText(QStringLiteral("A01"));
            QVERIFY(q->condition(1)->isEnabled());
            q->condition(0)->clear();
            // Typed with key events, since QLineEdit reports textEdited for the user's input but
            // not for setText or clear; that difference is what tells typing from a picker's fill.
            test::typeText(q->condition(1), QStringLiteral("合"));
            QVERIFY(!q->condition(0)->isEnabled());
            q->cancel();
        }
        QStringList listed;
        // The subject matches anywhere in the text, so both 簽合約 and 合約續約 are found. They are
        // listed by number, and accepting the list at once answers with its first row, T00041.
        QCOMPARE(search(1, QStringLiteral("合約"), &listed), QStringLiteral("T00041"));
        QCOMPARE(listed, (QStringList{"T00041", "T00042"}));
        // A01 entered T00041 but handles T00042; only the entered one may be listed.
        search(0, QStringLiteral("A01"), &listed);
        QCOMPARE(listed, QStringList{"T00041"});
        search(2, QStringLiteral("0%"), &listed);
        QCOMPARE(listed, QStringList{"T00043"});
        site.add(QStringLiteral("wkmsg"), {{"tradeno", "T1234567890123456789"}});
        // A typed number is answered in 10 bytes: a 20-byte one cut, so the form finds no such to-do.
        QCOMPARE(search(-1, QStringLiteral("T1234567890123456789"), &listed), QStringLiteral("T123456789"));
        // A shorter number is filled up to the same width: six characters and four blanks make
        // ten.
        QCOMPARE(search(-1, QStringLiteral("T00042"), &listed), QStringLiteral("T00042    "));

        // Typing into one input disables the others while it holds text; a picker's fill
        // disables nothing.
        std::unique_ptr<stdforms> s(FormFactory::instance().create(QStringLiteral("wkmsgsfmt")));
        auto *q = qobject_cast<querywindow *>(s.get());
        q->open({QString(10, QLatin1Char(' '))});
        QTest::keyClicks(q->condition(1), QStringLiteral("ab"));
        QVERIFY(!q->condition(0)->isEnabled() && !q->condition(2)->isEnabled() && !q->keyInput()->Text1()->isEnabled());
        // One Backspace over the selected text empties the input by keyboard, and the other inputs
        // have to come back as soon as it is empty.
        q->condition(1)->selectAll();
        QTest::keyClick(q->condition(1), Qt::Key_Backspace);
        QVERIFY(q->condition(0)->isEnabled() && q->condition(2)->isEnabled() && q->keyInput()->Text1()->isEnabled());
        q->condition(0)->setText(QStringLiteral("A01"));   // as the staff picker fills it
        QVERIFY(q->condition(1)->isEnabled() && q->condition(2)->isEnabled() && q->keyInput()->Text1()->isEnabled());
    }

    // addmsg: '1' refuses every message; the stored customer's contact data with the name as
    // shown; the inputs emptied for the next one, whose name is then blank; an unsaved
    // customer; the history of a blank code; the form's series.
    void quickMessage()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        site.add(QStringLiteral("sales"), {{"salesno", "A01"}, {"salesname", "乙"}});
        site.add(QStringLiteral("ctm"), {{"ctmno", "C001"}, {"ctmname", "王小明"}, {"addressc", "台北"}, {"tel1", "02-1"},
                                         {"motel2", "0912"}});
        setSetting(QStringLiteral("message_numbering"), QStringLiteral("1"));
        std::unique_ptr<addmsg> w(qobject_cast<addmsg *>(FormFactory::instance().create(QStringLiteral("addmsg"))));
        // The name passed in differs from the stored 王小明 on purpose, so the saved row shows that
        // the name comes from the window while address and telephone come from the customer.
        w->open({QStringLiteral("客戶"), QStringLiteral("C001"), QStringLiteral("王先生")});
        QVERIFY(w->codeBox()->isReadOnly());
        w->message()->setPlainText(QStringLiteral("一"));
        w->staff()->Text1()->setText(QStringLiteral("A01"));
        // A refusal keeps the inputs: the second leaveMessage below succeeds without anything
        // being filled in again.
        QVERIFY(!w->leaveMessage());
        QCOMPARE(site.messenger().texts(), QStringList{"S留言單號要設定為流水號"});
        setSetting(QStringLiteral("message_numbering"), QStringLiteral("3"));
        setSetting(QStringLiteral("message_number_prefix"), QStringLiteral("S"));
        setSetting(QStringLiteral("date_format"), QStringLiteral("0"));
        QVERIFY(w->leaveMessage());
        QCOMPARE(site.messenger().texts().last(), QStringLiteral("S 留言完成!"));
        QCOMPARE(w->nameBox()->text(), QString());
        QCOMPARE(w->staff()->value(), QString());
        QCOMPARE(w->message()->toPlainText(), QString());
        // The code stays when the other inputs are emptied, so the next message still belongs to
        // the same customer and again gets its contact data.
        QCOMPARE(w->codeBox()->text(), QStringLiteral("C001"));
        w->message()->setPlainText(QStringLiteral("二"));
        w->staff()->Text1()->setText(QStringLiteral("A01"));
        QVERIFY(w->leaveMessage());
        // Builds the start of this month's numbers as the year-month scheme does: prefix S, year
        // less 1911, two-digit month. March 2025 gives S11403, and the first message S114030001.
        const QString ym = QStringLiteral("S%1%2").arg(QDate::currentDate().year() - 1911).arg(QDate::currentDate().month(), 2, 10, QLatin1Char('0'));
        // Only the length of the time is compared, as its value changes with each run: five
        // characters, shorter than the HH:mm:ss of a to-do.
        QCOMPARE(site.column(QStringLiteral("SELECT tradeno || '|' || ctmname || '|' || address || '|' || tel || '|' || "
                                            "length(tradetime) FROM svevent ORDER BY tradeno")),
                 (QStringList{ym + QStringLiteral("0001|王先生|台北|02-1|5"), ym + QStringLiteral("0002||台北|02-1|5")}));
        // History newest first is looksvev1 over the customer's rows.
        int rows = -1;
        // Set up before history is called, because the list is modal. rows starts at -1, so a list
        // that never opens fails the check instead of passing as an empty one.
        test::onNextModal<browsewindow>([&](browsewindow *h) {
            rows = h->rowCount();
            h->grid()->cancel();
        });
        w->history();
        QCOMPARE(rows, 2);

        // A customer not yet stored: its code and name, empty contact data; a blank code's history.
        std::unique_ptr<addmsg> n(qobject_cast<addmsg *>(FormFactory::instance().create(QStringLiteral("addmsg"))));
        n->open({QStringLiteral("客戶"), QString(), QStringLiteral("新客")});
        // With a blank code there is nothing to list, so a message comes up in place of the window
        // and no modal handler is needed.
        n->history();
        QCOMPARE(site.messenger().texts().last(), QStringLiteral("S 無此客戶留言記錄"));
        n->message()->setPlainText(QStringLiteral("三"));
        n->staff()->Text1()->setText(QStringLiteral("A01"));
        QVERIFY(n->leaveMessage());
        // In SQL, joining text with NULL gives NULL, so the expected 新客| also proves that the
        // address is stored as empty text and not as NULL.
        QCOMPARE(site.column(QStringLiteral("SELECT ctmname || '|' || address FROM svevent WHERE ctmno = ''")),
                 QStringList{"新客|"});
    }

    // The menu cells open their windows, the windows' captions Chinese in both languages; the
    // main form's hot spots open the lists by name.
    void menuCells_data()
    {
        QTest::addColumn<int>("bar");
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("english");
        // Every cell is tested once in each language against the same title, since the captions
        // must not change with english_ui.
        for (int english = 0; english < 2; ++english) {
            const char *suffix = english ? " English" : "";
            QTest::addRow("(6,17)%s", suffix) << 17 << "pdaymsg" << "期間服務明細表" << bool(english);
            QTest::addRow("(6,26)%s", suffix) << 26 << "wkmsg" << "待辦事項建立系統" << bool(english);
            QTest::addRow("(6,27)%s", suffix) << 27 << "pdwkmsg" << "期間待辦明細列印" << bool(english);
        }
    }
    void menuCells()
    {
        QFETCH(int, bar);
        QFETCH(QString, form);
        QFETCH(QString, title);
        QFETCH(bool, english);
        test::StoreSite site;
        QVERIFY(site.ok);
        // Both features are switched on before menuBarEnabled is asked about the cells.
        setSetting(QStringLiteral("caller_id_enabled"), QStringLiteral("1"));
        setSetting(QStringLiteral("todo_enabled"), QStringLiteral("1"));
        setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
        // Stays empty when the pad has no such bar, and the comparison of the form name then
        // fails.
        MenuBarItem item;
        for (const MenuBarItem &m : menuPad(6))
            if (m.pad == 6 && m.bar == bar)
                item = m;
        QCOMPARE(item.form, form);
        QVERIFY(menuBarEnabled(item));
        std::unique_ptr<stdforms> w(FormFactory::instance().create(form));
        // Opened with pad, bar and form name, as for a choice from the menu.
        w->open({6, bar}, form);
        QCOMPARE(w->windowTitle(), title);
        w->release();
        setSetting(QStringLiteral("english_ui"), QStringLiteral("0"));
        // These four are only checked for being registered under their names; none of them is
        // opened.
        for (const char *name : {"registry", "wkregistry", "addmsg", "psvevent"})
            QVERIFY(FormFactory::instance().has(QString::fromLatin1(name)));
    }
};

// Supplies the main function with the QApplication that widgets need. The moc file is included
// below because the Q_OBJECT class stands in this source and not in a header.
QTEST_MAIN(tst_todos)
#include "tst_todos.moc"

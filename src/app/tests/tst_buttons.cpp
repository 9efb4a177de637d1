// The buttons of every registered data-entry form in each mode, as each window's rules give
// them, on an empty store and on a filled one; inputs that rest while browsing; and the dates of
// the service-message and to-do finders' result lists in the site's format.

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/cmdmenu.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "platform/text/datefmt.h"
#include "testsupport/storesite.h"
#include "formsweep.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

using namespace vm;
using namespace vm::test::sweep;

class TstButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { registerProgramWindows(); }
    void cleanup()
    {
        // A test that stood a window in for another puts the program's own back.
        registerProgramWindows();
    }

    // What the buttons of the data-entry forms do in each mode, as each window's rules give it,
    // on an empty store and on one with a row in every table. Expected: "off" disabled or
    // hidden; "on" enabled and shown (its answer is another test's); "quiet" a press says and
    // opens nothing; "say:TEXT" a press answers TEXT and opens nothing; "open:WINDOW" a press
    // opens that window and says nothing. Settings are "name=value" pairs set before the form
    // opens. Stores: E empty, F filled; modes: b browsing, a adding, e editing (never on an
    // empty store, where the edit is refused).
    void buttonsAnswerByMode_data()
    {
        // These names and types have to match the QFETCH lines of the test, and their order the
        // values streamed into newRow at the end of this function.
        QTest::addColumn<QString>("form");
        QTest::addColumn<bool>("filled");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("checks");   // button, a tab, what it should do
        QTest::addColumn<QString>("settings");
        QTest::addColumn<bool>("refusedEdit");
        // A row is shorthand: form and buttons are lists split at blanks, stores and modes are
        // read letter by letter, and the row stands for every combination. Settings may be left
        // out and are then empty.
        struct Row { const char *form, *stores, *modes, *buttons, *expected, *settings = ""; };
        // A row with "EF" and "bae" reaches six cases: empty browsing, empty browsing after a
        // refused edit, empty adding, and filled browsing, adding and editing. Rows that meet in
        // the same case add their buttons to it, so the window is opened once for all of them.
        const Row rows[] = {
            // The booking: links to other documents only while browsing a saved booking.
            {"orsalc", "E", "b", "tocustomer revokebtn orcashinbtn orprepaybtn tostay orcashinbbtn", "say:S 訂房單號不可為空白"},
            {"orsalc", "F", "b", "revokebtn", "open:revoke"},
            {"orsalc", "F", "b", "orcashinbtn", "open:orcashin"},
            {"orsalc", "F", "b", "orprepaybtn", "open:orprepay"},
            {"orsalc", "F", "b", "orcashinbbtn", "open:orcashinb"},
            {"orsalc", "F", "b", "tocustomer", "say:Y 是否將客戶資料轉入客戶檔？"},
            {"orsalc", "F", "b", "tostay", "say:S 住宿單號格式不可為自行輸入"},
            {"orsalc", "EF", "ae", "tocustomer revokebtn orcashinbtn orprepaybtn tostay orcashinbbtn", "quiet"},
            {"orsalc", "EF", "bae", "orderrbtn", "open:orderr"},
            {"orsalc", "EF", "b", "avairbtn reprice ctmsearch", "quiet"},
            {"orsalc", "EF", "b", "addrbtn", "off"},
            {"orsalc", "EF", "ae", "avairbtn", "open:avair"},
            {"orsalc", "EF", "ae", "ctmsearch", "open:ctmsfmt2"},
            {"orsalc", "EF", "ae", "addrbtn", "open:getaddr"},
            // The stay.
            {"stay", "EF", "b", "cmdcopy cmdctm cmdcalc", "off"},
            {"stay", "EF", "b", "cmdorderr cmdavai", "quiet"},
            {"stay", "EF", "ae", "cmdorderr", "open:orderr2"},
            {"stay", "EF", "ae", "cmdavai", "open:avair2"},
            {"stay", "EF", "a", "cmdctm", "open:staycsfmt"},
            {"stay", "F", "e", "cmdctm", "off"},
            {"stay", "EF", "ae", "cmdcopy cmdcalc", "on"},
            {"stay", "EF", "b", "cmdtoctm", "say:S 客戶編號不可為自行輸入"},
            {"stay", "E", "b", "cmdtoctm", "say:S 已無資料", "customer_numbering=1"},
            {"stay", "EF", "ae", "cmdtoctm", "quiet"},
            {"stay", "EF", "b", "cmdpay", "open:orcashin"},
            {"stay", "EF", "ae", "cmdpay", "say:S 查詢狀態下才可轉沖帳"},
            {"stay", "E", "b", "delbtn", "say:S 已無資料"},
            // The deposit: its invoice only while browsing, also on an empty deposit file.
            {"orprepay", "EF", "b", "printinvoice", "open:spaytax", "invoice_enabled=1"},
            {"orprepay", "EF", "ae", "printinvoice", "say:S列印發票須於查詢狀態方可使用", "invoice_enabled=1"},
            {"orprepay", "EF", "bae", "printinvoice", "off", "invoice_enabled=0"},
            // The settlement.
            {"orcashin", "EF", "b", "cmdinv", "open:paytax", "invoice_enabled=1"},
            {"orcashin", "EF", "ae", "cmdinv", "say:S列印發票須於查詢狀態方可使用", "invoice_enabled=1"},
            {"orcashin", "EF", "bae", "cmdinv", "off", "invoice_enabled=0"},
            {"orcashin", "EF", "b", "cmdfill cmdauto", "say:W新增或修改狀態下,方能執行"},
            {"orcashin", "EF", "b", "cmdsalc cmdstay", "quiet"},
            {"orcashin", "EF", "ae", "cmdsalc", "open:orcshsalcsfmt"},
            {"orcashin", "EF", "ae", "cmdstay", "open:orcshstaysfmt"},
            {"orcashin", "EF", "bae", "cmdrem", "open:orcashrem"},
            {"orcashin", "EF", "bae", "rem_tranpay", "open:gettranrem"},
            {"orcashin", "EF", "bae", "rem_spay", "open:getsrem"},
            {"orcashin", "EF", "bae", "rem_ttpay", "open:getttrem"},
            {"orcashin", "EF", "bae", "rem_crdpay", "open:getcardno"},
            {"orcashin", "EF", "bae", "rem_checkpay", "open:getcheckno"},
            {"orcashin", "EF", "bae", "rem_othpay", "open:getothrem"},
            {"orcashin", "EF", "bae", "rem_dispay", "open:getdisrem"},
            // The customer file.
            {"ctm", "EF", "bae", "cmdstay", "open:ctmstay"},
            {"ctm", "EF", "bae", "cmdsetff", "open:ctmsetff"},
            {"ctm", "EF", "bae", "cmdritem", "open:ctmritem"},
            {"ctm", "EF", "bae", "cmdsitem", "open:ctmsitem"},
            {"ctm", "EF", "bae", "cmdcitem", "open:ctmcitem"},
            {"ctm", "EF", "bae", "cmdrecrem", "open:ctmrec_rem"},
            {"ctm", "EF", "b", "cmdaddr1 cmdaddr2", "off"},
            {"ctm", "EF", "ae", "cmdaddr1 cmdaddr2", "open:getaddr"},
            {"ctm", "EF", "b", "cmdsms", "open:addmsg2", "sms_enabled=1"},
            {"ctm", "EF", "ae", "cmdsms", "quiet", "sms_enabled=1"},
            {"ctm", "EF", "bae", "cmdsms", "say:S 請選購或啟動簡訊精靈", "sms_enabled=0"},
            {"ctm", "EF", "bae", "cmdmsg", "open:addmsg", "caller_id_enabled=1"},
            {"ctm", "EF", "bae", "cmddial", "say:S 未輸入任何電話可以撥號", "caller_id_enabled=1"},
            {"ctm", "EF", "bae", "cmdmsg cmddial", "say:S 請選購或啟動來電精靈", "caller_id_enabled=0"},
            {"ctm", "EF", "b", "cmdmail", "open:addmail", "mail_enabled=1"},
            {"ctm", "EF", "ae", "cmdmail", "quiet", "mail_enabled=1"},
            {"ctm", "EF", "bae", "cmdmail", "say:S 請選購或啟動郵件精靈", "mail_enabled=0"},
            // Master data.
            {"goods", "EF", "b", "copybtn", "say:W本功能須於增修功能下才能執行!"},
            {"goods", "EF", "a", "copybtn", "say:S請先輸入貨品代號"},
            {"goods", "F", "e", "copybtn", "open:goodref"},
            {"goods", "E", "b", "delbtn", "say:S 已無資料"},
            {"sales", "EF", "b", "addrbtn", "off"},
            {"sales", "EF", "ae", "addrbtn", "open:getaddr"},
            {"sales", "E", "b", "delbtn", "say:S 已無資料"},
            {"rstday", "EF", "b", "weekbtn copybtn", "quiet"},
            {"rstday", "EF", "a", "weekbtn", "quiet"},   // the month box took this month on entry
            {"rstday", "EF", "ae", "copybtn", "open:getcprst"},
            // Service messages.
            {"svevent", "EF", "b", "ctmsearch", "off"},
            {"svevent", "EF", "ae", "ctmsearch", "open:ctmsfmt"},
            // The command bar and the navigator: the buttons a window does without, and print
            // only while browsing.
            {"orsalc stay orprepay revoke wkmsg rstday company sales ctmrec recpseq recphead badrecp", "EF", "b",
             "prnbtn", "off"},
            {"usermark recphead", "EF", "b", "seabtn showbtn", "off"},
            {"usermark recphead badrecp", "EF", "b", "browbtn", "off"},
            {"cash", "EF", "b", "prnbtn", "open:pcashfmt"},
            {"orcashin", "EF", "b", "prnbtn", "open:pcashi"},
            {"ctm", "EF", "b", "prnbtn", "open:pctm"},
            {"svevent", "EF", "b", "prnbtn", "open:psvevent"},
            {"usermark", "EF", "b", "prnbtn", "open:pusermark"},
            {"cash orcashin ctm svevent usermark", "EF", "ae", "prnbtn", "off"},
        };
        // The numbers are the values the form's mode() is compared with later, and the words go
        // into the row's name.
        const QHash<QChar, QPair<int, const char *>> modes{{QLatin1Char('b'), {2, "browsing"}},
                                                           {QLatin1Char('a'), {1, "adding"}},
                                                           {QLatin1Char('e'), {3, "editing"}}};
        // One test row per form, store, mode and settings, holding its buttons' expectations.
        struct Case { QString tag, form; bool filled; int mode; QString settings; bool refused; QStringList checks; };
        QList<Case> cases;
        // Maps a case's name to its index in the list. An index stays right while the list grows,
        // where a pointer to an element might not.
        QHash<QString, int> caseOf;
        for (const Row &r : rows)
            for (const QString &form : QString::fromLatin1(r.form).split(QLatin1Char(' ')))
                for (const QChar store : QString::fromLatin1(r.stores))
                    for (const QChar m : QString::fromLatin1(r.modes)) {
                        // With "EF" and "ae" this leaves three cases: empty adding, filled adding
                        // and filled editing.
                        if (store == QLatin1Char('E') && m == QLatin1Char('e'))
                            continue;
                        // Browsing an empty store also after the edit it refuses.
                        const int passes = store == QLatin1Char('E') && m == QLatin1Char('b') ? 2 : 1;
                        // The second pass, with refused at 1, asks for the same answers once an
                        // edit has been tried, so a refusal that left buttons in another state
                        // would show.
                        for (int refused = 0; refused < passes; ++refused) {
                            // The name is also the key that merges rows, so it holds everything
                            // that tells cases apart. The stay's cmdtoctm on an empty store gives
                            // "stay empty browsing" and "stay empty browsing
                            // customer_numbering=1", two cases with different expected texts.
                            // Trimming drops the blank left by empty settings.
                            const QString tag = QStringLiteral("%1 %2 %3%4 %5")
                                                    .arg(form, store == QLatin1Char('E') ? QLatin1String("empty") : QLatin1String("filled"),
                                                         QLatin1String(modes.value(m).second),
                                                         refused ? QLatin1String(" after a refused edit") : QLatin1String(""),
                                                         QLatin1String(r.settings))
                                                    .trimmed();
                            if (!caseOf.contains(tag)) {
                                caseOf.insert(tag, int(cases.size()));
                                cases << Case{tag, form, store == QLatin1Char('F'), modes.value(m).first,
                                              QString::fromLatin1(r.settings), bool(refused), {}};
                            }
                            // Each button becomes one string, name, tab, expectation: "cmdcopy
                            // cmdctm cmdcalc" with "off" adds three. The expectation is read as
                            // UTF-8 because it may hold Chinese text, while the names are plain
                            // Latin letters.
                            for (const QString &b : QString::fromLatin1(r.buttons).split(QLatin1Char(' ')))
                                cases[caseOf.value(tag)].checks << b + QLatin1Char('\t') + QString::fromUtf8(r.expected);
                        }
                    }
        for (const Case &c : std::as_const(cases))
            QTest::newRow(qPrintable(c.tag)) << c.form << c.filled << c.mode << c.checks << c.settings << c.refused;
    }
    void buttonsAnswerByMode()
    {
        QFETCH(QString, form);
        QFETCH(bool, filled);
        QFETCH(int, mode);
        QFETCH(QStringList, checks);
        QFETCH(QString, settings);
        QFETCH(bool, refusedEdit);
        test::StoreSite site;
        QVERIFY(site.ok);
        // Set before the row's own pairs, so a row could still override it. With no login
        // required, the buttons are judged by the window's rules and not by a user's rights.
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        // A pair is cut at its first equals sign, so "invoice_enabled=1" sets invoice_enabled to
        // 1. A value may hold further equals signs but no blank, since blanks separate the pairs.
        // Empty settings give no pairs.
        for (const QString &pair : settings.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            setSetting(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        // The rows have to be there before the form opens, so that it starts on a filled store.
        if (filled)
            fillEveryTable(site, QDate(2026, 12, 27));
        QStringList opened;
        QVariantList args;
        // Done before the form opens, and for every window but the form under test, which has to
        // be the real one. The lists are declared ahead of the form so that they outlive it.
        standInForEveryWindowBut(form, opened, args);
        // The QPointer turns null if the form is destroyed, which lets the later checks notice a
        // press that closed the window.
        QPointer<masterform> f = openForm(form);
        QVERIFY(f);
        // A failed QVERIFY returns from the function at once, so the release sits in a guard. It
        // is declared after the site and the lists and so runs while they still exist; the form
        // may already be gone by then.
        const auto release = qScopeGuard([&f] {
            if (f)
                f->release();
            QCoreApplication::processEvents();
        });
        // Plain browsing needs no command, as the form opens in that mode. Mode 1 runs Add. Mode 3
        // runs Edit, and so does mode 2 with refusedEdit, where the form is expected to be
        // browsing still afterwards.
        if (mode != 2 || refusedEdit) {
            // The answers are queued before the command, because a question it asks has to find
            // its answer waiting.
            site.messenger().answer({BoxNo, BoxNo, BoxNo, BoxNo});
            f->commands()->run(mode == 1 ? CommandBar::Add : CommandBar::Edit);
            QCoreApplication::processEvents();
        }
        // Confirms the starting point: without it, a form that failed to enter the mode would have
        // its buttons judged by another mode's expectations.
        QCOMPARE(int(f->mode()), mode);
        // A dialog of the toolkit (a file picker) counts as a window opened.
        QTimer closer;
        // Passing the list lets a closed toolkit dialog show up in the comparison with the
        // expected windows, so a "quiet" button that opens a file picker fails.
        closeToolkitDialogs(closer, &opened);
        // The checks of a case run one after another on the same open form, so whatever a press
        // leaves behind is there for the next button. The first failure ends the row.
        for (const QString &check : std::as_const(checks)) {
            const QString button = check.section(QLatin1Char('\t'), 0, 0);
            const QString expected = check.section(QLatin1Char('\t'), 1);
            const QByteArray where = button.toUtf8() + ": ";
            auto *b = f->findChild<QAbstractButton *>(button);
            QVERIFY2(b, where + "no such button");
            // The page that holds it in front.
            if (f->pages())
                for (QWidget *p = b; p && p != f; p = p->parentWidget())
                    if (f->pages()->indexOf(p) >= 0)
                        f->pages()->setCurrentWidget(p);
            // isVisibleTo asks whether the button would show inside the form, whatever the state
            // of the form itself. A button on a page at the back counts as hidden, which is why
            // its page was brought to the front first.
            const bool shown = b->isVisibleTo(f) && b->isEnabled();
            // Either way of being unavailable will do, and the button is not pressed.
            if (expected == QLatin1String("off")) {
                QVERIFY2(!shown, where + "enabled");
                continue;
            }
            QVERIFY2(shown, where + (b->isVisibleTo(f) ? "disabled" : "hidden"));
            if (expected == QLatin1String("on"))
                continue;
            // Messages and opened windows are emptied before each press, so that what is compared
            // below comes from this button and not from opening the form or from an earlier press.
            // The answers are queued afresh for the same reason.
            site.messenger().clear();
            site.messenger().answer({BoxNo, BoxNo, BoxNo, BoxNo});
            opened.clear();
            b->click();
            // Handles what the press put off to the event loop, so that a window or message that
            // comes late still counts.
            QCoreApplication::processEvents();
            // Has to come before the mode check, which reads through the pointer.
            QVERIFY2(f, where + "the press closed the window");
            QVERIFY2(int(f->mode()) == mode, where + "the press changed the mode");
            // Several messages are joined into one text, so an expected message followed by a
            // second one does not match.
            const QString said = site.messenger().texts().join(QLatin1String(" | "));
            // Dropping the four characters of "say:" leaves the text to match in full, blanks
            // included: "say:S 已無資料" expects "S 已無資料". For "quiet" and "open:" no message at all
            // may appear.
            if (expected.startsWith(QLatin1String("say:")))
                QVERIFY2(said == expected.mid(4), where + "said \"" + said.toUtf8() + "\", not \"" + expected.mid(4).toUtf8() + '"');
            else
                QVERIFY2(said.isEmpty(), where + "said " + said.toUtf8());
            // "open:getaddr" gives a list of just getaddr; "say:" and "quiet" give an empty one.
            // The lists are compared whole, so opening the right window twice, or another one
            // besides, fails too.
            const QStringList wanted = expected.startsWith(QLatin1String("open:")) ? QStringList{expected.mid(5)} : QStringList();
            QVERIFY2(opened == wanted, where + "opened \"" + opened.join(QLatin1Char(',')).toUtf8() + "\", not \""
                                           + wanted.join(QLatin1Char(',')).toUtf8() + '"');
        }
    }

    // While browsing nothing of a record changes by a click: no calendar button opens its
    // calendar and no tick box or option changes its value; while adding a calendar opens.
    void inputsRestWhileBrowsing_data() { entryFormRows(); }
    void inputsRestWhileBrowsing()
    {
        QFETCH(QString, name);
        QFETCH(bool, filled);
        test::StoreSite site;
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        if (filled)
            fillEveryTable(site, QDate(2026, 12, 27));
        QStringList calendars;
        // calendarPicker() hands out a reference to the function shared by all forms, and auto
        // takes a copy of it here. The guard puts that copy back on every way out, a skip or
        // failure included, before the list its replacement writes to is gone.
        const auto picker = masterform::calendarPicker();
        const auto restore = qScopeGuard([picker] { masterform::calendarPicker() = picker; });
        // The replacement notes the call and returns a null date at once, so no calendar is left
        // waiting for the user.
        masterform::calendarPicker() = [&calendars](QWidget *, const QDate &) {
            calendars << QStringLiteral("calendar");
            return QDate();
        };
        QPointer<masterform> f = openForm(name);
        if (!f)
            QSKIP("the window does not stay open");
        // Finds the calendar buttons by the end of their names, and tick boxes and options by
        // being checkable. It searches anew on each call, so the adding half does not rely on
        // pointers gathered while browsing.
        auto inputsOf = [&f] {
            QList<QAbstractButton *> out;
            for (QAbstractButton *b : f->findChildren<QAbstractButton *>())
                if (b->objectName().endsWith(QLatin1String("_calendar")) || b->isCheckable())
                    out << b;
            return out;
        };
        for (QAbstractButton *b : inputsOf()) {
            // A control that is disabled or out of sight cannot be changed by a click and needs no
            // test.
            if (!b->isEnabled() || !b->isVisible())
                continue;
            calendars.clear();
            const bool ticked = b->isChecked();
            // Sends real mouse events, so handlers that catch the mouse take part as they would
            // for a user; calling click() would pass them by.
            QTest::mouseClick(b, Qt::LeftButton);
            QCoreApplication::processEvents();
            QVERIFY2(f, qPrintable(b->objectName() + QLatin1String(" closed the window")));
            QVERIFY2(calendars.isEmpty(), qPrintable(b->objectName() + QLatin1String(" opened the calendar")));
            QVERIFY2(b->isChecked() == ticked, qPrintable(b->objectName() + QLatin1String(" changed")));
        }
        site.messenger().answer({BoxNo, BoxNo});
        f->commands()->run(CommandBar::Add);
        QCoreApplication::processEvents();
        // A form that did not enter adding is tested for browsing alone.
        if (f->mode() == FormMode::Adding)
            for (QAbstractButton *b : inputsOf())
                if (b->objectName().endsWith(QLatin1String("_calendar")) && b->isEnabled() && b->isVisibleTo(f)) {
                    calendars.clear();
                    QTest::mouseClick(b, Qt::LeftButton);
                    QCoreApplication::processEvents();
                    // One click has to call the picker exactly once; a button wired up twice would
                    // fail here.
                    QVERIFY2(calendars.size() == 1, qPrintable(b->objectName() + QLatin1String(" opened no calendar")));
                }
        f->release();
        QCoreApplication::processEvents();
    }

    // The service-message and to-do finders show the dates of their result lists in the site's
    // format, whichever it is: the hit list of the form's 查詢 (the query window's OK over no
    // condition lists every row), the browse list and the pick list.
    void finderListsShowTheSiteDateFormat_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("format");
        // Four formats over six windows give 24 rows, and the format in each name keeps the names
        // distinct.
        for (const char *f : {"0", "1", "2", "3"}) {
            QTest::addRow("messages, query, %s", f) << "svevent" << "svevent" << f;
            QTest::addRow("messages, browse, %s", f) << "looksvevbrs" << "svevent" << f;
            QTest::addRow("messages, pick, %s", f) << "seeksvevent" << "svevent" << f;
            QTest::addRow("to-dos, query, %s", f) << "wkmsg" << "wkmsg" << f;
            QTest::addRow("to-dos, browse, %s", f) << "lookwkmsgbrs" << "wkmsg" << f;
            QTest::addRow("to-dos, pick, %s", f) << "seekwkmsg" << "wkmsg" << f;
        }
    }
    void finderListsShowTheSiteDateFormat()
    {
        QFETCH(QString, window);
        QFETCH(QString, table);
        QFETCH(QString, format);
        // The format is set by the function handed to the site's constructor, so it is in force
        // before any window is created.
        test::StoreSite site([&format](AppContext &) { setSetting(QStringLiteral("date_format"), format); });
        QVERIFY(site.ok);
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        // A day of 27 cannot pass for a month, so a list that swaps day and month is found out.
        const QDate day(2026, 12, 27);
        site.add(table, {{QStringLiteral("tradeno"), QStringLiteral("M0001")}, {QStringLiteral("tradedate"), day}});
        // Collects the display text of each top-level cell in all item views below the widget,
        // which is the text a user would read and not the stored date.
        const auto cells = [](const QWidget *w) {
            QStringList out;
            for (const QAbstractItemView *v : w->findChildren<QAbstractItemView *>())
                if (const QAbstractItemModel *m = v->model())
                    for (int r = 0; r < m->rowCount(); ++r)
                        for (int c = 0; c < m->columnCount(); ++c)
                            out << m->index(r, c).data(Qt::DisplayRole).toString();
            return out;
        };
        QStringList shown;
        QPointer<stdforms> f = FormFactory::instance().create(window);
        QVERIFY(f);
        f->open({}, window);
        f->show();
        QCoreApplication::processEvents();
        // The two entry forms, svevent and wkmsg, show their hits only by way of a query; the
        // browse and pick windows already hold the list.
        if (auto *form = qobject_cast<masterform *>(f.data())) {
            // Both handlers have to be set before the window they wait for opens: the outer one
            // before the query runs, the inner one before OK is pressed. The list's cells are read
            // while it is open, and it is then released so that the query can end.
            whenModal([&shown, cells](QWidget *query) {
                whenModal([&shown, cells](QWidget *list) {
                    shown = cells(list);
                    if (auto *w = qobject_cast<stdforms *>(list))
                        w->release();
                });
                // Without an OK button the query window is released so the test does not hang. The
                // cell list then stays empty and the check below fails.
                if (auto *ok = query->findChild<QAbstractButton *>(QStringLiteral("command1")))
                    ok->click();
                else if (auto *w = qobject_cast<stdforms *>(query))
                    w->release();
            });
            form->commands()->run(CommandBar::Query);
            QCoreApplication::processEvents();
        } else {
            shown = cells(f);
        }
        // One cell has to equal the formatted date exactly; a date inside a longer text does not
        // count.
        QVERIFY2(shown.contains(text::formatDate(day, format)), qPrintable(shown.join(QLatin1String(" | "))));
        // Catches a date elsewhere in the list that missed the site's format: Qt by itself writes
        // this day as 2026-12-27 or with the month as Dec.
        for (const QString &t : std::as_const(shown))
            QVERIFY2(!t.contains(QLatin1String("Dec")) && !t.contains(QLatin1String("2026-12-27")), qPrintable(t));
        if (f)
            f->release();
        QCoreApplication::processEvents();
    }
};

// Supplies main() with an application object, which widgets need. The moc output is included below
// because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TstButtons)
#include "tst_buttons.moc"

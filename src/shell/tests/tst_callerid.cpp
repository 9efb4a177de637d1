// The caller-ID poll over real dBase files: which call a station takes, the customer match, what
// a tick opens (test windows stand as ctm and tunknow), a table rewritten by another process
// while it is polled, and tables that cannot be read.

#include "common/appcontext.h"
#include "common/rights.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "platform/text/big5.h"
#include "schema/schema.h"
#include "shell/callerid.h"
#include "shell/funor.h"
#include "shell/shellforms.h"
#include "testsupport/dbfwriter.h"
#include "testsupport/storesite.h"

#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;

namespace {

// The position and length count Big5 bytes, not QChars: 林 is one QChar but two bytes. Exactly as
// many bytes are replaced as v takes up, so the fields behind it in the settings string keep their
// places.
void mark(QString &s, int pos, const QString &v)
{
    s = text::big5Replace(s, pos, text::big5Width(v), v);
}

// What a CallerWindow saw when it was opened. timerRunning is also false when g_poll is not set,
// so it means something only in a test that sets it.
struct Opening {
    QString name;
    QVariantList args;
    bool timerRunning = false;
};
// Global because the factory's lambdas build the windows with nothing but a name; this list is how
// a test learns what the poll opened.
QList<Opening> g_opened;
CallerIdPoll *g_poll = nullptr;

// A caller window as the customer and new-caller windows behave towards the poll: _xtelstatus
// is 1 while it is open and 0 after its exit button.
class CallerWindow : public stdforms
{
public:
    explicit CallerWindow(const QString &name) : stdforms(name) {}
    // Being modal makes the poll's tick wait until the window has been released, so a test can
    // check g_opened as soon as tick() returns.
    bool isModalWindow() const override { return true; }

protected:
    void onInit(const QVariantList &args) override
    {
        g_opened.append({formName(), args, g_poll && g_poll->isActive()});
        app()._xtelstatus = 1;
        // The exit is queued, not done here, so that the window is really open for a moment with
        // _xtelstatus at 1. With this as the context object the timer is dropped if the window
        // goes first.
        QTimer::singleShot(0, this, [this] {
            app()._xtelstatus = 0;
            release();
        });
    }
};

const QDateTime t0(QDate(2026, 12, 26), QTime(10, 0));

// Values in the field order of fstatusSpec(): number, extension, status, time. Status "1" is a
// waiting call and "2" a dial request. seconds is relative to t0, so a negative value makes an
// earlier call.
QVariantList call(const char *number, const char *ext, const char *status, int seconds)
{
    return {QString::fromUtf8(number), QString::fromUtf8(ext), QString::fromUtf8(status), t0.addSecs(seconds)};
}

} // namespace

Q_DECLARE_METATYPE(QList<QVariantList>)

class TestCallerId : public QObject
{
    Q_OBJECT

    std::unique_ptr<test::StoreSite> m_site;
    std::unique_ptr<QTemporaryDir> m_tel;
    QString m_table;

    // Replaces the whole table, so a call left out of rows is gone at the next tick. deleted holds
    // row indexes counted from 0.
    void setTable(const QList<QVariantList> &rows, const QList<int> &deleted = {})
    {
        test::DbfSpec s = test::fstatusSpec();
        s.rows = rows;
        s.deleted = deleted;
        QVERIFY(test::writeDbf(m_table, s));
    }

    // Position 48 lies behind the telephony folder, which init() writes at position 2 with a width
    // of 40, so the two settings do not overlap. Only "1" turns the automatic answer on; the tests
    // use "0" and a blank for off.
    void setAutoAnswer(const char *v) { mark(app()._xsysmark5, 48, QString::fromLatin1(v)); }

private Q_SLOTS:
    void initTestCase()
    {
        schema::registerAll();
        registerShellForms();
        // The poll opens its windows by name, so registering CallerWindow as ctm and tunknow is
        // enough to have it open these instead.
        FormFactory::instance().registerForm(QStringLiteral("ctm"), [] { return new CallerWindow(QStringLiteral("ctm")); });
        FormFactory::instance().registerForm(QStringLiteral("tunknow"), [] { return new CallerWindow(QStringLiteral("tunknow")); });
    }

    void init()
    {
        m_site = std::make_unique<test::StoreSite>();
        QVERIFY(m_site->ok);
        // A short path on purpose: it has to fit the 40 columns of the setting. With its separator
        // /tmp/cid-XXXXXX/ takes 16, and leftJustified fills the rest with blanks.
        m_tel = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/cid-XXXXXX"));
        QVERIFY(m_tel->isValid());
        // The setting ends with the separator; the poll adds none.
        mark(app()._xsysmark5, 2, (m_tel->path() + QLatin1Char('/')).leftJustified(40, QLatin1Char(' ')));
        m_table = m_tel->filePath(QStringLiteral("fstatus.dbf"));
        // Shows that the setting is read back without its padding; otherwise later tests would
        // poll a file that does not exist and fail for the wrong reason.
        QCOMPARE(telephonyTablePath(), m_table);
        app()._xtelidno = QStringLiteral("101");
        app()._xtelstatus = 0;
        g_opened.clear();
        const auto customer = [this](const char *no, const char *name, const char *tel1, const char *motel2,
                                     const char *tellist) {
            m_site->add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), QString::fromUtf8(no)},
                                                {QStringLiteral("ctmname"), QString::fromUtf8(name)},
                                                {QStringLiteral("tel1"), QString::fromUtf8(tel1)},
                                                {QStringLiteral("motel2"), QString::fromUtf8(motel2)},
                                                {QStringLiteral("tellist"), QString::fromUtf8(tellist)}});
        };
        // Added out of number order, with 0912345678 held by two customers: C0002 as a mobile with
        // dashes and C0001 in its list. C0001 comes after C0002 here, so a match that took the
        // first row found would be caught.
        customer("C0003", "林大同", "02-2345-6789", "", "");
        customer("C0002", "陳美華", "", "0912-345-678", "");
        customer("C0001", "王小明", "07-1111111", "", "03-5550000,0912345678,");
        customer("C0009", "李四", "04-8888888", "", "");
    }

    void cleanup()
    {
        // The poll it points to was a local of the test that has just ended.
        g_poll = nullptr;
        m_site.reset();
    }

    // Which row of the table is the station's call.
    void takesTheStationsEarliestWaitingCall_data()
    {
        QTest::addColumn<QString>("station");
        QTest::addColumn<QList<QVariantList>>("rows");
        QTest::addColumn<QList<int>>("deleted");
        QTest::addColumn<QString>("number");
        using R = QList<QVariantList>;
        QTest::newRow("own call") << "101" << R{call("0912345678", "101", "1", 0)} << QList<int>{} << "0912345678";
        QTest::newRow("other extension") << "101" << R{call("0912345678", "102", "1", 0)} << QList<int>{} << "";
        QTest::newRow("own dial request") << "101" << R{call("0912345678", "101", "2", 0)} << QList<int>{} << "";
        // With the next row this shows that the extension is compared whole: 101 is neither
        // matched by a longer 1011 nor by a shorter 10.
        QTest::newRow("extension longer") << "101" << R{call("0912345678", "1011", "1", 0)} << QList<int>{} << "";
        QTest::newRow("extension shorter") << "101" << R{call("0912345678", "10", "1", 0)} << QList<int>{} << "";
        QTest::newRow("extension with blanks") << "101" << R{call("0912345678", " 101", "1", 0)} << QList<int>{} << "0912345678";
        // An empty station takes only calls with a blank extension. 0911 is nine seconds earlier
        // but belongs to 101, so 0922 is the answer.
        QTest::newRow("empty station, blank extension") << "" << R{call("0911", "101", "1", -9), call("0922", "", "1", 0)}
                                                     << QList<int>{} << "0922";
        // The time decides, not the place in the table: the offsets are 30, 10 and 20 seconds, so
        // the second row wins.
        QTest::newRow("earlier call listed later")
            << "101" << R{call("0933", "101", "1", 30), call("0944", "101", "1", 10), call("0955", "101", "1", 20)}
            << QList<int>{} << "0944";
        // Row 0 is the earlier call but carries the deletion mark, so it is passed over for 0977.
        QTest::newRow("deleted row") << "101" << R{call("0966", "101", "1", 0), call("0977", "101", "1", 5)}
                                     << QList<int>{0} << "0977";
    }
    void takesTheStationsEarliestWaitingCall()
    {
        QFETCH(QString, station);
        QFETCH(QList<QVariantList>, rows);
        QFETCH(QList<int>, deleted);
        QFETCH(QString, number);
        setTable(rows, deleted);
        const WaitingCall c = readWaitingCall(m_table, station);
        // A table that was read but holds no call for the station also has tableRead set; only
        // found tells the two apart. An empty expected number stands for no call.
        QVERIFY(c.tableRead);
        QCOMPARE(c.found, !number.isEmpty());
        QCOMPARE(c.number, number);
    }

    void matchesTheCaller_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("ctmno");
        QTest::newRow("dashes in the stored telephone") << "0223456789" << "C0003";
        QTest::newRow("part of a telephone") << "6789" << "C0003";
        QTest::newRow("lowest number wins (memo and mobile)") << "0912345678" << "C0001";
        // 0912345 is part of C0002's mobile and also of the number in C0001's list, so the lower
        // customer number decides here too.
        QTest::newRow("mobile only") << "0912345" << "C0001";
        QTest::newRow("memo list") << "035550000" << "C0001";
        QTest::newRow("nobody") << "0999999999" << "";
        // Dashes are ignored only in the stored telephone, not in the caller's number: 02-2345
        // finds nobody although C0003's telephone begins with exactly that text.
        QTest::newRow("number written with a dash") << "02-2345" << "";
        QTest::newRow("Chinese text") << "林大" << "";
        // Blanks must not count as an empty piece of text, which every telephone would contain.
        QTest::newRow("blank") << "   " << "";
    }
    void matchesTheCaller()
    {
        QFETCH(QString, number);
        QFETCH(QString, ctmno);
        QCOMPARE(matchCaller(m_site->db(), number).ctmno, ctmno);
    }

    // What a tick shows and opens, for the settings and rights that decide it.
    void tickAnswersACallOnce_data()
    {
        QTest::addColumn<QString>("autoAnswer");
        QTest::addColumn<QString>("number");
        // Ten flags, of which the first decides: 0111111111 refuses the customer window although
        // all the others are set, and 1000000000 allows it although all the others are clear.
        QTest::addColumn<QString>("rights15");   // cell (1, 5) with login on; "" unloaded
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("customer answered") << "1" << "0223456789" << "" << "林大同" << "ctm" << QVariantList{1, 5, "C0003"};
        QTest::newRow("unknown answered") << "1" << "0999" << "" << "未知來電" << "tunknow" << QVariantList{"0999"};
        QTest::newRow("no auto answer") << "0" << "0223456789" << "" << "林大同" << "" << QVariantList{};
        // Unlike the same call with the automatic answer on, which shows 未知來電, an unknown caller
        // has no name here.
        QTest::newRow("no auto answer, unknown") << " " << "0999" << "" << "" << "" << QVariantList{};
        QTest::newRow("customers refused") << "1" << "0223456789" << "0111111111" << "林大同" << "" << QVariantList{};
        QTest::newRow("customers allowed") << "1" << "0223456789" << "1000000000" << "林大同" << "ctm" << QVariantList{1, 5, "C0003"};
    }
    void tickAnswersACallOnce()
    {
        QFETCH(QString, autoAnswer);
        QFETCH(QString, number);
        QFETCH(QString, rights15);
        QFETCH(QString, name);
        QFETCH(QString, opened);
        QFETCH(QVariantList, args);
        setAutoAnswer(qPrintable(autoAnswer));
        // An empty value leaves the login mark and the rights as they are. Otherwise the mark at
        // position 40 turns login on, so that cell (1, 5) counts.
        if (!rights15.isEmpty()) {
            mark(app()._xsysmark, 40, QStringLiteral("1"));
            app()._xUr.setCell(1, 5, rights15);
        }
        setTable({call(qPrintable(number), "101", "1", 0)});
        CallerIdPoll poll;
        // Lets CallerWindow note whether the timer was running at the moment it was opened.
        g_poll = &poll;
        int maximised = 0;
        poll.maximise = [&] { ++maximised; };
        poll.start();
        poll.tick();
        QVERIFY(poll.panel().visible);
        QCOMPARE(poll.panel().number, number);
        QCOMPARE(poll.panel().name, name);
        QCOMPARE(maximised, 1);
        QCOMPARE(g_opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty()) {
            QCOMPARE(g_opened.first().name, opened);
            QCOMPARE(g_opened.first().args, args);
            QVERIFY2(!g_opened.first().timerRunning, "the timer waits while the window is open");
        }
        // The timer was stopped while the window was open and must be running again once tick()
        // has returned, or no later call would be noticed.
        QVERIFY(poll.isActive());
        // The call is still listed a second later: it is not answered again.
        poll.tick();
        QCOMPARE(g_opened.size(), opened.isEmpty() ? 0 : 1);
        QVERIFY(poll.panel().visible);
        // The call ends: the panel goes, the state is reset.
        app()._xtelstatus = 1;
        // The row stays, but with status "2" it is no longer a waiting call. The table is still
        // readable, which is what separates a call that ended from a table that could not be read.
        // _xtelstatus was set to 1 just before so that its reset shows.
        setTable({call(qPrintable(number), "101", "2", 0)});
        poll.tick();
        QVERIFY(!poll.panel().visible);
        QVERIFY(poll.panel().number.isEmpty());
        QCOMPARE(app()._xtelstatus, 0.0);
        // Holds for the refused customer as well: a tick passes over missing rights in silence,
        // whereas a click on the panel reports them.
        QVERIFY(m_site->messenger().texts().isEmpty());
        app()._xUr.clear();
    }

    // A caller window opened elsewhere: the ticks go on, open nothing, and answer the call once
    // that window has closed.
    void openCallerWindowHoldsTheAnswerBack()
    {
        setAutoAnswer("1");
        setTable({call("0223456789", "101", "1", 0)});
        CallerIdPoll poll;
        poll.start();
        app()._xtelstatus = 1;   // the customer window opened from the menu
        poll.tick();
        poll.tick();
        QVERIFY(g_opened.isEmpty());
        QVERIFY(poll.isActive());
        // Only the opening is held back; the panel already names the caller.
        QCOMPARE(poll.panel().name, QStringLiteral("林大同"));
        app()._xtelstatus = 0;
        // The call has been seen in two ticks by now and is still answered, so it counts as done
        // when its window opens, not when it is first shown.
        poll.tick();
        QCOMPARE(g_opened.size(), 1);
        // A second call is a call of its own.
        setTable({call("0223456789", "101", "1", 0), call("0999", "101", "1", -5)});
        // The new call is five seconds earlier than the answered one and so becomes the station's
        // call. Its number differs from the one last answered, hence a second window.
        poll.tick();
        QCOMPARE(g_opened.size(), 2);
        QCOMPARE(g_opened.last().name, QStringLiteral("tunknow"));
    }

    void panelClick()
    {
        setAutoAnswer("0");
        setTable({call("0912345678", "101", "1", 0)});
        CallerIdPoll poll;
        poll.tick();
        QVERIFY(g_opened.isEmpty());
        // A click opens the window even with the automatic answer off. 0912345678 belongs to two
        // customers, and the lower number, C0001, is passed on.
        poll.clickPanel();
        QCOMPARE(g_opened.size(), 1);
        QCOMPARE(g_opened.last().args, (QVariantList{1, 5, QStringLiteral("C0001")}));
        mark(app()._xsysmark, 40, QStringLiteral("1"));
        app()._xUr.setCell(1, 5, QStringLiteral("0000000000"));
        // With every flag at 0 the click opens nothing and gives the one message checked below.
        poll.clickPanel();
        QCOMPARE(g_opened.size(), 1);
        QCOMPARE(m_site->messenger().texts(), QStringList{QStringLiteral("S 使用權限不足,不可使用此功能")});
        setTable({call("0999", "101", "1", 0)});
        // The click works on what the panel holds, so a tick has to bring in the new number first.
        poll.tick();
        poll.clickPanel();   // unknown numbers open the new-caller window whatever the rights
        QCOMPARE(g_opened.last().name, QStringLiteral("tunknow"));
        app()._xUr.clear();
    }

    // Missing, damaged or unsuitable tables: the tick ends, the panel keeps what it showed,
    // nothing is said.
    void unreadableTablesEndTheTick_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        test::DbfSpec good = test::fstatusSpec();
        good.rows = {call("0912345678", "101", "1", 0)};
        const QByteArray b = test::dbfBytes(good);
        // Empty bytes stand for no file at all: the test removes the table and writes nothing in
        // its place.
        QTest::newRow("missing") << QByteArray();
        // A dBase header has 32 fixed bytes followed by 32 for each field, so 40 bytes end inside
        // the first field's description.
        QTest::newRow("half a header") << b.left(40);
        QByteArray bad = b;
        // Bytes 10 and 11 of a dBase header are the record length, low byte first. They now say 3,
        // too short for even the ten digits of the number.
        bad[10] = char(3);
        bad[11] = char(0);
        QTest::newRow("bad header") << bad;
        // A well-formed table, unsuitable only because the field that tells waiting calls from
        // dial requests is absent.
        test::DbfSpec noStatus{{{"callid", 'C', 20}, {"telidno", 'C', 10}, {"datem", 'T', 8}}};
        noStatus.rows = {{QStringLiteral("0912345678"), QStringLiteral("101"), t0}};
        QTest::newRow("no wstatus field") << test::dbfBytes(noStatus);
        QTest::newRow("not a table") << QByteArray("garbage").repeated(30);
    }
    void unreadableTablesEndTheTick()
    {
        QFETCH(QByteArray, bytes);
        setAutoAnswer("1");
        setTable({call("0223456789", "101", "1", 0)});
        CallerIdPoll poll;
        // Makes the first tick fill the panel without opening a window. It also serves as a probe:
        // had the failed read been taken for the end of the call, the value would be back at 0.
        app()._xtelstatus = 1;
        poll.tick();
        QVERIFY(poll.panel().visible);
        QFile::remove(m_table);
        if (!bytes.isEmpty()) {
            QFile f(m_table);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        poll.tick();
        QVERIFY(poll.panel().visible);
        // The spoilt tables are made from one listing 0912345678, so the number of the first tick
        // shows that nothing was taken from them.
        QCOMPARE(poll.panel().number, QStringLiteral("0223456789"));
        QCOMPARE(app()._xtelstatus, 1.0);
        QVERIFY(g_opened.isEmpty());
        QVERIFY(m_site->messenger().texts().isEmpty());
    }

    // A table far larger than any telephony program writes (a sparse file of 3 GB with a good
    // header): nothing of it is read, the clerk is told once naming it, the poll goes on, and
    // the table is taken again once it is a table.
    void outsizedTableIsToldOfOnce()
    {
        setAutoAnswer("0");
        test::DbfSpec good = test::fstatusSpec();
        good.rows = {call("0223456789", "101", "1", 0)};
        const QByteArray b = test::dbfBytes(good);
        {
            QFile f(m_table);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(b), qint64(b.size()));
            // Extends the file without writing data. The size is computed as qint64 because 3 <<
            // 30 does not fit in an int.
            QVERIFY(f.resize(qint64(3) << 30));
        }
        QCOMPARE(QFileInfo(m_table).size(), qint64(3) << 30);
        CallerIdPoll poll;
        poll.tick();
        poll.tick();
        QVERIFY(!poll.panel().visible);
        QCOMPARE(m_site->messenger().texts(),
                 QStringList{QStringLiteral("W資料檔 %1 超過 512 MB,不是可讀取的資料檔,未讀取").arg(m_table)});
        // Writes the table anew at its normal size; the next tick must read it, and the message
        // count must stay at 1.
        setTable(good.rows);
        poll.tick();
        QVERIFY(poll.panel().visible);
        QCOMPARE(poll.panel().number, QStringLiteral("0223456789"));
        QCOMPARE(m_site->messenger().texts().size(), 1);
    }

    // The telephony program rewrites its table while the poll reads it: each read sees the call
    // or no readable table, never another number, and nothing breaks.
    void tableRewrittenByAnotherProcess()
    {
        const QString writer = QCoreApplication::applicationDirPath() + QStringLiteral("/fstatus_writer");
        QVERIFY(QFileInfo::exists(writer));
        QProcess p;
        p.start(writer, {m_table, QStringLiteral("400")});
        QVERIFY(p.waitForStarted());
        int seen = 0, unreadable = 0, empty = 0;
        while (p.state() != QProcess::NotRunning) {
            const WaitingCall c = readWaitingCall(m_table, QStringLiteral("101"));
            if (!c.tableRead)
                ++unreadable;
            else if (!c.found)
                ++empty;     // records not written yet
            else {
                QCOMPARE(c.number, QStringLiteral("0912345678"));
                ++seen;
            }
            // Paces the reads and also lets QProcess notice that the writer has ended. Without a
            // wait or an event loop state() would not change and the loop would not end.
            p.waitForFinished(1);
        }
        // The writer returns 1 when it cannot open the table and 2 when arguments are missing, so
        // 0 means that all 400 rounds were written.
        QCOMPARE(p.exitCode(), 0);
        // How often each state is met depends on timing, so only this much is required; the three
        // counts are just reported.
        QVERIFY(seen > 0);
        qInfo("reads: %d with the call, %d before its record, %d unreadable", seen, empty, unreadable);
        // The poll itself over the last state.
        setAutoAnswer("1");
        // Round 399, the last one, is odd and leaves the large table: 43 records, whose 40 extra
        // calls all come at least 60 seconds after 0912345678.
        CallerIdPoll poll;
        poll.tick();
        QCOMPARE(poll.panel().number, QStringLiteral("0912345678"));
        QCOMPARE(g_opened.size(), 1);
        QCOMPARE(g_opened.first().args, (QVariantList{1, 5, QStringLiteral("C0001")}));
    }

    // The main form carries the panel and polls every second.
    void mainFormShowsThePanel()
    {
        setAutoAnswer("0");
        setTable({call("0999", "101", "1", 0)});
        std::unique_ptr<stdforms> form(FormFactory::instance().create(QStringLiteral("funor")));
        auto *f = static_cast<funor *>(form.get());
        f->resize(1000, 700);
        f->open({}, QStringLiteral("funor"));
        QVERIFY(f->poll()->isActive());
        QCOMPARE(f->poll()->timer()->interval(), 1000);
        QVERIFY(!f->callPanel()->isVisible());
        f->show();
        // The panel appears only after a tick of the form's own timer, so three seconds leave room
        // for more than one of its one-second periods.
        QTRY_VERIFY_WITH_TIMEOUT(f->callPanel()->isVisible(), 3000);
        QCOMPARE(f->callPanel()->findChild<QLabel *>(QStringLiteral("calllabel"))->text(), QStringLiteral("來電:"));
        QCOMPARE(f->callPanel()->findChild<QLabel *>(QStringLiteral("callnumber"))->text(), QStringLiteral("0999"));
        QTest::mouseClick(f->callPanel(), Qt::LeftButton);
        QCOMPARE(g_opened.size(), 1);
        QCOMPARE(g_opened.first().name, QStringLiteral("tunknow"));
        f->release();
        // The form has just been released through its own release(), so the unique_ptr gives the
        // pointer up without deleting it. If a check fails earlier, the unique_ptr still owns the
        // form and deletes it.
        form.release();
    }
};

QTEST_MAIN(TestCallerId)
#include "tst_callerid.moc"

// smsgctm through its widgets over a store with a few customers: the range preset and the
// filters, a typed number refilling its row, deleting a row, 全選/全不選, the rows a send drops
// (also when the text is blank), a run with one failing row and a run stopped halfway.

#include "comms/comms.h"
#include "comms/smsbulk.h"
#include "comms/smswindow.h"
#include "customers/customers.h"
#include "framework/bgetkey.h"
#include "framework/pchoice.h"
#include "framework/showgrid.h"
#include <QToolButton>
#include "testsupport/drive.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/textget.h"
#include "gateway.h"
#include "shell/settingswindows.h"
#include "testsupport/scriptedmessenger.h"
#include "testsupport/keyring.h"
#include "testsupport/storesite.h"

#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

using namespace vm;
using vm::test::Gateway;

namespace {

// Members are destroyed in reverse order: the window goes first, while the messenger and the store
// it works with still exist. Keep w last.
struct Fixture
{
    test::StoreSite site;
    test::ScriptedMessenger messenger;
    std::unique_ptr<smsgctm> w;

    Fixture()
    {
        // On a failed store w stays null, so each test checks site.ok before it touches the
        // window.
        if (!site.ok)
            return;
        site.add(QStringLiteral("ckind"), {{"ckindno", "VIP"}});
        site.add(QStringLiteral("ckind"), {{"ckindno", "GEN"}});
        // Each row serves a case: C001 has a dash in its mobile number, C003 has no number at all,
        // and C002 is the one address without 中山路. Changing a row shifts the expected codes in the
        // tests below.
        const char *rows[][5] = {{"C001", "VIP", "100", "台北市中山路", "0911-000001"},
                                 {"C002", "GEN", "100", "台北市仁愛路", "0911000002"},
                                 {"C003", "VIP", "200", "新竹市中山路", ""},
                                 {"C004", "GEN", "300", "台中市中山路", "0911000004"},
                                 {"C005", "VIP", "100", "台北市中山路", "0911000005"}};
        for (const auto &r : rows)
            site.add(QStringLiteral("ctm"), {{"ctmno", r[0]}, {"ctmname", QStringLiteral("客") + r[0]}, {"ckindno", r[1]},
                                             {"areano", r[2]}, {"addressc", QString::fromUtf8(r[3])}, {"motel2", r[4]}});
        registerComms();
        w.reset(qobject_cast<smsgctm *>(FormFactory::instance().create(QStringLiteral("smsgctm"))));
        w->open();
    }
    // Column 0 from top to bottom, so comparisons check the order and duplicates as well as the
    // set.
    QStringList codes() const
    {
        QStringList out;
        for (int r = 0; r < w->list()->rowCount(); ++r)
            out << w->list()->item(r, 0)->text();
        return out;
    }
    // The check box sits in column 6; a row's tick decides whether a send keeps it.
    void tick(int row, bool on) { w->list()->item(row, 6)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }
    bool ticked(int row) const { return w->list()->item(row, 6)->checkState() == Qt::Checked; }
};

} // namespace

class tst_smsbulk : public QObject
{
    Q_OBJECT

private slots:
    // The gateway password kept in clear by an earlier installation: no keyring here.
    void initTestCase() { test::withoutSessionBus(); }
    void queryFilters_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("areano");
        QTest::addColumn<QString>("address");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("as opened") << "" << "" << "" << "" << QStringList{"C001", "C002", "C003", "C004", "C005"};
        QTest::newRow("range") << "C002" << "" << "" << "" << QStringList{"C002", "C003", "C004", "C005"};
        QTest::newRow("category") << "" << "VIP" << "" << "" << QStringList{"C001", "C003", "C005"};
        QTest::newRow("postal code") << "" << "" << "100" << "" << QStringList{"C001", "C002", "C005"};
        // The text may stand anywhere in the address, and the blanks around it are ignored.
        QTest::newRow("address") << "" << "" << "" << " 中山路 " << QStringList{"C001", "C003", "C004", "C005"};
        // Filters combine: VIP leaves C001, C003 and C005, then postal code 100 drops C003, and 台北
        // keeps the other two.
        QTest::newRow("all filters") << "" << "VIP" << "100" << "台北" << QStringList{"C001", "C005"};
        // The only customer in 200 is C003, a VIP, so asking for GEN there finds nothing.
        QTest::newRow("none") << "" << "GEN" << "200" << "" << QStringList{};
    }
    void queryFilters()
    {
        QFETCH(QString, from);
        QFETCH(QString, category);
        QFETCH(QString, areano);
        QFETCH(QString, address);
        QFETCH(QStringList, codes);
        Fixture f;
        QVERIFY(f.site.ok);
        QCOMPARE(f.w->windowTitle(), QStringLiteral("客戶整批簡訊發送"));
        // Opening presets the upper end to the last customer code, which is why the rows above
        // vary only the lower end.
        QCOMPARE(f.w->box(QStringLiteral("to"))->text(), QStringLiteral("C005"));
        f.w->box(QStringLiteral("from"))->setText(from);
        f.w->category()->setCurrentText(category);
        f.w->box(QStringLiteral("areano"))->setText(areano);
        f.w->box(QStringLiteral("address"))->setText(address);
        f.w->button(QStringLiteral("query"))->click();
        QCOMPARE(f.codes(), codes);
        // An empty result must be announced, and a filled one must bring no message.
        QCOMPARE(f.messenger.texts(), codes.isEmpty() ? QStringList{"W無此期間資料"} : QStringList{});
        // Rows arrive unticked, so nobody is sent a message without being chosen.
        for (int r = 0; r < f.w->list()->rowCount(); ++r)
            QVERIFY(!f.ticked(r));
    }

    // Both ends of the customer range pick through the customer list; a code that is no
    // customer is refused and kept for correction.
    void rangePicksCustomers()
    {
        Fixture f;
        QVERIFY(f.site.ok);
        // Registered before the F2 key below asks for the customer list.
        customers::registerPickers();
        auto *range = f.w->findChild<pchoice_w *>(QStringLiteral("pchoice_w1"));
        QVERIFY(range);
        f.w->show();
        // Focus and key events need a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
        range->xendno->setFocus();
        range->xendno->setText(QStringLiteral("X999"));
        // The check is called directly, so the refusal is tested without moving the focus out of
        // the box.
        QVERIFY(!range->xendno->input()->check());
        QCOMPARE(f.messenger.texts(), QStringList{"此資料不在檔內"});
        QCOMPARE(range->xendno->text(), QStringLiteral("X999"));
        range->xbeginno->setFocus();
        test::typeText(range->xbeginno, QStringLiteral("C003"));
        QString seen;
        // Must be in place before F2 opens the list. The click on Command1 accepts the row, and
        // seen stays empty if no list appeared.
        test::onNextModal<seekwindow>([&seen](seekwindow *w) {
            seen = w->formName();
            test::click(w->grid()->Command1());
        });
        QTest::keyClick(range->xbeginno, Qt::Key_F2);
        QCOMPARE(seen, QStringLiteral("seekctm"));
        QCOMPARE(f.w->box(QStringLiteral("from"))->text(), QStringLiteral("C003"));
        // Deferred deletions wait for an event loop that this test does not return to. Sending
        // them here frees such windows while the fixture still stands.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The list's own edits: a typed number refills its row (an unknown one is refused and the
    // old number stays), a row deleted keeps the others' order, 全選/全不選 follows the first row.
    void listEdits()
    {
        Fixture f;
        QVERIFY(f.site.ok);
        f.w->button(QStringLiteral("query"))->click();
        // Row 1 held C002. Changing the item's text signals a change as typing does, and the name
        // and mobile number must follow the new code.
        f.w->list()->item(1, 0)->setText(QStringLiteral("C004"));
        QCOMPARE(f.w->list()->item(1, 1)->text(), QStringLiteral("客C004"));
        QCOMPARE(f.w->list()->item(1, 5)->text(), QStringLiteral("0911000004"));
        f.w->list()->item(1, 0)->setText(QStringLiteral("X999"));
        QCOMPARE(f.messenger.texts(), QStringList{"W此資料不在檔內"});
        QCOMPARE(f.w->list()->item(1, 0)->text(), QStringLiteral("C004"));
        f.w->list()->setCurrentCell(2, 0);
        f.w->button(QStringLiteral("delete"))->click();
        // C003 is gone and C004 stands twice, once typed and once queried: the list does not merge
        // duplicates.
        QCOMPARE(f.codes(), (QStringList{"C001", "C004", "C004", "C005"}));
        f.w->button(QStringLiteral("toggle"))->click();
        for (int r = 0; r < 4; ++r)
            QVERIFY(f.ticked(r));
        // Leaves a mixed list with the first row still ticked. The next toggle must clear every
        // row; inverting each one would tick row 2 again.
        f.tick(2, false);
        f.w->button(QStringLiteral("toggle"))->click();
        for (int r = 0; r < 4; ++r)
            QVERIFY(!f.ticked(r));
    }

    // A blank text still drops the unticked rows and those without a mobile number; provider '1'
    // refuses before touching the list.
    void sendRefusals()
    {
        Fixture f;
        QVERIFY(f.site.ok);
        Gateway g;
        registerSettingsWindowSettings();
        setSetting(QStringLiteral("sms_gateway_host"), g.host());
        setSetting(QStringLiteral("sms_provider"), QStringLiteral("1"));
        f.w->button(QStringLiteral("query"))->click();
        // C001 can be sent to. C003 is ticked as well but has no mobile number, so it has to drop
        // out later for that reason alone.
        f.tick(0, true);
        f.tick(2, true);
        f.w->button(QStringLiteral("send"))->click();
        QCOMPARE(f.messenger.texts(), QStringList{QString::fromUtf8(smstexts::kNoGateway)});
        // All five rows remain, which shows that the provider is checked before rows are dropped.
        QCOMPARE(int(f.codes().size()), 5);
        setSetting(QStringLiteral("sms_provider"), QStringLiteral("0"));
        setSetting(QStringLiteral("sms_password"), QStringLiteral("pw"));
        f.messenger.clear();
        f.w->button(QStringLiteral("send"))->click();
        QCOMPARE(f.messenger.texts(), QStringList{"S 簡訊內容未輸入"});
        // Of five rows the three unticked ones and C003 are gone, although the blank text then
        // stopped the send.
        QCOMPARE(f.codes(), QStringList{"C001"});
        // With the last row unticked the list runs empty. The text is still blank, yet the message
        // is about the missing rows, so that check comes first.
        f.tick(0, false);
        f.messenger.clear();
        f.w->button(QStringLiteral("send"))->click();
        QCOMPARE(f.messenger.texts(), QStringList{"W傳送資料未建立!"});
        QVERIFY(g.lines().isEmpty());
    }

    // A run: one request per row in list order, a failing row's message and then on; a stop
    // pressed during the second row ends the run after it.
    void runs_data()
    {
        QTest::addColumn<QByteArray>("failOn");
        QTest::addColumn<int>("stopDuring");
        QTest::addColumn<int>("requests");
        // The = and & tie the match to a whole value in the request line. All four requests are
        // still expected, since the failed one counts and the run goes on.
        QTest::newRow("one failing row") << QByteArray("=0911000002&") << 0 << 4;
        QTest::newRow("stopped") << QByteArray() << 2 << 2;
    }
    void runs()
    {
        QFETCH(QByteArray, failOn);
        QFETCH(int, stopDuring);
        QFETCH(int, requests);
        Fixture f;
        QVERIFY(f.site.ok);
        Gateway g;
        g.failOn(failOn);
        registerSettingsWindowSettings();
        setSetting(QStringLiteral("sms_gateway_host"), g.host());
        setSetting(QStringLiteral("sms_provider"), QStringLiteral("0"));
        setSetting(QStringLiteral("sms_password"), QStringLiteral("pw"));
        f.w->button(QStringLiteral("query"))->click();
        f.w->button(QStringLiteral("toggle"))->click();
        f.w->text()->setPlainText(QStringLiteral(" 您好 "));
        QStringList statuses;
        QTimer poll;
        // Notes each new status text once. A status appears per row, so the second distinct one
        // means that the second row is under way and stop can be pressed. With stopDuring 0 that
        // never happens, because the list has at least one entry when the sizes are compared.
        connect(&poll, &QTimer::timeout, this, [&] {
            const QString s = f.w->status()->text();
            if (!s.isEmpty() && (statuses.isEmpty() || statuses.last() != s)) {
                statuses << s;
                if (statuses.size() == stopDuring)
                    f.w->button(QStringLiteral("stop"))->click();
            }
        });
        f.w->button(QStringLiteral("send"))->click();
        // The click returns while the run is still going on, so the buttons can be checked in the
        // middle of it.
        QVERIFY(f.w->sending());
        QVERIFY(!f.w->button(QStringLiteral("send"))->isEnabled());
        QVERIFY(f.w->button(QStringLiteral("stop"))->isEnabled());
        poll.start(0);
        // The wait keeps the event loop turning, which the poll timer needs in order to fire.
        QTRY_VERIFY_WITH_TIMEOUT(!f.w->sending(), 20000);
        QCOMPARE(int(g.lines().size()), requests);
        // Toggle had ticked all five, but C003 has no mobile number and is dropped before the run.
        // The other rows stay listed afterwards, even when the run was stopped.
        QCOMPARE(f.codes(), (QStringList{"C001", "C002", "C004", "C005"}));
        QVERIFY(g.lines().first().contains("dstaddr=0911-000001&"));
        // The text was typed with a blank on either side; the gateway gets just the two characters
        // in Big5.
        QVERIFY(g.lines().first().contains("smbody=%B1z%A6n&"));
        if (stopDuring) {
            // The row during which stop was pressed is still finished and counted, hence 2.
            QCOMPARE(f.messenger.texts(), QStringList{"S 已停止傳送,共傳送2筆"});
        } else {
            // The failing row is reported first, under its mobile number, and the run still closes
            // with the completion message, which ends in the current folder.
            QCOMPARE(f.messenger.texts(), (QStringList{"S 0911000002傳送有誤,請檢查!",
                                                       QStringLiteral("S簡訊傳送完成!") + QDir::currentPath()}));
            // Both numbers are right-aligned in five places. Four rows are counted and not five,
            // so the total is taken after the drop.
            QVERIFY(statuses.contains(QStringLiteral("傳送簡訊中,共    4筆/目前第    1筆")));
        }
    }
};

QTEST_MAIN(tst_smsbulk)
#include "tst_smsbulk.moc"

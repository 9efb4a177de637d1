// Dial requests on real dBase files the test writes and reads back: the number as the peer gets
// it, the checks before anything is written (missing tables first, then an empty number, then
// the characters and the width of callid), damaged tables named and left byte for byte, two
// stations told apart by telidno, and a second process playing the telephony program, appending
// ring rows under the table's lock while the test appends dial requests. Then the dial windows:
// the list of callout, the keys, the customer search and the customer's numbers of phonecall.

#include "comms/comms.h"
#include "comms/dialwindows.h"
#include "comms/telephony.h"
#include "common/appcontext.h"
#include "common/settings.h"
#include "customers/customerrules.h"
#include "customers/customers.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "platform/db/dbfreader.h"
#include "testsupport/dbfwriter.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::comms;

namespace {

// The telephony program's tables as it creates them (empty).
test::DbfSpec tableSpec()
{
    return test::DbfSpec{{{"callid", 'C', 20}, {"telidno", 'C', 10}, {"wstatus", 'C', 1}, {"datadate", 'D', 8},
                          {"ttime", 'C', 5}, {"datem", 'T', 8}, {"memo", 'C', 20}}};
}

struct Tables
{
    QTemporaryDir dir;
    QString folder() const { return dir.path() + QLatin1Char('/'); }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }
    bool make(const test::DbfSpec &s = tableSpec())
    {
        setSetting(QStringLiteral("caller_id_folder"), folder());
        return test::writeDbf(path("fstatus.dbf"), s) && test::writeDbf(path("tfstatus.dbf"), s);
    }
    QByteArray bytes(const char *name) const
    {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // callid of the rows with the status, in order.
    QStringList calls(const char *name, const char *status = "2") const
    {
        db::DbfTable t;
        QStringList out;
        if (!t.read(path(name)))
            return {QStringLiteral("<unreadable>")};
        for (int r = 0; r < t.recordCount(); ++r)
            if (!t.isDeleted(r) && t.text(r, t.fieldIndex(QStringLiteral("wstatus"))) == QLatin1String(status))
                out << t.value(r, t.fieldIndex(QStringLiteral("callid"))).toString();
        return out;
    }
};

} // namespace

class tst_telephony : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerComms();
        customers::registerPickers();   // lookctm
    }

    void dialRequests_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("result");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("message");
        QTest::newRow("dashes between groups") << "02-1234-5678" << int(DialResult::Written) << QStringList{"0212345678"} << "";
        QTest::newRow("blanks around") << "  0912345678 " << int(DialResult::Written) << QStringList{"0912345678"} << "";
        QTest::newRow("star after 0") << "0*" << int(DialResult::Written) << QStringList{"0*"} << "";
        QTest::newRow("hash and plus") << "+886#12" << int(DialResult::Written) << QStringList{"+886#12"} << "";
        QTest::newRow("only dashes") << "---" << int(DialResult::Empty) << QStringList{} << "";
        QTest::newRow("letters") << "0912abc" << int(DialResult::BadNumber) << QStringList{}
                                 << "S 撥出號碼只可包含數字、*、# 及 +,未撥號";
        QTest::newRow("a quote") << "09'1" << int(DialResult::BadNumber) << QStringList{}
                                 << "S 撥出號碼只可包含數字、*、# 及 +,未撥號";
        QTest::newRow("inner blank") << "02 1234" << int(DialResult::BadNumber) << QStringList{}
                                     << "S 撥出號碼只可包含數字、*、# 及 +,未撥號";
        QTest::newRow("wider than callid") << "123456789012345678901" << int(DialResult::TooLong) << QStringList{}
                                           << "S 撥出號碼超過 20 碼,無法撥號";
        QTest::newRow("exactly callid") << "12345678901234567890" << int(DialResult::Written)
                                        << QStringList{"12345678901234567890"} << "";
    }
    void dialRequests()
    {
        QFETCH(QString, typed);
        QFETCH(int, result);
        QFETCH(QStringList, written);
        QFETCH(QString, message);
        test::StoreSite site;
        QVERIFY(site.ok);
        Tables t;
        QVERIFY(t.make());
        app()._xtelidno = QStringLiteral("101");
        QCOMPARE(int(insertdial(typed)), result);
        QCOMPARE(t.calls("fstatus.dbf"), written);
        QCOMPARE(t.calls("tfstatus.dbf"), written);
        QCOMPARE(site.messenger().texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The row as the peer reads it: station, status, the computer's date, hh:mm, no time stamp.
    void requestRow()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        Tables t;
        QVERIFY(t.make());
        app()._xtelidno = QStringLiteral("101");
        app()._xtoday = QDate(2000, 1, 1);   // the working date takes no part
        const QTime before = QTime::currentTime();
        QCOMPARE(insertdial(QStringLiteral("0912-345-678")), DialResult::Written);
        for (const char *name : {"fstatus.dbf", "tfstatus.dbf"}) {
            db::DbfTable d;
            QVERIFY(d.read(t.path(name)));
            QCOMPARE(d.recordCount(), 1);
            QCOMPARE(d.value(0, d.fieldIndex(QStringLiteral("telidno"))).toString(), QStringLiteral("101"));
            QCOMPARE(d.value(0, d.fieldIndex(QStringLiteral("datadate"))).toDate(), QDate::currentDate());
            const QString hhmm = d.value(0, d.fieldIndex(QStringLiteral("ttime"))).toString();
            QVERIFY2(hhmm == before.toString(QStringLiteral("HH:mm"))
                         || hhmm == QTime::currentTime().toString(QStringLiteral("HH:mm")), qPrintable(hhmm));
            QVERIFY(!d.value(0, d.fieldIndex(QStringLiteral("datem"))).isValid());
            QCOMPARE(d.value(0, d.fieldIndex(QStringLiteral("memo"))).toString(), QString());
            // The header counts the record, the file ends with the end mark.
            const QByteArray b = t.bytes(name);
            QCOMPARE(int(uchar(b.at(4))), 1);
            QCOMPARE(b.back(), char(0x1a));
        }
    }

    // The table test comes first: a missing table is named even for a number of dashes; a wrong
    // or empty folder setting is a missing table.
    void missingTables_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("second");
        QTest::newRow("no tfstatus") << "" << false;
        QTest::newRow("empty setting") << "<empty>" << true;
        QTest::newRow("no closing separator") << "<noslash>" << true;
    }
    void missingTables()
    {
        QFETCH(QString, folder);
        QFETCH(bool, second);
        test::StoreSite site;
        QVERIFY(site.ok);
        Tables t;
        QVERIFY(test::writeDbf(t.path("fstatus.dbf"), tableSpec()));
        if (second)
            QVERIFY(test::writeDbf(t.path("tfstatus.dbf"), tableSpec()));
        const QString value = folder == QLatin1String("<empty>")     ? QString()
                              : folder == QLatin1String("<noslash>") ? t.dir.path()
                                                                     : t.folder();
        setSetting(QStringLiteral("caller_id_folder"), value);
        const QByteArray before = t.bytes("fstatus.dbf");
        QCOMPARE(insertdial(QStringLiteral("---")), DialResult::NoTables);
        QCOMPARE(insertdial(QStringLiteral("0212345678")), DialResult::NoTables);
        QCOMPARE(site.messenger().texts(),
                 (QStringList{QStringLiteral("S 撥號主機設定錯誤,請檢查"), QStringLiteral("S 撥號主機設定錯誤,請檢查")}));
        QCOMPARE(t.bytes("fstatus.dbf"), before);
    }

    // A damaged table is named, and neither table gets a row.
    void damagedTables_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason");
        QTest::newRow("truncated record") << "truncate" << "記錄數與檔案大小不符";
        QTest::newRow("cut inside the header") << "header" << "檔頭不正確";
        QTest::newRow("count above the records") << "count" << "記錄數與檔案大小不符";
        QTest::newRow("no callid") << "field" << "缺少欄位 callid";
    }
    void damagedTables()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);
        test::StoreSite site;
        QVERIFY(site.ok);
        Tables t;
        test::DbfSpec s = tableSpec();
        s.rows = {{"0911", "101", "1"}};
        QVERIFY(t.make(s));
        QByteArray bad = t.bytes("tfstatus.dbf");
        if (damage == QLatin1String("truncate"))
            bad.chop(5);
        else if (damage == QLatin1String("header"))
            bad = bad.left(40);
        else if (damage == QLatin1String("count"))
            bad[4] = char(3);
        else {
            s.columns.removeFirst();
            s.rows = {{"101", "1"}};
            bad = test::dbfBytes(s);
        }
        {
            QFile f(t.path("tfstatus.dbf"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bad);
        }
        const QByteArray first = t.bytes("fstatus.dbf");
        QCOMPARE(insertdial(QStringLiteral("0212345678")), DialResult::Failed);
        QCOMPARE(site.messenger().texts(),
                 QStringList{QStringLiteral("W撥號資料檔 %1 無法使用(%2),未撥號").arg(t.folder() + QStringLiteral("tfstatus.dbf"), reason)});
        QCOMPARE(t.bytes("fstatus.dbf"), first);
        QCOMPARE(t.bytes("tfstatus.dbf"), bad);
    }

    // Two stations dialling: each row carries its station's extension.
    void twoStations()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        Tables t;
        QVERIFY(t.make());
        app()._xtelidno = QStringLiteral("101");
        QCOMPARE(insertdial(QStringLiteral("0211")), DialResult::Written);
        app()._xtelidno = QStringLiteral("202");
        QCOMPARE(insertdial(QStringLiteral("0222")), DialResult::Written);
        db::DbfTable d;
        QVERIFY(d.read(t.path("fstatus.dbf")));
        QCOMPARE(d.recordCount(), 2);
        QCOMPARE(d.value(0, d.fieldIndex(QStringLiteral("telidno"))).toString(), QStringLiteral("101"));
        QCOMPARE(d.value(1, d.fieldIndex(QStringLiteral("telidno"))).toString(), QStringLiteral("202"));
        QCOMPARE(d.value(1, d.fieldIndex(QStringLiteral("callid"))).toString(), QStringLiteral("0222"));
    }

    // The telephony program appends ring rows from a process of its own while this station
    // appends dial requests: every row of both ends up whole, the header counting them all.
    void peerAppendsMeanwhile()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        Tables t;
        QVERIFY(t.make());
        app()._xtelidno = QStringLiteral("101");
        QProcess peer;
        peer.start(QCoreApplication::applicationDirPath() + QStringLiteral("/telephony_peer"),
                   {t.path("fstatus.dbf"), QStringLiteral("200"), QStringLiteral("101")});
        QVERIFY(peer.waitForStarted());
        QStringList dialled;
        for (int i = 0; i < 100; ++i) {
            dialled << QStringLiteral("02%1").arg(i, 6, 10, QLatin1Char('0'));
            QCOMPARE(insertdial(dialled.last()), DialResult::Written);
        }
        QVERIFY(peer.waitForFinished(60000));
        QCOMPARE(peer.exitCode(), 0);
        QCOMPARE(t.calls("fstatus.dbf", "2"), dialled);
        QCOMPARE(t.calls("fstatus.dbf", "1").size(), 200);
        const QByteArray b = t.bytes("fstatus.dbf");
        const quint32 count = quint32(uchar(b[4])) | quint32(uchar(b[5])) << 8;
        QCOMPARE(count, 300u);
        const int header = uchar(b[8]) | uchar(b[9]) << 8, record = uchar(b[10]) | uchar(b[11]) << 8;
        QCOMPARE(b.size(), header + 300 * record + 1);
        QCOMPARE(site.messenger().texts(), QStringList());
    }

    // "查客戶": every filled input narrows, the telephone as stored (dashes kept), in code order.
    void customerSearch_data()
    {
        QTest::addColumn<QStringList>("inputs");
        QTest::addColumn<QStringList>("found");
        QTest::newRow("all blank") << QStringList{"", " ", "", ""} << QStringList{};
        QTest::newRow("name") << QStringList{"", "王", "", ""} << QStringList{"C001", "C003"};
        QTest::newRow("name and phone") << QStringList{"", "王", "02-12", ""} << QStringList{"C003"};
        QTest::newRow("dashes kept") << QStringList{"", "", "0212", ""} << QStringList{"C002"};
        QTest::newRow("phone group") << QStringList{"", "", "0933", ""} << QStringList{"C001"};
        QTest::newRow("code whole") << QStringList{"C00", "", "", ""} << QStringList{};
        QTest::newRow("code") << QStringList{"C002", "", "", ""} << QStringList{"C002"};
        QTest::newRow("address case") << QStringList{"", "", "", "road"} << QStringList{};
    }
    void customerSearch()
    {
        QFETCH(QStringList, inputs);
        QFETCH(QStringList, found);
        test::StoreSite site;
        QVERIFY(site.ok);
        site.add(QStringLiteral("ctm"), {{"ctmno", "C003"}, {"ctmname", "王大同"}, {"tel1", "02-1234"}, {"addressc", "Road 1"}});
        site.add(QStringLiteral("ctm"), {{"ctmno", "C001"}, {"ctmname", "老王"}, {"tel1", "07-1"}, {"tellist", "0933,"}});
        site.add(QStringLiteral("ctm"), {{"ctmno", "C002"}, {"ctmname", "李四"}, {"tel2", "0212-3"}});
        QCOMPARE(findCustomers(site.db(), inputs[0], inputs[1], inputs[2], inputs[3]), found);
    }

    // callout: one row per number of the dial list, each with its dial button.
    void calloutRows()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        Tables t;
        QVERIFY(t.make());
        registerComms();
        QString error;
        const QString alias = customers::makeDialTable(site.db(), {QStringLiteral("02-1"), QStringLiteral("0933")}, &error);
        QVERIFY2(!alias.isEmpty(), qPrintable(error));
        std::unique_ptr<callout> w(qobject_cast<callout *>(FormFactory::instance().create(QStringLiteral("callout"))));
        w->open({alias});
        QCOMPARE(w->list()->rowCount(), 2);
        QCOMPARE(w->list()->item(0, 0)->text(), QStringLiteral("02-1"));
        QVERIFY(!(w->list()->item(0, 0)->flags() & Qt::ItemIsEditable) || w->list()->editTriggers() == QAbstractItemView::NoEditTriggers);
        test::click(w->dialButton(1));
        test::click(w->dialButton(0));
        QCOMPARE(t.calls("fstatus.dbf"), (QStringList{"0933", "021"}));
        customers::dropDialTable(site.db(), alias);
    }

    // The dial pad: keys append after the trimmed number; a blank number dials nothing even
    // without tables; the chosen customer's numbers; 清除; 離開 resets the popup flag.
    void dialPad()
    {
        test::StoreSite site;
        QVERIFY(site.ok);
        site.add(QStringLiteral("ctm"), {{"ctmno", "C001"}, {"ctmname", "王小明"}, {"tel1", "02-1111"},
                                         {"motel2", "0912"}, {"tellist", "0933,0944"}});
        site.add(QStringLiteral("ctm"), {{"ctmno", "C002"}, {"ctmname", "無電話"}});
        registerComms();
        setSetting(QStringLiteral("caller_id_folder"), QStringLiteral("/nonexistent/"));
        std::unique_ptr<phonecall> w(qobject_cast<phonecall *>(FormFactory::instance().create(QStringLiteral("phonecall"))));
        w->open();
        QCOMPARE(w->list()->rowCount(), 1);   // editing: one blank row
        w->number()->setText(QStringLiteral("0 "));
        w->pressKey(QStringLiteral("*"));
        w->pressKey(QStringLiteral("5"));
        QCOMPARE(w->number()->text(), QStringLiteral("0*5"));
        w->number()->setText(QStringLiteral("  "));
        w->dial();
        QCOMPARE(site.messenger().texts(), QStringList());

        // The three-row customer: tel1, motel2 and the group's first number (the second has no comma).
        w->takeCustomer(QStringLiteral("C001"));
        QCOMPARE(w->number()->text(), QStringLiteral("0912"));
        QCOMPARE(w->numbers(), (QStringList{"02-1111", "0912", "0933"}));
        QCOMPARE(w->list()->rowCount(), 4);
        // A customer without numbers leaves the list and blanks the number.
        w->takeCustomer(QStringLiteral("C002"));
        QCOMPARE(w->number()->text(), QString());
        QCOMPARE(w->numbers(), (QStringList{"02-1111", "0912", "0933"}));

        // The search through the browse picker; nothing found says so.
        w->clear();
        w->searchInput(1)->setText(QStringLiteral("王"));
        test::onNextModal<browsewindow>([](browsewindow *pick) {
            QCOMPARE(pick->rowCount(), 1);
            pick->grid()->ok();
        });
        w->findCustomer();
        QCOMPARE(w->numbers(), (QStringList{"02-1111", "0912", "0933"}));
        w->searchInput(1)->setText(QStringLiteral("張"));
        w->findCustomer();
        QCOMPARE(site.messenger().texts().last(), QStringLiteral("S查無資料"));

        w->clear();
        QCOMPARE(w->numbers(), QStringList());
        QCOMPARE(w->searchInput(1)->text(), QString());
        app()._xtelstatus = 1;
        w->leave();
        QCOMPARE(app()._xtelstatus, 0.0);
    }
};

QTEST_MAIN(tst_telephony)
#include "tst_telephony.moc"

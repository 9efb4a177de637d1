// The open message and to-do lists and their row editors through their widgets: the filters
// (exact day counts, contains, staff), the urgency colours, an editor opened from the 結案 box
// writing only the fields edited there (another station's change to another field survives),
// closing removes the row at the next query, cancel (and the window manager's close, which is
// the cancel) writes nothing, the adjust button under hide_adjust_buttons, and the hot spots
// that open the lists.

#include "comms/comms.h"
#include "comms/openlists.h"
#include "common/appcontext.h"
#include "common/settings.h"
#include "customers/customers.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>

using namespace vm;
using namespace vm::comms;

namespace {

struct Site
{
    test::StoreSite site;
    Site()
    {
        if (!site.ok)
            return;
        app()._xtoday = QDate(2025, 3, 10);
        site.add(QStringLiteral("sales"), {{"salesno", "A01"}, {"salesname", "陳"}});
        const auto msg = [&](const char *no, const char *date, const char *tel, int urgency, const char *staff) {
            site.add(QStringLiteral("svevent"), {{"tradeno", no}, {"tradedate", QDate::fromString(QString::fromLatin1(date), Qt::ISODate)},
                                                 {"tel", tel}, {"impmark", urgency}, {"salesno", staff}, {"ctmname", "Abc"}});
        };
        msg("S1", "2025-03-10", "02-5670", 9, "A01");
        msg("S2", "2025-03-09", "5671", 0, "");
        msg("S3", "2025-03-08", "0912-000567", 3, "A01");
        msg("S4", "2025-03-12", "111", 12, "");
        site.add(QStringLiteral("svevent"), {{"tradeno", "S5"}, {"clsmark", 1}, {"tradedate", QDate(2025, 3, 10)}});
    }
};

std::unique_ptr<openlist> openList(const char *name)
{
    std::unique_ptr<openlist> w(qobject_cast<openlist *>(FormFactory::instance().create(QString::fromLatin1(name))));
    w->open();
    return w;
}

} // namespace

class tst_openlists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerComms();
        customers::registerPickers();
    }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    void filters_data()
    {
        QTest::addColumn<QString>("days");
        QTest::addColumn<QString>("staff");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("tel");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("as opened: every open row by date") << "0" << "" << "" << "" << QStringList{"S3", "S2", "S1", "S4"};
        QTest::newRow("one day before only") << "1" << "" << "" << "" << QStringList{"S2"};
        QTest::newRow("two days before only") << "2" << "" << "" << "" << QStringList{"S3"};
        QTest::newRow("567 anywhere") << "0" << "" << "" << "567" << QStringList{"S3", "S2", "S1"};
        QTest::newRow("staff") << "0" << "A01" << "" << "" << QStringList{"S3", "S1"};
        QTest::newRow("staff nobody has") << "0" << "Z99" << "" << "" << QStringList{};
        QTest::newRow("name with its case") << "0" << "" << "abc" << "" << QStringList{};
    }
    void filters()
    {
        QFETCH(QString, days);
        QFETCH(QString, staff);
        QFETCH(QString, name);
        QFETCH(QString, tel);
        QFETCH(QStringList, shown);
        Site s;
        QVERIFY(s.site.ok);
        auto w = openList("registry");
        app()._xtoday = QDate(2025, 3, 10);
        w->days()->setText(days);
        w->staff()->setEditText(staff);
        w->text1()->setText(name);
        w->text2()->setText(tel);
        w->query();
        QCOMPARE(w->numbers(), shown);
    }

    // Urgency 9 red, 0-3 and above 9 white; a site's colour set before the query counts.
    void colours()
    {
        Site s;
        QVERIFY(s.site.ok);
        auto w = openList("registry");
        QCOMPARE(w->numbers(), (QStringList{"S3", "S2", "S1", "S4"}));
        QCOMPARE(w->rowColour(2), QColor(255, 0, 0));
        QCOMPARE(w->rowColour(0), QColor(Qt::white));
        QCOMPARE(w->rowColour(1), QColor(Qt::white));
        QCOMPARE(w->rowColour(3), QColor(Qt::white));
        w->setProperty("prgb3", QStringLiteral("0,0,255"));
        w->query();
        QCOMPARE(w->rowColour(0), QColor(0, 0, 255));
    }

    // The 結案 box opens the editor; its save writes only what it edited; closing leaves the
    // list; cancel writes nothing.
    void editors()
    {
        Site s;
        QVERIFY(s.site.ok);
        auto w = openList("registry");
        app()._xtoday = QDate(2025, 3, 10);
        // Another station changes a field the editor does not touch after the list read the row.
        QVERIFY(s.site.exec(QStringLiteral("UPDATE svevent SET wksos = 'elsewhere' WHERE tradeno = 'S3'")));
        test::onNextModal<roweditor>([](roweditor *e) {
            QCOMPARE(qobject_cast<QLineEdit *>(e->box(QStringLiteral("tradeno")))->text(), QStringLiteral("S3"));
            test::click(qobject_cast<QAbstractButton *>(e->box(QStringLiteral("clsmark"))));
            e->save();
        });
        w->closeRow(0);
        QCOMPARE(s.site.messenger().texts().last(), QStringLiteral("S 處理完成"));
        QCOMPARE(s.site.column(QStringLiteral("SELECT clsmark || '|' || clsdate || '|' || wksos FROM svevent WHERE tradeno = 'S3'")),
                 QStringList{"1|2025-03-10|elsewhere"});
        QCOMPARE(w->numbers(), (QStringList{"S2", "S1", "S4"}));
        // Cancel after an edit: nothing written, the row as stored.
        test::onNextModal<roweditor>([](roweditor *e) {
            auto *name = qobject_cast<QLineEdit *>(e->box(QStringLiteral("ctmname")));
            name->setText(QStringLiteral("changed"));
            Q_EMIT name->textEdited(name->text());
            QCOMPARE(e->edited(), QStringList{"ctmname"});
            e->cancel();
        });
        w->closeRow(0);
        QCOMPARE(s.site.column(QStringLiteral("SELECT ctmname FROM svevent WHERE tradeno = 'S2'")), QStringList{"Abc"});
        // The window manager's close after an edit is the cancel: the editor closes, nothing written.
        auto forced = std::make_shared<bool>(false);
        test::onNextModal<roweditor>([forced](roweditor *e) {
            auto *name = qobject_cast<QLineEdit *>(e->box(QStringLiteral("ctmname")));
            name->setText(QStringLiteral("changed"));
            Q_EMIT name->textEdited(name->text());
            QCloseEvent close;
            QCoreApplication::sendEvent(e, &close);
            QTimer::singleShot(1000, e, [e, forced] {
                *forced = true;
                e->cancel();
            });
        });
        w->closeRow(0);
        QVERIFY2(!*forced, "the close box left the editor open");
        QCOMPARE(s.site.column(QStringLiteral("SELECT ctmname FROM svevent WHERE tradeno = 'S2'")), QStringList{"Abc"});
        // A row deleted meanwhile: the editor says so and writes nothing.
        QVERIFY(s.site.exec(QStringLiteral("DELETE FROM svevent WHERE tradeno = 'S2'")));
        test::onNextModal<roweditor>([](roweditor *e) { QVERIFY(!e->save()); e->cancel(); });
        w->closeRow(0);
        QCOMPARE(s.site.messenger().texts().last(), QStringLiteral("S 此筆記錄已不在檔內,未存檔"));
        // Past the rows: no editor.
        w->closeRow(10);
    }

    // The to-do editor: 已結案 fills no date, the record date is never written.
    void todoEditor()
    {
        Site s;
        QVERIFY(s.site.ok);
        s.site.add(QStringLiteral("wkmsg"), {{"tradeno", "T1"}, {"tradedate", QDate(2025, 3, 1)}, {"wksub", "合約"}});
        auto w = openList("wkregistry");
        QCOMPARE(w->numbers(), QStringList{"T1"});
        test::onNextModal<roweditor>([](roweditor *e) {
            QCOMPARE(e->formName(), QStringLiteral("newsvevent"));
            test::click(qobject_cast<QAbstractButton *>(e->box(QStringLiteral("okmark"))));
            QCOMPARE(e->edited(), QStringList{"okmark"});
            e->save();
        });
        w->closeRow(0);
        QCOMPARE(s.site.column(QStringLiteral("SELECT okmark || '|' || okdate || '|' || tradedate FROM wkmsg")),
                 QStringList{"1||2025-03-01"});
        QCOMPARE(w->numbers(), QStringList());
    }

    void adjustButton_data()
    {
        QTest::addColumn<QString>("hide");
        QTest::addColumn<bool>("shown");
        QTest::newRow("shown") << "0" << true;
        QTest::newRow("hidden") << "1" << false;
    }
    void adjustButton()
    {
        QFETCH(QString, hide);
        QFETCH(bool, shown);
        Site s;
        QVERIFY(s.site.ok);
        setSetting(QStringLiteral("hide_adjust_buttons"), hide);
        auto w = openList("wkregistry");
        QCOMPARE(!w->adjustButton()->isHidden(), shown);
        setSetting(QStringLiteral("hide_adjust_buttons"), QStringLiteral("0"));
    }
};

QTEST_MAIN(tst_openlists)
#include "tst_openlists.moc"

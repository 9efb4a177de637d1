// The service message windows through their widgets over a real store: the form svevent (its
// numbering per scheme, the refusals at save, the customer copy, staff names, closing, the
// fills on entry, an edit keeping its number and every field of the row), the finders
// (seeksvevent, svevsfmt with looksvev, looksvevbrs, looksvev1), the unlisted-caller window
// tunknow (its actions with their messages in order, opened by the poll for the peer's ring
// row), the phrase picker, and the menu cell (6, 16) in both languages.

#include "comms/comms.h"
#include "comms/messagenumbering.h"
#include "comms/sveventform.h"
#include "comms/tunknow.h"
#include "common/appcontext.h"
#include "common/settings.h"
#include "customers/customers.h"
#include "framework/cmdmenu.h"
#include "framework/docsave.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/phrasepicker.h"
#include "framework/shapes.h"
#include "framework/textget.h"
#include "platform/db/bufferedview.h"
#include "platform/db/schema.h"
#include "shell/callerid.h"
#include "shell/mmenu.h"
#include "testsupport/dbfwriter.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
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
        app()._xtoday = QDate(2025, 3, 7);
        site.add(QStringLiteral("sales"), {{"salesno", "A01"}, {"salesname", "陳經理"}});
        site.add(QStringLiteral("ctm"), {{"ctmno", "C001"}, {"ctmname", QString(30, QChar(0x738B))},   // 60 bytes
                                         {"addressc", "台北市"}, {"tel1", "02-1111"}, {"fax1", "02-2222"},
                                         {"attention", "林小姐"}, {"email", "a@b.tw"}, {"tellist", "0933,"}});
        site.add(QStringLiteral("ctm"), {{"ctmno", "C002"}, {"ctmname", "王小明"}});
    }
    QStringList col(const QString &sql) const { return site.column(sql); }
    QStringList texts() { return site.messenger().texts(); }
};

std::unique_ptr<SveventForm> openForm()
{
    std::unique_ptr<SveventForm> f(qobject_cast<SveventForm *>(FormFactory::instance().create(QStringLiteral("svevent"))));
    f->open({6, 16});
    f->show();
    QApplication::setActiveWindow(f.get());
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("the form did not become active");
    app()._xtoday = QDate(2025, 3, 7);   // the form's Init(2) set the system date
    return f;
}

QLineEdit *box(SveventForm *f, const char *field)
{
    QWidget *w = f->input(QString::fromLatin1(field));
    if (auto *k = qobject_cast<fgetkey *>(w))
        return k->Text1();
    return qobject_cast<QLineEdit *>(w);
}

// Leaves an input the way the clerk does (the leave checks run).
void leave(QWidget *w)
{
    w->setFocus();
    QCoreApplication::processEvents();
    QTest::keyClick(w, Qt::Key_Tab);
    QCoreApplication::processEvents();
}

std::unique_ptr<tunknow> openUnknown(const QString &number)
{
    std::unique_ptr<tunknow> w(qobject_cast<tunknow *>(FormFactory::instance().create(QStringLiteral("tunknow"))));
    w->open({number});
    return w;
}

} // namespace

class tst_messages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        registerComms();
        customers::registerPickers();
        masterform::calendarPicker() = [](QWidget *, const QDate &) { return QDate(2025, 4, 1); };
    }
    void cleanup() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // New and Save per scheme: the proposal shown, the number taken at save.
    void newMessage_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("proposed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("running") << "0" << "S00001" << "S00001";
        QTest::newRow("date") << "2" << "0114030701" << "0114030701";
        QTest::newRow("year-month") << "3" << "S114030001" << "S114030001";
    }
    void newMessage()
    {
        QFETCH(QString, code);
        QFETCH(QString, proposed);
        QFETCH(QString, saved);
        Site s;
        QVERIFY(s.site.ok);
        setSetting(QStringLiteral("message_numbering"), code);
        setSetting(QStringLiteral("message_number_prefix"), QStringLiteral("S"));
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        auto f = openForm();
        QVERIFY(f->customerSearchButton()->isVisible());
        f->commands()->add();
        QCOMPARE(f->pcondflag(), 1);
        QVERIFY(!f->keyInput()->isEnabled());
        QCOMPARE(f->master()->value("tradedate").toDate(), QDate(2025, 3, 7));
        QVERIFY(QTime::fromString(f->master()->value("tradetime").toString(), QStringLiteral("HH:mm:ss")).isValid());
        if (code != QLatin1String("0"))
            leave(box(f.get(), "tradedate"));
        QCOMPARE(f->master()->value("tradeno").toString(), proposed);
        // Another station takes the proposed number meanwhile: the save takes the next one.
        QCOMPARE(MessageNumbering::messages().take(s.site.otherStation(), QDate(2025, 3, 7)), proposed);
        f->master()->setValue("askmemo", QStringLiteral("請回電"));
        f->commands()->save();
        QCOMPARE(f->pcondflag(), 2);
        const QString next = saved.left(saved.size() - 1) + QLatin1Char('2');
        QCOMPARE(s.col(QStringLiteral("SELECT tradeno FROM svevent")), QStringList{next});
        QCOMPARE(s.texts(), QStringList());
    }

    // A date changed after the proposal: the save takes the number of the new date.
    void dateChangedAfterProposal()
    {
        Site s;
        QVERIFY(s.site.ok);
        setSetting(QStringLiteral("message_numbering"), QStringLiteral("2"));
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        auto f = openForm();
        f->commands()->add();
        leave(box(f.get(), "tradedate"));
        QCOMPARE(f->master()->value("tradeno").toString(), QStringLiteral("0114030701"));
        f->pickDate(QStringLiteral("tradedate"));   // the calendar: 2025-04-01
        f->commands()->save();
        QCOMPARE(s.col(QStringLiteral("SELECT tradeno FROM svevent")), QStringList{"0114040101"});
    }

    // The save's refusals: no date under a date scheme (Cancel on the question), a blank typed
    // number, a typed number stored meanwhile by another station (the unique key).
    void refusedSaves()
    {
        Site s;
        QVERIFY(s.site.ok);
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        setSetting(QStringLiteral("message_numbering"), QStringLiteral("3"));
        {
            auto f = openForm();
            f->commands()->add();
            f->master()->setValue("tradedate", QDate());
            s.site.messenger().answer(BoxCancel);
            leave(box(f.get(), "tradedate"));
            QCOMPARE(s.texts(), QStringList{"X服務日期未輸入"});
            f->commands()->save();
            QCOMPARE(s.texts().last(), QStringLiteral("S服務日期未輸入"));
            QCOMPARE(f->pcondflag(), 1);
            QCOMPARE(s.site.count(QStringLiteral("svevent")), 0);
            f->commands()->undo();
        }
        setSetting(QStringLiteral("message_numbering"), QStringLiteral("1"));
        auto f = openForm();
        f->commands()->add();
        QVERIFY(f->keyInput()->isEnabled());
        f->commands()->save();
        QCOMPARE(s.texts().last(), QStringLiteral("S 留言單號無法為空白,故不可存檔"));
        QCOMPARE(s.site.count(QStringLiteral("svevent")), 0);
        test::typeText(f->keyInput()->Text1(), QStringLiteral("M01"));
        f->master()->setValue("askmemo", QStringLiteral("typed"));
        QVERIFY(s.site.exec(QStringLiteral("INSERT INTO svevent (tradeno) VALUES ('M01')")));
        f->commands()->save();
        QCOMPARE(f->pcondflag(), 1);   // refused; the input kept
        QCOMPARE(f->master()->value("askmemo").toString(), QStringLiteral("typed"));
        QVERIFY2(s.texts().last().contains(QStringLiteral("此編號已存在檔內")), qPrintable(s.texts().last()));
        QCOMPARE(s.site.count(QStringLiteral("svevent")), 1);
    }

    // Leaving 客戶代號 copies the customer over typed data, cut to the message's widths, also
    // when the code did not change; staff names; 已結案 replaces a closing date; the fills on
    // entry; an edit keeps its number and every other field of the row.
    void editing()
    {
        Site s;
        QVERIFY(s.site.ok);
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        setSetting(QStringLiteral("message_numbering"), QStringLiteral("3"));
        QVariantHash row{{"tradeno", "S114020001"}, {"tradedate", QDate(2025, 2, 1)}, {"ctmno", "C001"},
                         {"ctmname", "typed"}, {"clsdate", QDate(2025, 2, 2)}, {"salesno", "A01"}, {"clsmark", 0}};
        // Every field of the row gets a value of its own, which the form must write back unchanged.
        const db::TableDef *t = db::SchemaRegistry::instance().table(QStringLiteral("svevent"));
        for (const db::FieldDef &fd : t->fields) {
            if (row.contains(fd.name))
                continue;
            switch (fd.type) {
            case db::FieldType::Date: row.insert(fd.name, QDate(2024, 1, 2)); break;
            case db::FieldType::Char:
            case db::FieldType::Memo: row.insert(fd.name, fd.name.left(qMin(fd.width > 0 ? fd.width : 10, 10))); break;
            default: row.insert(fd.name, 1); break;
            }
        }
        QVERIFY(s.site.add(QStringLiteral("svevent"), row) > 0);
        const auto snapshot = [&] {
            QStringList cols;
            for (const db::FieldDef &fd : t->fields)
                cols << QStringLiteral("quote(%1)").arg(fd.name);
            return s.col(QStringLiteral("SELECT %1 FROM svevent").arg(cols.join(QStringLiteral(" || '|' || "))));
        };
        const QStringList before = snapshot();
        auto f = openForm();
        QCOMPARE(f->staffName(QStringLiteral("salesno"))->text(), QStringLiteral("陳經理"));
        f->commands()->edit();
        QCOMPARE(f->pcondflag(), 3);
        leave(box(f.get(), "ctmno"));
        QCOMPARE(f->master()->value("ctmname").toString(), QString(25, QChar(0x738B)));   // cut to 50 bytes
        QCOMPARE(f->master()->value("address").toString(), QStringLiteral("台北市"));
        QCOMPARE(f->master()->value("tel").toString(), QStringLiteral("02-1111"));
        QCOMPARE(f->master()->value("email").toString(), QStringLiteral("a@b.tw"));
        test::click(f->input<QAbstractButton>(QStringLiteral("clsmark")));
        QCOMPARE(f->master()->value("clsdate").toDate(), QDate(2025, 3, 7));
        f->master()->setValue("tradedate", QDate(2025, 5, 5));
        f->master()->setValue("tradetime", QString());
        box(f.get(), "tradetime")->setFocus();
        QVERIFY(!f->master()->value("tradetime").toString().trimmed().isEmpty());
        f->commands()->save();
        QCOMPARE(f->pcondflag(), 2);
        const QStringList after = snapshot();
        QCOMPARE(s.col(QStringLiteral("SELECT tradeno FROM svevent")), QStringList{"S114020001"});
        // Only the edited fields changed.
        QStringList changed;
        const QStringList b = before.first().split(QLatin1Char('|')), a = after.first().split(QLatin1Char('|'));
        QCOMPARE(a.size(), 103);
        for (int i = 0; i < a.size(); ++i)
            if (a.at(i) != b.at(i))
                changed << t->fields.at(i).name;
        QCOMPARE(changed, (QStringList{"tradedate", "tradetime", "ctmname", "attention", "tel", "fax", "address", "email",
                                       "clsdate", "clsmark"}));
    }

    // The number picker lists from the typed start; the search takes one criterion, contains
    // as typed (case-sensitive, a % is no wildcard), always through the result list.
    void finders()
    {
        Site s;
        QVERIFY(s.site.ok);
        s.site.add(QStringLiteral("svevent"), {{"tradeno", "S00002"}, {"ctmname", "王小明"}, {"tel", "02-9"}, {"ctmno", "C002"}});
        s.site.add(QStringLiteral("svevent"), {{"tradeno", "S00001"}, {"ctmname", "老王"}, {"tel", "Ab%"}, {"askmemo", "   問題一"}});
        s.site.add(QStringLiteral("svevent"), {{"tradeno", "S00003"}, {"ctmname", "李"}});
        QStringList listed;
        test::onNextModal<seekwindow>([&](seekwindow *w) {
            for (int r = 0; r < w->grid()->model()->rowCount(); ++r)
                listed << w->grid()->model()->index(r, 0).data().toString();
            w->grid()->cancel();
        });
        QCOMPARE(showSeek(QStringLiteral("seeksvevent"), QStringLiteral("S00002"), 5, 5), QStringLiteral("NOSHOW"));
        QCOMPARE(listed, (QStringList{"S00002", "S00003"}));

        const auto search = [](int condition, const QString &text, const std::function<void(hitlist *)> &pick) {
            std::unique_ptr<stdforms> w(FormFactory::instance().create(QStringLiteral("svevsfmt")));
            auto *q = qobject_cast<querywindow *>(w.get());
            q->open({QString(10, QLatin1Char(' '))});
            q->condition(condition)->setText(text);
            for (int i = 0; i < 3; ++i)
                if (i != condition && q->condition(i)->isEnabled())
                    return QStringLiteral("<others usable>");
            test::onNextModal<hitlist>(pick);
            q->ok();
            return q->pkeyvalue;
        };
        QStringList hits;
        const auto collect = [&hits](hitlist *h) {
            hits.clear();
            for (int r = 0; r < h->grid()->model()->rowCount(); ++r)
                hits << h->grid()->model()->index(r, 0).data().toString();
            h->grid()->ok();
        };
        QCOMPARE(search(1, QStringLiteral("王"), collect), QStringLiteral("S00001"));
        QCOMPARE(hits, (QStringList{"S00001", "S00002"}));
        QCOMPARE(search(2, QStringLiteral("ab"), collect), QString(10, QLatin1Char(' ')));   // case kept: none
        QCOMPARE(hits, QStringList());
        QCOMPARE(search(2, QStringLiteral("b%"), collect), QStringLiteral("S00001"));
        QCOMPARE(search(0, QStringLiteral("C002"), [](hitlist *h) { h->grid()->cancel(); }), QString(10, QLatin1Char(' ')));
        // The result list's question column: the memo without its leading blanks.
        search(2, QStringLiteral("Ab"), [&](hitlist *h) {
            hits = {h->grid()->model()->index(0, 6).data().toString()};
            h->grid()->cancel();
        });
        QCOMPARE(hits, QStringList{"問題一"});
    }

    // The browse: opened on the current number, sorts keep the answer so far, the quick find
    // moves it, a find past the end answers blank, the dates by their shown text.
    void browse()
    {
        Site s;
        QVERIFY(s.site.ok);
        setSetting(QStringLiteral("date_format"), QStringLiteral("1"));   // month/day/year
        app().dateFormatCode = QStringLiteral("1");
        s.site.add(QStringLiteral("svevent"), {{"tradeno", "T00042"}, {"ctmname", "甲"}, {"tradedate", QDate(2025, 1, 9)}});
        s.site.add(QStringLiteral("svevent"), {{"tradeno", "T00041"}, {"ctmname", "乙"}, {"tradedate", QDate(2024, 12, 1)}});
        s.site.add(QStringLiteral("svevent"), {{"tradeno", "T00043"}, {"ctmname", "丙"}, {"tradedate", QDate(2024, 2, 1)}});
        std::unique_ptr<browsewindow> w(qobject_cast<browsewindow *>(FormFactory::instance().create(QStringLiteral("looksvevbrs"))));
        w->open({QStringLiteral("T00042"), 1, 1});
        const auto current = [&] { return w->keyAt(w->grid()->Grid1()->currentIndex().row()); };
        QCOMPARE(current(), QStringLiteral("T00042"));
        w->sortByCaption(QStringLiteral("客戶名稱"));
        QCOMPARE(current(), QStringLiteral("T00042"));   // the answer so far, after the re-sort
        w->sortByCaption(QStringLiteral("留言日期"));   // 01/09/2025, 02/01/2024, 12/01/2024
        QCOMPARE((QStringList{w->keyAt(0), w->keyAt(1), w->keyAt(2)}), (QStringList{"T00042", "T00043", "T00041"}));
        w->sortByCaption(QStringLiteral("留言單號"));
        w->quickFind(QStringLiteral("T0004"));
        QCOMPARE(current(), QStringLiteral("T00041"));
        QCOMPARE(w->pkeyvalue, QStringLiteral("T00041"));
        w->quickFind(QStringLiteral("Z"));
        QVERIFY(!w->grid()->Grid1()->currentIndex().isValid());
        w->grid()->ok();
        QCOMPARE(w->pkeyvalue, QString());
    }

    // The history list shows the opener's rows in its order; it answers nothing.
    void history()
    {
        Site s;
        QVERIFY(s.site.ok);
        s.site.add(QStringLiteral("svevent"), {{"tradeno", "S1"}, {"ctmno", "C001"}, {"askmemo", QString(100, QChar(0x554F))}});
        s.site.add(QStringLiteral("svevent"), {{"tradeno", "S2"}, {"ctmno", "C001"}, {"askmemo", "b"}});
        db::BufferedView rows(copyView(QStringLiteral("hist"), QStringLiteral("svevent"), {}, {QStringLiteral("tradeno")},
                                       QStringLiteral("\"ctmno\" = 'C001'")),
                              s.site.db());
        QVERIFY(rows.requery());
        std::unique_ptr<browsewindow> w(qobject_cast<browsewindow *>(FormFactory::instance().create(QStringLiteral("looksvev1"))));
        w->open({QString(), 1, 1, QVariant::fromValue<QObject *>(&rows)});
        QCOMPARE(w->rowCount(), 2);
        QCOMPARE(w->grid()->model()->index(0, 2).data().toString(), QString(75, QChar(0x554F)));   // 150 bytes
        QVERIFY(!w->grid()->Command1()->isVisible());
        w->grid()->cancel();
        QCOMPARE(w->pkeyvalue, QString());
    }

    // tunknow: the refusals of 加入電話群組 in order, the number added twice, the new customer
    // with the incoming number, a blank code refused.
    void unknownCallerCustomers()
    {
        Site s;
        QVERIFY(s.site.ok);
        app()._xtelstatus = 0;
        auto w = openUnknown(QStringLiteral("0987654321"));
        QCOMPARE(app()._xtelstatus, 1.0);
        QCOMPARE(w->incoming()->text(), QStringLiteral("0987654321"));
        w->addToGroup();
        QCOMPARE(s.texts(), QStringList{"S 未輸入客戶資料,故無法加入電話群組"});
        w->findCustomer();   // nothing typed: nothing found, but the search ran
        QCOMPARE(w->pstemp, 1);
        w->addToGroup();
        QCOMPARE(s.texts().mid(1), (QStringList{"S查無資料", "S 找不到任何客戶可以加入電話群組",
                                                 "S 未輸入客戶資料,故無法加入電話群組"}));
        w->customerInput(0)->setText(QStringLiteral("C001"));
        w->addToGroup();
        w = openUnknown(QStringLiteral("0987654321"));
        w->pstemp = 1;
        w->customerInput(0)->setText(QStringLiteral("C001"));
        // A clerk who may only look up and print customers changes no phone list here.
        setSetting(QStringLiteral("login_required"), QStringLiteral("1"));
        app()._xUr.setCell(1, 5, QStringLiteral("1110010000"));
        w->addToGroup();
        QCOMPARE(s.texts().last(), QStringLiteral("S 使用權限不足,不可使用此功能"));
        QCOMPARE(s.col(QStringLiteral("SELECT tellist FROM ctm WHERE ctmno = 'C001'")),
                 QStringList{"0933,0987654321,"});
        app()._xUr.setCell(1, 5, QStringLiteral("1001000000"));
        w->addToGroup();
        app()._xUr.clear();
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        QCOMPARE(s.col(QStringLiteral("SELECT tellist FROM ctm WHERE ctmno = 'C001'")),
                 QStringList{"0933,0987654321,0987654321,"});

        w = openUnknown(QStringLiteral("0987654321"));
        w->customerInput(2)->setText(QStringLiteral("02-5555"));
        w->addCustomer();
        QCOMPARE(s.texts().last(), QStringLiteral("S 客戶代號未輸入,無法新增客戶"));
        w->customerInput(0)->setText(QStringLiteral("C001"));
        w->addCustomer();
        QCOMPARE(s.texts().last(), QStringLiteral("S 此客戶已存在,請改點加入電話群組"));
        w->customerInput(0)->setText(QStringLiteral("N01"));
        w->customerInput(1)->setText(QStringLiteral("新客"));
        // A clerk whose customer cell refuses adding adds no customer here either.
        setSetting(QStringLiteral("login_required"), QStringLiteral("1"));
        app()._xUr.setCell(1, 5, QStringLiteral("1011111111"));
        w->addCustomer();
        QCOMPARE(s.texts().last(), QStringLiteral("S 使用權限不足,不可使用此功能"));
        QCOMPARE(s.col(QStringLiteral("SELECT ctmno FROM ctm WHERE ctmno = 'N01'")), QStringList{});
        app()._xUr.clear();
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
        w->addCustomer();
        QCOMPARE(s.texts().last(), QStringLiteral("S 新增完成"));
        QCOMPARE(s.col(QStringLiteral("SELECT ctmname || '|' || tel1 FROM ctm WHERE ctmno = 'N01'")),
                 QStringList{"新客|0987654321"});
    }

    // tunknow's 留言: refused first under typed numbers, then the text, then the staff; the
    // record without a search, after a search with a code that is no customer, and after one
    // on a customer; one running count with the message form.
    void unknownCallerMessages()
    {
        Site s;
        QVERIFY(s.site.ok);
        setSetting(QStringLiteral("message_numbering"), QStringLiteral("1"));
        auto w = openUnknown(QStringLiteral("0987"));
        w->leaveMessage();
        QCOMPARE(s.texts(), QStringList{"S留言單號要設定為流水號"});
        setSetting(QStringLiteral("message_numbering"), QStringLiteral("3"));
        setSetting(QStringLiteral("message_number_prefix"), QStringLiteral("S"));
        w->leaveMessage();
        w->message()->setPlainText(QStringLiteral("請回電"));
        w->leaveMessage();
        QCOMPARE(s.texts().mid(1), (QStringList{"S未輸入留言內容", "S未輸入轉交業務"}));
        w->customerInput(3)->setText(QStringLiteral("新竹市"));
        w->staff()->Text1()->setText(QStringLiteral("A01"));
        w->leaveMessage();
        QCOMPARE(s.texts().last(), QStringLiteral("S 留言完成!"));
        QCOMPARE(app()._xtelstatus, 0.0);

        // The form's own numbers share the month's count.
        QCOMPARE(MessageNumbering::messages().take(s.site.db(), QDate::currentDate()).right(4), QStringLiteral("0002"));
        w = openUnknown(QStringLiteral("0988"));
        w->pstemp = 1;
        w->customerInput(0)->setText(QStringLiteral("X99"));
        w->message()->setPlainText(QStringLiteral("二"));
        w->staff()->Text1()->setText(QStringLiteral("A01"));
        w->leaveMessage();
        w = openUnknown(QStringLiteral("0989"));
        w->pstemp = 1;
        w->customerInput(0)->setText(QStringLiteral("C001"));
        w->customerInput(1)->setText(QStringLiteral("王"));
        w->message()->setPlainText(QStringLiteral("三"));
        w->staff()->Text1()->setText(QStringLiteral("A01"));
        w->leaveMessage();
        QCOMPARE(s.col(QStringLiteral("SELECT substr(tradeno, 7) || '|' || ctmno || '|' || ctmname || '|' || tel || '|' "
                                      "|| address || '|' || fax || '|' || salesno || '|' || length(tradetime) "
                                      "FROM svevent ORDER BY tradeno")),
                 (QStringList{"0001|||0987|新竹市||A01|5", "0003|X99|||||A01|5",
                              "0004|C001|王|02-1111|台北市|02-2222|A01|5"}));
        QCOMPARE(s.col(QStringLiteral("SELECT DISTINCT tradedate FROM svevent")),
                 QStringList{QDate::currentDate().toString(Qt::ISODate)});
        w = openUnknown(QStringLiteral("0990"));
        app()._xtelstatus = 1;
        w->leave();
        QCOMPARE(app()._xtelstatus, 0.0);
    }

    // The poll finds the peer's ring row of a number no customer has and opens tunknow on it.
    void pollOpensUnknownCaller()
    {
        Site s;
        QVERIFY(s.site.ok);
        QTemporaryDir dir;
        setSetting(QStringLiteral("caller_id_folder"), dir.path() + QLatin1Char('/'));
        setSetting(QStringLiteral("auto_answer"), QStringLiteral("1"));
        app()._xtelidno = QStringLiteral("101");
        app()._xtelstatus = 0;
        test::DbfSpec file = test::fstatusSpec();
        file.rows = {{"0977000111", "101", "1", QDateTime::currentDateTime()}};
        QVERIFY(test::writeDbf(dir.filePath(QStringLiteral("fstatus.dbf")), file));
        CallerIdPoll poll;
        QString shown;
        test::onNextModal<tunknow>([&](tunknow *w) {
            shown = w->incoming()->text();
            w->leave();
        });
        poll.tick();
        QCOMPARE(shown, QStringLiteral("0977000111"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The phrase picker: listed from the start text in text order, placed where told, the phrase
    // padded to 40 bytes, OK over an empty list answers blank (the memo appends nothing), cancel.
    void phrasePicker()
    {
        Site s;
        QVERIFY(s.site.ok);
        std::unique_ptr<stdforms> w(FormFactory::instance().create(phrasePickerName()));
        QCOMPARE(w->formName(), QStringLiteral("stdforms"));
        textget memo;
        memo.input()->setText(QStringLiteral("原文"));
        test::onNextModal<seekwindow>([](seekwindow *p) { p->grid()->ok(); });
        memo.input()->pickPhrase();
        QCOMPARE(memo.toPlainText(), QStringLiteral("原文"));
        s.site.add(QStringLiteral("phrase"), {{"phraseno", "00002"}, {"phrasename", "晚餐"}});
        s.site.add(QStringLiteral("phrase"), {{"phraseno", "00001"}, {"phrasename", "早餐"}});
        s.site.add(QStringLiteral("phrase"), {{"phraseno", "00003"}, {"phrasename", "午餐"}});
        QStringList listed;
        QPoint at;
        test::onNextModal<seekwindow>([&](seekwindow *p) {
            for (int r = 0; r < p->grid()->model()->rowCount(); ++r)
                listed << p->grid()->model()->index(r, 0).data().toString().trimmed();
            at = p->pos();
            p->grid()->ok();
        });
        const QString answer = showSeek(phrasePickerName(), QStringLiteral("晚"), 5, 20);
        QCOMPARE(listed, QStringList{"晚餐"});
        QCOMPARE(answer, QStringLiteral("晚餐").leftJustified(38, QLatin1Char(' ')));
        QCOMPARE(at, w->unitsToPixels(5, 20).transposed());
        test::onNextModal<seekwindow>([&](seekwindow *p) {
            listed.clear();
            for (int r = 0; r < p->grid()->model()->rowCount(); ++r)
                listed << p->grid()->model()->index(r, 0).data().toString().trimmed();
            p->grid()->cancel();
        });
        QCOMPARE(showSeek(phrasePickerName(), QString(), 5, 20), QStringLiteral("NOSHOW"));
        QCOMPARE(listed, (QStringList{"午餐", "早餐", "晚餐"}));   // Big5 order
        w.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The menu cell opens the form; its captions stay Chinese under english_ui, the bar switches.
    void menuCell_data()
    {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void menuCell()
    {
        QFETCH(bool, english);
        Site s;
        QVERIFY(s.site.ok);
        setSetting(QStringLiteral("caller_id_enabled"), QStringLiteral("1"));
        setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
        MenuBarItem item;
        for (const MenuBarItem &m : menuPad(6))
            if (m.pad == 6 && m.bar == 16)
                item = m;
        QCOMPARE(item.form, QStringLiteral("svevent"));
        QVERIFY(menuBarEnabled(item));
        auto f = openForm();
        QCOMPARE(f->windowTitle(), QStringLiteral("留言記錄管理系統"));
        QCOMPARE(f->label(QStringLiteral("tradedate"))->text(), QStringLiteral("留言日期"));
        QString save = f->bar()->button(CmdButtons::savebtn)->text();
        QVERIFY2(save.remove('&').startsWith(english ? QStringLiteral("Save") : QStringLiteral("存檔")), qPrintable(save));
        setSetting(QStringLiteral("english_ui"), QStringLiteral("0"));
    }
};

QTEST_MAIN(tst_messages)
#include "tst_messages.moc"

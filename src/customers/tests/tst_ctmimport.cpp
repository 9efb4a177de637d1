// The customer import window driven through its widgets offscreen over a real store and real
// files: the menu cell (6,30) follows import_enabled, the defaults stop at the kind check, the
// name check keeps the focus, "匯入" checks every slot again, and a file typed in imports.

#include "customers/ctmimport.h"
#include "customers/customerimport.h"
#include "customers/customers.h"

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "shell/mmenu.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QButtonGroup>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::customers;

class TstCtmImport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuCellFollowsTheSetting_data();
    void menuCellFollowsTheSetting();
    void windowChecksAndImports();
};

void TstCtmImport::menuCellFollowsTheSetting_data()
{
    QTest::addColumn<QString>("enabled");
    QTest::addColumn<bool>("english");
    for (int english = 0; english < 2; ++english) {
        QTest::addRow("on%s", english ? " English" : "") << "1" << bool(english);
        QTest::addRow("off%s", english ? " English" : "") << "0" << bool(english);
    }
}

void TstCtmImport::menuCellFollowsTheSetting()
{
    QFETCH(QString, enabled);
    QFETCH(bool, english);
    test::StoreSite s;
    QVERIFY(s.ok);
    registerCustomers();
    setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
    setSetting(QStringLiteral("import_enabled"), enabled);
    MenuBarItem item;
    for (const MenuBarItem &m : menuPad(6))
        if (m.pad == 6 && m.bar == 30)
            item = m;
    QCOMPARE(item.form, QStringLiteral("ctmin"));
    QCOMPARE(menuBarEnabled(item), enabled == "1");
    if (enabled != "1")
        return;
    stdforms *w = FormFactory::instance().create(item.form);
    QVERIFY(w);
    w->open({item.pad, item.bar});
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QCOMPARE(w->windowTitle(), QStringLiteral("客戶資料匯入處理"));
    QVERIFY(w->findChild<QPushButton *>("importbtn"));
    w->release();
    delete w;
}

void TstCtmImport::windowChecksAndImports()
{
    test::StoreSite s;
    QVERIFY(s.ok);
    QVERIFY(s.add("ctm", {{"ctmno", "A001"}, {"ctmname", "舊名"}, {"tel1", "123"}}) > 0);
    registerCustomers();
    CustomerImportWindow w;
    w.open({6, 30});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.pcondflag(), 3);
    QCOMPARE(w.slotShown(0), QStringLiteral("C 10 0"));
    QCOMPARE(w.fileBox()->text(), app().tempFolder());
    QCOMPARE(w.kindGroup()->checkedId(), 1);
    QCOMPARE(w.modeGroup()->checkedId(), 2);

    // The defaults stop at the kind check.
    test::click(w.importButton());
    QCOMPARE(s.messenger().texts().last(), CustomerImport::kindMismatchText());

    // A name the customer record lacks is refused on leaving and keeps the focus; a memo shows
    // as C 250.
    w.slotName(1)->setFocus();
    test::typeText(w.slotName(1), "nosuch");
    w.slotName(2)->setFocus();
    QCOMPARE(s.messenger().texts().last(), CustomerImport::noFieldText());
    QVERIFY(w.slotName(1)->hasFocus());
    w.slotName(1)->clear();
    test::typeText(w.slotName(1), " rem ");
    QVERIFY(w.checkSlot(2));
    QCOMPARE(w.slotShown(1), QStringLiteral("C 250 0"));

    // A name typed in without leaving its box is checked again at "匯入": nothing is read.
    QTemporaryDir dir;
    const QString path = dir.filePath("in x.csv");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("ctmno,rem,name\nA001,新備註,新名\nB002,,乙\n");
    }
    w.kindGroup()->button(2)->setChecked(true);
    w.fileBox()->setText(path);
    w.slotName(2)->setText("bogus");
    const int before = int(s.messenger().texts().size());
    test::click(w.importButton());
    QCOMPARE(s.messenger().texts().size(), before + 1);
    QCOMPARE(s.messenger().texts().last(), CustomerImport::noFieldText());
    QCOMPARE(s.count("ctm"), 1);

    // Fixed: the file opens by the path as typed, blank included; only named fields change.
    w.slotName(2)->setText("CTMNAME");
    test::click(w.importButton());
    QCOMPARE(s.messenger().texts().last(), CustomerImport::doneText());
    QCOMPARE(s.column("SELECT ctmno || '|' || ctmname || '|' || rem || '|' || tel1 FROM ctm ORDER BY ctmno"),
             (QStringList{"A001|新名|新備註|123", "B002|乙||"}));

    // "瀏覽": the picker's answer goes into the box; cancelling empties it.
    QString prompt, accept;
    CustomerImportWindow::filePicker() = [&](QWidget *, const QString &p, const QString &a) {
        prompt = p;
        accept = a;
        return QString();
    };
    test::click(w.findChild<QPushButton *>("browse"));
    QCOMPARE(prompt, QStringLiteral("請選擇欲匯入之資料檔"));
    QCOMPARE(accept, QStringLiteral("開啟"));
    QVERIFY(w.fileBox()->text().isEmpty());
    w.release();
}

QTEST_MAIN(TstCtmImport)
#include "tst_ctmimport.moc"

/*
 * Checks three questions asked about users and forms: whether a right is refused, whether a form
 * is open under a given name, and what a property of the active form or its controls holds. Rights
 * come from the _xUr cells of the shared AppContext combined with the login_required setting. The
 * other two go through the single FormRegistry, where a form must be registered, and for property
 * reads also made active, before it can be found.
 */
#include "common/appcontext.h"
#include "common/rights.h"
#include "common/settings.h"
#include "testsupport/tempsite.h"

#include <QPushButton>
#include <QWidget>
#include <QtTest>

using namespace vm;

class TestCoreRights : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this after each test function and each data row, so that entries in the shared
    // registry do not carry over into the next test.
    void cleanup() { FormRegistry::instance().clear(); }
    void isgetright_data();
    void isgetright();
    void isnullobjFollowsTheOpenForm();
    void isSenabledReadsTheActiveForm();
};

// A refusal needs three things together: login_required is "1", the cell was filled, and its text
// starts with "0". Only the fourth row has all three; characters after the first make no
// difference.
void TestCoreRights::isgetright_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<bool>("filled");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("refused");
    QTest::newRow("login off, cell refuses") << "0" << true << "0111111111" << false;
    QTest::newRow("login blank, cell refuses") << " " << true << "0111111111" << false;
    QTest::newRow("login on, cell never filled") << "1" << false << "" << false;
    QTest::newRow("first 0 refuses whatever follows") << "1" << true << "0111111111" << true;
    QTest::newRow("first 1 allows whatever follows") << "1" << true << "1000000000" << false;
    QTest::newRow("first blank allows") << "1" << true << " 000000000" << false;
    QTest::newRow("empty string allows") << "1" << true << "" << false;
}

void TestCoreRights::isgetright()
{
    QFETCH(QString, login);
    QFETCH(bool, filled);
    QFETCH(QString, rights);
    QFETCH(bool, refused);
    test::TempSite site;
    setSetting("login_required", login);
    if (filled)
        app()._xUr.setCell(3, 2, rights);
    // True means that the right is refused, so a cell that was never set reads as allowed.
    QCOMPARE(vm::isgetright(3, 2), refused);
    QCOMPARE(vm::isgetright(3, 3), false); // a neighbour the user's rows do not name
}

void TestCoreRights::isnullobjFollowsTheOpenForm()
{
    FormRegistry &reg = FormRegistry::instance();
    QVERIFY(!isnullobj("ckind.form1.name")); // never opened
    // Created with new because the test deletes it halfway, to see how the registry treats a form
    // that has gone.
    auto *form = new QWidget;
    form->setObjectName("password");            // the name the form gives itself
    reg.registerForm("getpass", form);          // the name it was opened by
    // True means that the form is open. The part before the first dot is compared with the
    // registered name, without regard to case; the widget's own object name plays no part.
    QVERIFY(isnullobj("getpass.form1.name"));
    QVERIFY(isnullobj("GETPASS"));
    QVERIFY(!isnullobj("password.form1.name"));
    QObject notAForm;
    // An entry that is not a widget does not count as an open form, even though its name matches.
    reg.registerObject("ckind", &notAForm);
    QVERIFY(!isnullobj("ckind.form1.name"));
    delete form;                                // released: the menu bar is enabled again
    QVERIFY(!isnullobj("getpass.form1.name"));
    QVERIFY(reg.contains("getpass"));           // the entry stays, referring to nothing
}

void TestCoreRights::isSenabledReadsTheActiveForm()
{
    QCOMPARE(isSenabled("enabled"), QVariant(false)); // no active form
    QWidget form;
    form.setWindowTitle("客戶資料");
    auto *bar = new QWidget(&form);
    bar->setObjectName("cmdmenu1");
    auto *save = new QPushButton(bar);
    save->setObjectName("savebtn");
    // One button is off and one is on, because false is also the reply for a path that leads
    // nowhere; only the true of editbtn proves that the lookup works.
    save->setEnabled(false);
    auto *edit = new QPushButton(bar);
    edit->setObjectName("editbtn");
    FormRegistry::instance().registerForm("ctm", &form);
    FormRegistry::instance().setActiveForm(&form);
    // A path with two dots is read as container, control and property, and the names match in
    // either case.
    QCOMPARE(isSenabled("cmdmenu1.savebtn.enabled"), QVariant(false));
    QCOMPARE(isSenabled("cmdmenu1.editbtn.enabled"), QVariant(true));
    QCOMPARE(isSenabled("CMDMENU1.SAVEBTN.Enabled"), QVariant(false));
    QCOMPARE(isSenabled("cmdmenu1.editbtn.Enabled"), QVariant(true));
    // A name without a dot is a property of the form itself and keeps its own type, here a string.
    QCOMPARE(isSenabled("windowTitle"), QVariant(QStringLiteral("客戶資料")));
    QCOMPARE(isSenabled("cmdmenu1.nosuchbtn.enabled"), QVariant(false));
    QCOMPARE(isSenabled("nosuchbar.savebtn.enabled"), QVariant(false));
    QCOMPARE(isSenabled("cmdmenu1.enabled"), QVariant(false)); // one "." is no path we read
}

QTEST_MAIN(TestCoreRights)
#include "tst_core_rights.moc"

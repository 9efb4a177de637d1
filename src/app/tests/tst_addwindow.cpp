// The worked example of docs/architecture.md ("How to add a window"): a window of a feature area
// from its declaration to its test. The guide quotes this file; scripts/check_doc_quotes.sh keeps
// the quoted blocks and this file the same.

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "framework/showgrid.h"
#include "platform/db/bufferedview.h"
#include "platform/text/decimal.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

using namespace vm;
using vm::text::Decimal;

namespace vm::example {

// The rule, without widgets: why a room's beds cannot be saved, or nothing.
QString bedsRefusal(Decimal persons, Decimal beds)
{
    return beds > persons ? QStringLiteral("S床數不可多於房型人數") : QString();
}

// The declaration: the table in its order, the key with its pick list, the inputs.
FormDecl roomBedsDecl()
{
    FormDecl d;
    d.name = QStringLiteral("roombeds");
    d.title = "客房床數建立系統";
    d.table = QStringLiteral("house");
    d.order = {QStringLiteral("hsno")};
    d.key = QStringLiteral("hsno");
    d.keyCaption = "客房編號";
    d.picker = QStringLiteral("seekroombeds");
    d.fields = {
        fields::text(QStringLiteral("hsname"), "客房名稱"),
        fields::of(QStringLiteral("hsqty"), "房型人數", FieldKind::Number),
        fields::of(QStringLiteral("bedqty"), "床　　數", FieldKind::Number),
    };
    return d;
}

// A subclass only because the window adds a step: the rule before the standard save.
class RoomBedsForm : public masterform
{
public:
    RoomBedsForm() : masterform(roomBedsDecl()) {}

protected:
    void onOpened(const QVariantList &) override
    {
        commands()->steps(CommandBar::Save).before = [this] {
            const QString refusal = bedsRefusal(master()->value(QStringLiteral("hsqty")).value<Decimal>(),
                                                master()->value(QStringLiteral("bedqty")).value<Decimal>());
            if (!refusal.isEmpty())
                msgbox(refusal);
            return refusal.isEmpty();
        };
    }
};

// The area's one registration function: the window and its pick list, by name.
void registerExample()
{
    registerShape<RoomBedsForm>(QStringLiteral("roombeds"));
    registerSeekWindow({QStringLiteral("seekroombeds"), QStringLiteral("客房選擇視窗"), QStringLiteral("house_sv"),
                        {{QStringLiteral("hsno"), QStringLiteral("客房編號")},
                         {QStringLiteral("hsname"), QStringLiteral("客房名稱")}}});
}

} // namespace vm::example

class TstAddWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { example::registerExample(); }

    // Opened by name as the menu opens it, the window saves a room its rule allows and refuses,
    // with the rule's text and nothing written, one it does not.
    void savesWhatTheRuleAllows_data()
    {
        QTest::addColumn<QString>("beds");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("as many beds as persons") << "2" << QString();
        QTest::newRow("more beds than persons") << "3" << "S床數不可多於房型人數";
    }
    void savesWhatTheRuleAllows()
    {
        QFETCH(QString, beds);
        QFETCH(QString, refusal);
        test::StoreSite site;
        QVERIFY(site.isValid());
        QPointer<stdforms> window = FormFactory::instance().create(QStringLiteral("roombeds"));
        QVERIFY(window);
        window->open({2, 2}, QStringLiteral("roombeds"));
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *form = qobject_cast<masterform *>(window.data());
        QVERIFY(form && form->bindErrors().isEmpty());
        test::click(form->bar()->button(CmdButtons::newbtn));
        const auto type = [](QLineEdit *box, const QString &text) {
            box->setFocus();
            test::typeText(box, text);
        };
        type(form->keyInput()->Text1(), QStringLiteral("R101"));
        type(form->input<QLineEdit>(QStringLiteral("hsqty")), QStringLiteral("2"));
        type(form->input<QLineEdit>(QStringLiteral("bedqty")), beds);
        if (refusal.isEmpty())
            site.messenger().answer(BoxNo);   // "存檔完畢!是否繼續"
        test::click(form->bar()->button(CmdButtons::savebtn));
        QCOMPARE(site.count(QStringLiteral("house")), refusal.isEmpty() ? 1 : 0);
        if (!refusal.isEmpty())
            QCOMPARE(site.messenger().texts().value(0), refusal);
        form->release();
        delete window.data();
    }

    // The rights of the menu cell it is opened with govern its buttons: no add right, no add.
    void theMenuCellsRightsApply()
    {
        test::StoreSite site;
        QVERIFY(site.isValid());
        setSetting(QStringLiteral("login_required"), QStringLiteral("1"));
        app()._xUr.setCell(2, 2, QStringLiteral("1011111111"));
        QPointer<stdforms> window = FormFactory::instance().create(QStringLiteral("roombeds"));
        window->open({2, 2}, QStringLiteral("roombeds"));
        window->show();
        QCoreApplication::processEvents();
        auto *form = qobject_cast<masterform *>(window.data());
        QAbstractButton *add = form->bar()->button(CmdButtons::newbtn);
        QVERIFY(stdforms::hiddenByRights(add) && !add->isVisible());
        QVERIFY(!stdforms::hiddenByRights(form->bar()->button(CmdButtons::seabtn)));
        form->release();
        delete window.data();
        app()._xUr.clear();
        setSetting(QStringLiteral("login_required"), QStringLiteral("0"));
    }
};

QTEST_MAIN(TstAddWindow)
#include "tst_addwindow.moc"

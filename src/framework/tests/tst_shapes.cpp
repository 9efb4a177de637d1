// The window shapes built from declarations, driven through their real widgets: a master-data
// form over the rooms with every kind of input bound, a list form, a document form with a line
// grid and a browse window; and the conversions of the one binding.

#include "framefixture.h"

#include "framework/binding.h"
#include "framework/fgetkey.h"
#include "framework/shapes.h"
#include "framework/textget.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

using namespace vm;
using namespace vm::example;
using vm::text::Decimal;

namespace {

// A room file with an input of each kind.
FormDecl roomDecl()
{
    FormDecl d;
    d.name = QStringLiteral("tstroom");
    d.title = "客房資料";
    d.table = QStringLiteral("house");
    d.order = {QStringLiteral("hsno")};
    d.key = QStringLiteral("hsno");
    d.keyCaption = "客房編號";
    // A number after the kind names the page that holds the input, so remark stands on page 2.
    // buildno pairs its captions with stored values by position: A棟 stores A. eatmark1 has
    // captions alone and stores the place of the chosen option, 1 or 2.
    d.fields = {
        fields::text(QStringLiteral("hsname"), "客房名稱"),
        fields::code(QStringLiteral("hstno"), "房型", lookupIn(QString(), QStringLiteral("housetype"), QStringLiteral("hstno"))),
        fields::of(QStringLiteral("stopmark"), "停用", FieldKind::Check),
        fields::choice(QStringLiteral("buildno"), "棟別", FieldKind::Combo,
                       {QString(), QStringLiteral("A棟"), QStringLiteral("B棟")}, {QString(), QStringLiteral("A"), QStringLiteral("B")}),
        fields::choice(QStringLiteral("eatmark1"), "早餐", FieldKind::Options, {QStringLiteral("含"), QStringLiteral("不含")}),
        fields::of(QStringLiteral("hsqty"), "人數", FieldKind::Spin),
        fields::of(QStringLiteral("datadate"), "建檔日期", FieldKind::Date, 1),
        fields::of(QStringLiteral("remark"), "備註", FieldKind::Memo, 2),
    };
    d.pages = {QStringLiteral("基本"), QStringLiteral("備註")};
    return d;
}

// Opens, shows and activates a form and returns it. Focus checks need an active window. A window
// not exposed in time gives only a warning, as QVERIFY cannot be used in a function that returns a
// value.
template<class Form>
Form *openShown(Form *f, const QVariantList &args = {})
{
    f->open(args);
    f->show();
    f->activateWindow();
    if (!QTest::qWaitForWindowExposed(f))
        qWarning("window not exposed");
    return f;
}

} // namespace

// QtTest pairs a slot with its _data slot by name, so the two need not stand together. The shared
// calendar picker is the one thing a test here has to put back by hand.
class TstShapes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conversions_data();
    void conversions();
    void unknownFieldIsRefused();
    void masterFormBindsEveryKind();
    void masterFormRefusesCodeAndKeepsInputOnConflict();
    void calendarButtonLeavesFocusOnItsDate_data();
    void inputsBesideAndInABlockOfTheirOwn();
    void focusStepsOfAField_data();
    void focusStepsOfAField();
    void codeLeaveSeesTheTakenValue();
    void calendarButtonLeavesFocusOnItsDate();
    void listForm();
    void documentFormLinksItsLines();
    void workedOutFieldFollowsTheRow();
    void browseSortsAndFinds();
    void barsWithoutDataSaySo();
};

// Each row is read both ways: the stored value must turn into the property, and the property back
// into the stored value. That is why a text flag appears as "0" and not blank.
void TstShapes::conversions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QVariant>("property");
    QTest::addColumn<QStringList>("comboValues");

    // Field types are carried as int in the table and cast back in the test.
    const auto L = int(db::FieldType::Logical), I = int(db::FieldType::Integer), C = int(db::FieldType::Char),
               N = int(db::FieldType::Numeric), D = int(db::FieldType::Date);
    QTest::newRow("logical to checked") << L << 0 << QVariant(true) << QVariant(true) << QStringList{};
    QTest::newRow("integer flag to checked") << I << 0 << QVariant(1) << QVariant(true) << QStringList{};
    QTest::newRow("text flag to unchecked") << C << 0 << QVariant(QStringLiteral("0")) << QVariant(false) << QStringList{};
    QTest::newRow("number to spinner") << N << 0 << QVariant::fromValue(Decimal(12)) << QVariant(12) << QStringList{};
    // The target type decides the form: the number above becomes an int for a spinner, this one a
    // text filled up to its two decimals, 3.50.
    QTest::newRow("number to text") << N << 2 << QVariant::fromValue(Decimal::fromString("3.5")) << QVariant(QStringLiteral("3.50")) << QStringList{};
    QTest::newRow("text to combo text") << C << 0 << QVariant(QStringLiteral("正職")) << QVariant(QStringLiteral("正職")) << QStringList{};
    // With a list of stored values the property is an index: B stands at place 2 of blank, A, B.
    // Without a list, as in the row above, the text itself goes through.
    QTest::newRow("stored value to combo index") << C << 0 << QVariant(QStringLiteral("B")) << QVariant(2)
                                                 << QStringList{QString(), QStringLiteral("A"), QStringLiteral("B")};
    QTest::newRow("integer to option") << I << 0 << QVariant(2) << QVariant(2) << QStringList{};
    QTest::newRow("date to text") << D << 0 << QVariant(QDate(2024, 2, 29)) << QVariant(text::formatDate(QDate(2024, 2, 29), app().dateFormatCode))
                                  << QStringList{};
}

void TstShapes::conversions()
{
    QFETCH(int, type);
    QFETCH(int, decimals);
    QFETCH(QVariant, stored);
    QFETCH(QVariant, property);
    QFETCH(QStringList, comboValues);
    test::TempSite site;
    db::FieldDef f{QStringLiteral("f"), db::FieldType(type), 10, decimals};
    ValueConversion c;
    c.comboValues = comboValues;
    // The type of the expected property is passed in, as a widget's property would give it.
    QCOMPARE(ValueBinding::toProperty(f, stored, property.metaType(), c), property);
    const QVariant back = ValueBinding::fromProperty(f, property, c);
    // Numbers are compared as Decimal, so that 3.50 read back from the text equals the stored 3.5.
    if (f.type == db::FieldType::Numeric)
        QCOMPARE(back.value<Decimal>(), stored.value<Decimal>());
    else
        QCOMPARE(back, stored);
}

// A field that is not a column of the view fails the binding and names itself.
void TstShapes::unknownFieldIsRefused()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    auto view = db::BufferedView::open(QStringLiteral("ckind_v"), fx.db());
    QVERIFY(view);
    QWidget root;
    // Two separate mistakes: nosuch has a widget but no column in the view, missing has no widget
    // at all. Both must be named in one text, so binding may not stop at the first.
    auto *box = new chkbox(&root);
    box->setObjectName(QStringLiteral("nosuch"));
    QString why;
    QVERIFY(!bindAll(&root, view.get(), {QStringLiteral("nosuch"), QStringLiteral("missing")}, &why));
    QVERIFY2(why.contains(QStringLiteral("nosuch is not a column of view ckind_v")), qPrintable(why));
    QVERIFY2(why.contains(QStringLiteral("no input named missing")), qPrintable(why));
}

void TstShapes::masterFormBindsEveryKind()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    // The room type must exist for codes to be found; the room itself is stored without one.
    QVERIFY(fx.add(QStringLiteral("housetype"), {{QStringLiteral("hstno"), QStringLiteral("T1")}}) > 0);
    QVERIFY(fx.add(QStringLiteral("house"), {{QStringLiteral("hsno"), QStringLiteral("R001")},
                                             {QStringLiteral("hsname"), QStringLiteral("海景房")},
                                             {QStringLiteral("stopmark"), 1},
                                             {QStringLiteral("buildno"), QStringLiteral("B")},
                                             {QStringLiteral("eatmark1"), 2},
                                             {QStringLiteral("hsqty"), QVariant::fromValue(Decimal(4))}}) > 0);
    auto *f = openShown(new masterform(roomDecl()));
    QVERIFY(f->bindErrors().isEmpty());
    // Every control shows the stored row, without a refresh of the form's own.
    QCOMPARE(f->keyInput()->Text1()->text(), QStringLiteral("R001"));
    QVERIFY(f->input<chkbox>(QStringLiteral("stopmark"))->isChecked());
    QCOMPARE(f->input<combo>(QStringLiteral("buildno"))->currentText(), QStringLiteral("B棟"));
    QCOMPARE(f->input<opkey>(QStringLiteral("eatmark1"))->value(), 2);
    QCOMPARE(f->input<spin>(QStringLiteral("hsqty"))->value(), 4);
    // Looked up below page 2, which proves the input was placed there and not merely created.
    QVERIFY(f->pages()->page(2)->findChild<textget *>(QStringLiteral("remark")));

    test::click(f->bar()->button(CmdButtons::newbtn));
    QCOMPARE(f->pcondflag(), 1);
    QVERIFY(!f->input<chkbox>(QStringLiteral("stopmark"))->isChecked());   // the blank new row
    typeText(f->keyInput()->Text1(), QStringLiteral("R002"));
    typeText(f->input<QLineEdit>(QStringLiteral("hsname")), QStringLiteral("山景房"));
    test::click(f->input<chkbox>(QStringLiteral("stopmark")));
    auto *building = f->input<combo>(QStringLiteral("buildno"));
    building->setFocus();
    // The new row starts at the blank entry, so one step down chooses A棟, which is stored as A.
    QTest::keyClick(building, Qt::Key_Down);
    test::click(f->input<opkey>(QStringLiteral("eatmark1"))->button(1));
    auto *persons = f->input<spin>(QStringLiteral("hsqty"));
    persons->setFocus();
    // Selects the number already shown, so that the typed 3 replaces it and is not added to it.
    persons->selectAll();
    typeText(persons, QStringLiteral("3"));
    // The answer is queued before the click, because the save asks its question inside the click.
    // With No the form returns to state 2 and does not start another new row.
    fx.messenger().answer(BoxNo);
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);

    // One joined string covers five inputs of different kinds: the typed name, the ticked box as
    // 1, the combo's A, option 1 and the spinner's 3.
    QCOMPARE(fx.column(QStringLiteral("SELECT hsname || '|' || stopmark || '|' || buildno || '|' || eatmark1 || '|' || hsqty "
                                      "FROM house WHERE hsno = 'R002'")),
             QStringList{QStringLiteral("山景房|1|A|1|3")});
    // Moving back shows the first row in every control again.
    test::click(f->navigator()->button(NavButtons::topbtn));
    // The first row has B棟 and 4, the new one A棟 and 3, so a control that failed to follow the
    // move would show.
    QCOMPARE(building->currentText(), QStringLiteral("B棟"));
    QCOMPARE(persons->value(), 4);
    f->release();
}

void TstShapes::masterFormRefusesCodeAndKeepsInputOnConflict()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.add(QStringLiteral("housetype"), {{QStringLiteral("hstno"), QStringLiteral("T1")}}) > 0);
    QVERIFY(fx.add(QStringLiteral("house"), {{QStringLiteral("hsno"), QStringLiteral("R001")},
                                             {QStringLiteral("hsname"), QStringLiteral("海景房")}}) > 0);
    auto *f = openShown(new masterform(roomDecl()));
    // Editing starts before the other station's change, so the form holds the old row when it
    // saves.
    test::click(f->bar()->button(CmdButtons::editbtn));
    QCOMPARE(f->pcondflag(), 3);

    // A code that is not in the room types is refused where it was typed.
    auto *type = f->input<fgetkey>(QStringLiteral("hstno"));
    type->Text1()->setFocus();
    typeText(type->Text1(), QStringLiteral("T9"));
    // Tab leaves the box, and that is when the code is looked up among the room types. T9 is not
    // there, so the message comes and the focus stays in the box.
    QTest::keyClick(type->Text1(), Qt::Key_Tab);
    QCOMPARE(fx.messenger().texts().value(0), QStringLiteral("此資料不在檔內"));
    QCOMPARE(QApplication::focusWidget(), type->Text1());
    // The refused T9 is still in the box and has to be replaced, not typed after.
    type->Text1()->selectAll();
    typeText(type->Text1(), QStringLiteral("T1"));
    QTest::keyClick(type->Text1(), Qt::Key_Tab);

    // Another station renames the room meanwhile: the save fails and keeps what was typed.
    auto *name = f->input<QLineEdit>(QStringLiteral("hsname"));
    name->selectAll();
    typeText(name, QStringLiteral("雙人房"));
    // A second connection writes to the same row, and the form's save then meets a row that has
    // changed since it was read.
    QSqlQuery q(fx.otherStation());
    QVERIFY(q.exec(QStringLiteral("UPDATE house SET hsname = '家庭房' WHERE hsno = 'R001'")));
    // Drops the message about T9, so that value(0) below is the save's own.
    fx.messenger().clear();
    test::click(f->bar()->button(CmdButtons::savebtn));
    QVERIFY(fx.messenger().texts().value(0).startsWith(QStringLiteral("S存檔不成功")));
    // Still state 3: the clerk remains in editing and can go on from the typed values, while the
    // table keeps the other station's name.
    QCOMPARE(f->pcondflag(), 3);
    QCOMPARE(name->text(), QStringLiteral("雙人房"));
    QCOMPARE(type->Text1()->text(), QStringLiteral("T1"));
    QCOMPARE(fx.column(QStringLiteral("SELECT hsname FROM house")), QStringList{QStringLiteral("家庭房")});
    f->release();
}

void TstShapes::calendarButtonLeavesFocusOnItsDate_data()
{
    QTest::addColumn<QDate>("picked");
    // The picker hands back an invalid date when it is closed without a choice, and the second row
    // copies that.
    QTest::newRow("a date picked") << QDate(2024, 1, 2);
    QTest::newRow("closed without one") << QDate();
}

// The calendar button takes no focus; after its window the clerk types on from the date box,
// not from the input that had the focus before the click.
void TstShapes::calendarButtonLeavesFocusOnItsDate()
{
    QFETCH(QDate, picked);
    Fixture fx;
    QVERIFY(fx.isValid());
    FormDecl d = roomDecl();
    // The button has to be asked for in the declaration, before the form is built from it.
    for (FieldDecl &f : d.fields)
        if (f.field == QLatin1String("datadate"))
            f.calendarButton = true;
    auto *f = openShown(new masterform(d));
    test::click(f->bar()->button(CmdButtons::newbtn));
    QCOMPARE(f->pcondflag(), 1);
    auto *name = f->input<QLineEdit>(QStringLiteral("hsname"));
    // Puts the focus on a different input first; otherwise the final check could pass without the
    // form moving the focus.
    name->setFocus();
    // Focus may arrive only after events have been handled, so this check keeps trying for a
    // while.
    QTRY_COMPARE(QApplication::focusWidget(), name);
    // Kept for the case without a choice, where the row's date must stay what it was, blank or
    // not.
    const QDate before = f->master()->value(QStringLiteral("datadate")).toDate();
    const auto standard = masterform::calendarPicker();
    masterform::calendarPicker() = [picked](QWidget *, const QDate &) { return picked; };
    // The button's object name is the field's name followed by _calendar.
    test::click(f->findChild<QAbstractButton *>(QStringLiteral("datadate_calendar")));
    masterform::calendarPicker() = standard;
    QCOMPARE(f->master()->value(QStringLiteral("datadate")).toDate(), picked.isValid() ? picked : before);
    QTRY_COMPARE(QApplication::focusWidget(), f->input(QStringLiteral("datadate")));
    // Ends the editing of the new row before the form is released.
    test::click(f->bar()->button(CmdButtons::abortbtn));
    f->release();
}

// Declared beside another input: a field (declared before it) and a widget of the window's own
// share that input's cell, the field bound and without a caption; the field's own cell stays
// blank. An input for a block of the window's own is made and bound but placed nowhere.
void TstShapes::inputsBesideAndInABlockOfTheirOwn()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.add(QStringLiteral("house"), {{QStringLiteral("hsno"), QStringLiteral("R001")},
                                             {QStringLiteral("hsname"), QStringLiteral("海景房")},
                                             {QStringLiteral("hsqty"), QVariant::fromValue(Decimal(4))}}) > 0);
    FormDecl d = roomDecl();
    d.columns = 2;
    // Tries three placements at once: hsname beside the code, a read-only box beside the combo,
    // and hsqty left for a block of the window's own.
    for (FieldDecl &f : d.fields) {
        if (f.field == QLatin1String("hsname"))
            f.besideField = QStringLiteral("hstno");
        if (f.field == QLatin1String("buildno"))
            f.besideWidget = fields::shownName(QStringLiteral("buildname"));
        if (f.field == QLatin1String("hsqty"))
            f.ownBlock = true;
    }
    auto *f = openShown(new masterform(d));
    QVERIFY(f->bindErrors().isEmpty());
    QWidget *code = f->input(QStringLiteral("hstno"));
    auto *name = f->input<QLineEdit>(QStringLiteral("hsname"));
    QCOMPARE(name->text(), QStringLiteral("海景房"));
    // The same parent widget means that the two inputs share one cell.
    QCOMPARE(name->parentWidget(), code->parentWidget());
    QVERIFY(!f->captionOf(QStringLiteral("hsname")));
    auto *cell = qobject_cast<QHBoxLayout *>(code->parentWidget()->layout());
    QVERIFY(cell);
    // The order in the cell goes by the host input and not by the declaration, where hsname comes
    // first.
    QVERIFY(cell->indexOf(code) < cell->indexOf(name));
    QWidget *building = f->input(QStringLiteral("buildno"));
    auto *shown = f->findChild<QLineEdit *>(QStringLiteral("buildname"));
    QVERIFY(shown);
    QCOMPARE(shown->parentWidget(), building->parentWidget());
    // The extra box is for showing only: it can neither be typed in nor reached with Tab or the
    // mouse.
    QVERIFY(shown->isReadOnly());
    QCOMPARE(shown->focusPolicy(), Qt::NoFocus);
    // hsname's blank cell comes first: the code stands in the second column of the first row.
    auto *grid = qobject_cast<QGridLayout *>(code->parentWidget()->parentWidget()->layout()->itemAt(2)->layout());
    QVERIFY(grid);
    int row = -1, col = -1, rows = 0, cols = 0;
    grid->getItemPosition(grid->indexOf(code->parentWidget()), &row, &col, &rows, &cols);
    QCOMPARE(QPair(row, col), QPair(0, 2));
    auto *persons = f->input<spin>(QStringLiteral("hsqty"));
    // The stored 4 proves the binding; the -1 below, which Qt returns for a widget that is not in
    // a layout, proves that the grid left it out.
    QCOMPARE(persons->value(), 4);
    QVERIFY(!f->captionOf(QStringLiteral("hsqty")));
    QCOMPARE(grid->indexOf(persons), -1);
    f->release();
}

// A field's enter and exit steps on the box that takes the focus, for a text box, a coded key
// input and a drop-down: each runs once per entry and leave, with the focus reason; focus to or
// back from a popup is neither.
void TstShapes::focusStepsOfAField_data()
{
    QTest::addColumn<QString>("field");
    QTest::newRow("text box") << QStringLiteral("hsname");
    QTest::newRow("coded key input") << QStringLiteral("hstno");
    QTest::newRow("drop-down") << QStringLiteral("buildno");
}

void TstShapes::focusStepsOfAField()
{
    QFETCH(QString, field);
    Fixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.add(QStringLiteral("house"), {{QStringLiteral("hsno"), QStringLiteral("R001")}}) > 0);
    FormDecl d = roomDecl();
    QList<Qt::FocusReason> entered;
    int exits = 0;
    // The steps belong to the declaration and must be set before the form is made from it.
    for (FieldDecl &f : d.fields)
        if (f.field == field) {
            f.enter = [&entered](Qt::FocusReason reason) { entered << reason; };
            f.exit = [&exits] { ++exits; };
        }
    auto *f = openShown(new masterform(d));
    test::click(f->bar()->button(CmdButtons::editbtn));
    QCOMPARE(f->pcondflag(), 3);
    QWidget *box = f->input(field);
    // A coded key input is a frame around its text box, and it is the inner box that takes the
    // focus.
    if (auto *key = qobject_cast<fgetkey *>(box))
        box = key->Text1();
    // Needs an input other than the tested one, so hsname is swapped for hsqty when hsname itself
    // is under test.
    QWidget *other = f->input(field == QLatin1String("hsname") ? QStringLiteral("hsqty") : QStringLiteral("hsname"));
    other->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(other->hasFocus());
    // Opening and starting to edit may already have moved the focus through the field, so the
    // counts begin again here.
    entered.clear();
    exits = 0;

    box->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(box->hasFocus());
    // The list holds the reason itself, which shows that it is passed through and that the step
    // ran once.
    QCOMPARE(entered, QList<Qt::FocusReason>{Qt::TabFocusReason});
    QCOMPARE(exits, 0);
    // The events are made by hand, so no popup has to open; the real focus stays on the box
    // meanwhile.
    QFocusEvent toPopup(QEvent::FocusOut, Qt::PopupFocusReason);
    QFocusEvent backFromPopup(QEvent::FocusIn, Qt::PopupFocusReason);
    QApplication::sendEvent(box, &toPopup);
    QApplication::sendEvent(box, &backFromPopup);
    QCOMPARE(entered.size(), 1);
    QCOMPARE(exits, 0);
    // A real move of the focus, in contrast to the popup events, counts as one leave and adds no
    // entry.
    other->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(exits, 1);
    QCOMPARE(entered.size(), 1);
    // Ends the editing state before the form is released.
    f->commands()->undo();
    f->release();
}

// A coded key input's leave step runs when its editing finishes (Enter, or the box left), with
// the typed code already in the row.
void TstShapes::codeLeaveSeesTheTakenValue()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.add(QStringLiteral("housetype"), {{QStringLiteral("hstno"), QStringLiteral("T1")}}) > 0);
    QVERIFY(fx.add(QStringLiteral("house"), {{QStringLiteral("hsno"), QStringLiteral("R001")}}) > 0);
    FormDecl d = roomDecl();
    QStringList seen;
    // Declared ahead of the form because the leave step, set before the form exists, reads its
    // row. The step captures the pointer by reference and so sees the value assigned further down.
    masterform *form = nullptr;
    for (FieldDecl &f : d.fields)
        if (f.field == QLatin1String("hstno"))
            f.leave = [&seen, &form] { seen << form->master()->value(QStringLiteral("hstno")).toString().trimmed(); };
    form = openShown(new masterform(d));
    test::click(form->bar()->button(CmdButtons::editbtn));
    QLineEdit *code = form->input<fgetkey>(QStringLiteral("hstno"))->Text1();
    code->setFocus();
    QTRY_VERIFY(code->hasFocus());
    typeText(code, QStringLiteral("T1"));
    // Return finishes the editing without moving to another input. The step must have run once by
    // now and read T1 from the row, not from the box.
    QTest::keyClick(code, Qt::Key_Return);
    QCOMPARE(seen, QStringList{QStringLiteral("T1")});
    form->commands()->undo();
    form->release();
}

void TstShapes::listForm()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    QVERIFY(fx.add(QStringLiteral("ckind"), {{QStringLiteral("line_no"), 1}, {QStringLiteral("ckindno"), QStringLiteral("A")}}) > 0);
    // The form works on the view ckind_v with ckindno as its key; rows without that key are left
    // out at save.
    ListDecl d{QStringLiteral("tstkind"), "客戶類別", QStringLiteral("ckind_v"), QStringLiteral("ckindno"),
               {{QStringLiteral("line_no"), QStringLiteral("序號")}, {QStringLiteral("ckindno"), QStringLiteral("類別代號")}}};
    d.hiddenButtons = {cmdmenu2::seabtn, cmdmenu2::prnbtn};
    auto *f = openShown(new listform(d));
    QCOMPARE(f->grid()->Grid1()->model()->rowCount(), 1);
    QVERIFY(f->listBar()->button(cmdmenu2::seabtn)->isHidden());

    test::click(f->listBar()->button(cmdmenu2::editbtn));
    QCOMPARE(f->pcondflag(), 3);
    QVERIFY(f->grid()->insertLine());
    // insertLine made the new line the current one, so the value goes there and not into A's line.
    f->view()->setValue(QStringLiteral("ckindno"), QStringLiteral("B"));
    QVERIFY(f->grid()->insertLine());   // a blank key: dropped at save
    // Makes the save's message the first in the list.
    fx.messenger().clear();
    test::click(f->listBar()->button(cmdmenu2::savebtn));
    QCOMPARE(fx.messenger().texts().value(0), QStringLiteral("S存檔完畢!"));
    // Two rows, although three lines stood in the grid. Sorting by line_no puts B after A, so the
    // inserted line was numbered behind the stored one without the test setting a number.
    QCOMPARE(fx.column(QStringLiteral("SELECT ckindno FROM ckind ORDER BY line_no")),
             (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
    f->release();
}

void TstShapes::documentFormLinksItsLines()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    FormDecl d;
    d.name = QStringLiteral("tstrest");
    d.title = "公休設定";
    // A view is named here where roomDecl gives a table.
    d.view = QStringLiteral("rstday_v");
    d.key = QStringLiteral("rstno");
    d.keyCaption = "序號";
    d.fields = {fields::text(QStringLiteral("hmonth"), "月份")};
    d.lines = {LineGridDecl{QStringLiteral("rstitem_v"),
                            {{QStringLiteral("line_no"), QStringLiteral("項次")}, {QStringLiteral("holdnote"), QStringLiteral("說明")}}}};
    auto *f = openShown(new docform(d));
    QVERIFY(f->bindErrors().isEmpty());
    // Line grids are counted from 1, in the accessors and in the object name.
    QCOMPARE(f->lineGrid(1)->objectName(), QStringLiteral("xbrowse1"));

    test::click(f->bar()->button(CmdButtons::newbtn));
    typeText(f->keyInput()->Text1(), QStringLiteral("0001"));
    typeText(f->input<QLineEdit>(QStringLiteral("hmonth")), QStringLiteral("202406"));
    db::BufferedView *lines = f->lineView(1);
    // Entering must succeed although the document has no lines yet.
    QVERIFY(f->lineGrid(1)->enter(true));
    QCOMPARE(lines->rowCount(), 1);   // an empty grid gets its first blank line
    lines->setValue(QStringLiteral("holdnote"), QStringLiteral("端午"));
    // The first line is filled before the second is inserted; each setValue writes to the line
    // that is current at that moment.
    QVERIFY(f->lineGrid(1)->insertLine());
    lines->setValue(QStringLiteral("holdnote"), QStringLiteral("中秋"));
    // Queued beforehand, since the save asks its question while the click is still running.
    fx.messenger().answer(BoxNo);
    test::click(f->bar()->button(CmdButtons::savebtn));
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(fx.column(QStringLiteral("SELECT rstno || hmonth FROM rstday")), QStringList{QStringLiteral("0001202406")});
    // The test never writes rstno into the lines. That they carry 0001 shows the save linked them
    // to the document's key.
    QCOMPARE(fx.column(QStringLiteral("SELECT rstno || ':' || holdnote FROM rstitem ORDER BY line_no")),
             (QStringList{QStringLiteral("0001:端午"), QStringLiteral("0001:中秋")}));
    f->release();
}

// A shown field worked out from the row: bound to nothing, it follows the row shown and the
// values typed, with its places, and is blank when no row is shown.
void TstShapes::workedOutFieldFollowsTheRow()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    // Gives rooms R2 and R5, whose number of persons equals the digit in their key.
    for (int persons : {2, 5})
        QVERIFY(fx.add(QStringLiteral("house"), {{QStringLiteral("hsno"), QStringLiteral("R%1").arg(persons)},
                                                 {QStringLiteral("hsqty"), QVariant::fromValue(Decimal(persons))}})
                > 0);
    FormDecl d = roomDecl();
    FieldDecl beds = fields::of(QStringLiteral("beds"), "床數", FieldKind::Display);
    // One decimal place, so 2 persons plus 1 shows as 3.0 and not 3.
    beds.decimals = 1;
    // Computed from the row as the view holds it at the time, including a value not yet saved.
    beds.value = [](const db::BufferedView &v) {
        return QVariant::fromValue(v.value(QStringLiteral("hsqty")).value<Decimal>() + Decimal(1));
    };
    d.fields.insert(1, beds);
    auto *f = openShown(new masterform(d));
    QVERIFY(f->bindErrors().isEmpty());
    auto *box = f->input<QLineEdit>(QStringLiteral("beds"));
    QVERIFY(box && box->isReadOnly());
    QCOMPARE(box->text(), QStringLiteral("3.0"));
    test::click(f->navigator()->button(NavButtons::nextbtn));
    QCOMPARE(box->text(), QStringLiteral("6.0"));
    test::click(f->bar()->button(CmdButtons::editbtn));
    // Changes the view directly and not through the spinner, so the box must follow the row
    // itself: 7 plus 1 gives 8.0.
    QVERIFY(f->master()->setValue(QStringLiteral("hsqty"), QVariant::fromValue(Decimal(7))));
    QCOMPARE(box->text(), QStringLiteral("8.0"));
    test::click(f->bar()->button(CmdButtons::abortbtn));
    f->master()->last();
    f->master()->next();   // past the last row
    QCOMPARE(box->text(), QString());
    f->release();
}

void TstShapes::browseSortsAndFinds()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    const QList<QPair<QString, QString>> rooms{{QStringLiteral("R3"), QStringLiteral("乙")},
                                               {QStringLiteral("R1"), QStringLiteral("丙")},
                                               {QStringLiteral("R2"), QStringLiteral("甲")}};
    // The number of persons is the digit of the key, so R2 holds 2, which the search further down
    // uses.
    for (const auto &[no, name] : rooms)
        QVERIFY(fx.add(QStringLiteral("house"), {{QStringLiteral("hsno"), no}, {QStringLiteral("hsname"), name},
                                                 {QStringLiteral("hsqty"), QVariant::fromValue(Decimal(no.mid(1).toInt()))}}) > 0);
    // The three sort choices are picked by place from 0. The last, hsqty, is not among the shown
    // columns, so sorting and finding do not need a visible column.
    BrowseDecl d{QStringLiteral("tstroombrs"), "客房瀏覽", QStringLiteral("house_sv"), QStringLiteral("hsno"),
                 {{QStringLiteral("hsno"), QStringLiteral("客房編號")}, {QStringLiteral("hsname"), QStringLiteral("客房名稱")}},
                 {{"客房編號", QStringLiteral("hsno")}, {"客房名稱", QStringLiteral("hsname")}, {"人數", QStringLiteral("hsqty")}}};
    auto *f = openShown(new browsewindow(d), {QString(), 1, 1});
    // Reads the first column, the key, from top to bottom as the grid shows it, for example
    // R1,R2,R3.
    auto order = [f] {
        QStringList keys;
        for (int r = 0; r < f->grid()->model()->rowCount(); ++r)
            keys << f->grid()->model()->index(r, 0).data().toString();
        return keys.join(QLatin1Char(','));
    };
    // Opened in key order, although the rooms were stored as R3, R1, R2.
    QCOMPARE(order(), QStringLiteral("R1,R2,R3"));
    f->sortChoice()->setCurrentIndex(1);   // by name, in Big5 order: 乙 丙 甲
    QCOMPARE(order(), QStringLiteral("R3,R1,R2"));

    f->sortChoice()->setCurrentIndex(2);   // a number column: compared as numbers
    // The search runs on the column chosen for sorting: 2 is looked for in hsqty and leads to R2.
    f->quickFind(QStringLiteral("2"));
    QCOMPARE(f->grid()->currentKey(), QStringLiteral("R2"));
    f->quickFind(QStringLiteral("9"));     // past the end: no row
    QCOMPARE(f->grid()->currentKey(), QString());
    f->quickFind(QStringLiteral("x"));     // no number: finds nothing, never fails
    // An empty key means that no row is current.
    QCOMPARE(f->grid()->currentKey(), QString());
    f->release();
}

// A bar that names no table tells at set-up, and its save says that nothing was stored.
void TstShapes::barsWithoutDataSaySo()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    // A session in which no view has been opened, so the bar has nothing to bind to.
    db::DataSession session(fx.db());
    CommandBar bar;
    // Must come before the call that warns; QtTest fails the test if the warning does not arrive.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no master view named")));
    bar.bindViews(&session);
    // Leaves only the messages of the save in the list, which is then compared as a whole.
    fx.messenger().clear();
    bar.save();
    QCOMPARE(fx.messenger().texts(), QStringList{QStringLiteral("S存檔不成功!請檢查及重新輸入!(00000000000)")});

    cmdmenu2 list;
    fx.messenger().clear();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no view named")));
    // The list bar also reports the failure by its return value, so a caller can tell without
    // reading the message.
    QVERIFY(!list.save());
    QCOMPARE(fx.messenger().texts(), QStringList{QStringLiteral("W存檔不成功!請重存!")});
}

QTEST_MAIN(TstShapes)
#include "tst_shapes.moc"

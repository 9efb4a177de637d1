// The command bar and the record navigator, driven through the example staff form.

#include "framefixture.h"

using namespace vm;
using namespace vm::example;

// Checks the button rules of the command bar and the navigator, first on the plain state objects
// and then through a staff form on a temporary store. A widget test sets its settings and rows,
// opens the form, queues answers for the messenger, clicks, and then compares the store, the
// inputs, the flags and the button sets. The sets are strings of 0 and 1 in the bar's order, so
// one comparison covers the whole bar. The form's pcondflag ties the steps together: 1 while
// adding, 2 when idle, 3 while editing, 4 after a delete.
class TestCmdmenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onoffcmd_data();
    void onoffcmd();
    void onoffpor_data();
    void onoffpor();
    void rights_data();
    void rights();
    void addSave_data();
    void addSave();
    void editAndUndo();
    void editSaveContinues();
    void queryAndPrintHooks_data();
    void queryAndPrintHooks();
    void navigatorByName();
    void undoAfterAdd();
    void editRefusedOnEmptyTable();
    void functionKeys();
    void deleteRecord_data();
    void deleteRecord();
    void navigate();
    void navigateEmpty();
    void conflictKeepsInput();
    void saveRefusedOnBadKey_data();
    void saveRefusedOnBadKey();
    void closeLogsKey();
    void adjustOpensTheFormsWindow();
    void englishTexts();
};

// ---- button sets without widgets ----------------------------------------------------------

void TestCmdmenu::onoffcmd_data()
{
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("enabled");   // new query edit delete close save undo print adjust
    // ALL settles the whole set: the N0 beside it does not disable the new button.
    QTest::newRow("ALL is the idle set") << QStringList{"ALL", "N0"} << kIdle;
    QTest::newRow("editing set") << QStringList{"N0", "S0", "E0", "D0", "C0", "I1", "A1", "P0"} << kEditing;
    // The digits do not follow the bar's order. 30 turns off edit, the third button, but neither
    // 50 nor 60 touches close, the fifth.
    QTest::newRow("digits, any order") << QStringList{"50", "11", "60", "30"} << QStringLiteral("110110011");
    QTest::newRow("P drives print and adjust") << QStringList{"P0"} << QStringLiteral("111110000");
    // Letters work in either case, and a second character other than 0 enables: Ix turns on save
    // and a9 turns on undo.
    QTest::newRow("any other second character enables") << QStringList{"Ix", "a9"} << QStringLiteral("111111111");
    // N has no second character, so it is dropped like the unknown Z0 and the new button stays on.
    QTest::newRow("unknown codes are ignored") << QStringList{"Z0", "N", ""} << kIdle;
}

void TestCmdmenu::onoffcmd()
{
    QFETCH(QStringList, codes);
    QFETCH(QString, enabled);
    CmdButtons b;
    b.onoffcmd(codes);
    QString got;
    for (int i = 0; i < CmdButtons::Count; ++i)
        got += b.isEnabled(CmdButtons::Button(i)) ? '1' : '0';
    QCOMPARE(got, enabled);
}

// The navigator has no fixed starting set here, so each row gives one. Browse has no code of its
// own in these rows: it comes on with a code that enables another button, and a code that disables
// leaves it alone.
void TestCmdmenu::onoffpor_data()
{
    QTest::addColumn<QString>("start");      // top back next end browse
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QString>("enabled");
    // From all off, T1 and B1 turn on top and back and bring browse with them, giving 11001. It is
    // the set for a form standing on its last record.
    QTest::newRow("after deleting the last") << "00000" << QStringList{"T1", "B1", "N0", "E0"} << "11001";
    QTest::newRow("ALL") << "00000" << QStringList{"ALL"} << "11111";
    QTest::newRow("one enabling code enables browse") << "00000" << QStringList{"3x"} << "00101";
    QTest::newRow("disabling leaves browse") << "11111" << QStringList{"T0", "E0"} << "01101";
}

// Needs a start string with one character per button, since at() does not allow an index past the
// end.
void TestCmdmenu::onoffpor()
{
    QFETCH(QString, start);
    QFETCH(QStringList, codes);
    QFETCH(QString, enabled);
    NavButtons n;
    for (int i = 0; i < NavButtons::Count; ++i)
        n.setEnabled(NavButtons::Button(i), start.at(i) == '1');
    n.onoffpor(codes);
    QString got;
    for (int i = 0; i < NavButtons::Count; ++i)
        got += n.isEnabled(NavButtons::Button(i)) ? '1' : '0';
    QCOMPARE(got, enabled);
}

// ---- rights --------------------------------------------------------------------------------

void TestCmdmenu::rights_data()
{
    QTest::addColumn<QString>("login");
    QTest::addColumn<QString>("cell");        // rights of menu pad 2, bar 1; "" = never loaded
    QTest::addColumn<bool>("fromMenu");
    QTest::addColumn<QString>("hideAdjust");
    QTest::addColumn<QString>("hidden");      // new query edit delete close save undo print adjust
    QTest::newRow("add refused") << "1" << "1011111111" << true << "0" << "100000000";
    QTest::newRow("delete refused") << "1" << "1111011111" << true << "0" << "000100000";
    QTest::newRow("print and adjust refused") << "1" << "1111100111" << true << "0" << "000000011";
    // The cell refuses nearly everything, but without a login it is not consulted.
    QTest::newRow("login off hides nothing") << "0" << "1000000000" << true << "0" << "000000000";
    QTest::newRow("cell never loaded") << "1" << "" << true << "0" << "000000000";
    // Without a cell, a menu cell for its name or an opener, the login lets the window only open.
    QTest::newRow("opened without arguments") << "1" << "1000000000" << false << "0" << "111100011";
    // This setting works apart from the rights: the login is off and the adjust button is hidden
    // all the same.
    QTest::newRow("hide_adjust_buttons") << "0" << "" << false << "1" << "000000001";
}

// Opens the form once under the rights of the row and checks the hidden buttons twice, before and
// after the bar has gone through other button sets.
void TestCmdmenu::rights()
{
    QFETCH(QString, login);
    QFETCH(QString, cell);
    QFETCH(bool, fromMenu);
    QFETCH(QString, hideAdjust);
    QFETCH(QString, hidden);
    Fixture fx;
    QVERIFY(fx.isValid());
    // The settings and the cell must be in place before the form opens, since the first check
    // follows directly on that.
    setSetting(QStringLiteral("login_required"), login);
    setSetting(QStringLiteral("hide_adjust_buttons"), hideAdjust);
    if (!cell.isEmpty())
        app()._xUr.setCell(2, 1, cell);
    // One record, so that edit is not refused for an empty table.
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("王小明"));
    // The arguments 2 and 1 are the menu position whose cell was set above. An empty list stands
    // for a form opened outside the menu.
    StaffForm *f = fx.openForm(fromMenu ? QVariantList{2, 1} : QVariantList{});
    QCOMPARE(hiddenSet(f->bar()), hidden);
    // A refused button stays hidden and disabled through later button sets.
    click(f->bar(), CmdButtons::editbtn);
    // Where edit itself is hidden, the click does nothing and the form is not in mode 3, so there
    // is nothing to undo.
    if (f->pcondflag() == 3)
        click(f->bar(), CmdButtons::abortbtn);
    QCOMPARE(hiddenSet(f->bar()), hidden);
    for (int i = 0; i < CmdButtons::Count; ++i) {
        if (hidden.at(i) == '1')
            QVERIFY(!f->bar()->button(CmdButtons::Button(i))->isEnabled());
    }
}

// ---- add, save and the continue question --------------------------------------------------

void TestCmdmenu::addSave_data()
{
    QTest::addColumn<QString>("noPrompt");
    QTest::addColumn<int>("answer");       // 0: no question expected
    QTest::addColumn<int>("modeAfter");
    QTest::addColumn<QString>("barAfter");
    QTest::addColumn<QString>("navAfter");
    QTest::addColumn<int>("ownAddSteps");
    QTest::newRow("No: idle") << "0" << int(BoxNo) << 2 << kIdle << "11111" << 1;
    QTest::newRow("Yes: the next new record") << "0" << int(BoxYes) << 1 << kEditing << "00000" << 2;
    // The setting drops the question, and the form behaves as if it had been answered No.
    QTest::newRow("no_continue_prompt") << "1" << 0 << 2 << kIdle << "11111" << 1;
}

// Adds a record beside an existing one, checks the state while adding, saves and compares what
// follows with the row.
void TestCmdmenu::addSave()
{
    QFETCH(QString, noPrompt);
    QFETCH(int, answer);
    QFETCH(int, modeAfter);
    QFETCH(QString, barAfter);
    QFETCH(QString, navAfter);
    QFETCH(int, ownAddSteps);
    Fixture fx;
    QVERIFY(fx.isValid());
    setSetting(QStringLiteral("no_continue_prompt"), noPrompt);
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("王小明"));
    StaffForm *f = fx.openForm();
    QCOMPARE(enabledSet(f->bar()), kIdle);

    // New puts the form in mode 1 with both flags set, leaves only save and undo enabled, switches
    // the navigator off and puts the focus in the empty key input.
    click(f->bar(), CmdButtons::newbtn);
    QCOMPARE(f->pcondflag(), 1);
    QVERIFY(f->pnewflag);
    QVERIFY(f->pupdmode);
    QCOMPARE(enabledSet(f->bar()), kEditing);
    QCOMPARE(navSet(f->navigator()), QStringLiteral("00000"));
    QCOMPARE(QApplication::focusWidget(), f->keyEdit());
    QVERIFY(f->keyEdit()->text().isEmpty());

    typeText(f->keyEdit(), QStringLiteral("S002"));
    typeText(f->nameEdit(), QStringLiteral("李大華"));
    fx.messenger().clear();
    // Queued before the click, because the question is asked and answered while the click is still
    // running.
    if (answer)
        fx.messenger().answer(answer);
    click(f->bar(), CmdButtons::savebtn);

    QCOMPARE(fx.storedName(QStringLiteral("S002")), QStringLiteral("李大華"));
    QCOMPARE(fx.messenger().texts(),
             answer ? QStringList{QStringLiteral("Y存檔完畢!是否繼續")} : QStringList{});
    QCOMPARE(f->pcondflag(), modeAfter);
    QCOMPARE(enabledSet(f->bar()), barAfter);
    QCOMPARE(navSet(f->navigator()), navAfter);
    QCOMPARE(f->ownAddSteps, ownAddSteps);
    // The code of a complete save; a save that meets a conflict has a 0 in first place.
    QCOMPARE(f->bar()->bar()->lastSaveCode(), QStringLiteral("11111111111"));
    if (modeAfter == 1) {
        QVERIFY(f->keyEdit()->text().isEmpty());   // a blank new record
        QVERIFY(f->pnewflag);
    } else {
        QCOMPARE(f->keyEdit()->text(), QStringLiteral("S002"));
        QVERIFY(!f->pnewflag);
        QVERIFY(!f->pupdmode);
    }
}

// ---- edit and undo ------------------------------------------------------------------------

void TestCmdmenu::editAndUndo()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    // Logging is turned on and the log created before the form opens, because the end of the test
    // reads the line that undo writes.
    setSetting(QStringLiteral("log_changes"), QStringLiteral("1"));
    QVERIFY(Crtvmlog());
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("王小明"));
    fx.addStaff(QStringLiteral("S002"), QStringLiteral("李大華"));
    StaffForm *f = fx.openForm();
    click(f->navigator(), NavButtons::endbtn);
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S002"));

    // Idle: the inputs take nothing.
    typeText(f->nameEdit(), QStringLiteral("X"));
    QCOMPARE(f->nameEdit()->text(), QStringLiteral("李大華"));

    click(f->bar(), CmdButtons::editbtn);
    QCOMPARE(f->pcondflag(), 3);
    QVERIFY(!f->pnewflag);
    QVERIFY(f->pupdmode);
    QCOMPARE(enabledSet(f->bar()), kEditing);
    QCOMPARE(navSet(f->navigator()), QStringLiteral("00000"));
    typeText(f->keyEdit(), QStringLiteral("9"));   // the document key is fixed while editing
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S002"));
    // Typing inserts at the cursor, so the old name has to be selected to be replaced.
    f->nameEdit()->selectAll();
    typeText(f->nameEdit(), QStringLiteral("李小華"));
    // The buffered view already holds the new name although nothing has been saved. Undo has to
    // discard it there too, not just in the input.
    QCOMPARE(f->master()->value(QStringLiteral("salesname")).toString(), QStringLiteral("李小華"));

    click(f->bar(), CmdButtons::abortbtn);
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S002"));
    QCOMPARE(f->nameEdit()->text(), QStringLiteral("李大華"));
    QCOMPARE(fx.storedName(QStringLiteral("S002")), QStringLiteral("李大華"));
    QCOMPARE(enabledSet(f->bar()), kIdle);
    QCOMPARE(navSet(f->navigator()), QStringLiteral("11111"));
    const QList<ChangeLogRow> log = readChangeLog();
    QVERIFY(!log.isEmpty());
    // The log line carries the undo button's caption, the key of the record shown and the title of
    // the form.
    QCOMPARE(log.last().cmdname, QStringLiteral("放棄"));
    QCOMPARE(log.last().tradeno, QStringLiteral("S002"));
    QCOMPARE(log.last().sysname, f->windowTitle());
}

// After an edit, Yes continues with the same record, whereas after an add it starts a new one.
void TestCmdmenu::editSaveContinues()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("王小明"));
    fx.addStaff(QStringLiteral("S002"), QStringLiteral("李大華"));
    StaffForm *f = fx.openForm();
    int ownEditSteps = 0;
    // Counts the edit steps: once for the click on edit and once when Yes starts the next round,
    // hence 2.
    f->bar()->bar()->steps(CommandBar::Edit).after = [&ownEditSteps] { ++ownEditSteps; };
    click(f->bar(), CmdButtons::editbtn);
    f->nameEdit()->selectAll();
    typeText(f->nameEdit(), QStringLiteral("王大明"));
    fx.messenger().answer(BoxYes);
    click(f->bar(), CmdButtons::savebtn);
    // Yes after editing: the same record is edited again, with the form's own edit steps.
    QCOMPARE(fx.storedName(QStringLiteral("S001")), QStringLiteral("王大明"));
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S001"));
    QCOMPARE(f->pcondflag(), 3);
    QVERIFY(!f->pnewflag);
    QVERIFY(f->pupdmode);
    QCOMPARE(ownEditSteps, 2);
    QCOMPARE(enabledSet(f->bar()), kEditing);
    QCOMPARE(navSet(f->navigator()), QStringLiteral("00000"));
}

void TestCmdmenu::queryAndPrintHooks_data()
{
    QTest::addColumn<int>("button");
    QTest::newRow("query runs seekprg") << int(CmdButtons::seabtn);
    QTest::newRow("print runs printprg") << int(CmdButtons::prnbtn);
}

// Both buttons share one course: the whole bar is disabled while the hook runs, and afterwards the
// form is idle with its flags cleared.
void TestCmdmenu::queryAndPrintHooks()
{
    QFETCH(int, button);
    Fixture fx;
    QVERIFY(fx.isValid());
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("王小明"));
    StaffForm *f = fx.openForm();
    CommandBar *bar = f->bar()->bar();
    // From the deleting mode that a delete answered No leaves.
    fx.messenger().answer(BoxNo);
    click(f->bar(), CmdButtons::delbtn);
    QCOMPARE(f->pcondflag(), 4);
    QStringList seen;   // the bar's set while a hook runs
    // These hooks replace the form's own, so no picker and no print window opens. Each notes the
    // bar's set as it is during the call, which cannot be seen after the click has returned.
    bar->seekprg = [&] { seen << QStringLiteral("seek ") + enabledSet(f->bar()); };
    bar->printprg = [&] { seen << QStringLiteral("print ") + enabledSet(f->bar()); };
    click(f->bar(), CmdButtons::Button(button));
    QCOMPARE(seen, QStringList{(button == CmdButtons::seabtn ? QStringLiteral("seek ") : QStringLiteral("print "))
                               + QStringLiteral("000000000")});
    QCOMPARE(f->pcondflag(), 2);
    QVERIFY(!f->pnewflag);
    QVERIFY(!f->pupdmode);
    QCOMPARE(enabledSet(f->bar()), kIdle);
}

// The bar has to switch the navigator both ways without having been given it: off when adding
// starts and on again after undo.
void TestCmdmenu::navigatorByName()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("王小明"));
    StaffForm *f = fx.openForm();
    // A form that does not hand its navigator to the bar: the one ppointer names is switched.
    f->bar()->bar()->setNavigator(nullptr);
    click(f->bar(), CmdButtons::newbtn);
    QCOMPARE(navSet(f->navigator()), QStringLiteral("00000"));
    click(f->bar(), CmdButtons::abortbtn);
    QCOMPARE(navSet(f->navigator()), QStringLiteral("11111"));
}

// Undo after an add does not return to the record shown before. The form opened on S001, but it
// ends on the last one, S002.
void TestCmdmenu::undoAfterAdd()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("王小明"));
    fx.addStaff(QStringLiteral("S002"), QStringLiteral("李大華"));
    StaffForm *f = fx.openForm();
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S001"));
    click(f->bar(), CmdButtons::newbtn);
    typeText(f->keyEdit(), QStringLiteral("S009"));
    click(f->bar(), CmdButtons::abortbtn);
    // The last record shows; nothing was stored; the add flag stays until the next action.
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S002"));
    QCOMPARE(fx.storedKeys(), (QStringList{"S001", "S002"}));
    // The blank row that the add put into the view is gone as well, so the view again matches the
    // store.
    QCOMPARE(f->master()->rowCount(), 2);
    QCOMPARE(f->pcondflag(), 2);
    QVERIFY(f->pnewflag);
    QCOMPARE(QApplication::focusWidget(), f->keyEdit());
}

// Without a record the edit is refused with a message, and the form stays in mode 2 with the idle
// set.
void TestCmdmenu::editRefusedOnEmptyTable()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    StaffForm *f = fx.openForm();
    click(f->bar(), CmdButtons::editbtn);
    QCOMPARE(fx.messenger().texts(), QStringList{QStringLiteral("S 無資料可修改，請點選新增功能")});
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(enabledSet(f->bar()), kIdle);
}

// F3 and F4 act as save and undo from inside an input, under the same conditions as their buttons.
void TestCmdmenu::functionKeys()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("王小明"));
    StaffForm *f = fx.openForm();
    // F3 while idle does nothing: save is disabled.
    QTest::keyClick(f->nameEdit(), Qt::Key_F3);
    QVERIFY(fx.messenger().texts().isEmpty());
    QCOMPARE(f->pcondflag(), 2);

    click(f->bar(), CmdButtons::editbtn);
    f->nameEdit()->selectAll();
    typeText(f->nameEdit(), QStringLiteral("王大明"));
    QTest::keyClick(f->nameEdit(), Qt::Key_F4);   // undo
    QCOMPARE(f->pcondflag(), 2);
    QCOMPARE(f->nameEdit()->text(), QStringLiteral("王小明"));

    click(f->bar(), CmdButtons::editbtn);
    f->nameEdit()->selectAll();
    typeText(f->nameEdit(), QStringLiteral("王大明"));
    // F3 leads to the same question about continuing as the save button, so it needs an answer in
    // the queue.
    fx.messenger().answer(BoxNo);
    QTest::keyClick(f->nameEdit(), Qt::Key_F3);   // save
    QCOMPARE(fx.storedName(QStringLiteral("S001")), QStringLiteral("王大明"));
    QCOMPARE(f->pcondflag(), 2);
}

// ---- delete -------------------------------------------------------------------------------

void TestCmdmenu::deleteRecord_data()
{
    QTest::addColumn<QString>("at");          // the record to delete
    QTest::addColumn<int>("answer");
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("nav");         // top back next end browse
    QTest::addColumn<bool>("ask");            // pdelask
    QTest::newRow("the last") << "S003" << int(BoxYes) << QStringList{"S001", "S002"} << "S002" << "11001" << true;
    // S003 is now the last record, yet next and end stay enabled. The shorter set appears only
    // when the last record itself was deleted.
    QTest::newRow("a middle one") << "S002" << int(BoxYes) << QStringList{"S001", "S003"} << "S003" << "11111"
                                  << true;
    QTest::newRow("answered No") << "S002" << int(BoxNo) << QStringList{"S001", "S002", "S003"} << "S002"
                                 << "11111" << true;
    // The answer 0 means that none is queued, since no question may come.
    QTest::newRow("pdelask off: no question") << "S002" << 0 << QStringList{"S001", "S003"} << "S003" << "11111"
                                              << false;
}

// Walks to the record of the row, deletes it and compares the store, the record shown and both
// button sets.
void TestCmdmenu::deleteRecord()
{
    QFETCH(QString, at);
    QFETCH(int, answer);
    QFETCH(QStringList, stored);
    QFETCH(QString, shown);
    QFETCH(QString, nav);
    QFETCH(bool, ask);
    Fixture fx;
    QVERIFY(fx.isValid());
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("甲"));
    fx.addStaff(QStringLiteral("S002"), QStringLiteral("乙"));
    fx.addStaff(QStringLiteral("S003"), QStringLiteral("丙"));
    StaffForm *f = fx.openForm();
    click(f->navigator(), NavButtons::topbtn);
    // The row must name a record that exists: next stops at the last one, so an unknown key would
    // keep this loop going forever.
    while (f->keyEdit()->text() != at)
        click(f->navigator(), NavButtons::nextbtn);

    // Set on the command bar of this form, so it can be changed after opening.
    f->bar()->bar()->pdelask = ask;
    fx.messenger().clear();
    if (answer)
        fx.messenger().answer(answer);
    click(f->bar(), CmdButtons::delbtn);
    if (ask) {
        QCOMPARE(fx.messenger().texts(), QStringList{QStringLiteral("是否確定刪除?")});
        const BoxRequest q = fx.messenger().requests().last();
        QCOMPARE(q.caption, QStringLiteral("訊息視窗"));
        QCOMPARE(q.icon, BoxIcon::Question);
        QCOMPARE(q.buttons, (QList<int>{BoxNo, BoxYes}));   // No first: the default
    } else {
        QCOMPARE(fx.messenger().texts(), QStringList{});
    }
    QCOMPARE(fx.storedKeys(), stored);
    QCOMPARE(f->keyEdit()->text(), shown);
    QCOMPARE(f->pcondflag(), 4);   // stays until the next action
    QVERIFY(!f->pnewflag);
    QCOMPARE(enabledSet(f->bar()), kIdle);
    QCOMPARE(navSet(f->navigator()), nav);
}

// ---- navigator ----------------------------------------------------------------------------

void TestCmdmenu::navigate()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    fx.addStaff(QStringLiteral("S002"), QStringLiteral("乙"));
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("甲"));   // the index order rules
    fx.addStaff(QStringLiteral("S003"), QStringLiteral("丙"));
    StaffForm *f = fx.openForm();
    fpointer *n = f->navigator();

    click(n, NavButtons::topbtn);
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S001"));
    QCOMPARE(f->nameEdit()->text(), QStringLiteral("甲"));
    // On the first record top and back are off.
    QCOMPARE(navSet(n), QStringLiteral("00111"));

    click(n, NavButtons::nextbtn);
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S002"));
    QCOMPARE(navSet(n), QStringLiteral("11111"));

    click(n, NavButtons::endbtn);
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S003"));
    QCOMPARE(navSet(n), QStringLiteral("11001"));

    // Past the last: the message, the form stays on the last record.
    fx.messenger().clear();
    // Called directly, because the next button is disabled on the last record and a click would
    // not reach the step.
    f->navigator()->nav()->next();
    QCOMPARE(fx.messenger().texts(), QStringList{QStringLiteral("已最後一筆")});
    QCOMPARE(fx.messenger().requests().last().caption, QStringLiteral("訊息視窗"));
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S003"));

    click(n, NavButtons::backbtn);
    click(n, NavButtons::backbtn);
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S001"));
    // Stepping back onto the first record does not switch anything off. Only the next attempt,
    // which finds nothing before S001, gives the message and the set 00111.
    QCOMPARE(navSet(n), QStringLiteral("11111"));
    fx.messenger().clear();
    click(n, NavButtons::backbtn);
    QCOMPARE(fx.messenger().texts(), QStringList{QStringLiteral("已最上一筆")});
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S001"));
    QCOMPARE(navSet(n), QStringLiteral("00111"));

    // The browse list positions the form on the picked record.
    whenSeekOpens([](seekwindow *s) {
        QTableView *g = s->grid()->Grid1();
        // Rows count from 0, so row 1 is the second record, S002. Return picks it and closes the
        // list.
        g->setCurrentIndex(g->model()->index(1, 0));
        QTest::keyClick(g, Qt::Key_Return);
    });
    click(n, NavButtons::browbtn);
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S002"));
}

// On an empty table each of the four steps gives a message and leaves the buttons enabled, so the
// following click still gets through. The texts for top and end start with an S; those for back
// and next do not.
void TestCmdmenu::navigateEmpty()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    StaffForm *f = fx.openForm();
    fpointer *n = f->navigator();
    click(n, NavButtons::topbtn);
    click(n, NavButtons::endbtn);
    click(n, NavButtons::backbtn);
    click(n, NavButtons::nextbtn);
    QCOMPARE(fx.messenger().texts(), (QStringList{"S檔內無任何資料", "S檔內無任何資料", "檔內無任何資料", "檔內無任何資料"}));
    QCOMPARE(fx.messenger().requests().at(2).caption, QStringLiteral("訊息視窗"));
    QCOMPARE(navSet(n), QStringLiteral("11111"));   // nothing changed
}

// ---- failed saves -------------------------------------------------------------------------

void TestCmdmenu::conflictKeepsInput()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("王小明"));
    StaffForm *f = fx.openForm();
    click(f->bar(), CmdButtons::editbtn);
    f->nameEdit()->selectAll();
    typeText(f->nameEdit(), QStringLiteral("王大明"));

    // Another station saves the same record meanwhile.
    {
        QSqlDatabase other = fx.otherStation();
        db::WriteTransaction t(other);
        QSqlQuery q(other);
        QVERIFY(q.exec(QStringLiteral("UPDATE sales SET salesname = '王中明' WHERE salesno = 'S001'")));
        QVERIFY(t.commit());
    }

    fx.messenger().clear();
    click(f->bar(), CmdButtons::savebtn);
    QCOMPARE(fx.messenger().texts(), QStringList{QStringLiteral("S存檔不成功!請檢查及重新輸入!(01111111111)")});
    // Eleven places as in a complete save, with a 0 in the first.
    QCOMPARE(f->bar()->bar()->lastSaveCode(), QStringLiteral("01111111111"));
    QCOMPARE(fx.storedName(QStringLiteral("S001")), QStringLiteral("王中明"));
    // The clerk's input is kept, the form still edits, save and undo still work.
    QCOMPARE(f->nameEdit()->text(), QStringLiteral("王大明"));
    QCOMPARE(f->master()->value(QStringLiteral("salesname")).toString(), QStringLiteral("王大明"));
    QCOMPARE(f->pcondflag(), 3);
    QCOMPARE(enabledSet(f->bar()), kEditing);

    click(f->bar(), CmdButtons::abortbtn);
    QCOMPARE(f->pcondflag(), 2);
}

void TestCmdmenu::saveRefusedOnBadKey_data()
{
    QTest::addColumn<bool>("byKey");
    QTest::newRow("save button") << false;
    QTest::newRow("F3") << true;
}

// A number that is already in use must stop the save, whichever way it is started. F3 is sent to
// the key input itself, directly after the typing.
void TestCmdmenu::saveRefusedOnBadKey()
{
    QFETCH(bool, byKey);
    Fixture fx;
    QVERIFY(fx.isValid());
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("王小明"));
    StaffForm *f = fx.openForm();
    click(f->bar(), CmdButtons::newbtn);
    typeText(f->keyEdit(), QStringLiteral("S001"));   // a staff number that exists
    fx.messenger().clear();
    if (byKey)
        QTest::keyClick(f->keyEdit(), Qt::Key_F3);
    else
        click(f->bar(), CmdButtons::savebtn);
    // The key input refuses the number; the save does not run and the input stays.
    QCOMPARE(fx.messenger().texts(), QStringList{KeyInput::existsText()});
    QCOMPARE(fx.storedKeys(), QStringList{QStringLiteral("S001")});
    QCOMPARE(f->pcondflag(), 1);
    QCOMPARE(f->keyEdit()->text(), QStringLiteral("S001"));
    QCOMPARE(enabledSet(f->bar()), kEditing);
}

// ---- close --------------------------------------------------------------------------------

void TestCmdmenu::closeLogsKey()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    setSetting(QStringLiteral("log_changes"), QStringLiteral("1"));
    QVERIFY(Crtvmlog());
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("王小明"));
    // Closing may delete the form, so it is held by a guarded pointer and not used after the
    // click. The title expected in the log is therefore written out below.
    QPointer<StaffForm> f = fx.openForm();
    QSignalSpy released(f.data(), &stdforms::released);
    click(f->bar(), CmdButtons::closebtn);
    QCOMPARE(released.size(), 1);
    const QList<ChangeLogRow> log = readChangeLog();
    QVERIFY(!log.isEmpty());
    QCOMPARE(log.last().tradeno, QStringLiteral("S001"));
    QCOMPARE(log.last().sysname, QStringLiteral("員工基本資料管理系統"));
    QCOMPARE(log.last().cmdname, QStringLiteral("closebtn"));   // no caption for this button
}

void TestCmdmenu::adjustOpensTheFormsWindow()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    int opened = 0;
    FormFactory::instance().registerForm(QStringLiteral("Scr_sales"), [&opened]() -> stdforms * {
        ++opened;
        return nullptr;   // nothing to show: the factory answers "NOSHOW"
    });
    StaffForm *f = fx.openForm();
    click(f->bar(), CmdButtons::showbtn);
    QCOMPARE(opened, 1);
    // The factory outlives this test and the maker refers to the local counter, so the
    // registration must be taken back before the test ends.
    FormFactory::instance().unregisterForm(QStringLiteral("Scr_sales"));
    click(f->bar(), CmdButtons::showbtn);   // no such window: nothing happens
    QCOMPARE(opened, 1);
}

// ---- English ------------------------------------------------------------------------------

void TestCmdmenu::englishTexts()
{
    Fixture fx;
    QVERIFY(fx.isValid());
    setSetting(QStringLiteral("english_ui"), QStringLiteral("!"));
    fx.addStaff(QStringLiteral("S001"), QStringLiteral("Wang"));
    StaffForm *f = fx.openForm();
    QCOMPARE(f->bar()->button(CmdButtons::newbtn)->text(), QStringLiteral(" New&A"));
    QCOMPARE(f->bar()->button(CmdButtons::abortbtn)->toolTip(), QStringLiteral("abort data"));
    QCOMPARE(f->navigator()->button(NavButtons::endbtn)->toolTip(), QStringLiteral(" End data"));

    // Saving without having changed anything still counts as a success and brings the question.
    click(f->bar(), CmdButtons::editbtn);
    fx.messenger().answer(BoxNo);
    click(f->bar(), CmdButtons::savebtn);
    fx.messenger().answer(BoxNo);
    click(f->bar(), CmdButtons::delbtn);
    // There is one record and the delete was answered No, so next finds nothing further and gives
    // the third message.
    click(f->navigator(), NavButtons::nextbtn);
    QCOMPARE(fx.messenger().texts(),
             (QStringList{"YSave success! To continue", "Are you sure you deleted?", "Has been for the last data"}));
    // Index 1 is the delete question, between the save question and the navigator's message.
    QCOMPARE(fx.messenger().requests().at(1).caption, QStringLiteral("Message window"));
}

// Supplies main() with a QApplication; the moc file below is needed because the test class is
// declared in this source file.
QTEST_MAIN(TestCmdmenu)
#include "tst_cmdmenu.moc"

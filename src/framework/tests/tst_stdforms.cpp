// The standard form set: the opening sequence, rights, placement, the site-script hook, the entry
// line, the edit menu, the function keys, and the form factory's modal and modeless windows.

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/rights.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "testsupport/tempsite.h"

#include <QFile>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

using namespace vm;

namespace {

// A data-entry window with a command bar, a report bar, a key input and a label.
class sampleform : public stdforms
{
public:
    // The name is a parameter so that tests can register the same class a second time with other
    // properties, as "placed" and "owncolour" do.
    explicit sampleform(const QString &name = QStringLiteral("sampleform"))
        : stdforms(name)
    {
    }
    // Each hook appends its own name and the value of puserright at that moment, so rights() can
    // check both the order of the hooks and that the rights are still ten blanks until onInit.
    QStringList steps;
    QVariantList initArgs;
    // Counted by the click handlers of savebtn and abortbtn, so a key press that reaches a
    // disabled button leaves both at 0.
    int saves = 0;
    int undos = 0;
    int activations = 0;
    // placement() compares against the literal 33, 44, so a change here has to be made there too.
    QPoint designPos{33, 44};
    // Gives null when the path finds nothing or finds something other than a push button; the
    // callers use the result without checking.
    QPushButton *button(const QString &path) const
    {
        return qobject_cast<QPushButton *>(control(path));
    }

protected:
    // Object names are what control() resolves, so every child must have its parent and its name
    // before a path such as cmdmenu1.savebtn is looked up further down.
    void buildControls() override
    {
        steps << QStringLiteral("controls:") + puserright;
        // entryLine() expects this title as the sysname of the change log row.
        setWindowTitle(QStringLiteral("房型資料建立"));
        resize(320, 200);
        move(designPos);
        auto *label = new QLabel(QStringLiteral("房型"), this);
        label->setObjectName(QStringLiteral("label1"));
        // A bare widget plays the key input. With the line edit named text1 inside it, the default
        // pgetkey, Form1.fgetkey1.text1, leads to a real control.
        auto *key = new QWidget(this);
        key->setObjectName(QStringLiteral("fgetkey1"));
        auto *text = new QLineEdit(key);
        text->setObjectName(QStringLiteral("text1"));
        // Focus given to fgetkey1 lands in text1. F5 targets the container, and functionKeys()
        // expects the line edit to end up with the focus.
        key->setFocusProxy(text);
        auto *bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("cmdmenu1"));
        auto *row = new QHBoxLayout(bar);
        for (const char *n : {"newbtn", "seabtn", "editbtn", "delbtn", "closebtn", "savebtn",
                              "abortbtn", "prnbtn", "showbtn"}) {
            auto *b = new QPushButton(QString::fromLatin1(n), bar);
            b->setObjectName(QString::fromLatin1(n));
            row->addWidget(b);
        }
        // Save and undo start disabled, which is the idle state functionKeys() begins from. The
        // lookup works here because the bar's buttons were named in the loop above.
        button(QStringLiteral("cmdmenu1.savebtn"))->setEnabled(false);
        button(QStringLiteral("cmdmenu1.abortbtn"))->setEnabled(false);
        connect(button(QStringLiteral("cmdmenu1.savebtn")), &QPushButton::clicked, this, [this] { ++saves; });
        connect(button(QStringLiteral("cmdmenu1.abortbtn")), &QPushButton::clicked, this, [this] { ++undos; });
        auto *rep = new QWidget(this);
        rep->setObjectName(QStringLiteral("prtseter1"));
        // These buttons get no layout of their own: the tests only read whether they are hidden
        // and enabled, never where they are.
        for (const char *n : {"prtbtn", "prvbtn", "trsbtn", "prtsetbtn", "exportbtn", "prgsetbtn"}) {
            auto *b = new QPushButton(QString::fromLatin1(n), rep);
            b->setObjectName(QString::fromLatin1(n));
        }
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(label);
        layout->addWidget(key);
        layout->addWidget(bar);
        layout->addWidget(rep);
    }
    void onForm1Init() override { steps << QStringLiteral("form1:") + puserright; }
    void onActivate() override { ++activations; }
    void onInit(const QVariantList &args) override
    {
        initArgs = args;
        steps << QStringLiteral("init:") + puserright;
    }
};

// A picker: modal, hands back its pkeyvalue.
class seekthing : public stdforms
{
public:
    seekthing() : stdforms(QStringLiteral("seekthing")) {}
    // Makes showForm() wait for the picker, so that its pkeyvalue can be handed back as the result
    // of the call.
    bool isModalWindow() const override { return true; }

protected:
    void onInit(const QVariantList &args) override
    {
        // value(0) of an empty list is an invalid variant, whose text is empty, so opening without
        // arguments does no harm.
        pkeyvalue = args.value(0).toString();
        // A zero timer fires only once an event loop runs, so the release comes after the window
        // is up and not in the middle of its opening. Opened with A01, the picker hands back
        // A01-picked.
        QTimer::singleShot(0, this, [this] {
            pkeyvalue += QStringLiteral("-picked");
            release();
        });
    }
};

// A failed QVERIFY returns from this helper only: the test is marked as failed but its caller
// carries on. The file is closed when f goes out of scope, so the script is complete on disk
// before a form is opened.
void writeScript(const QString &name, const QByteArray &text)
{
    QFile f(QDir(siteScriptFolder()).filePath(name));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(text);
}

int logRows()
{
    return changeLogRowCount();
}

} // namespace

// Most tests open a form through the FormFactory singleton, look at it and release it. Tests that
// need other properties register their own creator, because properties such as pxytype and pscrprg
// have to be set before the opening sequence reads them.
class TestStdforms : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row. The factory outlives the tests, so both
    // forms are registered again here; this puts the plain sampleform back after siteScript() has
    // replaced its creator.
    void init()
    {
        m_site = std::make_unique<test::TempSite>();
        QVERIFY(m_site->isValid());
        FormFactory::instance().setMainArea(nullptr);
        FormFactory::instance().registerForm(QStringLiteral("sampleform"), [] { return new sampleform; });
        FormFactory::instance().registerForm(QStringLiteral("seekthing"), [] { return new seekthing; });
    }
    // Runs even when a check failed and the test returned early. The main area is then still set
    // although the test's local QMdiArea is gone, so it is cleared here as well as at the end of
    // the tests.
    void cleanup()
    {
        FormFactory::instance().setMainArea(nullptr);
        m_site.reset();
    }

    // The form is only constructed, never opened, so these are the values a window has before its
    // own code or a creator changes them.
    void defaults()
    {
        sampleform f;
        // The object name is Form1 and not the name passed to the constructor, which is why the
        // default paths below start with Form1.
        QCOMPARE(f.objectName(), QStringLiteral("Form1"));
        QCOMPARE(f.pcondflag(), 2);
        // One character for each right; ten blanks mean that no rights have been worked out yet.
        QCOMPARE(f.puserright, QString(10, QLatin1Char(' ')));
        QCOMPARE(f.pgetkey, QStringLiteral("Form1.fgetkey1.text1"));
        QCOMPARE(f.ppointer, QStringLiteral("Form1.fpointer1"));
        QCOMPARE(f.pcmdmenu, QStringLiteral("Form1.cmdmenu1"));
        QCOMPARE(f.pfocus_f5, QStringLiteral("Form1.fgetkey1"));
        QCOMPARE(f.pfocus_f6, QStringLiteral("Form1.xbrowse1.grid1"));
        QCOMPARE(f.pfocus_f7, QStringLiteral("Form1.getkey1"));
        QVERIFY(f.pfocus_f8.isEmpty() && f.pfocus_f12.isEmpty());
        QCOMPARE(f.psetbackcolor, 1);
        QCOMPARE(f.pxytype, 0);
        QCOMPARE(f.peoffile, QStringLiteral("@"));
        QCOMPARE(f.psqlmainfield, QStringLiteral("tradeno"));
        QCOMPARE(f.psqlmaindbf, QStringLiteral("outp"));
        QCOMPARE(f.psqlmaintable, QStringLiteral("outp_v"));
        QVERIFY(!f.psqlquery && !f.pcsview && !f.pnewflag && !f.pupdmode && !f.pshowmark);
        QVERIFY(!(f.windowFlags() & Qt::WindowCloseButtonHint));
    }

    // A right string has ten characters, 1 for granted and 0 for refused. In 1011111111 the second
    // is refused, which hides newbtn on the command bar and prtbtn on the report bar; 1000000000
    // leaves only the first, and all twelve governed buttons go. The buttons closebtn, savebtn and
    // abortbtn are in no list, so they must stay in every row.
    void rights_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QVariantList>("args");
        QTest::addColumn<QString>("cell");     // rights of cell (2, 1); empty: never loaded
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("col");
        QTest::addColumn<QString>("row");
        QTest::addColumn<QStringList>("hidden");
        const QString blanks(10, QLatin1Char(' '));
        // The arguments 2 and 1 name the menu cell, and pmenucol and pmenurow keep them as two
        // digits, 02 and 01.
        QTest::newRow("menu cell, login on") << "1" << QVariantList{2, 1} << "1011111111"
                                             << "1011111111" << "02" << "01"
                                             << QStringList{"newbtn", "prtbtn"};
        // With the login off the cell's string is not taken over even though it is loaded:
        // puserright stays blank and nothing is hidden, but the column and row are still recorded.
        QTest::newRow("menu cell, login off") << "0" << QVariantList{2, 1} << "1011111111" << blanks
                                              << "02" << "01" << QStringList{};
        // With the login on, a window opened without a cell (no menu cell for its name, no
        // opener here) may only open.
        const QStringList governed{"newbtn", "seabtn", "editbtn", "delbtn", "prnbtn", "showbtn",
                                   "prtbtn", "prvbtn", "trsbtn", "prtsetbtn", "exportbtn", "prgsetbtn"};
        QTest::newRow("no arguments") << "1" << QVariantList{} << "1011111111" << "1000000000" << ""
                                      << "" << governed;
        // Without a cell the login setting decides: off gives all ten rights, on gives only the
        // first, as in the row above.
        QTest::newRow("no arguments, login off") << "0" << QVariantList{} << "" << "1111111111" << ""
                                                 << "" << QStringList{};
        // The empty cell column makes rights() skip setCell(), and a cell that was never loaded
        // refuses nothing.
        QTest::newRow("cell never loaded") << "1" << QVariantList{2, 1} << "" << "1111111111" << "02"
                                           << "01" << QStringList{};
        // A second argument of 0 gives all rights, and the numbers are kept without padding: 5 and
        // 0, not 05 and 00.
        QTest::newRow("function number") << "1" << QVariantList{5, 0} << "" << "1111111111" << "5"
                                         << "0" << QStringList{};
        // One number is not enough to name a cell, so the column and row stay blank and the loaded
        // string plays no part.
        QTest::newRow("one argument") << "1" << QVariantList{2} << "0000000000" << "1000000000" << ""
                                      << "" << governed;
        // The numbers 3 and 4 after a text are not read as a cell: the result is the same as with
        // no arguments at all.
        QTest::newRow("picker arguments") << "1" << QVariantList{QStringLiteral("A01"), 3, 4} << ""
                                          << "1000000000" << "" << "" << governed;
        // Even with the first right refused the window still opens, since rights() requires o.ok
        // for this row too; only the buttons go.
        QTest::newRow("everything refused") << "1" << QVariantList{2, 1} << "0000000000"
                                            << "0000000000" << "02" << "01"
                                            << QStringList{"newbtn", "seabtn", "editbtn", "delbtn",
                                                           "prnbtn", "showbtn", "prtbtn", "prvbtn",
                                                           "trsbtn", "prtsetbtn", "exportbtn",
                                                           "prgsetbtn"};
    }
    // The login setting and the cell must be in place before open(), because the rights are worked
    // out during the opening sequence and nothing here recalculates them later.
    void rights()
    {
        QFETCH(QString, login);
        QFETCH(QVariantList, args);
        QFETCH(QString, cell);
        QFETCH(QString, right);
        QFETCH(QString, col);
        QFETCH(QString, row);
        QFETCH(QStringList, hidden);
        setSetting(QStringLiteral("login_required"), login);
        if (!cell.isEmpty())
            app()._xUr.setCell(2, 1, cell);
        const FormFactory::Opened o = FormFactory::instance().open(QStringLiteral("sampleform"), args);
        QVERIFY(o.ok && o.form);
        // The cast holds because init() registered a creator for this name that returns a
        // sampleform.
        auto *f = static_cast<sampleform *>(o.form.data());
        QCOMPARE(f->puserright, right);
        QCOMPARE(f->pmenucol, col);
        QCOMPARE(f->pmenurow, row);
        // The script and Form1 run before the rights are known; the form's own init after.
        QCOMPARE(f->steps, (QStringList{"controls:" + QString(10, ' '), "form1:" + QString(10, ' '),
                                        "init:" + right}));
        QCOMPARE(f->initArgs, args);
        // Goes over every button of both bars, so a button hidden without being listed fails as
        // much as one that should be hidden and is not. isHidden() is used because it tells the
        // button's own state, whatever its parents show.
        for (const QString &bar : {QStringLiteral("cmdmenu1"), QStringLiteral("prtseter1")}) {
            for (QPushButton *b : f->control(bar)->findChildren<QPushButton *>()) {
                const bool shouldHide = hidden.contains(b->objectName());
                QVERIFY2(b->isHidden() == shouldHide, qPrintable(b->objectName()));
                QCOMPARE(stdforms::hiddenByRights(b), shouldHide);
                if (shouldHide)
                    QVERIFY(!b->isEnabled());
            }
        }
        // A button hidden by the rights stays hidden when the bar enables it again.
        if (!hidden.isEmpty()) {
            // The path is fixed to cmdmenu1, so a row's hidden list must begin with a button of
            // that bar; newbtn comes first in each non-empty list. A report button there would
            // make the lookup return null.
            QPushButton *b = f->button(QStringLiteral("cmdmenu1.") + hidden.first());
            b->setEnabled(true);
            QEvent activate(QEvent::WindowActivate);
            // sendEvent() delivers before it returns, so the check that follows already sees how
            // the form reacted to being activated.
            QCoreApplication::sendEvent(f, &activate);
            QVERIFY(b->isHidden());
        }
        f->release();
    }

    // Types 0 and 9 lie outside the range 1 to 5 and leave the window where its own code put it; 2
    // and 4 use the anchors set in placement(), and 5 needs none.
    void placement_data()
    {
        QTest::addColumn<int>("xytype");
        QTest::addColumn<bool>("inArea");
        QTest::newRow("0 keeps the design position") << 0 << false;
        QTest::newRow("2 at the second anchor") << 2 << true;
        QTest::newRow("4 at the fourth anchor") << 4 << true;
        QTest::newRow("5 centred") << 5 << true;
        QTest::newRow("9 keeps the design position") << 9 << false;
    }
    void placement()
    {
        QFETCH(int, xytype);
        QFETCH(bool, inArea);
        QMdiArea area;
        // Room for the window as large as its contents need, so every anchor keeps it inside.
        area.resize(1400, 900);
        area.show();
        // Set before open(), so that the form is wrapped in a sub-window of this area; the checks
        // below read the position of that sub-window and not of the form.
        FormFactory::instance().setMainArea(&area);
        AppContext &c = app();
        // Fractions are used on purpose: they show that the product is rounded to pixels at the
        // end and the anchor itself is not cut to whole rows or columns.
        c._xtop2 = 3.75;
        c._xleft2 = 0.5;
        c._xtop4 = 10;
        c._xleft4 = 0;
        // xytype is captured by value and set on the new form before it is returned, since the
        // window is placed while it opens.
        FormFactory::instance().registerForm(QStringLiteral("placed"), [xytype] {
            auto *f = new sampleform(QStringLiteral("placed"));
            f->pxytype = xytype;
            return f;
        });
        const FormFactory::Opened o = FormFactory::instance().open(QStringLiteral("placed"));
        QVERIFY(o.form);
        auto *sub = qobject_cast<QMdiSubWindow *>(o.form->parentWidget());
        QVERIFY(sub);
        // Guards the data table: the inArea column has to agree with the range of types that are
        // placed.
        QCOMPARE(inArea, xytype >= 1 && xytype <= 5);
        // The sub-window takes the window's design size, and its design position unless placed.
        QVERIFY(sub->widget()->width() >= 320 && sub->widget()->height() >= 200);
        if (!inArea)
            QCOMPARE(sub->pos(), QPoint(33, 44));
        // The top counts rows of the font's height, the left columns of its character width.
        const QFontMetricsF fm(QApplication::font());
        switch (xytype) {
        // With a font 16 pixels high and 8 wide on average, the expected place is x = 0.5 * 8 = 4
        // and y = 3.75 * 16 = 60.
        case 2: QCOMPARE(sub->pos(), QPoint(qRound(0.5 * fm.averageCharWidth()), qRound(3.75 * fm.height()))); break;
        case 4: QCOMPARE(sub->pos(), QPoint(0, qRound(10 * fm.height()))); break;
        case 5: {
            const QPoint centre = sub->geometry().center();
            const QPoint want = area.viewport()->rect().center();
            // QRect::center() rounds to whole pixels, so each axis may be one off when the sizes
            // differ in being odd or even; a distance of 2 allows for both axes.
            QVERIFY2((centre - want).manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(centre.x()).arg(centre.y())));
            break;
        }
        default: break;
        }
        o.form->release();
        FormFactory::instance().setMainArea(nullptr);

        // Without a main window: a window of its own, at its design position unless placed.
        if (xytype == 0 || xytype == 9) {
            // The main area was cleared just above, so the same registered form now opens as a
            // top-level window.
            const FormFactory::Opened top = FormFactory::instance().open(QStringLiteral("placed"));
            QVERIFY(top.form && top.form->isWindow());
            QCOMPARE(top.form->pos(), QPoint(33, 44));
            top.form->release();
        }
    }

    // The file names are written in different cases, Scr_sampleform.js and scr_SAMPLEFORM.js, and
    // both have to be found for the form sampleform. A name in pscrprg is given without its .js
    // ending.
    void siteScript_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("scrprg");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("fails");
        QTest::newRow("no script") << "" << QByteArray() << "" << "房型" << false;
        QTest::newRow("Scr_ and the form's name") << "Scr_sampleform.js"
                                                  << QByteArray("ooKey.label1.caption = '房型代號';")
                                                  << "" << "房型代號" << false;
        QTest::newRow("named by pscrprg") << "myscript.js"
                                          << QByteArray("ooKey.label1.caption = '自訂';")
                                          << "myscript" << "自訂" << false;
        // The first statement succeeds and the second fails. The caption x shows that what a
        // script did before its error stays in effect.
        QTest::newRow("failing script") << "scr_SAMPLEFORM.js"
                                        << QByteArray("ooKey.label1.caption = 'x'; ooKey.nosuch.visible = false;")
                                        << "" << "x" << true;
    }
    void siteScript()
    {
        QFETCH(QString, file);
        QFETCH(QByteArray, script);
        QFETCH(QString, scrprg);
        QFETCH(QString, caption);
        QFETCH(bool, fails);
        if (!file.isEmpty())
            writeScript(file, script);
        // Replaces the creator from init(), so that pscrprg is already set when the opening
        // sequence looks for the script. An empty scrprg leaves the search to the form's name.
        FormFactory::instance().registerForm(QStringLiteral("sampleform"), [scrprg] {
            auto *f = new sampleform;
            f->pscrprg = scrprg;
            return f;
        });
        // Drops earlier messages, so that the comparison below sees only what opening the form
        // produced.
        m_site->messenger().clear();
        const FormFactory::Opened o = FormFactory::instance().open(QStringLiteral("sampleform"), {2, 1});
        QVERIFY(o.ok && o.form);
        // Checked for the failing script too: an error in a site script must not keep the window
        // from opening.
        QVERIFY(o.form->isVisible());
        QCOMPARE(qobject_cast<QLabel *>(o.form->control(QStringLiteral("Form1.label1")))->text(), caption);
        if (fails) {
            // The message must name the file as it is spelled on disk, so the path is built from
            // the row's own file name.
            const QString path = QDir(siteScriptFolder()).filePath(file);
            QCOMPARE(m_site->messenger().texts(),
                     QStringList{QStringLiteral("W調整程式") + path + QStringLiteral("有誤,請修正")});
        } else {
            QVERIFY(m_site->messenger().texts().isEmpty());
        }
        o.form->release();
    }

    void colour()
    {
        // Red is the low byte and green the next one: 255 + 256 * 128 = 33023 must come out as the
        // colour 255, 128, 0. It is set before opening, when the form takes its background.
        app()._xformrgb = 255 + 256 * 128; // red 255, green 128
        const FormFactory::Opened o = FormFactory::instance().open(QStringLiteral("sampleform"));
        QCOMPARE(o.form->palette().color(QPalette::Window), QColor(255, 128, 0));
        o.form->release();
        FormFactory::instance().registerForm(QStringLiteral("owncolour"), [] {
            auto *f = new sampleform(QStringLiteral("owncolour"));
            // With 0 the form leaves its background alone; the default of 1 takes the shared
            // colour, as the first half of this test shows.
            f->psetbackcolor = 0;
            return f;
        });
        const FormFactory::Opened own = FormFactory::instance().open(QStringLiteral("owncolour"));
        QVERIFY(own.form->palette().color(QPalette::Window) != QColor(255, 128, 0));
        own.form->release();
    }

    void entryLine()
    {
        setSetting(QStringLiteral("log_changes"), QStringLiteral("1"));
        // The table has to exist first, because opening a form does not create it, as the end of
        // this test shows.
        QVERIFY(ensureChangeLogTable());
        const int before = logRows();
        // The count is taken after both the opening and the release, so one more row also proves
        // that leaving the window writes none.
        FormFactory::instance().open(QStringLiteral("sampleform")).form->release();
        QCOMPARE(logRows(), before + 1);
        const ChangeLogRow row = readChangeLog().last();
        QCOMPARE(row.sysname, QStringLiteral("房型資料建立"));
        QCOMPARE(row.tradeno, QStringLiteral("進入處理"));
        // The command name is the form's object name, which is Form1 for every form here, not the
        // name it was registered under.
        QCOMPARE(row.cmdname, QStringLiteral("Form1"));

        // A switch that is not '1' writes no entry line, even while the table is there.
        for (const char *off : {" ", "0"}) {
            setSetting(QStringLiteral("log_changes"), QString::fromLatin1(off));
            FormFactory::instance().open(QStringLiteral("sampleform")).form->release();
            QCOMPARE(logRows(), before + 1);
        }
        setSetting(QStringLiteral("log_changes"), QStringLiteral("1"));

        // No table file, no line, no complaint.
        QVERIFY(QFile::remove(changeLogPath()));
        m_site->messenger().clear();
        FormFactory::instance().open(QStringLiteral("sampleform")).form->release();
        QVERIFY(!changeLogExists());
        QVERIFY(m_site->messenger().texts().isEmpty());
    }

    // A shortcut is written as caption@script. The list ends at the first blank one, so a second
    // without a first adds nothing, and a@1, b@1, blank, d@1 gives only a and b. Blanks around the
    // caption are cut: "改名 @ ..." is shown as 改名.
    void editMenu_data()
    {
        QTest::addColumn<QStringList>("shortcuts");
        QTest::addColumn<QStringList>("entries");
        // The blanks inside these captions are part of the expected text and are compared exactly.
        const QStringList edit{"剪  下", "複  製", "貼 上", "全 選"};
        QTest::newRow("none") << QStringList{} << edit;
        QTest::newRow("second without first") << QStringList{"", "列印@ooKey.label1.caption='p'"} << edit;
        // The empty text stands for the separator, which is there only when at least one shortcut
        // follows it.
        QTest::newRow("two") << QStringList{"改名 @ ooKey.label1.caption = '改過'", "另一個@x=1"}
                             << edit + QStringList{"", "改名", "另一個"};
        QTest::newRow("five of six")
            << QStringList{"a@1", "b@1", "c@1", "d@1", "e@1"} << edit + QStringList{"", "a", "b", "c", "d", "e"};
        QTest::newRow("gap after the second") << QStringList{"a@1", "b@1", "", "d@1"}
                                              << edit + QStringList{"", "a", "b"};
    }
    void editMenu()
    {
        QFETCH(QStringList, shortcuts);
        QFETCH(QStringList, entries);
        sampleform f;
        // The five shortcut properties are separate members; the array lets the loop fill them in
        // order. Those beyond the row's list keep their default.
        QString *fields[] = {&f.pshortcut1, &f.pshortcut2, &f.pshortcut3, &f.pshortcut4, &f.pshortcut5};
        for (int i = 0; i < shortcuts.size() && i < 5; ++i)
            *fields[i] = shortcuts.at(i);
        // Opened directly and not through the factory. The controls must exist before a shortcut
        // is triggered, because its script changes label1.
        f.open();
        // The menu is made without a parent, so the test owns it and has to delete it.
        std::unique_ptr<QMenu> menu(f.createEditMenu(nullptr));
        QStringList got;
        for (QAction *a : menu->actions())
            got << (a->isSeparator() ? QString() : a->text());
        QCOMPARE(got, entries);
        if (entries.contains(QStringLiteral("改名"))) {
            // Entries 0 to 3 are the edit commands and 4 is the separator, so 5 is the first
            // shortcut. Its script must change the label built as 房型 to 改過.
            menu->actions().at(5)->trigger();
            QCOMPARE(qobject_cast<QLabel *>(f.control(QStringLiteral("label1")))->text(), QStringLiteral("改過"));
        }
    }

    // Object names in properties and scripts are written in any case; the nearest match wins.
    void controlPathsIgnoreCase()
    {
        sampleform f;
        f.open();
        // The leading Form1 may be left out; the next checks reach the same control with it and in
        // another case.
        QWidget *text = f.control(QStringLiteral("fgetkey1.text1"));
        QVERIFY(text);
        QCOMPARE(f.control(QStringLiteral("Form1.FGETKEY1.Text1")), text);
        QCOMPARE(f.control(f.pgetkey), text);
        // A path whose last part does not exist gives null and does not fall back to the container
        // it did find.
        QVERIFY(!f.control(QStringLiteral("fgetkey1.nosuch")));
    }

    void editMenuActsOnFocusedInput()
    {
        sampleform f;
        f.open();
        f.show();
        // The edit commands act on the widget with the focus, and QApplication::focusWidget()
        // needs an active window to report one.
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto *text = qobject_cast<QLineEdit *>(f.control(QStringLiteral("fgetkey1.text1")));
        text->setText(QStringLiteral("A01"));
        text->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), text);
        // Removes any selection that taking the focus may have made, so that the one checked below
        // can only come from the menu.
        text->deselect();
        std::unique_ptr<QMenu> menu(f.createEditMenu(nullptr));
        menu->actions().at(3)->trigger(); // select all
        QCOMPARE(text->selectedText(), QStringLiteral("A01"));
    }

    // The keys are sent to the child that has the focus and still have to reach the form,
    // whichever child that is. The window must be active first, or the focus checks would never be
    // met.
    void functionKeys()
    {
        sampleform f;
        f.open();
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto *text = qobject_cast<QLineEdit *>(f.control(QStringLiteral("fgetkey1.text1")));
        text->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), text);

        // Idle: save and undo are disabled, so F3 and F4 do nothing.
        QTest::keyClick(text, Qt::Key_F3);
        QTest::keyClick(text, Qt::Key_F4);
        QCOMPARE(f.saves, 0);
        QCOMPARE(f.undos, 0);
        // Editing: they press save and undo.
        f.button(QStringLiteral("cmdmenu1.savebtn"))->setEnabled(true);
        f.button(QStringLiteral("cmdmenu1.abortbtn"))->setEnabled(true);
        QTest::keyClick(text, Qt::Key_F3);
        QTest::keyClick(text, Qt::Key_F4);
        QCOMPARE(f.saves, 1);
        QCOMPARE(f.undos, 1);
        // Without a command bar of that name F3 does nothing.
        f.pcmdmenu = QStringLiteral("Form1.cmdmenu9");
        QTest::keyClick(text, Qt::Key_F3);
        QCOMPARE(f.saves, 1);

        // F6 on a window without xbrowse1 does nothing; F8 is blank; F5 goes to the key input.
        auto *label = qobject_cast<QLabel *>(f.control(QStringLiteral("label1")));
        // Called directly for its result: false means the key did nothing, either because its
        // target does not exist (F6) or because its path is blank (F8).
        QVERIFY(!f.functionKey(Qt::Key_F6));
        QVERIFY(!f.functionKey(Qt::Key_F8));
        f.pfocus_f9 = QStringLiteral("Form1.cmdmenu1.closebtn");
        QTest::keyClick(text, Qt::Key_F9);
        QTRY_COMPARE(QApplication::focusWidget(), f.button(QStringLiteral("cmdmenu1.closebtn")));
        // Sent to the close button, which has the focus now. The target fgetkey1 passes the focus
        // on to text1 through its focus proxy.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
        QTRY_COMPARE(QApplication::focusWidget(), text);
        Q_UNUSED(label)
    }

    void noCloseBox()
    {
        const FormFactory::Opened o = FormFactory::instance().open(QStringLiteral("sampleform"));
        // Becomes null when the form is deleted, which is how the end of the test sees that it is
        // really gone.
        QPointer<stdforms> f = o.form;
        // isnullobj() returns true while the named form is open and false once it has been
        // released, the reverse of what its name suggests.
        QVERIFY(isnullobj(QStringLiteral("sampleform.form1.name")));
        // close() returns false because the form refuses it; release() is the way to end a window.
        QVERIFY(!f->close());
        QVERIFY(f->isVisible());
        f->release();
        // Closed at once as far as the menu can tell, gone after the events.
        QVERIFY(!isnullobj(QStringLiteral("sampleform.form1.name")));
        // The deletion needs the event loop, so it is waited for and not checked at once.
        QTRY_VERIFY(f.isNull());
    }

    void modalAndModeless()
    {
        // A picker runs until it is released and hands back its pkeyvalue.
        QCOMPARE(showForm(QStringLiteral("seekthing"), {QStringLiteral("A01"), 3, 4}),
                 QStringLiteral("A01-picked"));
        QVERIFY(!isnullobj(QStringLiteral("seekthing")));
        // An unknown window is a cancelled one.
        const FormFactory::Opened none = FormFactory::instance().open(QStringLiteral("nosuchform"));
        QVERIFY(!none.ok);
        // Callers can tell a window that was never shown from a picker that returned an empty
        // value by this text.
        QCOMPARE(none.pkeyvalue, QStringLiteral("NOSHOW"));
        // A modeless window opens inside the main window and the call returns at once.
        QMdiArea area;
        area.show();
        FormFactory::instance().setMainArea(&area);
        // Registered as sampleform and opened as SampleForm: the name is matched in any case,
        // openedName() keeps the caller's spelling and formName() the form's own.
        const FormFactory::Opened o = FormFactory::instance().open(QStringLiteral("SampleForm"), {2, 1});
        QVERIFY(o.ok && o.form);
        // Empty, because the call returns while the window is still open and has no value to hand
        // back.
        QCOMPARE(o.pkeyvalue, QString());
        QCOMPARE(area.subWindowList().size(), 1);
        QCOMPARE(o.form->openedName(), QStringLiteral("SampleForm"));
        QCOMPARE(o.form->formName(), QStringLiteral("sampleform"));
        QVERIFY(isnullobj(QStringLiteral("sampleform.form1.name")));
        // Activating its sub-window activates the window.
        auto *sample = static_cast<sampleform *>(o.form.data());
        const int before = sample->activations;
        // Opening already made this sub-window the active one, so activating it again would change
        // nothing; clearing it first makes the next line a real change.
        area.setActiveSubWindow(nullptr);
        area.setActiveSubWindow(area.subWindowList().first());
        QVERIFY(sample->activations > before);
        // Its sub-window's close box closes nothing either.
        QVERIFY(!(area.subWindowList().first()->windowFlags() & Qt::WindowCloseButtonHint));
        area.subWindowList().first()->close();
        QVERIFY(o.form);
        o.form->release();
        // The sub-window goes away through the event loop after release(), so the empty list has
        // to be waited for.
        QTRY_COMPARE(area.subWindowList().size(), 0);
    }

private:
    // Made anew by init() and dropped by cleanup(), so settings, scripts and the change log of one
    // test are not carried into the next.
    std::unique_ptr<test::TempSite> m_site;
};

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included at the end.
QTEST_MAIN(TestStdforms)
#include "tst_stdforms.moc"

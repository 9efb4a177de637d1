// The coded key inputs driven through their widgets on a standard form over a real store:
// codes typed and refused or accepted on leaving, picked through the lookup window with F2,
// the modes in which the boxes can be entered.

#include "framework/bgetkey.h"
#include "framework/fgetkey.h"
#include "framework/showgrid.h"
#include "inputsfixture.h"

#include <QLineEdit>
#include <QTableView>
#include <QToolButton>

using namespace vm;
using vm::testing::TestForm;

// Drives the key boxes with key and mouse events, then judges the outcome by the messages
// collected, the focus and the text in the box. The site and its sales rows are made once and
// shared by the tests, while settings and messages are reset before each run. A test changes its
// settings first, then has makeForm() build the form and enter a mode; the form is deleted after
// each run. Where a lookup window is expected, its handling is queued before the key or click that
// opens it.
class tst_keyinputs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void leaving_data();
    void leaving();
    void pickedWithF2();
    void cancelledLookup();
    void entryFollowsMode();
    void upperCase();
    void workAreaKept();

private:
    std::unique_ptr<vm::testing::Site> m_site;
    // Deleted by cleanup(). The input pointers below are set while the form is built, so a test
    // may use them only after its own makeForm() call.
    TestForm *m_form = nullptr;
    fgetkey *m_fkey = nullptr;
    fgetkey *m_mainkey = nullptr;
    bgetkey *m_bkey = nullptr;
    QLineEdit *m_other = nullptr;
    // False when the form does not show; callers wrap the call in QVERIFY so that the test stops
    // there.
    bool makeForm(int mode);
};

void tst_keyinputs::initTestCase()
{
    m_site = std::make_unique<vm::testing::Site>();
    QVERIFY(m_site->ok);
    // The keys are chosen for the checks on leaving: A1 begins A10 but is no whole key, B1 begins
    // none, and the S numbers give the lookup list neighbours to move between.
    for (const char *no : {"A10", "S001", "S002", "S003"})
        QVERIFY(m_site->exec("INSERT INTO sales (salesno, salesname) VALUES (?, ?)",
                             {QString::fromLatin1(no), QStringLiteral("員工") + QString::fromLatin1(no)}));
    vm::testing::ensureSeekView("sales_sv", "sales", "salesno");
    // makeForm() puts this same window name into pshowform; the two must stay equal for F2 to find
    // the window.
    registerSeekWindow({QStringLiteral("seeksales"), QStringLiteral("員工"), QStringLiteral("sales_sv"),
                        {{QStringLiteral("salesno"), QStringLiteral("編號")},
                         {QStringLiteral("salesname"), QStringLiteral("姓名")}}});
}

// QtTest runs this before every data row too, so each row of leaving() starts with no messages and
// the same settings.
void tst_keyinputs::init()
{
    m_site->site.messenger().clear();
    // Settings outlast a test: upperCase(), for one, leaves its setting at "1", which would change
    // what later tests type.
    setSetting("lookup_by_query", " ");
    setSetting("uppercase_key_input", " ");
    setSetting("english_ui", "0");
    setSetting("log_changes", "0");
}

// Runs after a failed test as well. A test that stopped before makeForm() leaves a null pointer,
// which delete accepts.
void tst_keyinputs::cleanup()
{
    delete m_form;
    m_form = nullptr;
}

bool tst_keyinputs::makeForm(int mode)
{
    // The callback works through f because m_form is not assigned until the constructor has
    // returned.
    m_form = new TestForm([this](TestForm *f) {
        m_mainkey = f->add(new fgetkey, "fgetkey1");
        m_fkey = f->add(new fgetkey, "fgetkey2");
        m_bkey = f->add(new bgetkey, "bgetkey1");
        m_other = f->add(new QLineEdit, "other");
        // The list's type is spelled out because the pointers are of different classes, and a
        // plain braced list of them would not compile.
        for (KeyInputProps *p : std::initializer_list<KeyInputProps *>{m_mainkey, m_fkey, m_bkey}) {
            p->pshowform = "seeksales";
            p->pshowselect = "sales";
            p->pshowkey = "salesno";
            p->pshoworder = "salesn";
        }
        // Turns the check round for this box: while adding, a number already in the table is
        // refused and a new one accepted.
        m_mainkey->pmainkey = true;
    });
    if (!m_form->showUp())
        return false;
    // The modes used here are 1 for adding, 2 for idle and 3 for editing.
    m_form->setPcondflag(mode);
    return true;
}

void tst_keyinputs::leaving_data()
{
    // Picks the box in leaving(): main and f are the two fgetkey inputs, b is the bgetkey.
    QTest::addColumn<QString>("input");     // main, f, b
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("value");
    // Left empty, leaving() stores a single blank, the same value init() sets.
    QTest::addColumn<QString>("byQuery");   // lookup_by_query
    QTest::addColumn<bool>("exitcond");
    QTest::addColumn<bool>("english");
    QTest::addColumn<QString>("message");   // "" = accepted

    QTest::newRow("new number while adding") << "main" << 1 << "S999" << "" << false << false << "";
    QTest::newRow("existing number while adding") << "main" << 1 << "S001" << "" << false << false << "此編號已存在檔內";
    QTest::newRow("existing number, english") << "main" << 1 << "S002" << "" << false << true
                                              << "This number already exists within the file";
    QTest::newRow("existing code while editing") << "f" << 3 << "S002" << "" << false << false << "";
    QTest::newRow("missing code while editing") << "f" << 3 << "X1" << "" << false << false << "此資料不在檔內";
    QTest::newRow("missing code, english") << "f" << 3 << "X1" << "" << false << true << "Numbers are not file";
    // X1 is in no row, so only the pexitcond callback returning true can let it through.
    QTest::newRow("missing code let pass by pexitcond") << "f" << 1 << "X1" << "" << true << false << "";
    QTest::newRow("blanks pass unchecked") << "f" << 3 << "   " << "" << false << false << "";
    // A10 begins with A1, yet the whole code must match, so A1 is refused.
    QTest::newRow("a shorter code is not the longer key") << "f" << 3 << "A1" << "" << false << false << "此資料不在檔內";
    QTest::newRow("bgetkey seek needs a whole key") << "b" << 3 << "A1" << "0" << false << false << "此資料不在檔內";
    QTest::newRow("bgetkey seek trims the value") << "b" << 3 << " A10 " << "0" << false << false << "";
    // With the setting at "1" the same A1 that the seek refused is accepted, because A10 begins
    // with it; B1 in the next row begins no key and is still refused.
    QTest::newRow("bgetkey query compares the shorter part") << "b" << 3 << "A1" << "1" << false << false << "";
    QTest::newRow("bgetkey query, no key begins so") << "b" << 3 << "B1" << "1" << false << false << "此資料不在檔內";
}

void tst_keyinputs::leaving()
{
    QFETCH(QString, input);
    QFETCH(int, mode);
    QFETCH(QString, value);
    QFETCH(QString, byQuery);
    QFETCH(bool, exitcond);
    QFETCH(bool, english);
    QFETCH(QString, message);
    setSetting("lookup_by_query", byQuery.isEmpty() ? QStringLiteral(" ") : byQuery);
    setSetting("english_ui", english ? "!" : "0");
    QVERIFY(makeForm(mode));

    // An fgetkey holds its line edit inside and hands it out through Text1(), while a bgetkey is
    // itself the line edit.
    QLineEdit *box = input == "main" ? m_mainkey->Text1() : input == "f" ? m_fkey->Text1() : m_bkey;
    // Set on m_fkey alone, so a row with exitcond must name f as its input.
    if (exitcond)
        m_fkey->pexitcond = [] { return true; };
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(box, value);
    // The click tries to move the focus to the other box, which sets off the check.
    QTest::mouseClick(m_other, Qt::LeftButton);   // leave it
    QCoreApplication::processEvents();

    auto &m = m_site->site.messenger();
    if (message.isEmpty()) {
        QCOMPARE(m.texts(), QStringList());
        QCOMPARE(QApplication::focusWidget(), m_other);
    } else {
        // The whole list is compared, so a second showing of the same message fails the test.
        QCOMPARE(m.texts(), QStringList{message});   // shown once
        QCOMPARE(m.requests().first().caption, english ? QString("Message window") : QString("訊息視窗"));
        QCOMPARE(m.requests().first().icon, BoxIcon::Stop);
        QCOMPARE(QApplication::focusWidget(), box);   // the focus stays in the box
        QCOMPARE(box->text(), value);
    }
}

void tst_keyinputs::pickedWithF2()
{
    QVERIFY(makeForm(3));
    QLineEdit *box = m_fkey->Text1();
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(box, "S002");

    QString startedAt;
    // Must be queued before F2 is sent: the lookup runs inside that key click, and startedAt is
    // read right after it.
    vm::testing::onNextModal([&](QWidget *w) {
        auto *seek = qobject_cast<seekwindow *>(w);
        QVERIFY(seek);
        QTableView *grid = seek->grid()->Grid1();
        startedAt = grid->model()->index(0, 0).data().toString();
        // The list begins at S002, so row 1 is S003; picking a code other than the typed one
        // proves that the choice is written back.
        grid->setCurrentIndex(grid->model()->index(1, 0));   // S003
        QTest::keyClick(grid, Qt::Key_Return);
    });
    QTest::keyClick(box, Qt::Key_F2);
    QCOMPARE(startedAt, QString("S002"));   // the list starts at the typed code
    QCOMPARE(box->text(), QString("S003"));
    QVERIFY(m_form->pshowmark);
    QTRY_COMPARE(QApplication::focusWidget(), box);

    // The check after a lookup is skipped once; the one after that runs again.
    box->setText("NOPE");
    // NOPE is in no row, yet this first leave after the pick passes without a message.
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != box);
    QCOMPARE(m_site->site.messenger().texts(), QStringList());
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    // NOPE is still in the box; this second leave is checked, refused and keeps the focus.
    QTest::keyClick(box, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), box);
    QCOMPARE(m_site->site.messenger().texts(), QStringList{"此資料不在檔內"});
}

void tst_keyinputs::cancelledLookup()
{
    QVERIFY(makeForm(3));
    QLineEdit *box = m_bkey;
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(box, "S0");
    vm::testing::onNextModal([](QWidget *w) {
        // Command2 closes the lookup without a choice, so the typed S0 stays and pshowmark is not
        // set.
        QTest::mouseClick(qobject_cast<seekwindow *>(w)->grid()->Command2(), Qt::LeftButton);
    });
    // A double click opens the lookup just as F2 does.
    QTest::mouseDClick(box, Qt::LeftButton);
    QCOMPARE(box->text(), QString("S0"));
    QVERIFY(!m_form->pshowmark);
    QTRY_COMPARE(QApplication::focusWidget(), box);
}

void tst_keyinputs::entryFollowsMode()
{
    QVERIFY(makeForm(3));
    // The document key cannot be entered while editing; the other key input can.
    QTest::mouseClick(m_mainkey->Text1(), Qt::LeftButton);
    QTRY_VERIFY(QApplication::focusWidget() != m_mainkey->Text1());
    QTest::mouseClick(m_fkey->Text1(), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), m_fkey->Text1());

    // Idle: nothing can be entered or typed into.
    m_form->setPcondflag(2);
    // Takes the focus off the key input left focused by the step before; otherwise the focus check
    // below would say nothing about the click.
    m_other->setFocus();
    QTest::mouseClick(m_fkey->Text1(), Qt::LeftButton);
    // These keys go straight to the box whether or not it has the focus, so the empty text shows
    // that typing itself is refused.
    QTest::keyClicks(m_fkey->Text1(), "S001");
    QTRY_VERIFY(QApplication::focusWidget() != m_fkey->Text1());
    QCOMPARE(m_fkey->Text1()->text(), QString());

    // Adding: the document key can.
    m_form->setPcondflag(1);
    QTest::mouseClick(m_mainkey->Text1(), Qt::LeftButton);
    QTRY_COMPARE(QApplication::focusWidget(), m_mainkey->Text1());
}

void tst_keyinputs::upperCase()
{
    setSetting("uppercase_key_input", "1");
    QVERIFY(makeForm(3));
    QLineEdit *box = m_fkey->Text1();
    box->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), box);
    QTest::keyClicks(box, "s0");
    // The Chinese character has no key code of its own, so it is sent as the text of an unknown
    // key.
    QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QStringLiteral("中"), Qt::NoModifier);
    QTest::keyClicks(box, "a1");
    QCOMPARE(box->text(), QString("S0中A1"));
    // Two, one and two characters make 5: changing the case must leave the cursor at the end, or
    // the next character would land in the wrong place.
    QCOMPARE(box->cursorPosition(), 5);
}

// A bare key input on the line being edited: the check notes that line's record number, and
// after a lookup the work area is back on it (or on the first line when it stood past the last).
void tst_keyinputs::workAreaKept()
{
    QVERIFY(makeForm(3));
    db::BufferedView *lines = m_form->session->openTable("sales", db::BufferedView::Buffering::Table, {"salesno"});
    // goTo(2) below needs a third row.
    QVERIFY(lines && lines->rowCount() >= 3);
    m_bkey->setWorkArea(lines);
    lines->goTo(2);
    m_bkey->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_bkey));
    QTest::keyClicks(m_bkey, "S001");
    QTest::keyClick(m_bkey, Qt::Key_Tab);
    // Rows count from 0 and record numbers from 1, so row 2 is noted as 3.
    QCOMPARE(m_form->pshowfind, 3);

    for (int at : {1, -1}) {   // -1: past the last line
        if (at < 0) {
            lines->last();
            lines->next();
        } else {
            lines->goTo(at);
        }
        QVERIFY(at >= 0 || lines->eof());
        m_bkey->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(m_bkey));
        vm::testing::onNextModal([lines](QWidget *w) {
            // Row 2 differs from both expected results, 1 and 0, so the comparison passes only if
            // the lookup puts the row back.
            lines->goTo(2);   // the line view moved meanwhile (a form's own lookup steps may)
            QTest::keyClick(qobject_cast<seekwindow *>(w)->grid()->Grid1(), Qt::Key_Return);
        });
        QTest::keyClick(m_bkey, Qt::Key_F2);
        QCOMPARE(lines->currentRow(), at < 0 ? 0 : at);
    }
}

// Makes the QApplication that widgets need and runs the slots; the moc file is included after it
// because the Q_OBJECT class stands in a .cpp.
QTEST_MAIN(tst_keyinputs)
#include "tst_keyinputs.moc"

// The record navigator over a header view with a line view: each step re-reads the header, so
// it sees what another station saved, and shows the lines of the new row.

#include "framefixture.h"

using namespace vm;
using namespace vm::example;

class TestFpointer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void stepsSeeOtherStations_data();
    void stepsSeeOtherStations();
    void linesFollowTheHeader();
    void singleRow();
    void browseButton_data();
    void browseButton();
    void english_data();
    void english();

private:
    // With otherStation set, the row goes in over the fixture's second connection, as if another
    // station had saved it.
    void insert(const QString &table, const QVariantHash &values, bool otherStation = false);
    void removeUser(const QString &logno);
    QString at() const { return m_nav->master()->value(QStringLiteral("logno")).toString(); }
    QString buttons() const;

    // Set up anew for every test by init(). The navigator works on the session and the session on
    // the fixture, so none of them may be used after cleanup() has run.
    std::unique_ptr<Fixture> m_fx;
    std::unique_ptr<db::DataSession> m_session;
    FPointerNav *m_nav = nullptr;
};

void TestFpointer::init()
{
    // The tests insert their rows without deleting old ones, so they rely on a new fixture for
    // each run, data rows included.
    m_fx = std::make_unique<Fixture>();
    QVERIFY(m_fx->isValid());
    m_session = std::make_unique<db::DataSession>(m_fx->db());
    m_nav = new FPointerNav(m_session.get());
    m_nav->pviewdbf = true;
    m_nav->potom = true;
    // The key field by which the navigator knows the header row it stands on when it reads the
    // header again.
    m_nav->pmainkey = QStringLiteral("logno");
}

// The session goes first, because it works on a connection that belongs to the fixture.
void TestFpointer::cleanup()
{
    m_session.reset();
    m_fx.reset();
}

// The row is visible to the other connection after the commit. A failed insert returns before that
// point and marks the test as failed.
void TestFpointer::insert(const QString &table, const QVariantHash &values, bool otherStation)
{
    const QSqlDatabase db = otherStation ? m_fx->otherStation() : m_fx->db();
    db::WriteTransaction t(db);
    db::StoreError message;
    QVERIFY2(db::insertRow(db, *db::SchemaRegistry::instance().table(table), values, &message) > 0,
             qPrintable(message.text));
    QVERIFY(t.commit());
}

// Works on the other station's connection, so the navigator's own session learns of the delete
// when it next reads.
void TestFpointer::removeUser(const QString &logno)
{
    const QSqlDatabase db = m_fx->otherStation();
    db::WriteTransaction t(db);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("DELETE FROM usermark WHERE logno = ?"));
    q.addBindValue(logno);
    QVERIFY(q.exec());
    QVERIFY(t.commit());
}

// Gives one character per button in the order of the enum, 1 for enabled and 0 for disabled. For
// example, 00111 means that the first two are off.
QString TestFpointer::buttons() const
{
    QString s;
    for (int i = 0; i < NavButtons::Count; ++i)
        s += m_nav->buttons().isEnabled(NavButtons::Button(i)) ? '1' : '0';
    return s;
}

void TestFpointer::stepsSeeOtherStations_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("otherAdds");
    QTest::addColumn<QString>("otherDeletes");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<bool>("moved");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("message");
    // The header holds U1, U3 and U5.
    QTest::newRow("next finds a row saved in between") << "U1" << "U2" << "" << true << true << "U2" << "";
    // From U3, the header as first read has U1 before it. Reading it again finds U2, which was
    // saved in between.
    QTest::newRow("previous finds a row saved in between") << "U3" << "U2" << "" << false << true << "U2" << "";
    // U3 is gone, but its key still marks the place: U1 and U5 remain, and the row before U3 is
    // U1.
    QTest::newRow("previous from a row deleted meanwhile") << "U3" << "" << "U3" << false << true << "U1" << "";
    QTest::newRow("next from a row deleted meanwhile: the row after it")
        << "U3" << "" << "U3" << true << true << "U5" << "";
    // The step is expected to fail here, so no target row is given and the position is not
    // compared.
    QTest::newRow("previous when the row and all after it are gone")
        << "U5" << "" << "U5" << false << false << "" << "檔內無任何資料";
    // Nothing follows U5, so the step lands on the last remaining row, U3, and says so. It still
    // counts as moved.
    QTest::newRow("next when the row and all after it are gone")
        << "U5" << "" << "U5" << true << true << "U3" << "已最後一筆";
}

void TestFpointer::stepsSeeOtherStations()
{
    QFETCH(QString, from);
    QFETCH(QString, otherAdds);
    QFETCH(QString, otherDeletes);
    QFETCH(bool, forward);
    QFETCH(bool, moved);
    QFETCH(QString, to);
    QFETCH(QString, message);
    for (const char *k : {"U1", "U3", "U5"})
        insert(QStringLiteral("usermark"), {{QStringLiteral("logno"), QString::fromLatin1(k)}});
    m_nav->setMaster(m_session->openView(QStringLiteral("usermark_v")));
    m_nav->setLineViews({m_session->openView(QStringLiteral("useritem_v"))});
    QVERIFY(m_nav->master());
    // The position is set before the other station writes, so the step starts from a header that
    // is already out of date.
    QVERIFY(m_nav->master()->locate(QStringLiteral("logno"), from));

    if (!otherAdds.isEmpty())
        insert(QStringLiteral("usermark"), {{QStringLiteral("logno"), otherAdds}}, true);
    if (!otherDeletes.isEmpty())
        removeUser(otherDeletes);
    // Cleared here so that the messages compared below come from the step alone.
    m_fx->messenger().clear();
    QCOMPARE(forward ? m_nav->next() : m_nav->back(), moved);
    if (moved)
        QCOMPARE(at(), to);
    // Without a message the joined list is an empty string, which matches the rows that expect
    // none.
    QCOMPARE(m_fx->messenger().texts().join(QLatin1Char('|')), message);
}

// U1 has no lines and U2 has two, so the line count shows which header row the line view was read
// for.
void TestFpointer::linesFollowTheHeader()
{
    insert(QStringLiteral("usermark"), {{QStringLiteral("logno"), QStringLiteral("U1")}});
    insert(QStringLiteral("usermark"), {{QStringLiteral("logno"), QStringLiteral("U2")}});
    for (const char *f : {"F02", "F01"})
        insert(QStringLiteral("useritem"), {{QStringLiteral("logno"), QStringLiteral("U2")},
                                            {QStringLiteral("funno"), QString::fromLatin1(f)}});
    db::BufferedView *lines = m_session->openView(QStringLiteral("useritem_v"));
    m_nav->setMaster(m_session->openView(QStringLiteral("usermark_v")));
    m_nav->setLineViews({lines});
    // Connected before the first step. The two signals expected below are one for top() and one
    // for next().
    QSignalSpy refreshed(m_nav, &FPointerNav::refreshRequested);

    QVERIFY(m_nav->top());
    QCOMPARE(lines->rowCount(), 0);
    QVERIFY(m_nav->next());
    QCOMPARE(at(), QStringLiteral("U2"));
    QCOMPARE(lines->rowCount(), 2);
    QCOMPARE(lines->currentRow(), 0);
    QCOMPARE(refreshed.size(), 2);
    // U2 is the last row, yet "next" stays enabled: the buttons are switched off when a step finds
    // no further row, as in singleRow.
    QCOMPARE(buttons(), QStringLiteral("11111"));
}

void TestFpointer::singleRow()
{
    insert(QStringLiteral("usermark"), {{QStringLiteral("logno"), QStringLiteral("U1")}});
    m_nav->setMaster(m_session->openView(QStringLiteral("usermark_v")));
    QVERIFY(m_nav->top());
    // After top() the two backward buttons are off. The forward ones stay on although there is no
    // second row.
    QCOMPARE(buttons(), QStringLiteral("00111"));
    m_fx->messenger().clear();
    // Returns true without leaving U1: running into the end gives a message, not a failure. After
    // that the forward buttons are off and the backward ones are on again, hence 11001.
    QVERIFY(m_nav->next());
    QCOMPARE(m_fx->messenger().texts(), QStringList{QStringLiteral("已最後一筆")});
    QCOMPARE(at(), QStringLiteral("U1"));
    QCOMPARE(buttons(), QStringLiteral("11001"));
}

void TestFpointer::browseButton_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<bool>("shown");
    QTest::newRow("blank shows it") << " " << true;
    QTest::newRow("! hides it") << "!" << false;
}

void TestFpointer::browseButton()
{
    QFETCH(QString, setting);
    QFETCH(bool, shown);
    // Set before the control is built, so that the control meets it from the start.
    setSetting(QStringLiteral("hide_browse_button"), setting);
    fpointer nav;
    nav.show();
    QCOMPARE(nav.button(NavButtons::browbtn)->isVisible(), shown);
    QCOMPARE(nav.button(NavButtons::topbtn)->text(), QStringLiteral("首筆&I"));
}

// The captions and tips are compared exactly, so the leading blanks in " Top&I", " End&L" and "
// End data" count.
void TestFpointer::english_data()
{
    QTest::addColumn<int>("button");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("tip");
    // With no rows the click meets an empty file. With one row, that row is both the first and the
    // last, so "back" and "next" each run into an end.
    QTest::addColumn<int>("rows");         // rows of the master when the button is pressed
    QTest::addColumn<QString>("message");  // what pressing it on the first row says
    QTest::newRow("top, empty") << int(NavButtons::topbtn) << " Top&I" << "Top data" << 0
                                << "WFile without any data";
    QTest::newRow("back, empty") << int(NavButtons::backbtn) << "Back&J" << "Back data" << 0
                                 << "File without any data";
    QTest::newRow("back on the first") << int(NavButtons::backbtn) << "Back&J" << "Back data" << 1
                                       << "The first data";
    QTest::newRow("next, empty") << int(NavButtons::nextbtn) << "Next&K" << "Next data" << 0
                                 << "File without any data";
    QTest::newRow("next on the last") << int(NavButtons::nextbtn) << "Next&K" << "Next data" << 1
                                      << "Has been for the last data";
    QTest::newRow("end, empty") << int(NavButtons::endbtn) << " End&L" << " End data" << 0
                                << "WFile without any data";
    QTest::newRow("browse") << int(NavButtons::browbtn) << "Brow&M" << "Brower data" << 1 << "";
}

void TestFpointer::english()
{
    QFETCH(int, button);
    QFETCH(QString, caption);
    QFETCH(QString, tip);
    QFETCH(int, rows);
    QFETCH(QString, message);
    setSetting(QStringLiteral("english_ui"), QStringLiteral("!"));
    if (rows)
        insert(QStringLiteral("usermark"), {{QStringLiteral("logno"), QStringLiteral("U1")}});
    // This control has a navigator of its own, so the master and key are set on nav.nav() and not
    // on m_nav.
    fpointer nav;
    nav.nav()->setMaster(m_session->openView(QStringLiteral("usermark_v")));
    nav.nav()->pviewdbf = true;
    nav.nav()->pmainkey = QStringLiteral("logno");
    nav.show();
    QAbstractButton *b = nav.button(NavButtons::Button(button));
    QCOMPARE(b->text(), caption);
    QCOMPARE(b->toolTip(), tip);
    m_fx->messenger().clear();
    // A real click, so the way from the button to the navigator is tested along with the step.
    QTest::mouseClick(b, Qt::LeftButton);
    QCOMPARE(m_fx->messenger().texts().join(QLatin1Char('|')), message);
    // Texts starting with W are left out of the caption check, and so is the browse row, which
    // shows no message at all.
    if (!message.isEmpty() && !message.startsWith(QLatin1Char('W')))
        QCOMPARE(m_fx->messenger().requests().last().caption, QStringLiteral("Message window"));
}

// fpointer is a widget that is shown and clicked, so this test needs a full QApplication.
QTEST_MAIN(TestFpointer)
#include "tst_fpointer.moc"

// The database maintenance panel on a window of its own over a temporary site: the box's words
// for maintain, the progress, the in-use refusal, its own structure update, leave and the
// captions in both languages.

#include "framework/gendbc.h"
#include "framework/getkey.h"
#include "framework/controls.h"
#include "inputsfixture.h"

#include <QDir>
#include <QLineEdit>
#include <QtTest>

using namespace vm;

namespace {

class PanelForm : public stdforms
{
public:
    // The panel pointer stays null until buildControls() has run, so nothing may touch it on a
    // form that has not been built.
    PanelForm() : stdforms(QStringLiteral("dbpanel")) {}
    gendbc *panel = nullptr;

protected:
    void buildControls() override
    {
        panel = new gendbc(this);
        // The panel gets its store name and table list from this callback. Three tables are listed
        // here, which is why the DEMO row of maintainWords_data() queues three answers;
        // leaveClearsTheList() calls the callback directly to refill the list.
        panel->ptablelist = [](gendbc &g) {
            g.cDbcname = QStringLiteral("ST");
            g.tables = {QStringLiteral("goods"), QStringLiteral("kind"), QStringLiteral("phrase")};
        };
        auto *l = new QVBoxLayout(this);
        l->addWidget(panel);
    }
};

// A site with two goods and one kind, and the panel's form shown over it. The site is declared
// before the form, so it is built first and destroyed last: the form never outlives the store it
// works on.
struct Fixture {
    testing::Site site;
    std::unique_ptr<PanelForm> form = std::make_unique<PanelForm>();

    Fixture()
    {
        // These rows are the baseline of the counts expected below: goods 2 and kind 1 mean that
        // nothing was emptied.
        site.exec(QStringLiteral("INSERT INTO goods (goodno) VALUES ('G1'), ('G2')"));
        site.exec(QStringLiteral("INSERT INTO kind (kindno) VALUES ('K1')"));
        form->open();
        form->setPcondflag(3);
        form->show();
    }
    gendbc *panel() const { return form->panel; }
    void type(const QString &text) { panel()->Getkey1()->Text1()->setText(text); }
    // The table name goes into the statement as it stands, so pass literal names only.
    int count(const QString &table) { return site.column(QStringLiteral("SELECT count(*) FROM ") + table).value(0).toInt(); }
    test::ScriptedMessenger &messenger() { return site.site.messenger(); }
};

} // namespace

class tst_gendbc : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the typed text, the answers queued for the questions in the order they are
    // asked, the last message, whether the form ends released, and the rows left in both tables.
    // The letter in front of a message belongs to the recorded text and is compared with it.
    void maintainWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<QString>("last");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<int>("goods");
        QTest::addColumn<int>("kind");
        const QList<int> none;
        QTest::newRow("@QUIT") << "@QUIT" << none << "S結束資料維護" << false << 2 << 1;
        // Blanks around an @ word and its case make no difference: this row and the next expect
        // exactly what @QUIT gives.
        QTest::newRow("@quit") << " @quit " << none << "S結束資料維護" << false << 2 << 1;
        QTest::newRow("@Quit") << "@Quit" << none << "S結束資料維護" << false << 2 << 1;
        QTest::newRow("@PACK") << "@PACK" << none << "S完成PACK指令,請繼續<@QUIT結束>" << false << 2 << 1;
        // Lower case still empties both tables here, after a single question, whereas the plain
        // word zap further down leaves them alone. The message repeats the word as typed.
        QTest::newRow("@ZAP asked, yes") << "@zap" << QList<int>{BoxYes} << "S完成zap指令,請繼續<@QUIT結束>" << false << 0 << 0;
        QTest::newRow("typed SQL refused") << "@DELETE FROM goods" << none << "W無此維護指令:DELETE FROM goods (PACK、REINDEX、CHECK、ZAP)" << false << 2 << 1;
        // Only what follows the @ is quoted in the refusal. The kind count of 1 shows that the
        // second statement was not run either.
        QTest::newRow("#table@op refused") << "#goods@VACUUM; DROP TABLE kind" << none << "W無此維護指令:VACUUM; DROP TABLE kind (PACK、REINDEX、CHECK、ZAP)" << false << 2 << 1;
        // Naming a table limits the emptying to it: goods drops to 0 while kind keeps its row.
        QTest::newRow("#goods@ZAP") << "#goods@ZAP" << QList<int>{BoxYes} << "S資料索引完成" << true << 0 << 1;
        // The table name is matched by case. GOODS fits none of the listed names, so no question
        // is asked and no row is lost, yet the run still ends with the closing message and
        // releases the form.
        QTest::newRow("#GOODS@ZAP names no table") << "#GOODS@ZAP" << none << "S資料索引完成" << true << 2 << 1;
        QTest::newRow("ZAP, yes") << "ZAP" << QList<int>{BoxYes} << "S資料索引完成" << true << 0 << 0;
        // After a No the question itself remains the last message, and the form stays open.
        QTest::newRow("ZAP, no") << "ZAP" << QList<int>{BoxNo} << "Y清除資料表的所有資料前會先備份,是否確定清除?" << false << 2 << 1;
        QTest::newRow("zap only packs") << "zap" << none << "S資料索引完成" << true << 2 << 1;
        QTest::newRow("DEMO asks for each table") << "DEMO" << QList<int>{BoxNo, BoxYes, BoxNo} << "S資料索引完成" << true << 2 << 1;
        QTest::newRow("BAK\\ packs") << "BAK\\" << none << "S資料索引完成" << true << 2 << 1;
    }

    void maintainWords()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, answers);
        QFETCH(QString, last);
        QFETCH(bool, closed);
        QFETCH(int, goods);
        QFETCH(int, kind);
        Fixture f;
        // The answers must be queued before the click, because the messages and counts are checked
        // as soon as click() returns. A pending count of 0 then proves that every queued answer
        // was asked for.
        for (int a : answers)
            f.messenger().answer(a);
        f.type(text);
        f.panel()->Scmdbtn1()->click();
        QCOMPARE(f.messenger().pending(), 0);
        QCOMPARE(f.messenger().texts().last(), last);
        QCOMPARE(f.form->isReleased(), closed);
        QCOMPARE(f.count(QStringLiteral("goods")), goods);
        QCOMPARE(f.count(QStringLiteral("kind")), kind);
        if (text == QLatin1String("DEMO"))
            QCOMPARE(f.messenger().texts().count(QStringLiteral("Y範例資料產生")), 3);
        // Emptying is done only after a checked copy of the store.
        const QDir bak(f.site.site.filePath(QStringLiteral("bak")));
        // Exactly one folder is expected under bak even when both tables are emptied. A bak
        // directory that does not exist lists no entries and so counts as 0.
        const bool emptied = goods == 0;
        QCOMPARE(bak.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), emptied ? 1 : 0);
    }

    // The text is padded to five characters and the percentage is cut, not rounded: step 1 of 54
    // is 1.85 %, shown as 1%.
    void progress_data()
    {
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("percent");
        QTest::newRow("first") << 1 << "   1%";
        QTest::newRow("half") << 27 << "  50%";
        QTest::newRow("all") << 54 << " 100%";
    }

    void progress()
    {
        QFETCH(int, n);
        QFETCH(QString, percent);
        Fixture f;
        // A width that 54 does not divide makes the rounding visible: the bar must be 3, 101 and
        // 203 pixels wide for steps 1, 27 and 54.
        f.panel()->Stextbox1()->setFixedWidth(203);
        f.panel()->setProgress(n, 54);
        QCOMPARE(f.panel()->percentText(), percent);
        QCOMPARE(f.panel()->barWidth(), 203 * n / 54);
        // The bar is drawn in the highlight colour, whatever colours the box has (never black).
        f.panel()->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.panel()->window()));
        const QImage shot = f.panel()->Stextbox1()->grab().toImage();
        // The sample point has to lie inside the bar. At step 1 the bar covers x 0 to 2, so x = 2
        // is its last pixel; the minimum keeps the point inside a still narrower bar.
        const QColor at = shot.pixelColor(qMin(2, f.panel()->barWidth() - 1), shot.height() / 2);
        QCOMPARE(at, f.panel()->palette().color(QPalette::Active, QPalette::Highlight));
    }

    // The fixture's own form is open throughout, so the "0" after the release shows that only the
    // other form counted as use. ZAP is refused without any answer being queued, and the rows
    // stay.
    void otherWindowWithData()
    {
        Fixture f;
        auto other = std::make_unique<testing::TestForm>();
        other->open();
        QCOMPARE(f.panel()->pcheckdbf(), QStringLiteral("1"));
        f.type(QStringLiteral("ZAP"));
        f.panel()->Scmdbtn1()->click();
        QCOMPARE(f.messenger().texts().last(), QStringLiteral("W本系統目前有使用使用中,請使用者離線後,再執行"));
        QVERIFY(!f.form->isReleased());
        QCOMPARE(f.count(QStringLiteral("goods")), 2);
        other->release();
        QCOMPARE(f.panel()->pcheckdbf(), QStringLiteral("0"));
    }

    void ownUpdateHasNoSchemaProgram()
    {
        Fixture f;
        f.panel()->Scmdbtn3()->click();
        QCOMPARE(f.messenger().texts().last(), QStringLiteral("W找不到資料結構程式_index,無法更新資料結構"));
        QCOMPARE(f.count(QStringLiteral("goods")), 2);
        QVERIFY(!f.form->isReleased());
    }

    void leaveClearsTheList()
    {
        Fixture f;
        f.type(QStringLiteral("@QUIT"));
        f.panel()->Scmdbtn1()->click();
        // Filled by hand so that the list is known to hold three names before the leave button is
        // pressed; otherwise an already empty list would pass the checks below.
        f.panel()->ptablelist(*f.panel());
        QCOMPARE(f.panel()->tables.size(), 3);
        f.panel()->Scmdbtn4()->click();
        // The panel can still be read after the release because the fixture owns the form until
        // the test ends.
        QVERIFY(f.panel()->tables.isEmpty());
        QVERIFY(f.panel()->cDbcname.isEmpty());
        QVERIFY(f.form->isReleased());
    }

    void captions_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("Chinese") << false << QStringList{"注   意", "執行本功能,系統必需於專用狀況下,", "請確認無使用者,進入本系統,否則會",
                                                      "造成資料遺失,產生系統程式錯誤.", "暫存目錄", "執行維護", "結構更新", "離     開"};
        QTest::newRow("English") << true << QStringList{"NOTE", "run the function,need for Exclusive", "please check no user enter the system",
                                                     "Cause loss of data,result system errors", "Temp path", "Maintain", "Data update", "Quit"};
    }

    void captions()
    {
        QFETCH(bool, english);
        QFETCH(QStringList, texts);
        testing::Site site;
        // The setting has to be written before the panel is constructed: the captions are read
        // straight afterwards, with no call in between that would refresh them.
        setSetting(QStringLiteral("english_ui"), english ? QStringLiteral("!") : QStringLiteral("0"));
        gendbc panel;
        QStringList got;
        // The labels are found by object name, Slabel1 to Slabel4, so renaming one in the panel
        // breaks this loop. The order of collection must match the lists in captions_data().
        for (int i = 1; i <= 4; ++i)
            got << panel.findChild<QLabel *>(QStringLiteral("Slabel%1").arg(i))->text();
        got << panel.Getkey1()->Label1()->text() << panel.Scmdbtn1()->text() << panel.Scmdbtn3()->text() << panel.Scmdbtn4()->text();
        QCOMPARE(got, texts);
        QCOMPARE(panel.Getkey1()->Text1()->text(), QStringLiteral("BAK\\") + QString(60, QLatin1Char(' ')));
        QVERIFY(!panel.Stextbox1()->isEnabled());
    }
};

QTEST_MAIN(tst_gendbc)
#include "tst_gendbc.moc"

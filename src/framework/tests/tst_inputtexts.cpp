// The texts the inputs, the line grid, the list bar and the mail and picture controls show of
// themselves, in Chinese and with english_ui on.

#include "framework/bgetkey.h"
#include "framework/cmdmenu2.h"
#include "framework/getimage.h"
#include "framework/getkey.h"
#include "framework/msmail.h"
#include "framework/xbrowse.h"
#include "inputsfixture.h"

#include <QLabel>
#include <QToolButton>

using namespace vm;

class tst_inputtexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void texts_data();
    void texts();

private:
    // One site serves all rows; texts() writes the language setting anew for each of them.
    std::unique_ptr<vm::testing::Site> m_site;
};

void tst_inputtexts::initTestCase()
{
    m_site = std::make_unique<vm::testing::Site>();
    // A failure here makes Qt Test skip the remaining test functions, so no control is built
    // without a working site.
    QVERIFY(m_site->ok);
}

void tst_inputtexts::texts_data()
{
    QTest::addColumn<bool>("english");
    QTest::addColumn<QStringList>("keyTips");     // fgetkey's Text1, bgetkey
    QTest::addColumn<QStringList>("gridTips");    // insert, delete, copy
    QTest::addColumn<QStringList>("barCaptions"); // the seven buttons, access keys stripped
    QTest::addColumn<QStringList>("others");      // mail button, picture label

    const QString zhTip = "按滑鼠二下可瀏覽資料", enTip = "Browsable data under the mouse two";
    QTest::newRow("chinese") << false << QStringList{zhTip, zhTip} << QStringList{"插入一行", "刪除一行", "覆製一行"}
                             << QStringList{"存檔", "還原", "列印", "離開", "修改", "查詢", "調整"}
                             << QStringList{"傳郵件", "照片檔名"};
    QTest::newRow("english") << true << QStringList{enTip, enTip}
                             << QStringList{"Insert a row", "Delete a row", "Copy a row"}
                             << QStringList{"Save", "Undo", "Print", "Quit", "Edit", "Read", "Modi"}
                             << QStringList{"Mail", "ImagePath"};
}

// Builds each control afresh for every row and compares the texts it has right after construction.
void tst_inputtexts::texts()
{
    QFETCH(bool, english);
    QFETCH(QStringList, keyTips);
    QFETCH(QStringList, gridTips);
    QFETCH(QStringList, barCaptions);
    QFETCH(QStringList, others);
    // Must come before the controls below, which are constructed under this setting and not
    // refreshed later.
    setSetting("english_ui", english ? "!" : "0");

    fgetkey f;
    bgetkey b;
    // The extra parentheses keep the commas of the braced list from being taken as separators of
    // the macro's arguments.
    QCOMPARE((QStringList{f.Text1()->toolTip(), b.toolTip()}), keyTips);
    // This caption is expected in Chinese for both rows, so it has no column in the table.
    QCOMPARE(f.Label1()->text(), QString("欄位說明"));

    xbrowse x;
    QCOMPARE((QStringList{x.Scmdbtn1()->toolTip(), x.Scmdbtn2()->toolTip(), x.Scmdbtn3()->toolTip()}), gridTips);

    cmdmenu2 bar;
    QStringList captions;
    // The access keys in the order of cmdmenu2::Button, one letter for each button; a button added
    // or moved needs the same change here and in barCaptions.
    const char keys[] = "SUPCERO";
    for (int i = 0; i < cmdmenu2::Count; ++i) {
        const QString t = bar.button(cmdmenu2::Button(i))->text();
        // The access key stands at the end of the caption: 存檔&S must end in &S, and cutting those
        // two characters leaves the 存檔 listed in the table.
        QCOMPARE(t.right(2), QString("&") + QLatin1Char(keys[i]));
        captions << t.chopped(2);
    }
    QCOMPARE(captions, barCaptions);

    msmail mail;
    getimage image;
    QCOMPARE((QStringList{mail.SCMDBTN1()->text(), image.Getkey1()->Label1()->text()}), others);
}

QTEST_MAIN(tst_inputtexts)
#include "tst_inputtexts.moc"

// The mail button and the mail procedure handing a message to the recording stand-in of the mail
// client, and the picture input with its preview frame.

#include "common/mail.h"
#include "framework/getimage.h"
#include "framework/getkey.h"
#include "framework/msmail.h"
#include "inputsfixture.h"
#include "mailrecording.h"

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

using namespace vm;
using vm::testing::TestForm;

// Checks what reaches the mail client by pointing the mail command at a recording program and
// reading back its arguments, and checks the picture input by binding it to a table row and
// answering its file dialog from the test. One site serves all the tests; settings and messages
// are reset before each. The mail command and the file chooser are shared beyond a single test, so
// the tests that replace them set them again at their end.
class tst_mailimage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void mailButtonHandsOverWithAttachment();
    void mailButtonFailure();
    void vmmailEmptyMessage();
    void pictureFollowsRecordAndBrowse();

private:
    std::unique_ptr<vm::testing::Site> m_site;
};

void tst_mailimage::initTestCase()
{
    m_site = std::make_unique<vm::testing::Site>();
    QVERIFY(m_site->ok);
}

void tst_mailimage::init()
{
    setSetting("log_changes", "0");
    // mailButtonFailure() switches to English, while the other tests expect Chinese captions and
    // messages.
    setSetting("english_ui", "0");
    m_site->site.messenger().clear();
}

void tst_mailimage::mailButtonHandsOverWithAttachment()
{
    vm::testing::MailRecording rec;
    setMailCommand(rec.program());
    const QString file = QDir(rec.folder()).filePath("訂房單.pdf");
    QFile f(file);
    // The file must really exist, since send() refuses a missing attachment before calling the
    // client.
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4");
    f.close();

    msmail *button = nullptr;
    TestForm form([&](TestForm *t) { button = t->add(new msmail, "msmail1"); });
    QVERIFY(form.showUp());
    // The blanks are there to be trimmed: address and subject lose them at both ends and the
    // attachment path at its end, but the body keeps its leading two.
    button->pmailaddr = "  guest@example.com ";
    button->pmaisub = " 訂房確認 ";
    button->pmailtext = "  您好,\n附上訂房單。";
    button->pmailattach = file + "  ";
    QCOMPARE(button->SCMDBTN1()->text(), QString("傳郵件"));
    QTest::mouseClick(button->SCMDBTN1(), Qt::LeftButton);

    QCOMPARE(rec.arguments(), (QStringList{"--utf8", "mailto:guest@example.com", "--subject", "訂房確認",
                                           "--body", "  您好,\n附上訂房單。", "--attach", file}));
    QCOMPARE(m_site->site.messenger().texts(), QStringList{"傳送完成!"});
    setMailCommand(QString());
}

void tst_mailimage::mailButtonFailure()
{
    vm::testing::MailRecording rec;
    setMailCommand(rec.program());
    // Set before the form is built, so the button's caption already comes out in English.
    setSetting("english_ui", "!");
    msmail *button = nullptr;
    TestForm form([&](TestForm *t) { button = t->add(new msmail, "msmail1"); });
    QVERIFY(form.showUp());
    QCOMPARE(button->SCMDBTN1()->text(), QString("Mail"));

    // A missing attachment: nothing is handed over.
    button->pmailattach = rec.folder() + "/gone.pdf";
    QVERIFY(!button->send());
    QVERIFY(!rec.called());
    // The mail client refuses.
    button->pmailattach.clear();
    rec.failWith(4);
    QVERIFY(!button->send());
    const auto &req = m_site->site.messenger().requests();
    // One message for the missing file and one for the refusing client.
    QCOMPARE(req.size(), 2);
    for (const auto &r : req) {
        // Only the beginning is compared, because the text can go on, as it does below with the
        // place of the attachment.
        QVERIFY(r.text.startsWith("The e-mail service is not install the full"));
        QCOMPARE(r.caption, QString("Message window"));
    }
    QVERIFY(!m_site->site.messenger().texts().contains("The transfer is complete!"));
    // A written attachment that no client took: the clerk is told where it stays.
    const QString kept = rec.folder() + "/kept.pdf";
    // An empty file is enough: it has to exist, and the recorder still refuses, so this send fails
    // at the client.
    QFile f(kept);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    button->pmailattach = kept;
    QVERIFY(!button->send());
    QVERIFY(m_site->site.messenger().requests().last().text.contains("The attachment stays at: " + kept));
    setMailCommand(QString());
}

void tst_mailimage::vmmailEmptyMessage()
{
    vm::testing::MailRecording rec;
    setMailCommand(rec.program());
    // Taken before the call to show that sending leaves the program's working folder as it was.
    const QString before = QDir::currentPath();
    const auto r = vmmail(QString(), QString(), QString(), QString());
    QVERIFY2(r.ok, qPrintable(r.error));
    // Address, subject, body and attachment are each left out when empty, not passed as empty
    // arguments.
    QCOMPARE(rec.arguments(), QStringList{"--utf8"});   // an empty message, nothing attached
    QCOMPARE(QDir::currentPath(), before);
    QCOMPARE(mailFailureText(), QString("W電子郵件服務程式未安裝完整,請洽硬體資訊人員"));
    setMailCommand(QString());
}

void tst_mailimage::pictureFollowsRecordAndBrowse()
{
    const QString jpg = m_site->site.filePath("jpg/room1.jpg");
    QImage img(40, 30, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(jpg, "JPG"));
    // S1 names the picture and S2 none, so moving from the first row to the second must empty the
    // frame.
    QVERIFY(m_site->exec("INSERT INTO sales (salesno, photopath) VALUES ('S1', ?), ('S2', '')", {jpg}));

    getimage *pic = nullptr;
    db::BufferedView *view = nullptr;
    TestForm form([&](TestForm *t) {
        pic = t->add(new getimage, "getimage1");
        // The view has to be opened before the input can be bound to its field.
        view = t->session->openTable("sales", db::BufferedView::Buffering::Table, {"salesno"});
        pic->bind(view, "photopath");
    });
    QVERIFY(form.showUp());
    QCOMPARE(pic->Getkey1()->Label1()->text(), QString("照片檔名"));
    QVERIFY(pic->hasPicture());
    view->next();                                   // navigation: the frame follows
    QVERIFY(!pic->hasPicture());

    // Idle: the browse button does nothing.
    int asked = 0;
    QString answer = jpg;
    // fileChooser() gives a reference to the shared chooser; this copy is put back at the end.
    const auto dialog = getimage::fileChooser();
    // The answer is captured by reference, so clearing it later makes the same chooser act as a
    // cancelled dialog.
    getimage::fileChooser() = [&](QWidget *) { ++asked; return answer; };
    form.setPcondflag(2);
    QTest::mouseClick(pic->Scmdbtn1(), Qt::LeftButton);
    QCOMPARE(asked, 0);

    // Editing: the chosen file's full path goes into the field and the frame shows it at once.
    form.setPcondflag(3);
    QTest::mouseClick(pic->Scmdbtn1(), Qt::LeftButton);
    QCOMPARE(asked, 1);
    // The view still stands on S2, whose path was empty, so this value can only have come from the
    // chooser.
    QCOMPARE(view->value("photopath").toString(), jpg);
    QVERIFY(pic->hasPicture());
    // Cancelled: nothing changes.
    answer.clear();
    QTest::mouseClick(pic->Scmdbtn1(), Qt::LeftButton);
    QCOMPARE(view->value("photopath").toString(), jpg);
    // A path that names no picture shows an empty frame.
    pic->Getkey1()->Text1()->setFocus();
    // No such file was made. The frame must empty as soon as the text changes, without leaving the
    // box.
    pic->Getkey1()->input()->setText(m_site->site.filePath("nothing.jpg"));
    QVERIFY(!pic->hasPicture());
    getimage::fileChooser() = dialog;
}

QTEST_MAIN(tst_mailimage)
#include "tst_mailimage.moc"

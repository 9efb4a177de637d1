// The further controls driven offscreen: layout shells, slider, list box, output chooser, photo
// holder, rental tiles (the remote one against a real PostgreSQL) and the customer lookup set-up.

#include "common/appcontext.h"
#include "common/libsettings.h"
#include "common/remotedb.h"
#include "framework/bgetkey.h"
#include "framework/controls.h"
#include "framework/dbshells.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/getphoto.h"
#include "framework/getslider.h"
#include "framework/gobj.h"
#include "framework/lbox.h"
#include "framework/pchoice_p.h"
#include "framework/showinit.h"
#include "framework/stextbox.h"
#include "inputsfixture.h"
#include "platform/desktop/opener.h"
#include "platform/text/datefmt.h"
#include "testsupport/pgserver.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QSlider>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace vm;
using vm::testing::TestForm;

namespace {

// A modal window standing for borrowadd / retboradd: records its arguments and answers at once.
class AnswerWindow : public stdforms
{
public:
    // The window writes its arguments to *seen, which belongs to the test and must outlive the
    // window.
    AnswerWindow(const QString &name, QString answer, QVariantList *seen)
        : stdforms(name), m_answer(std::move(answer)), m_seen(seen)
    {
    }
    // Modal, so that the tile waits for the answer and the test can check the tile right after the
    // click.
    bool isModalWindow() const override { return true; }

protected:
    // The arguments are recorded before the answer is set. The release at the end closes the
    // window during its own start, so no user input is needed and the caller finds the answer in
    // pkeyvalue.
    void onInit(const QVariantList &args) override
    {
        *m_seen = args;
        if (m_answer != QLatin1String("NOSHOW"))
            pkeyvalue = m_answer;
        else
            pkeyvalue = QStringLiteral("NOSHOW");
        release();
    }

private:
    QString m_answer;
    QVariantList *m_seen;
};

} // namespace

class tst_furthercontrols : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void shellsBothLanguages();
    void sliderFollowsMode();
    void listBoxEditMenu();
    void outputChooser();
    void photoHolder();
    void rentalTileDisplay_data();
    void rentalTileDisplay();
    void rentalTileClicks();
    void remoteRentalTile();
    void lookupSetUp();

private:
    // One site serves the whole class, so a test that needs certain rows empties its table first,
    // as photoHolder and lookupSetUp do.
    std::unique_ptr<vm::testing::Site> m_site;
};

void tst_furthercontrols::initTestCase()
{
    m_site = std::make_unique<vm::testing::Site>();
    QVERIFY(m_site->ok);
    registerLibrarySettings();
}

// Several tests end with english_ui switched on. Resetting it here keeps the next one on the
// Chinese captions.
void tst_furthercontrols::init()
{
    setSetting("log_changes", "0");
    setSetting("english_ui", "0");
    m_site->site.messenger().clear();
}

void tst_furthercontrols::shellsBothLanguages()
{
    for (bool english : {false, true}) {
        // Set before the controls of this round are built, as they take their captions from it.
        setSetting("english_ui", english ? "!" : "0");
        const QString caption = english ? "Note" : "說明";
        dbgetkey two;
        db3getkey three;
        dbfgetkey keys;
        dbwgetkey wide;
        // Asking for a box that the shell does not have gives a null pointer, which is how the
        // number of boxes is checked.
        QVERIFY(two.Stextbox(2) && !two.Stextbox(3));
        QCOMPARE(two.Slabel(2)->text(), caption);
        QCOMPARE(two.frameShape(), QFrame::NoFrame);
        QVERIFY(three.Stextbox(3));
        QCOMPARE(three.Slabel(3)->text(), caption);
        QCOMPARE(three.frameShape(), QFrame::Box);
        QVERIFY(keys.findChild<bgetkey *>("Bgetkey2"));
        QCOMPARE(keys.Slabel(1)->text(), caption);
        QCOMPARE(wide.Scmdbtn(4)->text(), QString());
        QVERIFY(wide.Stextbox(7));
        // The shells are not shown here, so isVisible() would be false for both boxes. isHidden()
        // tells whether a box was hidden on purpose.
        QVERIFY(wide.Stextbox(3)->isHidden());
        QVERIFY(!wide.Stextbox(2)->isHidden());
        getphoto photo;
        QCOMPARE(photo.Scmdbtn(2)->text(), QString(english ? "Modify" : "修改"));
        QCOMPARE(photo.Scmdbtn(3)->text(), QString(english ? "Enlarge" : "放大"));
        QCOMPARE(photo.Slabel1()->text(), QString(english ? "Photo" : "照片處理"));
        gobj tile;
        QCOMPARE(tile.Slabel(1)->text(), QString(english ? "Goods no:" : "貨號:"));
        QCOMPARE(tile.Slabel(3)->text(), QString(english ? "Member:" : "會員:"));
    }
}

// The slider's value reaches the text box in modes 1 and 3 and is held back in modes 2 and 4,
// while the slider itself moves in all four.
void tst_furthercontrols::sliderFollowsMode()
{
    getslider *slider = nullptr;
    TestForm form([&](TestForm *t) { slider = t->add(new getslider, "getslider1"); });
    QVERIFY(form.showUp());
    QCOMPARE(slider->Getkey1()->Label1()->text(), QString("目前刻度"));
    form.setPcondflag(2);
    slider->Olecontrol1()->setValue(30);
    // The slider stands at 30, but the box stays empty in mode 2.
    QCOMPARE(slider->Getkey1()->Text1()->text(), QString());
    form.setPcondflag(3);
    slider->Olecontrol1()->setValue(45);
    QCOMPARE(slider->Getkey1()->Text1()->text(), QString("45"));
    form.setPcondflag(4);
    slider->Olecontrol1()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The slider has moved from 45 to 46 without telling the box.
    QCOMPARE(slider->Getkey1()->Text1()->text(), QString("45"));
    form.setPcondflag(1);
    slider->Olecontrol1()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // The second step goes from 46 to 47. The box skips 46 because it takes the slider's present
    // value and does not count the steps itself.
    QCOMPARE(slider->Getkey1()->Text1()->text(), QString("47"));
    form.release();

    setSetting("english_ui", "!");
    getslider english;
    QCOMPARE(english.Getkey1()->Label1()->text(), QString("Current value"));
}

void tst_furthercontrols::listBoxEditMenu()
{
    lbox list;
    // The tests for copy and cut need several rows selected at once, which the default single
    // selection would not allow.
    list.setSelectionMode(QAbstractItemView::ExtendedSelection);
    list.addItems({"101 雙人房", "102 單人房", "103 家庭房"});
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));

    // Built without being shown, so that the actions can be triggered directly. The test deletes
    // this menu itself.
    QMenu *menu = list.createMenu();
    QStringList captions;
    for (QAction *a : menu->actions())
        captions << a->text();
    QCOMPARE(captions, (QStringList{"剪  下", "複  製", "貼 上", "全 選"}));
    // Finds an action by its object name, which stays the same whatever language the captions are
    // in.
    auto act = [menu](const char *n) { return menu->findChild<QAction *>(QString::fromLatin1(n)); };
    act("selectAll")->trigger();
    QCOMPARE(list.selectedItems().size(), 3);
    list.clearSelection();
    list.item(0)->setSelected(true);
    list.item(2)->setSelected(true);
    act("copy")->trigger();
    // The two selected rows go to the clipboard one per line, and the unselected 102 between them
    // is left out.
    QCOMPARE(QApplication::clipboard()->text(), QString("101 雙人房\n103 家庭房"));
    act("cut")->trigger();
    // Both selected rows are gone and 102 is left.
    QCOMPARE(list.count(), 1);
    // Pasting puts the rows below the current one: with row 0 current, the two clipboard lines
    // become rows 1 and 2.
    list.setCurrentRow(0);
    act("paste")->trigger();
    QCOMPARE(list.count(), 3);
    QCOMPARE(list.item(1)->text(), QString("101 雙人房"));
    QCOMPARE(list.item(2)->text(), QString("103 家庭房"));
    // Deleted before the right click, so that findChild below can find no menu but the one the
    // click opens.
    delete menu;

    // A right click opens it at the mouse; English captions under english_ui.
    setSetting("english_ui", "!");
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5), list.mapToGlobal(QPoint(5, 5)));
    // Sent to the viewport, because that is the child of a list widget that receives the mouse.
    QApplication::sendEvent(list.viewport(), &click);
    QMenu *shown = list.findChild<QMenu *>();
    QVERIFY(shown && shown->isVisible());
    QCOMPARE(shown->actions().last()->text(), QString("Select all"));
    shown->close();
}

void tst_furthercontrols::outputChooser()
{
    int pageSetups = 0, printerSetups = 0;
    // The set-up dialogs are modal and would stop the test, so counters take their place. The
    // accessors return references, which allows the old runners to be saved here and put back
    // below.
    const auto oldPage = pchoice_p::pageSetupRunner();
    const auto oldPrinter = pchoice_p::printerSetupRunner();
    pchoice_p::pageSetupRunner() = [&](QWidget *) { ++pageSetups; };
    pchoice_p::printerSetupRunner() = [&](QWidget *) { ++printerSetups; };

    pchoice_p *chooser = nullptr;
    // On the heap, because the exit button releases the form and the form then deletes itself. The
    // guard turns null when that has happened.
    auto *form = new TestForm([&](TestForm *t) { chooser = t->add(new pchoice_p, "pchoice_p1"); });
    QPointer<TestForm> guard(form);
    QVERIFY(form->showUp());
    QCOMPARE(chooser->Label1()->text(), QString("輸出方式"));
    QCOMPARE(chooser->device(), 2);
    QCOMPARE(chooser->devset()->button(3)->text(), QString("檔  案"));
    QCOMPARE(chooser->prnsetbtn()->text(), QString("設 定"));
    chooser->devset()->button(1)->click();
    QCOMPARE(chooser->device(), 1);

    // The setting is read at the click: "1" leads to the page set-up and "0" to the printer
    // set-up, so each counter ends at 1.
    setSetting("page_setup_dialog", "1");
    chooser->prnsetbtn()->click();
    setSetting("page_setup_dialog", "0");
    chooser->prnsetbtn()->click();
    QCOMPARE(pageSetups, 1);
    QCOMPARE(printerSetups, 1);

    chooser->exitbtn()->click();
    QVERIFY(form->isReleased());
    // The form is marked as released at once but deleted later by the event loop, so the check has
    // to wait.
    QTRY_VERIFY(guard.isNull());
    pchoice_p::pageSetupRunner() = oldPage;
    pchoice_p::printerSetupRunner() = oldPrinter;

    setSetting("english_ui", "!");
    pchoice_p english;
    QCOMPARE(english.Label1()->text(), QString("Output to"));
    QCOMPARE(english.goprnbtn()->text(), QString("OK"));
    QCOMPARE(english.devset()->button(2)->text(), QString("Screen"));
}

// The photo is kept as base64 text in a field of the bound row. The test takes it through choosing
// a file, handing it to another program and reading back what that program saved.
void tst_furthercontrols::photoHolder()
{
    QTemporaryDir dir;
    const QString bmp = dir.filePath("photo.bmp");
    QImage img(8, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    QVERIFY(img.save(bmp, "BMP"));
    // The name ends in .bmp but the content is text, so the refusal below depends on what is in
    // the file and not on its extension.
    const QString notPicture = dir.filePath("note.bmp");
    QFile n(notPicture);
    QVERIFY(n.open(QIODevice::WriteOnly));
    n.write("not a picture");
    n.close();
    const QString log = dir.filePath("opened.txt");
    const QString opener = dir.filePath("opener.sh");
    QFile o(opener);
    QVERIFY(o.open(QIODevice::WriteOnly));
    // The script stands for the picture program. It writes the path it was given to the log, from
    // which the test learns which file was handed over.
    o.write(QString("#!/bin/sh\nprintf '%s' \"$1\" > '%1'\n").arg(log).toUtf8());
    o.close();
    o.setPermissions(o.permissions() | QFileDevice::ExeOwner);
    desktop::setOpenCommand(opener);

    QVERIFY(m_site->exec("DELETE FROM sales"));
    QVERIFY(m_site->exec("INSERT INTO sales (salesno, salesname) VALUES ('S01', '王小明')"));
    getphoto *photo = nullptr;
    TestForm form([&](TestForm *t) { photo = t->add(new getphoto, "getphoto1"); });
    QVERIFY(form.showUp());
    db::BufferedView *view = form.session->openTable("sales", db::BufferedView::Buffering::Row);
    QVERIFY(view && view->rowCount() == 1);
    view->first();
    // The field has to be named before bind(), which reads the picture from it.
    photo->pphofield = "rem";
    photo->bind(view);
    QVERIFY(!photo->hasPicture());
    QCOMPARE(photo->Scmdbtn(1)->text(), QString("新增"));
    QCOMPARE(photo->Slabel1()->text(), QString("照片處理"));

    // The buttons follow the mode when the holder takes the focus.
    form.setPcondflag(2);
    photo->setFocus();
    QTRY_VERIFY(!photo->Scmdbtn(1)->isEnabled());
    QVERIFY(!photo->Scmdbtn(3)->isEnabled());
    form.setPcondflag(3);
    // Takes the focus away first. Without this the holder would still have it, setFocus() would
    // cause no focus event and the buttons would keep the state of mode 2.
    form.setFocus();
    photo->setFocus();
    QTRY_VERIFY(photo->Scmdbtn(1)->isEnabled());

    // The file dialog is replaced by functions that return a path at once; the old one is put back
    // after the third choice.
    const auto old = getphoto::fileChooser();
    getphoto::fileChooser() = [&](QWidget *) { return notPicture; };
    photo->Scmdbtn(1)->click();
    // One warning, and the field stays empty: a file that cannot be read as a picture is not
    // stored.
    QCOMPARE(m_site->site.messenger().count('W'), 1);
    QCOMPARE(view->value("rem").toString(), QString());
    getphoto::fileChooser() = [&](QWidget *) { return bmp; };
    photo->Scmdbtn(1)->click();
    QVERIFY(photo->hasPicture());
    QFile original(bmp);
    QVERIFY(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    // The field holds the bytes of the file exactly as they were, not the picture encoded again.
    QCOMPARE(QByteArray::fromBase64(view->value("rem").toString().toLatin1()), bytes);
    // An empty path is what a cancelled dialog gives.
    getphoto::fileChooser() = [](QWidget *) { return QString(); };
    photo->Scmdbtn(1)->click();   // cancelled: the picture stays
    QVERIFY(photo->hasPicture());
    getphoto::fileChooser() = old;

    photo->Scmdbtn(2)->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(log), 20000);   // a loaded machine starts programs slowly
    QFile l(log);
    QVERIFY(l.open(QIODevice::ReadOnly));
    QFile shownFile(QString::fromUtf8(l.readAll()));
    QVERIFY(shownFile.open(QIODevice::ReadOnly));
    // The program gets a file with the stored bytes, so what it opens matches what the field
    // holds.
    QCOMPARE(shownFile.readAll(), bytes);

    // What the picture program saved is read back when it returns; after the form has left
    // editing, nothing is.
    QImage edited(8, 6, QImage::Format_RGB32);
    edited.fill(Qt::blue);
    const QString editedBmp = dir.filePath("edited.bmp");
    QVERIFY(edited.save(editedBmp, "BMP"));
    QFile e(editedBmp);
    QVERIFY(e.open(QIODevice::ReadOnly));
    const QByteArray editedBytes = e.readAll();
    // Writes a program that copies the blue picture over the file it is given. The wait text comes
    // before the copy, so "sleep 1" makes it finish late. An empty path means that the script
    // could not be written.
    auto editor = [&](const QString &name, const QString &wait) {
        const QString path = dir.filePath(name);
        QFile p(path);
        if (!p.open(QIODevice::WriteOnly))
            return QString();
        p.write(QString("#!/bin/sh\n%1cp '%2' \"$1\"\n").arg(wait, editedBmp).toUtf8());
        p.close();
        p.setPermissions(p.permissions() | QFileDevice::ExeOwner);
        return path;
    };
    desktop::setOpenCommand(editor("late.sh", "sleep 1\n"));
    photo->Scmdbtn(2)->click();
    // Editing ends while the program is still in its one-second sleep.
    form.setPcondflag(2);
    // Long enough for the copy to finish after one second, so the unchanged field shows that the
    // late result was left out and not merely slow to arrive.
    QTest::qWait(2500);
    QCOMPARE(QByteArray::fromBase64(view->value("rem").toString().toLatin1()), bytes);
    form.setPcondflag(3);
    desktop::setOpenCommand(editor("edit.sh", QString()));
    photo->Scmdbtn(2)->click();
    // Back in mode 3 the result is taken. The program runs beside the test, so the field is polled
    // for up to 20 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(QByteArray::fromBase64(view->value("rem").toString().toLatin1()), editedBytes, 20000);
    QVERIFY(photo->hasPicture());
    // The picture shown has changed too, not just the field: red has become blue.
    QCOMPARE(photo->photokey()->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
    desktop::setOpenCommand(QString());
    form.release();
}

// The background is opaque for a free tile alone. Boxes 3 and 4, member and date, show for a lent
// tile that is not display only, and a display-only tile with a blank goods number shows no box.
void tst_furthercontrols::rentalTileDisplay_data()
{
    QTest::addColumn<bool>("free");
    QTest::addColumn<bool>("pshow");
    QTest::addColumn<QString>("goodno");
    QTest::addColumn<bool>("opaque");
    QTest::addColumn<QList<bool>>("visible");   // boxes 1 to 4 (each with its label)
    QTest::newRow("free") << true << false << "G01" << true << QList<bool>{true, true, false, false};
    QTest::newRow("lent") << false << false << "G01" << false << QList<bool>{true, true, true, true};
    QTest::newRow("display only") << false << true << "G01" << false << QList<bool>{true, true, false, false};
    QTest::newRow("display only, blank") << true << true << "  " << false << QList<bool>{false, false, false, false};
}

void tst_furthercontrols::rentalTileDisplay()
{
    QFETCH(bool, free);
    QFETCH(bool, pshow);
    QFETCH(QString, goodno);
    QFETCH(bool, opaque);
    QFETCH(QList<bool>, visible);
    gobj tile;
    tile.pgoodno = goodno;
    tile.pgoodname = "腳踏車";
    // The blanks around number and name are cut before they are joined, which gives M001/陳先生
    // below.
    tile.pctmno = " M001 ";
    tile.pctmname = " 陳先生 ";
    tile.pbedate = QDate(2026, 12, 31);
    tile.prgb = "10,20,30";
    tile.pgstatus = free;
    tile.pshow = pshow;
    // The values above are plain fields, so nothing on the tile changes until refresh() applies
    // them.
    tile.refresh();
    // The boxes count as visible only once the tile itself is shown.
    tile.show();
    QCOMPARE(tile.autoFillBackground(), opaque);
    // The colour from "10,20,30" is set in every case. Whether it is painted depends on
    // autoFillBackground above.
    QCOMPARE(tile.palette().color(QPalette::Window), QColor(10, 20, 30));
    QCOMPARE(tile.Stextbox(3)->text(), QString("M001/陳先生"));
    // Formatted through the same function and setting as in the program, so the check holds for
    // whatever date format is set.
    QCOMPARE(tile.Stextbox(4)->text(), text::formatDate(QDate(2026, 12, 31), app().dateFormatCode));
    for (int i = 1; i <= 4; ++i) {
        QCOMPARE(tile.Stextbox(i)->isVisible(), visible[i - 1]);
        QCOMPARE(tile.Slabel(i)->isVisible(), visible[i - 1]);
        // The boxes are for display, so they stay disabled whatever the state of the tile.
        QVERIFY(!tile.Stextbox(i)->isEnabled());
    }
    QCOMPARE(tile.Slabel(4)->text(), QString("有效止日:"));
}

void tst_furthercontrols::rentalTileClicks()
{
    QVariantList seen;
    QString answer;
    // The factories hold answer and seen by reference, so a new answer set between clicks reaches
    // the next window. Both names are taken out again at the end, because those variables go with
    // this function.
    FormFactory::instance().registerForm("borrowadd", [&] { return new AnswerWindow("borrowadd", answer, &seen); });
    FormFactory::instance().registerForm("retboradd", [&] { return new AnswerWindow("retboradd", answer, &seen); });

    gobj tile;
    tile.pgoodno = "G01";
    tile.pgoodname = "腳踏車";
    tile.pctmno = "M001";
    tile.pgstatus = true;
    tile.refresh();
    tile.show();

    // The borrow window closed without lending: the tile stays free and unchanged.
    answer = "NOSHOW";
    QTest::mouseClick(tile.Shape3(), Qt::LeftButton);
    QCOMPARE(seen, (QVariantList{"G01", "M001"}));
    QVERIFY(tile.pgstatus);
    QCOMPARE(tile.pgoodname, QString("腳踏車"));

    // The answer becomes the new state: F makes the tile lent and T makes it free.
    answer = "F";   // lent
    QTest::mouseClick(tile.Shape3(), Qt::LeftButton);
    QVERIFY(!tile.pgstatus);
    QVERIFY(tile.Stextbox(3)->isVisible());

    tile.ptradeno = "L0001";
    answer = "T";   // came back
    seen.clear();
    tile.click();
    // A lent tile opens the return window, which gets the lending number as a third argument; the
    // borrow window above got two.
    QCOMPARE(seen, (QVariantList{"G01", "M001", "L0001"}));
    QVERIFY(tile.pgstatus);
    // Coming back clears the member, the lending number and also the goods name. The remote tile
    // below instead reads the name again.
    QVERIFY(tile.pctmno.isEmpty() && tile.ptradeno.isEmpty() && tile.pgoodname.isEmpty());
    QVERIFY(!tile.Stextbox(3)->isVisible());

    // A blank goods number opens nothing.
    tile.pgoodno = "  ";
    seen.clear();
    tile.click();
    QVERIFY(seen.isEmpty());
    FormFactory::instance().unregisterForm("borrowadd");
    FormFactory::instance().unregisterForm("retboradd");
}

// The remote tile reads its goods and member from the server after the window has answered, so the
// rows below supply what the tile shows and the test sets just the goods number and the state.
void tst_furthercontrols::remoteRentalTile()
{
    // A missing server is a failure and not a skip, so the remote tile cannot go untested
    // unnoticed.
    if (!test::PgServer::available())
        QFAIL("PostgreSQL 15 comes from scripts/deps.sh");
    test::PgServer pg;
    QString error;
    QVERIFY2(pg.start(&error), qPrintable(error));
    // User and password have to be in place before getcnt() opens the connection.
    app()._xnowuser = pg.user();
    app()._xnowpwd = pg.password();
    const int handle = getcnt(QString("%1:%2").arg(pg.host()).arg(pg.port()), pg.database());
    QVERIFY(handle > 0);
    // The tile is not given a connection, so the handle is put where the application keeps it.
    app()._xconnectionid = handle;
    QSqlQuery q(remoteConnection(handle));
    QVERIFY(q.exec("CREATE TABLE st_goods (goodno varchar(20), goodname varchar(40), ctmno varchar(10), "
                   "btradeno varchar(12), bedate date)"));
    QVERIFY(q.exec("CREATE TABLE me_meb (ctmno varchar(10), ctmname varchar(40))"));
    QVERIFY(q.exec("INSERT INTO st_goods VALUES ('G01', '登山車', 'M007', 'L0042', '2027-01-15')"));
    QVERIFY(q.exec("INSERT INTO me_meb VALUES ('M007', '林小姐')"));

    QString answer = "F";
    QVariantList seen;
    FormFactory::instance().registerForm("borrowadd", [&] { return new AnswerWindow("borrowadd", answer, &seen); });
    FormFactory::instance().registerForm("retboradd", [&] { return new AnswerWindow("retboradd", answer, &seen); });
    gobjs tile;
    tile.pgoodno = "G01";
    tile.pgstatus = true;
    // The tile is free, so the borrow window opens and answers F. The tile then reads G01 from
    // st_goods and, through its ctmno M007, the name 林小姐 from me_meb.
    tile.click();
    QVERIFY(!tile.pgstatus);
    QCOMPARE(tile.pctmno, QString("M007"));
    QCOMPARE(tile.pctmname, QString("林小姐"));
    QCOMPARE(tile.ptradeno, QString("L0042"));
    QCOMPARE(tile.pbedate, QDate(2027, 1, 15));
    QCOMPARE(tile.pgoodname, QString("登山車"));
    QCOMPARE(tile.Stextbox(3)->text(), QString("M007/林小姐"));

    // The name is changed behind the tile's back, so that the check after the return shows whether
    // it was read again.
    QVERIFY(q.exec("UPDATE st_goods SET goodname = '登山車 2號'"));
    answer = "T";
    tile.click();
    QVERIFY(tile.pgstatus);
    // The row on the server still names M007, since no one updated it. The tile clears these
    // fields because the goods came back.
    QVERIFY(tile.pctmno.isEmpty() && tile.ptradeno.isEmpty() && tile.pctmname.isEmpty());
    QCOMPARE(tile.pgoodname, QString("登山車 2號"));

    // The table cannot be read: the message, and the tile keeps what it showed.
    QVERIFY(q.exec("DROP TABLE st_goods"));
    answer = "F";
    // Cleared so that the comparison with a list of exactly one message covers this click alone.
    m_site->site.messenger().clear();
    tile.click();
    QCOMPARE(m_site->site.messenger().texts(), QStringList{"S 無法建立通道,請重新進入系統"});
    QCOMPARE(tile.pgoodname, QString("登山車 2號"));

    FormFactory::instance().unregisterForm("borrowadd");
    FormFactory::instance().unregisterForm("retboradd");
    // The connection is closed and its handle taken from the application before the server stops,
    // so nothing goes on using a connection to a server that is gone.
    closeRemoteConnection(handle);
    app()._xconnectionid.reset();
    pg.stop();
}

void tst_furthercontrols::lookupSetUp()
{
    QVERIFY(m_site->exec("DELETE FROM ctm"));
    for (const char *no : {"C001", "C005", "C009"})
        QVERIFY(m_site->exec("INSERT INTO ctm (ctmno, ctmname) VALUES (?, '客戶')", {QString::fromLatin1(no)}));
    TestForm form;
    QVERIFY(form.showUp());
    // The lookup starts at the given key: C004 does not exist, so the list begins with the next
    // higher number, C005, and holds C005 and C009.
    Showinit(form, "C004", 3, 10);
    QCOMPARE(form.pkeyvalue, QString("C004"));
    // The converted position has its x and y exchanged, so the first of the two numbers sets the
    // other axis from the one unitsToPixels gives it.
    QCOMPARE(form.pos(), stdforms::unitsToPixels(3, 10).transposed());
    db::BufferedView *v = form.session->view("ctm_sv");
    QVERIFY(v);
    QCOMPARE(v->rowCount(), 2);
    QCOMPARE(v->value(0, "ctmno").toString().trimmed(), QString("C005"));
    Showinit(form, "C009", 1, 1);
    // The same view is read again for the second call, so v stays valid. C009 itself is included,
    // hence one row and not none.
    QCOMPARE(v->rowCount(), 1);
    form.release();
}

QTEST_MAIN(tst_furthercontrols)
#include "tst_furthercontrols.moc"

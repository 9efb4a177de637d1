// Save, delete and undo of documents and the list save, on a real store with two stations
// (two connections): bookings with room and goods lines, the staff table edited by itself, the
// goods-kind list.

#include "framework/docsave.h"

#include "common/changelog.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/text/decimal.h"
#include "schema/schema.h"
#include "testsupport/storesite.h"

#include <QSqlQuery>
#include <QtTest>

using namespace vm;
using vm::db::BufferedView;
using vm::db::DataSession;

namespace {

// Reads the first column of the first row. A failed statement or an empty result gives an invalid
// QVariant, which toString() turns into an empty string and toInt() into 0.
QVariant scalar(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql) || !q.next())
        return {};
    return q.value(0);
}

// Writes straight to the table, past the views and their buffers. The table must be known to the
// schema registry, because its pointer is dereferenced unchecked. QVERIFY2 returns from this
// helper alone: a failed insert marks the test as failed, but the calling function runs on.
void insert(const QSqlDatabase &db, const char *table, const QVariantHash &values)
{
    vm::db::StoreError msg;
    const auto *t = vm::db::SchemaRegistry::instance().table(QLatin1String(table));
    QVERIFY2(vm::db::insertRow(db, *t, values, &msg) > 0, qPrintable(msg.text));
}

// One station's booking form: header and its two line views in a data session of its own.
struct BookingForm {
    // Members are initialised in the order they are declared, and each step here needs the one
    // before: session refers to *owned, the three views are opened from session, and bar is built
    // on header. Destruction runs backwards, so the bar goes while its views and session still
    // exist.
    std::unique_ptr<DataSession> owned;
    DataSession &session;
    BufferedView *header;
    BufferedView *rooms;
    BufferedView *goods;
    DocSave bar;

    explicit BookingForm(const QSqlDatabase &db)
        : owned(privateSession(db)),
          session(*owned),
          header(session.openView(QStringLiteral("orsalc_v"))),
          rooms(session.openView(QStringLiteral("orsitem_v"))),
          goods(session.openView(QStringLiteral("orsitemg_v"))),
          bar(header, QStringLiteral("salcno"))
    {
        // The order of the views counts. With the header first in the save code, goods is the
        // third part, which is why failingLineView expects 11011111111 when a goods line is
        // refused.
        bar.setLineViews({rooms, goods});
        bar.setCaption(QStringLiteral("訂房資料管理"));
        // The key is read from the header when the bar asks for it, so it follows the row shown.
        // The lambda holds this, so the form must stay where it was built.
        bar.setKeyValue([this] { return header->value(QStringLiteral("salcno")).toString(); });
    }
    // Moves the header first and then has the bar read the lines for that row; in the other order
    // the line views would hold the lines of the document left behind. The result of locate is not
    // checked, so salcno has to exist.
    void go(const char *salcno)
    {
        header->locate(QStringLiteral("salcno"), QString::fromLatin1(salcno));
        bar.requeryLines();
    }
};

} // namespace

class TstDocSave : public QObject
{
    Q_OBJECT
    std::unique_ptr<vm::test::StoreSite> m_site;
    // Two connections to one store stand for the two stations. Most checks read through m_a, so
    // for a save made on m_b they also prove that it was committed.
    QSqlDatabase m_a, m_b;

    // The messenger records the texts shown and gives scripted answers. A test has to set its
    // answer before the call that asks.
    vm::test::ScriptedMessenger &box() { return m_site->messenger(); }

private Q_SLOTS:
    // The site and its connections are made once for the class, so what one test leaves in the
    // tables is there until init() removes it.
    void initTestCase()
    {
        m_site = std::make_unique<vm::test::StoreSite>();
        QVERIFY(m_site->isValid());
        m_a = m_site->db(QStringLiteral("a"));
        m_b = m_site->db(QStringLiteral("b"));
    }

    // QtTest runs this before every test function and again before every data row, so each case
    // starts from three bookings with one room line and one goods line, one staff row and two
    // goods kinds.
    void init()
    {
        QSqlQuery q(m_a);
        // The change log is not among the tables emptied, so its lines may pile up over the tests.
        // That is why undo() asks for a minimum size and looks at the last line.
        for (const char *t : {"orsalc", "orsitem", "orsitemg", "sales", "kind"})
            QVERIFY(q.exec(QStringLiteral("DELETE FROM \"%1\"").arg(QLatin1String(t))));
        for (const char *no : {"B001", "B002", "B003"}) {
            insert(m_a, "orsalc", {{"salcno", QLatin1String(no)}, {"ctmname", QStringLiteral("客戶") + QLatin1String(no)}, {"imaxno", 1}});
            insert(m_a, "orsitem", {{"salcno", QLatin1String(no)}, {"pkno", 1}, {"line_no", 1}, {"hsno", QStringLiteral("R1")}});
            insert(m_a, "orsitemg", {{"salcno", QLatin1String(no)}, {"pkno", 1}, {"line_no", 1}, {"goodno", QStringLiteral("G1")}});
        }
        insert(m_a, "sales", {{"salesno", QStringLiteral("S01")}, {"salesname", QStringLiteral("王小明")}, {"tel", QStringLiteral("1")}});
        insert(m_a, "kind", {{"line_no", 1}, {"kindno", QStringLiteral("飲料")}});
        insert(m_a, "kind", {{"line_no", 2}, {"kindno", QStringLiteral("餐點")}});
        // With "1" a good save ends without asking whether to go on, so the tests need no scripted
        // answer. continueAfterSave sets it back to "0".
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        // undo() reads the change log, so logging has to be on.
        setSetting(QStringLiteral("log_changes"), QStringLiteral("1"));
        // Cleared last, so that tests using texts().first() or texts().size() see their own
        // messages alone.
        box().clear();
    }

    // A form without line views checks for conflicts when it saves. This is the counterpart of
    // forcedLastWriterWins, where the booking form overwrites what the other station wrote.
    void singleTableConflict()
    {
        // Two stations edit the same staff row through the table itself (one-table form).
        DataSession sa(m_a), sb(m_b);
        BufferedView *a = sa.openTable(QStringLiteral("sales"), BufferedView::Buffering::Row, {QStringLiteral("salesno")});
        BufferedView *b = sb.openTable(QStringLiteral("sales"), BufferedView::Buffering::Row, {QStringLiteral("salesno")});
        DocSave barA(a, QStringLiteral("salesno")), barB(b, QStringLiteral("salesno"));
        QVERIFY(!barA.isMasterDetail());
        // Both forms enter editing before either saves, so both start from the stored name 王小明.
        barA.startEdit();
        barB.startEdit();
        a->setValue(QStringLiteral("salesname"), QStringLiteral("甲站"));
        b->setValue(QStringLiteral("salesname"), QStringLiteral("乙站"));
        // Station B goes first and succeeds. From here on the stored salesname differs from the
        // one station A started with, while tel is untouched.
        QVERIFY(barB.save().ok);
        QCOMPARE(barB.mode(), FormMode::Idle);

        const DocSave::SaveResult r = barA.save();
        QVERIFY(!r.ok);
        // The header is the first part of the code, so its refusal puts the 0 in front; the parts
        // that did not fail stay 1.
        QCOMPARE(r.code, QStringLiteral("01111111111"));
        QCOMPARE(box().texts().last(), QStringLiteral("S存檔不成功!請檢查及重新輸入!(01111111111)"));
        // The input is kept and the form stays in its mode.
        QCOMPARE(barA.mode(), FormMode::Editing);
        QCOMPARE(a->value(QStringLiteral("salesname")).toString(), QStringLiteral("甲站"));
        // The store keeps the other station's name while the buffer above still holds 甲站, so the
        // refused save lost neither side's input.
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT salesname FROM sales")).toString(), QStringLiteral("乙站"));
        // A change of another field only is not a conflict.
        a->revertCurrent();
        // The revert before this line matters: with 甲站 still pending, the save would meet the same
        // conflict again. Now tel is the one changed field, and the result 乙站/02-1234 shows that
        // salesname was not written back with it.
        a->setValue(QStringLiteral("tel"), QStringLiteral("02-1234"));
        QVERIFY(barA.save().ok);
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT salesname || '/' || tel FROM sales")).toString(), QStringLiteral("乙站/02-1234"));
    }

    // A save that fails in the store, not in the input, says why; the input is kept.
    void storeFailureSaysWhy_data()
    {
        // A statement that makes the store refuse writes. The test puts the current page count in
        // place of %1.
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("message");
        // A maximum equal to the current page count means that the file cannot grow at all, which
        // SQLite reports as a full disk.
        QTest::newRow("disk full") << "PRAGMA max_page_count = %1" << "S存檔不成功!磁碟空間已滿,資料無法寫入(01111111111)";
        QTest::newRow("read only") << "PRAGMA query_only = 1" << "S存檔不成功!資料庫無法寫入(唯讀)(01111111111)";
    }
    void storeFailureSaysWhy()
    {
        QFETCH(QString, limit);
        QFETCH(QString, message);
        QSqlDatabase db = m_site->db(QStringLiteral("limited"));
        DataSession session(db);
        BufferedView *staff = session.openTable(QStringLiteral("sales"), BufferedView::Buffering::Row, {QStringLiteral("salesno")});
        DocSave bar(staff, QStringLiteral("salesno"));
        bar.setMode(FormMode::Adding);
        bar.startAdd();
        staff->setValue(QStringLiteral("salesno"), QStringLiteral("S9"));
        // An SQLite page holds at most 65536 bytes, so 200000 characters need at least four pages
        // whatever the page size is.
        staff->setValue(QStringLiteral("rem"), QString(200000, QLatin1Char('x')));   // more than the pages left
        QSqlQuery q(db);
        // The limit comes after the input is typed and just before the save, so the save is the
        // step that meets it.
        QVERIFY(q.exec(limit.arg(scalar(db, QStringLiteral("PRAGMA page_count")).toInt())));
        const DocSave::SaveResult r = bar.save();
        // Both limits are lifted before the checks. QVERIFY and QCOMPARE leave the function when
        // they fail, and the next data row uses the connection "limited" again.
        QVERIFY(q.exec(QStringLiteral("PRAGMA query_only = 0")));
        QVERIFY(q.exec(QStringLiteral("PRAGMA max_page_count = 1073741823")));
        QVERIFY(!r.ok);
        // The message names the cause where a refused input gets the general text 請檢查及重新輸入; the
        // save code follows in both.
        QCOMPARE(box().texts().last(), message);
        QCOMPARE(bar.mode(), FormMode::Adding);
        QCOMPARE(staff->value(QStringLiteral("salesno")).toString(), QStringLiteral("S9"));
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT count(*) FROM sales WHERE salesno = 'S9'")).toInt(), 0);
    }

    // The header and the room line are valid and the goods line is not. The parts are saved
    // together or not at all, so the bad goods line must also hold back the two good parts.
    void failingLineView()
    {
        BookingForm f(m_a);
        f.go("B002");
        f.bar.startEdit();
        f.header->setValue(QStringLiteral("ctmname"), QStringLiteral("改名"));
        f.rooms->append();
        f.rooms->setValue(QStringLiteral("salcno"), QStringLiteral("B002"));
        f.rooms->setValue(QStringLiteral("pkno"), 2);
        f.goods->append();
        f.goods->setValue(QStringLiteral("salcno"), QStringLiteral("B002"));
        // These are 15 characters, fewer than 20, and still too wide: the width is counted in a
        // unit of which a Chinese character takes more than one.
        f.goods->setValue(QStringLiteral("goodno"), QStringLiteral("這個品項代號實在是太長了放不下"));   // wider than C(20)

        const DocSave::SaveResult r = f.bar.save();
        QVERIFY(!r.ok);
        // The 0 stands third: header and rooms passed, and goods, the second line view, failed.
        QCOMPARE(r.code, QStringLiteral("11011111111"));
        // The field is named in a message of its own, ahead of the closing one with the code, so
        // the whole list of texts is searched.
        QVERIFY2(box().texts().join('|').contains(QLatin1String("goodno")), qPrintable(box().texts().join('|')));
        QCOMPARE(box().texts().last(), QStringLiteral("S存檔不成功!請檢查及重新輸入!(11011111111)"));
        // Nothing reached the tables ...
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT ctmname FROM orsalc WHERE salcno='B002'")).toString(), QStringLiteral("客戶B002"));
        // The booking had one room line before. A count of 2 would mean that the valid room line
        // was written although the save failed.
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT count(*) FROM orsitem WHERE salcno='B002'")).toInt(), 1);
        // ... and every buffer is as the clerk left it, in edit mode.
        QCOMPARE(f.bar.mode(), FormMode::Editing);
        QCOMPARE(f.header->value(QStringLiteral("ctmname")).toString(), QStringLiteral("改名"));
        QCOMPARE(f.rooms->rowCount(), 2);
        // The new line must still count as New. Were it marked clean by the failed save, the
        // second save below would pass it over.
        QCOMPARE(f.rooms->rowState(1), BufferedView::RowState::New);
        QCOMPARE(f.goods->rowCount(), 2);

        // Corrected, the same document saves.
        f.goods->setValue(QStringLiteral("goodno"), QStringLiteral("G2"));
        const DocSave::SaveResult again = f.bar.save();
        QVERIFY(again.ok);
        QCOMPARE(again.code, QStringLiteral("11111111111"));
        QCOMPARE(f.bar.mode(), FormMode::Idle);
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT count(*) FROM orsitem WHERE salcno='B002'")).toInt(), 2);
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT count(*) FROM orsitemg WHERE salcno='B002'")).toInt(), 2);
        QCOMPARE(f.rooms->rowCount(), 2);
        // After the good save the line is Clean, so a further save has nothing left to insert for
        // it.
        QCOMPARE(f.rooms->rowState(1), BufferedView::RowState::Clean);
    }

    // A document with line views is written without a conflict check, field by field. A writes
    // ctmname 甲站 and tel1 0911, then B writes ctmname 乙站, and the row ends as 乙站/0911. Writing B's
    // whole row would have put back the tel1 it read before A saved.
    void forcedLastWriterWins()
    {
        BookingForm a(m_a), b(m_b);
        a.go("B001");
        b.go("B001");
        // Both stations start before either saves, so B's copy of the header is out of date when
        // its turn comes.
        a.bar.startEdit();
        b.bar.startEdit();
        a.header->setValue(QStringLiteral("ctmname"), QStringLiteral("甲站"));
        a.header->setValue(QStringLiteral("tel1"), QStringLiteral("0911"));
        b.header->setValue(QStringLiteral("ctmname"), QStringLiteral("乙站"));
        b.rooms->setValue(0, QStringLiteral("hsno"), QStringLiteral("R9"));
        // The order of the two saves decides the result: ctmname belongs to whoever saves second.
        QVERIFY(a.bar.save().ok);
        QVERIFY(b.bar.save().ok);
        // The later save wins its fields; the earlier one's other fields stay.
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT ctmname || '/' || tel1 FROM orsalc WHERE salcno='B001'")).toString(),
                 QStringLiteral("乙站/0911"));
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT hsno FROM orsitem WHERE salcno='B001'")).toString(), QStringLiteral("R9"));
    }

    // Overwriting needs a row to write to. When the header row is gone, the save has to fail as a
    // whole and must not leave a new room line without its header.
    void forcedWriteOfDeletedDocumentFails()
    {
        BookingForm a(m_a);
        a.go("B003");
        a.bar.startEdit();
        a.header->setValue(QStringLiteral("ctmname"), QStringLiteral("已被刪除?"));
        a.rooms->append();
        a.rooms->setValue(QStringLiteral("salcno"), QStringLiteral("B003"));
        // The header row alone is deleted, by plain SQL on the other station, so the booking's
        // stored lines stay behind.
        QVERIFY(QSqlQuery(m_b).exec(QStringLiteral("DELETE FROM orsalc WHERE salcno='B003'")));
        const DocSave::SaveResult r = a.bar.save();
        QVERIFY(!r.ok);
        QCOMPARE(r.code, QStringLiteral("01111111111"));
        // The 1 is the room line from init(), which the SQL above left in place; the appended line
        // would have made it 2.
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT count(*) FROM orsitem WHERE salcno='B003'")).toInt(), 1);
        QCOMPARE(a.header->value(QStringLiteral("ctmname")).toString(), QStringLiteral("已被刪除?"));
    }

    // After a delete the form shows the following document or, when the last one was deleted, the
    // one before it; in that case there is nothing further on and "next" is reported as disabled.
    void deleteDocument_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("shownAfter");
        QTest::addColumn<bool>("nextEnabled");
        QTest::newRow("middle") << "B002" << "B003" << true;
        QTest::newRow("last") << "B003" << "B002" << false;
    }
    void deleteDocument()
    {
        QFETCH(QString, which);
        QFETCH(QString, shownAfter);
        QFETCH(bool, nextEnabled);
        BookingForm f(m_a);
        // The byte array from toLatin1() lives until the end of this statement, so the pointer
        // stays valid while go() runs.
        f.go(which.toLatin1().constData());
        // The answer is set first because deleteDocument asks its question while it runs.
        box().answer(BoxYes);
        const DocSave::DeleteResult r = f.bar.deleteDocument();
        QVERIFY(r.asked && r.confirmed && r.ok);
        QCOMPARE(box().texts().first(), QStringLiteral("是否確定刪除?"));
        QCOMPARE(r.nextEnabled, nextEnabled);
        QCOMPARE(f.header->value(QStringLiteral("salcno")).toString(), shownAfter);
        QCOMPARE(f.header->rowCount(), 2);
        // The lines went with it, and the line views show the document now shown.
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT count(*) FROM orsitem WHERE salcno='%1'").arg(which)).toInt(), 0);
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT count(*) FROM orsitemg WHERE salcno='%1'").arg(which)).toInt(), 0);
        // One line, that of the document now shown: the line views were read again after the
        // header moved.
        QCOMPARE(f.rooms->rowCount(), 1);
        QCOMPARE(f.rooms->value(0, QStringLiteral("salcno")).toString(), shownAfter);
        // Unlike a save, which ends in Idle, a delete leaves the form in Deleting mode.
        QCOMPARE(f.bar.mode(), FormMode::Deleting);
    }

    // Covers both ways past the question: "No" leaves the three bookings alone, and with asking
    // switched off the delete goes ahead at once.
    void deleteAnsweredNo()
    {
        BookingForm f(m_a);
        box().answer(BoxNo);
        const DocSave::DeleteResult r = f.bar.deleteDocument();
        QVERIFY(r.asked && !r.confirmed && !r.ok);
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT count(*) FROM orsalc")).toInt(), 3);
        f.bar.setDeleteAsk(false);
        QVERIFY(f.bar.deleteDocument().ok);
        // Still the one question from the first call; the second delete showed no message.
        QCOMPARE(box().texts().size(), 1);
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT count(*) FROM orsalc")).toInt(), 2);
    }

    void undo()
    {
        BookingForm f(m_a);
        f.go("B001");
        // After an add: the new document is gone and the last one is shown.
        f.bar.startAdd();
        // The three stored bookings and the new row. The new document has no lines yet, so the
        // room view is empty.
        QCOMPARE(f.header->rowCount(), 4);
        QCOMPARE(f.rooms->rowCount(), 0);
        f.header->setValue(QStringLiteral("salcno"), QStringLiteral("B004"));
        f.rooms->append();
        // Undoing an add goes to the last document, B003, and not back to B001, where the form
        // stood before the add.
        f.bar.undo();
        QCOMPARE(f.bar.mode(), FormMode::Idle);
        QCOMPARE(f.header->rowCount(), 3);
        QCOMPARE(f.header->value(QStringLiteral("salcno")).toString(), QStringLiteral("B003"));
        QCOMPARE(f.rooms->rowCount(), 1);
        QCOMPARE(f.rooms->value(0, QStringLiteral("salcno")).toString(), QStringLiteral("B003"));
        // After an edit: the same document with its stored values.
        f.go("B001");
        f.bar.startEdit();
        f.header->setValue(QStringLiteral("ctmname"), QStringLiteral("不要了"));
        // Marks the lines as deleted in the buffer alone. The undo has to bring them back as well
        // as the header's old name.
        f.rooms->deleteAll();
        f.bar.undo();
        QCOMPARE(f.header->value(QStringLiteral("salcno")).toString(), QStringLiteral("B001"));
        QCOMPARE(f.header->value(QStringLiteral("ctmname")).toString(), QStringLiteral("客戶B001"));
        QCOMPARE(f.rooms->rowCount(), 1);
        QVERIFY(!f.header->hasChanges() && !f.rooms->hasChanges());
        // Each undo leaves a change-log line.
        const QList<ChangeLogRow> log = readChangeLog();
        // At least two, one for each undo above; lines from earlier tests may come before them.
        QVERIFY(log.size() >= 2);
        QCOMPARE(log.last().cmdname, QStringLiteral("放棄"));
        QCOMPARE(log.last().sysname, QStringLiteral("訂房資料管理"));
        // The key comes from the callback given to setKeyValue, and the name in sysname from
        // setCaption.
        QCOMPARE(log.last().tradeno, QStringLiteral("B001"));
    }

    // After a good save the bar asks whether to go on. "Yes" runs the add action and the form is
    // adding again; "No" leaves it idle.
    void continueAfterSave()
    {
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("0"));
        BookingForm f(m_a);
        int added = 0;
        // The bar does not add by itself here: it calls this action, which counts the call and
        // starts the add.
        f.bar.setAddAction([&] { ++added; f.bar.startAdd(); });
        f.bar.startAdd();
        f.header->setValue(QStringLiteral("salcno"), QStringLiteral("B004"));
        box().answer(BoxYes);
        const DocSave::SaveResult r = f.bar.save();
        QVERIFY(r.ok && r.continued);
        QCOMPARE(box().texts().last(), QStringLiteral("Y存檔完畢!是否繼續"));
        QCOMPARE(added, 1);
        QCOMPARE(f.bar.mode(), FormMode::Adding);
        // The current row is the next empty document, no longer the B004 just saved.
        QCOMPARE(f.header->rowState(f.header->currentRow()), BufferedView::RowState::New);
        // Drops that empty document, so the edit of B004 below starts without a pending add.
        f.bar.undo();
        // No: idle.
        f.go("B004");
        f.bar.startEdit();
        f.header->setValue(QStringLiteral("ctmname"), QStringLiteral("新客"));
        box().answer(BoxNo);
        QVERIFY(!f.bar.save().continued);
        QCOMPARE(f.bar.mode(), FormMode::Idle);
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT ctmname FROM orsalc WHERE salcno='B004'")).toString(), QStringLiteral("新客"));
    }

    // Rows with a blank key are dropped when the list is saved. Of the four rows 飲料, a cleared
    // one, a blank one and 住宿, two are dropped and two are stored.
    void listSave()
    {
        DataSession s(m_a);
        BufferedView *v = s.openView(QStringLiteral("kind_v"));
        ListSave bar(v, QStringLiteral("kindno"));
        bar.startEdit();
        QCOMPARE(v->rowCount(), 2);
        // This row was stored as 餐點. Clearing its key counts as removing it, so it also leaves the
        // table.
        v->setValue(1, QStringLiteral("kindno"), QStringLiteral("   "));   // a cleared key
        v->append();                                                       // a blank row the grid added
        v->append();
        v->setValue(QStringLiteral("kindno"), QStringLiteral("住宿"));
        v->setValue(QStringLiteral("line_no"), 3);
        const ListSave::Result r = bar.save();
        QVERIFY(r.ok);
        QCOMPARE(r.dropped, 2);
        QCOMPARE(box().texts().last(), QStringLiteral("S存檔完畢!"));
        QCOMPARE(bar.mode(), FormMode::Idle);
        // The inner query sorts by line_no first, so that the names are joined in list order.
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT group_concat(kindno, ',') FROM (SELECT kindno FROM kind ORDER BY line_no)")).toString(),
                 QStringLiteral("飲料,住宿"));
        QCOMPARE(v->rowCount(), 2);

        // A failed list save keeps the list as it was typed, blank rows included.
        bar.startEdit();
        v->append();
        v->setValue(QStringLiteral("kindno"), QStringLiteral("這個類別名稱太長"));
        v->append();
        // The row with the long name sits at index 2 and the blank one at index 3. The save fails
        // on the first, and the list must come back with both.
        QVERIFY(!bar.save().ok);
        QCOMPARE(box().texts().last(), QStringLiteral("W存檔不成功!請重存!"));
        QCOMPARE(bar.mode(), FormMode::Editing);
        QCOMPARE(v->rowCount(), 4);
        QCOMPARE(v->value(2, QStringLiteral("kindno")).toString(), QStringLiteral("這個類別名稱太長"));
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT count(*) FROM kind")).toInt(), 2);
        bar.undo();
        // The undo takes away the two rows typed since the last good save: four become two.
        QCOMPARE(v->rowCount(), 2);
    }

    void listSaveWithKeyTheViewLacks()
    {
        // A key field the list does not have (the bar's default on a list that forgot to set
        // its own) drops nothing: the stored rows stay and the edit is written.
        DataSession s(m_a);
        BufferedView *v = s.openView(QStringLiteral("kind_v"));
        // kind_v has no field salesno. Were a missing key read as a blank one, both stored rows
        // would be dropped here.
        ListSave bar(v, QStringLiteral("salesno"));
        bar.startEdit();
        v->setValue(0, QStringLiteral("kindno"), QStringLiteral("飲品"));
        const ListSave::Result r = bar.save();
        QVERIFY(r.ok);
        QCOMPARE(r.dropped, 0);
        QCOMPARE(scalar(m_a, QStringLiteral("SELECT group_concat(kindno, ',') FROM (SELECT kindno FROM kind ORDER BY line_no)")).toString(),
                 QStringLiteral("飲品,餐點"));
    }
};

// No widget is made in these tests, so they run on a plain QCoreApplication without a display.
QTEST_GUILESS_MAIN(TstDocSave)
#include "tst_docsave.moc"

/*
 * Writes documents and lists from buffered views in one write transaction and tells the clerk how
 * it went. A save flushes the buffers, commits and only then accepts the flush; on failure it
 * rolls back and drops the flush, so the buffers still hold what was typed. A document delete and
 * a list save also remove rows from the buffers themselves, so they take snapshots first and
 * restore them when the write fails.
 */
#include "docsave.h"

#include "common/changelog.h"
#include "common/init.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/fpointer.h"
#include "platform/db/store.h"

namespace vm {

using db::BufferedView;
using WM = BufferedView::WriteMode;

namespace {

// The clerk's input that cannot be stored (a value too wide for its field) is named to them.
void reportInputErrors(const QList<BufferedView *> &views)
{
    for (BufferedView *v : views)
        if (v && v->lastErrorKind() == BufferedView::ErrorKind::Width)
            msgbox(QLatin1Char('W') + v->lastError());
}

// Why a write failed when the cause is the store, not the input (empty otherwise).
QString storeReason(const QList<BufferedView *> &views, const QSqlError &transaction)
{
    const bool english = englishUi();
    // The transaction's own error goes before those of the views, and the first view with a known
    // reason wins. An empty answer makes save() ask the clerk to check the input.
    if (const QString r = db::storeFailureReason(transaction, english); !r.isEmpty())
        return r;
    for (BufferedView *v : views)
        if (v && v->lastErrorKind() == BufferedView::ErrorKind::Sql)
            if (const QString r = db::storeFailureReason(v->lastSqlError(), english); !r.isEmpty())
                return r;
    return {};
}

} // namespace

std::unique_ptr<db::DataSession> privateSession(const QSqlDatabase &db)
{
    return std::make_unique<db::DataSession>(db, db::DataSession::Kind::Private, [] { Init(2); });
}

DocSave::DocSave(BufferedView *master, const QString &mainField)
    : m_master(master), m_mainField(mainField)
{
}

void DocSave::setLineViews(const QList<BufferedView *> &views)
{
    // The cap matches the result code, which has one character for the master and ten for the
    // lines. Blank slots stay in the list so that each view keeps its position in the code.
    m_lines = views.mid(0, 10);
    bool any = false;
    for (BufferedView *v : m_lines)
        any = any || v;
    // This overwrites an earlier setMasterDetail(), so a form that wants its own setting has to
    // call that one afterwards.
    m_masterDetail = any;
}

void DocSave::requeryLines()
{
    for (BufferedView *v : m_lines)
        if (v)
            v->requery();
}

void DocSave::idle()
{
    m_mode = FormMode::Idle;
    m_newFlag = false;
    m_updMode = false;
}

void DocSave::startAdd()
{
    m_mode = FormMode::Adding;
    m_newFlag = true;
    m_updMode = true;
    // The new row has to be current before the lines are requeried, otherwise they would be read
    // for the document shown before.
    m_master->append();
    if (m_masterDetail)
        requeryLines();
}

void DocSave::startEdit()
{
    m_mode = FormMode::Editing;
    m_newFlag = false;
    m_updMode = true;
}

DocSave::SaveResult DocSave::save()
{
    SaveResult r;
    r.code = QStringLiteral("11111111111");
    // The views to unwind on failure. The master is in from the start, so its flush is dropped
    // even when the transaction did not open.
    QList<BufferedView *> written{m_master};

    db::WriteTransaction tx(m_master->database());
    if (!tx.isActive()) {
        r.code[0] = QLatin1Char('0');
    } else if (const QString refused = m_saveCheck ? m_saveCheck() : QString(); !refused.isEmpty()) {
        // Nothing has been flushed yet, so rolling back is enough and no buffer needs dropFlush().
        tx.rollback();
        if (refused != refusalShown())
            msgbox(refused);
        r.code[0] = QLatin1Char('0');
        return r;
    } else {
        // Every write is attempted, also after one has failed, so the code names each failure.
        const WM masterMode = m_masterDetail ? WM::Forced : WM::Unforced;
        if (!m_master->flush(masterMode))
            r.code[0] = QLatin1Char('0');
        if (m_masterDetail) {
            for (int i = 0; i < m_lines.size(); ++i) {
                BufferedView *v = m_lines.at(i);
                if (!v)
                    continue;
                written << v;
                // Slot i is character i + 1: when only the third line view fails, i is 2 and the
                // code reads 11101111111.
                if (!v->flush(WM::Forced))
                    r.code[i + 1] = QLatin1Char('0');
            }
        }
        // Commits only when no flush failed; a commit that fails is charged to the master's
        // character.
        if (!r.code.contains(QLatin1Char('0')) && !tx.commit())
            r.code[0] = QLatin1Char('0');
    }

    if (r.code.contains(QLatin1Char('0'))) {
        // Nothing is stored; the buffers stay as the clerk left them, and so does the mode.
        tx.rollback();
        for (BufferedView *v : written)
            v->dropFlush();
        reportInputErrors(written);
        // A key another station stored meanwhile: the store refused it, the clerk changes it.
        bool duplicate = false;
        // The error kinds are read after dropFlush(), so that call has to leave each view's last
        // error in place.
        for (BufferedView *v : written)
            duplicate = duplicate || v->lastErrorKind() == BufferedView::ErrorKind::Duplicate;
        // One of four messages is shown, in this order: duplicate key, the form's own text, the
        // store's reason, the general text with the code. Width errors have had their boxes before
        // it.
        if (duplicate)
            msgbox(tr2("S此編號已存在檔內", "SThis number already exists within the file"));
        // A cause in the store is named instead of sending the clerk to check the input.
        else if (!m_saveFailedText.isEmpty())
            msgbox(m_saveFailedText);
        else if (const QString reason = storeReason(written, tx.error()); !reason.isEmpty())
            msgbox(tr2("S存檔不成功!", "SSave unsuccessful! ") + reason + QLatin1Char('(') + r.code + QLatin1Char(')'));
        else
            msgbox(tr2("S存檔不成功!請檢查及重新輸入!(", "SSave unsuccessful,please check and re-input!!(") + r.code
                   + QLatin1Char(')'));
        return r;
    }

    r.ok = true;
    {
        // The rows as stored are read back together.
        db::ReadTogether together(m_master->database());
        for (BufferedView *v : written)
            v->acceptFlush();
        // The lines as stored; those that come back as written are kept without a reset.
        if (m_masterDetail)
            for (BufferedView *v : m_lines)
                if (v)
                    v->reread();
    }
    // With the setting at "1" the question is skipped and the form goes idle, as if the clerk had
    // answered No.
    if (!settings::noContinuePrompt.is("1")
        && msgbox(m_continueText.isEmpty() ? tr2("Y存檔完畢!是否繼續", "YSave success! To continue") : m_continueText)
               == BoxYes) {
        r.continued = true;
        const bool wasAdding = m_mode == FormMode::Adding;
        if (wasAdding) {
            // When the form gave its own action, save() sets neither mode nor flags itself; that
            // is left to the action.
            if (m_addAction)
                m_addAction();
            else
                startAdd();
        } else {
            if (m_editAction)
                m_editAction();
            else
                startEdit();
        }
        return r;
    }
    idle();
    return r;
}

bool DocSave::confirmDelete()
{
    return plainBox(tr2("是否確定刪除?", "Are you sure you deleted?"), PlainIcon::Question, {BoxYes, BoxNo},
                    BoxNo)
        == BoxYes;
}

DocSave::DeleteResult DocSave::deleteDocument()
{
    DeleteResult r;
    // No path below sets another mode, also not after a No or a failure, so moving on from
    // Deleting is up to the caller.
    m_mode = FormMode::Deleting;
    m_newFlag = false;
    m_updMode = false;
    if (m_deleteAsk) {
        r.asked = true;
        if (!confirmDelete())
            return r;
    }
    r.confirmed = true;
    // With no current row the result is confirmed but not ok, and no message is shown.
    if (m_master->eof())
        return r;

    // touched and before run in parallel, with the master at index 0. Blank slots are left out, so
    // an index here is not a slot number.
    QList<BufferedView *> touched{m_master};
    QList<BufferedView::Snapshot> before{m_master->snapshot()};
    if (m_masterDetail)
        for (BufferedView *v : m_lines)
            if (v) {
                touched << v;
                before << v->snapshot();
            }

    const int at = m_master->currentRow();
    bool ok = false;
    db::WriteTransaction tx(m_master->database());
    QString refused;
    // When the transaction did not open the check is skipped, and the delete ends in the failure
    // branch below.
    if (tx.isActive() && m_deleteCheck)
        refused = m_deleteCheck();
    if (!refused.isEmpty()) {
        tx.rollback();
        if (refused != refusalShown())
            msgbox(refused);
        return r;
    }
    if (tx.isActive()) {
        ok = m_master->deleteRow() && m_master->flush(WM::Forced);
        for (int i = 1; i < touched.size(); ++i) {
            // deleteAll() empties the whole line view, so the view must hold the lines of this
            // document only.
            touched.at(i)->deleteAll();
            // flush() stands before ok so that it still runs after an earlier write has failed.
            ok = touched.at(i)->flush(WM::Forced) && ok;
        }
        ok = ok && tx.commit();
    }
    if (!ok) {
        tx.rollback();
        // The flush is dropped before the snapshot is put back, each view with the snapshot of the
        // same index.
        for (int i = 0; i < touched.size(); ++i) {
            touched.at(i)->dropFlush();
            touched.at(i)->restore(before.at(i));
        }
        msgbox(m_deleteFailedText.isEmpty() ? tr2("S存檔不成功!請重存!", "SSave unsuccessful re-deposit!")
                                            : m_deleteFailedText);
        m_master->last();
        if (m_masterDetail)
            requeryLines();
        return r;
    }

    r.ok = true;
    for (BufferedView *v : touched)
        v->acceptFlush();
    // The row after the deleted one moves up into its place. Of 5 rows, deleting row 2 leaves 4
    // and 2 < 4, so there is a next row; deleting row 4 gives 4 < 4, so there is none.
    const bool hasNext = at < m_master->rowCount();
    if (!hasNext) {
        if (m_masterDetail)
            m_master->requery();
        m_master->last();
        r.nextEnabled = false;
    } else {
        m_master->goTo(at);
        if (m_masterDetail) {
            // The requery can change row numbers, so the row is found again by its key. If the key
            // is gone by then, the last row is shown.
            const QVariant key = m_master->value(m_mainField);
            m_master->requery();
            if (!m_master->locate(m_mainField, key))
                m_master->last();
        }
        r.nextEnabled = true;
    }
    if (m_masterDetail)
        requeryLines();
    return r;
}

void DocSave::undo()
{
    // Table buffering can hold changes in several rows, so all are reverted; otherwise only the
    // current row is.
    if (m_master->buffering() == BufferedView::Buffering::Table)
        m_master->revertAll();
    else
        m_master->revertCurrent();
    if (m_masterDetail)
        for (BufferedView *v : m_lines)
            if (v)
                v->revertAll();
    m_mode = FormMode::Undoing;
    // A reverted new document has no row to go back to, so the last one is shown, before the lines
    // are requeried for it.
    if (m_newFlag)
        m_master->last();
    if (m_masterDetail)
        requeryLines();
    m_mode = FormMode::Idle;
    insertlog(m_caption, m_key ? m_key() : QString(), QStringLiteral("abortbtn"), QString(), QString(), QString(),
              QStringLiteral("DBF"));
}

// ---- list save ------------------------------------------------------------------------------

ListSave::ListSave(BufferedView *view, const QString &delKeyField, bool requery)
    : m_view(view), m_delKey(delKeyField), m_requery(requery)
{
}

ListSave::Result ListSave::save()
{
    Result r;
    // Taken before the blank rows are dropped, so that a failed save brings those back too.
    const BufferedView::Snapshot before = m_view->snapshot();
    // Rows whose key is all blanks are dropped. A key field the view does not have marks no row:
    // every row would read as blank and the whole list would be deleted.
    const bool hasKey = m_view->columnIndex(m_delKey) >= 0;
    // Runs from the last row up, so a deletion does not shift rows still to be looked at. Without
    // the key field it starts at -1 and drops nothing.
    for (int row = hasKey ? m_view->rowCount() - 1 : -1; row >= 0; --row) {
        if (m_view->value(row, m_delKey).toString().trimmed().isEmpty()) {
            m_view->deleteRowAt(row);
            ++r.dropped;
        }
    }
    db::WriteTransaction tx(m_view->database());
    bool ok = tx.isActive() && m_view->flush(WM::Forced);
    ok = ok && tx.commit();
    if (!ok) {
        tx.rollback();
        m_view->dropFlush();
        reportInputErrors({m_view});
        const QString reason = storeReason({m_view}, tx.error());
        m_view->restore(before);
        if (!reason.isEmpty())
            msgbox(tr2("W存檔不成功!", "WSave unsuccessful! ") + reason);
        else
            msgbox(tr2("W存檔不成功!請重存!", "WSave unsuccessful,please check and re-save!"));
        // The snapshot has put the dropped rows back, so none count as dropped.
        r.dropped = 0;
        return r;
    }
    r.ok = true;
    m_view->acceptFlush();
    msgbox(tr2("S存檔完畢!", "SSave completed!"));
    if (m_requery)
        m_view->requery();
    m_mode = FormMode::Idle;
    return r;
}

void ListSave::undo()
{
    m_view->revertAll();
    if (m_requery)
        m_view->requery();
    m_mode = FormMode::Idle;
}

} // namespace vm

#pragma once
// Save, delete and undo of a document or master-file form, and the save of a list edited in a
// grid, without widgets: the command bars drive these controllers and show their state.
//
// A document save writes the header (master) view and up to ten line views in one transaction.
// A master-detail form writes them all forced (the last writer wins field by field); a form of
// one table writes its master unforced, so a row another station changed meanwhile makes the
// save fail. A write that finds no row (deleted by another station) fails in both ways.
//
// A failed save rolls the transaction back and leaves every buffer exactly as it was before the
// save, shows the result code and stays in its mode, so the clerk can correct and save again;
// throwing the input away is the explicit undo only. A key the store already holds (another
// station saved the same new key first) is named as "此編號已存在檔內".

#include "framework/formmode.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"

#include <QList>
#include <QString>

#include <functional>

namespace vm {

// The data session of a form that keeps a private set of open tables: made with Init mode 2.
std::unique_ptr<db::DataSession> privateSession(const QSqlDatabase &db);

class DocSave
{
public:
    struct SaveResult {
        bool ok = false;
        QString code;           // 11 characters: master, then line views 1 to 10; '0' = failed
        bool continued = false; // the clerk answered Yes to the continue question
    };

    struct DeleteResult {
        bool asked = false;     // the question was asked
        bool confirmed = false; // ... and answered Yes (or not asked)
        bool ok = false;        // the document was deleted
        bool nextEnabled = true;// navigator: next and last stay enabled (a row followed the deleted one)
    };

    // master: the header view or table (ptablename) with its key field (pmainfield).
    DocSave(db::BufferedView *master, const QString &mainField);

    // Line views 1 to 10 in slot order (pitemtable, pitemtable2 .. pitemtablea); nullptr for a
    // blank slot. Setting any makes the form master-detail unless setMasterDetail says otherwise.
    void setLineViews(const QList<db::BufferedView *> &views);
    void setMasterDetail(bool on) { m_masterDetail = on; }
    bool isMasterDetail() const { return m_masterDetail; }
    void setDeleteAsk(bool on) { m_deleteAsk = on; }           // pdelask
    void setCaption(const QString &caption) { m_caption = caption; }   // for the change log
    // The document key shown in the form's key input (blank when the form has none).
    void setKeyValue(std::function<QString()> key) { m_key = std::move(key); }
    // The form's own add and edit steps, run when the clerk continues after a save. Without them
    // the controller starts the add or edit itself.
    void setAddAction(std::function<void()> f) { m_addAction = std::move(f); }
    void setEditAction(std::function<void()> f) { m_editAction = std::move(f); }
    // A check run inside the save's transaction, before anything is written, so that what it
    // reads cannot change before the commit (an id another station saved meanwhile). A text
    // answered is shown as the message of the failed save; nothing is written, buffers and mode
    // stay as they were.
    void setSaveCheck(std::function<QString()> f) { m_saveCheck = std::move(f); }
    // The answer of a save check whose refusal has been shown already (by the numbering, say):
    // the save is refused without a box of its own.
    static QString refusalShown() { return QStringLiteral("\x01"); }
    // A check run inside the delete's transaction before the document is deleted (the form's
    // refusal, or what the delete changes in other tables); its text refuses as the save check's.
    void setDeleteCheck(std::function<QString()> f) { m_deleteCheck = std::move(f); }
    // The form's own texts: the message of a failed save (instead of the result code; a key the
    // store already holds is still named), and the question after a save (empty: the framework's).
    void setSaveFailedText(const QString &text) { m_saveFailedText = text; }
    void setContinueText(const QString &text) { m_continueText = text; }
    // The message of a delete that could not be written (empty: the framework's).
    void setDeleteFailedText(const QString &text) { m_deleteFailedText = text; }

    db::BufferedView *master() const { return m_master; }
    const QList<db::BufferedView *> &lineViews() const { return m_lines; }

    FormMode mode() const { return m_mode; }
    void setMode(FormMode mode) { m_mode = mode; }
    bool newFlag() const { return m_newFlag; }    // pnewflag
    bool updMode() const { return m_updMode; }    // pupdmode

    // The data side of New and Edit: New appends a blank master row and requeries the lines.
    void startAdd();
    void startEdit();

    SaveResult save();
    DeleteResult deleteDocument();
    // The delete question of every form: the toolkit's own box with No as its default, so that
    // Enter deletes nothing. True when the clerk answered Yes.
    static bool confirmDelete();
    void undo();

    // Requeries every line view (after the master's current row changed).
    void requeryLines();

private:
    void idle();

    db::BufferedView *m_master;
    QString m_mainField;
    QList<db::BufferedView *> m_lines;
    bool m_masterDetail = false;
    bool m_deleteAsk = true;
    QString m_caption;
    std::function<QString()> m_key;
    std::function<void()> m_addAction;
    std::function<void()> m_editAction;
    std::function<QString()> m_saveCheck;
    std::function<QString()> m_deleteCheck;
    QString m_saveFailedText;
    QString m_continueText;
    QString m_deleteFailedText;
    FormMode m_mode = FormMode::Idle;
    bool m_newFlag = false;
    bool m_updMode = false;
};

// The save of a list form (cmdmenu2): rows whose key field is blank are dropped, then every
// change is written forced in one transaction. A failed save rolls back and keeps the list as
// the clerk had it, still in edit mode.
class ListSave
{
public:
    struct Result {
        bool ok = false;
        int dropped = 0;        // rows dropped for their blank key
    };

    // view: ptablename; delKeyField: the key of pdelkey; requery: pviewdbf.
    ListSave(db::BufferedView *view, const QString &delKeyField, bool requery = true);

    FormMode mode() const { return m_mode; }
    void startEdit() { m_mode = FormMode::Editing; }
    Result save();
    void undo();

private:
    db::BufferedView *m_view;
    QString m_delKey;
    bool m_requery;
    FormMode m_mode = FormMode::Idle;
};

} // namespace vm

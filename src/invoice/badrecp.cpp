/*
 * Voids an invoice number by keeping a row for it in badrecp and setting outmark on the documents
 * that carry that number. Leaving the key input while adding shows the carrying document's total.
 * The save then checks for a duplicate and sets the marks before the outcome is logged. Delete
 * bypasses the framework's own step: deleteVoided removes the row and clears the marks in a single
 * transaction. The lookup and the marking order rows by document number and then _id, so both
 * settle on the same document.
 */
#include "invoice/badrecp.h"

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/shorthand.h"
#include "framework/cmdmenu.h"
#include "framework/fgetkey.h"
#include "framework/fpointer.h"
#include "framework/showgrid.h"
#include "platform/db/bufferedview.h"
#include "platform/db/store.h"

#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>

#include <tuple>

namespace vm::invoice {

using text::Decimal;

namespace {

// Serves as the window title and as the first argument of each insertlog call here, so changing it
// also changes what is logged.
const QString kCaption = QStringLiteral("發票作廢作業處理");

// Returns an empty string both when no row matches and when the query fails, so callers cannot
// tell the two apart; in either case *total stays untouched. The table and field names go straight
// into the SQL text and must come from constants in the code; only the invoice number is bound.
QString firstNumber(const QSqlDatabase &db, const char *table, const char *numberField, const QString &invoiceNo,
                    Decimal *total = nullptr)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT \"%1\", \"totpay\" FROM \"%2\" WHERE \"recpno\" = ? ORDER BY \"%1\", \"_id\" LIMIT 1")
                  .arg(L(numberField), L(table)));
    q.addBindValue(invoiceNo.trimmed());
    if (!q.exec() || !q.next())
        return QString();
    // totpay is an integer count of ten-thousandths: a stored 1234500 becomes 123.45.
    if (total)
        *total = Decimal::fromScaled(q.value(1).toLongLong(), 4);
    return q.value(0).toString();
}

} // namespace

CarryingDocument documentCarrying(const QSqlDatabase &db, const QString &invoiceNo)
{
    CarryingDocument d;
    if (invoiceNo.trimmed().isEmpty())
        return d;
    d.number = firstNumber(db, "orcashin", "cashino", invoiceNo, &d.total);
    if (!d.number.isEmpty()) {
        d.table = L("orcashin");
        return d;
    }
    // Reached only when no payment was found, so a number carried by both kinds is reported as the
    // payment.
    d.number = firstNumber(db, "orprepay", "orpno", invoiceNo, &d.total);
    if (!d.number.isEmpty())
        d.table = L("orprepay");
    return d;
}

// Unlike documentCarrying, this writes to both tables, at most one row in each. A blank number, or
// one that no document carries, still counts as success. It opens no transaction itself: if the
// second update fails the first has already run, so the caller must hold one around the call.
bool markVoided(const QSqlDatabase &db, const QString &invoiceNo, bool voided, QString *error)
{
    if (invoiceNo.trimmed().isEmpty())
        return true;
    const QList<QPair<const char *, const char *>> docs{{"orcashin", "cashino"}, {"orprepay", "orpno"}};
    for (const auto &d : docs) {
        // Only the mark is written: the rest of the document stays as another station left it.
        QSqlQuery q(db);
        // With no matching row the subquery yields NULL, which equals no _id, so nothing is
        // updated. The ordering must stay the same as in firstNumber, or the marked document could
        // differ from the one shown.
        q.prepare(QStringLiteral("UPDATE \"%1\" SET \"outmark\" = ? WHERE \"_id\" = (SELECT \"_id\" FROM \"%1\" "
                                 "WHERE \"recpno\" = ? ORDER BY \"%2\", \"_id\" LIMIT 1)")
                      .arg(L(d.first), L(d.second)));
        q.addBindValue(voided ? 1 : 0);
        q.addBindValue(invoiceNo.trimmed());
        if (!q.exec()) {
            if (error)
                *error = db::writeError(db::SchemaRegistry::instance().table(L(d.first)), q.lastError()).text;
            return false;
        }
    }
    return true;
}

// ---- the window ---------------------------------------------------------------------------------

namespace {

FormDecl badrecpDecl(BadrecpForm *form)
{
    FormDecl d;
    d.name = L("badrecp");
    d.title = kCaption;
    d.table = L("badrecp");
    d.order = {L("recpno")};
    d.key = L("recpno");
    d.keyCaption = "發票號碼";
    d.picker = L("seekbadrecp");
    d.helpTopic = L("badrecp");
    FieldDecl date = fields::of(L("datadate"), "作廢日期", FieldKind::Date);
    date.calendarButton = true;
    // Entering the voiding date while it is empty fills in the working date.
    date.enter = [form](Qt::FocusReason) {
        // A date already present is kept, and merely moving through the field outside editing
        // changes nothing.
        if (form->editing() && !form->master()->value(L("datadate")).toDate().isValid())
            form->master()->setValue(L("datadate"), app()._xtoday);
    };
    FieldDecl payment = fields::of(L("cashino"), "沖帳單號", FieldKind::Display);
    payment.source = L("recpno");
    payment.lookup = lookupIn({}, L("orcashin"), L("recpno"));
    FieldDecl deposit = fields::of(L("orpno"), "預收單號", FieldKind::Display);
    deposit.source = L("recpno");
    deposit.lookup = lookupIn({}, L("orprepay"), L("recpno"));
    FieldDecl total = fields::of(L("totpay"), "收款總計", FieldKind::Display);
    // The box is not tied to a column of the row; lookUpDocument puts its text in directly.
    total.unbound = true;
    FieldDecl rem = fields::of(L("rem"), "備　　註", FieldKind::Memo);
    rem.wide = true;
    d.fields = {date, payment, deposit, total, rem};
    d.blankKeyMessage = "S 發票號碼無法為空白,故不可存檔";
    d.queryWindow = L("badrecpsfmt");
    d.resultBlanks = 0;
    d.size = {620, 360};
    return d;
}

} // namespace

// The base class is not yet constructed when this pointer is handed over, so badrecpDecl may only
// store it in the date handler and must not call the form through it.
BadrecpForm::BadrecpForm() : masterform(badrecpDecl(this)) {}

// The input may be the line edit itself or a widget containing one; null when it is neither, which
// callers must test.
QLineEdit *BadrecpForm::totalBox() const
{
    QWidget *w = input(L("totpay"));
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e;
    return w ? w->findChild<QLineEdit *>() : nullptr;
}

void BadrecpForm::lookUpDocument()
{
    const QString no = keyInput()->value().trimmed();
    if (no.isEmpty())
        return;
    const CarryingDocument d = documentCarrying(master()->database(), no);
    if (d.table.isEmpty()) {
        msgbox(QStringLiteral("S此發票號碼未開立"));   // the number can still be saved
        return;
    }
    // The amount in the ledger's places, right-aligned in its box; the box is the 14-character
    // picture's width, the text carries no padding.
    if (QLineEdit *box = totalBox()) {
        box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->setText(d.total.toString(settings::ledgerAmountDecimals.value()));
    }
    refreshLookups();
}

void BadrecpForm::onOpened(const QVariantList &)
{
    CommandBar *b = commands();
    if (!b)
        return;
    b->buttons().refuse(CmdButtons::prnbtn);
    b->continueText = QStringLiteral("Y存檔完成,是否繼續");
    if (fpointer *nav = navigator())
        if (QAbstractButton *browse = nav->button(NavButtons::browbtn))
            browse->hide();
    bar()->sync();
    // editingFinished comes on Enter and on loss of focus, so the mode test keeps the lookup and
    // its message away from a user who is not adding.
    connect(keyInput()->Text1(), &QLineEdit::editingFinished, this, [this] {
        if (mode() == FormMode::Adding)
            lookUpDocument();
    });
    b->steps(CommandBar::Save).before = [this] {
        insertlog(kCaption, master()->value(L("recpno")).toString(), L("SAVEBTN"), L("START"), {}, {}, L("DBF"));
        return true;
    };
    // Inside the save's transaction: the number looked for again (another station may have voided
    // it since the key was left), then only the documents' marks written.
    b->saveCheck = [this]() -> QString {
        const QString no = master()->value(L("recpno")).toString().trimmed();
        // An existing row being edited would count itself and always be refused, so the duplicate
        // test applies to new rows alone.
        if (mode() == FormMode::Adding) {
            const db::QueryResult q = db::runQuery(
                master()->database(), QStringLiteral("SELECT count(*) AS n FROM \"badrecp\" WHERE \"recpno\" = ?"), {no});
            if (!q.ok)
                return readFailureText(QStringLiteral("badrecp"), q);
            if (q.value(QStringLiteral("n")).toInt() > 0)
                return QStringLiteral("S此編號已存在檔內");
        }
        QString error;
        // Comes after the duplicate test so that a refused number marks nothing. Saving an edited
        // row sets the mark to 1 again, which changes nothing. A non-empty text returned from here
        // refuses the save.
        if (!markVoided(master()->database(), no, true, &error))
            return QStringLiteral("S存檔不成功,請重存!") + QLatin1Char('(') + error + QLatin1Char(')');
        return QString();
    };
    b->steps(CommandBar::Save).after = [this, b] {
        insertlog(kCaption, master()->value(L("recpno")).toString(), L("SAVEBTN"),
                  b->lastWriteOk() ? L("COMMIT") : L("REVERT"), {}, {}, L("DBF"));
    };
    b->steps(CommandBar::Delete).before = [this] {
        deleteVoided();
        return false;   // the window's own delete replaces the framework's
    };
}

// True only when the row's removal and the unmarking were both committed; declining the question
// or having no row gives false. The Delete step ignores the result.
bool BadrecpForm::deleteVoided()
{
    if (master()->eof() || master()->rowCount() == 0) {
        msgbox(QStringLiteral("S 已無資料"));
        return false;
    }
    // Read before the deletion, because after the requery the current row is a different one and
    // the closing log entry still needs this number.
    const QString no = master()->value(L("recpno")).toString();
    insertlog(kCaption, no, L("DELBTN"), L("START"), {}, {}, L("DBF"));
    if (msgbox(QStringLiteral("Y確定刪除本筆資料")) != BoxYes) {
        insertlog(kCaption, no, L("DELBTN"), L("ABORT"), {}, {}, L("DBF"));
        return false;
    }
    const int row = master()->currentRow();
    const QSqlDatabase db = master()->database();
    QString error;
    bool ok = false;
    {
        // The inner block ends the transaction object's life before the requery below.
        db::WriteTransaction tx(db);
        QSqlQuery q(db);
        q.prepare(QStringLiteral("DELETE FROM \"badrecp\" WHERE \"_id\" = (SELECT \"_id\" FROM \"badrecp\" "
                                 "WHERE \"recpno\" = ? ORDER BY \"_id\" LIMIT 1)"));
        q.addBindValue(no.trimmed());
        // The chain stops at the first failure, so commit is reached only after the row's deletion
        // and both mark updates have succeeded.
        ok = tx.isActive() && q.exec() && markVoided(db, no, false, &error) && tx.commit();
    }
    master()->requery();
    if (!ok) {
        msgbox(QStringLiteral("S存檔不成功,請重存!"));
        master()->last();
    } else if (master()->rowCount() > 0) {
        // Stays at the same position, which now holds the following row. Deleting index 4 of five
        // rows leaves four, so min(4, 3) moves to index 3, the new last row.
        master()->goTo(qMin(row, master()->rowCount() - 1));
    }
    insertlog(kCaption, no, L("DELBTN"), ok ? L("COMMIT") : L("REVERT"), {}, {}, L("DBF"));
    refreshLookups();
    return ok;
}

void registerVoiding()
{
    registerShape<BadrecpForm>(L("badrecp"));
    SeekDef pick{L("seekbadrecp"), QStringLiteral("發票作廢查詢視窗"), L("badrecp_sv"),
                 {{L("recpno"), QStringLiteral("發票號碼")}, {L("datadate"), QStringLiteral("作廢日期")}}};
    for (const auto &[table, field, caption] :
         {std::tuple{"orcashin", "cashino", "沖帳單號"}, std::tuple{"orprepay", "orpno", "預收單號"}}) {
        SeekColumn c{QString(), QString::fromUtf8(caption)};
        // The captured table and field are pointers to string literals, which outlive the picker.
        // Each evaluation runs its own query for that row's invoice number, and the cell is empty
        // when no document carries it.
        c.value = [table, field](const db::BufferedView &v, int row) -> QVariant {
            return firstNumber(v.database(), table, field, v.value(row, L("recpno")).toString());
        };
        pick.columns << c;
    }
    pick.width = 520;
    registerSeekWindow(pick);
    QueryDecl search;
    // This name must equal queryWindow in badrecpDecl, just as the picker name must equal the one
    // registered above; rename them together.
    search.name = L("badrecpsfmt");
    search.title = "發票作廢資料查詢視窗";
    search.table = L("badrecp");
    search.key = L("recpno");
    search.keyCaption = "發票號碼";
    search.picker = L("seekbadrecp");
    search.resultWidth = 10;
    search.cancelKeepsBlank = true;
    registerShape(search);
}

} // namespace vm::invoice

#pragma once
// The one-line ledger vouchers that deposits, settlements and refunds write into the income and
// expense ledger (`cash` header, `cashi` lines) inside the transaction that saves their document.
// No widgets: the document's save calls these between its own writes and shows its own failure
// message when one of them fails.
//
//   - postingInForce: whether the document posts at all (the switches of each kind).
//   - checkPosting: before anything is written, a deposit or settlement whose item setting is
//     blank is refused with "S 沖帳轉收支單的科目未設定 , 請至系統參數設定中設定" (a refund posts
//     with whatever its item setting holds).
//   - postVoucher: writes the voucher. A document that already names a voucher has it deleted and
//     written again under the same number; otherwise a running number is taken from
//     seqno.casseqno with ledger_number_prefix (joining the caller's transaction, so a rolled-back
//     save keeps no voucher; the number is spent only when the save commits).
//   - removeVoucher: deletes a voucher's header and every line (nothing for a blank number).
//
// Amounts are rounded half away from zero to the 2 places of the ledger's amounts; a cheque
// amount that does not fit the line's face amount (N(10,4), at most 99999.9999) refuses the
// posting naming the field, never cut.

#include "platform/text/decimal.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>

namespace vm::ledger {

enum class PostingKind { Deposit, Settlement, Refund };

// What a document gives its voucher.
struct Posting
{
    PostingKind kind = PostingKind::Deposit;
    QDate date;                      // the document's date: header and line
    text::Decimal total;             // income (deposit, settlement) or expense (refund)
    text::Decimal chequeAmount;      // the line's face amount `amount` (0 for a refund)
    QString chequeNo;                // the line's `checkno` (settlements only)
    QString customerCode;            // the line's `ctmno`
    QString text;                    // the line's `rem`; its first 50 bytes are kept
    QString voucherNo;               // the voucher the document names already (csahno/cashno), or blank
};

// Whether a document of this kind posts: deposits and settlements while their switch
// (post_deposits, post_settlements) is '1', ledger_numbering '0' and ledger_enabled '1'; a
// refund while post_refunds is '1' and its outcome pays the deposit back.
bool postingInForce(PostingKind kind, bool refundPaysBack = true);

// The item code of a kind's voucher line (deposit_ledger_item, settlement_ledger_item,
// refund_ledger_item), trimmed.
QString postingItem(PostingKind kind);

// Empty when the posting may go ahead, else the message box text that refuses the save before
// anything is written.
QString checkPosting(PostingKind kind);

struct PostingResult
{
    bool ok = false;
    QString voucherNo;   // the voucher written (store it in the document's voucher field)
    QString error;       // on failure: why, in the system's words, with no box code
};

// Writes the voucher on db, which should be inside the caller's write transaction (it is joined;
// without one the posting runs in a transaction of its own). On failure nothing of the voucher is
// kept and the caller rolls back its own save.
PostingResult postVoucher(const QSqlDatabase &db, const Posting &posting);

// Deletes the voucher's header and lines on db (joining the caller's transaction). True for a
// blank number. False with *error set when a write fails.
bool removeVoucher(const QSqlDatabase &db, const QString &voucherNo, QString *error = nullptr);

} // namespace vm::ledger

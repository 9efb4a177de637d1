#pragma once
// The voiding window badrecp: a voided invoice number with its date and remark; saving marks the
// payment or deposit that carries the number (`outmark` 1), deleting unmarks it, each in the
// transaction that writes the voided row. Its picker seekbadrecp and search badrecpsfmt.

#include "framework/shapes.h"

#include "platform/text/decimal.h"

#include <QSqlDatabase>

class QLineEdit;

namespace vm::invoice {

// The first payment (kind "orcashin") or, when none, deposit ("orprepay") carrying the number:
// its table, its number and its total; empty table when neither does.
struct CarryingDocument
{
    QString table;
    QString number;
    text::Decimal total;
};
CarryingDocument documentCarrying(const QSqlDatabase &db, const QString &invoiceNo);

// Sets outmark on the first payment and the first deposit carrying the number (only that field
// is written). False with *error when a write fails.
bool markVoided(const QSqlDatabase &db, const QString &invoiceNo, bool voided, QString *error);

class BadrecpForm : public masterform
{
    Q_OBJECT
public:
    BadrecpForm();
    QLineEdit *totalBox() const;
    // The document lookup of the key input: "S此發票號碼未開立" when nothing carries the number.
    void lookUpDocument();

protected:
    void onOpened(const QVariantList &args) override;

private:
    bool deleteVoided();
};

void registerVoiding();

} // namespace vm::invoice

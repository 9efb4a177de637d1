#pragma once
// The voucher form cash and its search window cashsfmt.

#include "framework/shapes.h"
#include "platform/db/queryresult.h"

#include <QPointer>

class QLineEdit;

namespace vm::ledger {

FormDecl cashDecl();

class CashForm : public docform
{
    Q_OBJECT
public:
    CashForm();

    db::BufferedView *lines() const { return lineView(1); }
    // Whether numbers are running ('0') rather than typed.
    static bool runningNumbers();
    // The double click on a 摘要說明 cell: a phrase picked is appended (first 50 bytes kept).
    void pickPhrase(int row);
    // The header totals from the lines (in adding and editing).
    void sumLines();

protected:
    void onOpened(const QVariantList &args) override;
    void query() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void afterNew();
    bool prepareSave();
    void numberAppended(int first, int last);
};

// The voucher search: a voucher number, or a range of voucher dates listed in lookcash.
class CashSearch : public stdforms
{
    Q_OBJECT
public:
    CashSearch();

    bool isModalWindow() const override { return true; }
    fgetkey *keyInput() const { return m_key; }
    QLineEdit *fromDate() const { return m_from; }
    QLineEdit *toDate() const { return m_to; }
    QAbstractButton *okButton() const { return m_ok; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    void ok();
    void cancel();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void datesEnabled(bool on);
    db::DataSession *m_session = nullptr;
    fgetkey *m_key = nullptr;
    QLineEdit *m_from = nullptr;
    QLineEdit *m_to = nullptr;
    QAbstractButton *m_ok = nullptr;
    QAbstractButton *m_cancel = nullptr;
};

// The item list, the pick lists, the search's result list and the line browse.
ListDecl itemListDecl();
BrowseDecl lineBrowseDecl();
void registerVoucherWindows();

// The name a table holds for a code (the first row of that code) as `name`; no row for a blank
// code or one not on file, not ok with the store's reason when the table cannot be read.
[[nodiscard]] db::QueryResult readName(const QSqlDatabase &db, const QString &table, const QString &keyField, const QString &nameField,
                         const QString &code);
// That name, blank when there is none or the read failed (for a list cell, which shows no message).
QString nameOf(const QSqlDatabase &db, const QString &table, const QString &keyField, const QString &nameField,
               const QString &code);

} // namespace vm::ledger

#pragma once
// The windows of the tax-invoice area: the seller company form, the letter-track form, the
// purchased-range form and their search windows. Pick and browse windows are declarations
// (invoice.cpp).

#include "framework/shapes.h"

#include <QPointer>

class QLineEdit;
class QLabel;

namespace vm {

class fgetkey;

namespace invoice {

// The search windows companysfmt and recpisfmt: one key input of 15 blanks with a pick list,
// open in editing mode; OK answers the typed text padded or cut to 10 characters, cancel
// "NOSHOW". Any text is accepted.
class keysearch : public stdforms
{
    Q_OBJECT
public:
    keysearch(const QString &name, const QString &caption, const QString &picker, const QString &table,
              const QString &key);
    bool isModalWindow() const override { return true; }
    fgetkey *keyInput() const { return m_key; }
    void ok();
    void cancel();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    QString m_caption, m_picker, m_table, m_keyField;
    fgetkey *m_key = nullptr;
};

// The seller company form `company`.
class CompanyForm : public masterform
{
    Q_OBJECT
public:
    CompanyForm();
    // The read-only name beside a code drop-down (areano, busitypeno, tpayno).
    QLineEdit *nameDisplay(const QString &field) const;
    // Moves to the company of that code (trailing blanks aside), else to the first company.
    void moveTo(const QString &code);

protected:
    void onOpened(const QVariantList &args) override;
    void browse() override;

private:
    bool checkSave();
    QHash<QString, QLineEdit *> m_names;
};

// The letter-track form `recphead`.
class TrackForm : public docform
{
    Q_OBJECT
public:
    TrackForm();

protected:
    void onOpened(const QVariantList &args) override;

private:
    void prepareLines();
};

// The purchased-range form `recpseq`.
class RangeForm;
FormDecl rangeDecl(RangeForm *form = nullptr);

class RangeForm : public masterform
{
    Q_OBJECT
public:
    RangeForm();
    QLineEdit *companyName() const { return m_companyName; }
    // The widgets of the duplicate row (label, letters, start, end, counter, date, date button).
    QList<QWidget *> duplicateRow() const { return m_duplicateRow; }
    void moveTo(const QString &tradeno);
    // The end-month proposal run when the first month is left.
    void proposeEndMonth();
    // Fills a letters list from the tracks of its kind in the period of the last month.
    void fillLetters(const QString &field);

protected:
    void onOpened(const QVariantList &args) override;
    void browse() override;

private:
    friend FormDecl rangeDecl(RangeForm *form);
    bool runningNumbers() const;
    bool checkSave();
    void showDuplicateRow();
    void showCompanyName();
    void buildTrackTable();

    QLineEdit *m_companyName = nullptr;
    QList<QWidget *> m_duplicateRow;
    QVariantHash m_asRead;   // the range as read when editing began
};

} // namespace invoice
} // namespace vm

#pragma once
// The settlement form orcashin: a document form over the settlements with their allocation lines;
// the booking and stay boxes, the fill and the automatic allocation, the tax, the numbering, and
// the save and delete that move the balances of the booking and the stays and post the voucher.

#include "framework/shapes.h"

#include <QPointer>

class QLineEdit;

namespace vm::payments {

class SettlementForm;
// The form's declaration; its field and button steps are wired when the form is given.
FormDecl settlementDecl(SettlementForm *form = nullptr);

class SettlementForm : public docform
{
    Q_OBJECT
public:
    SettlementForm();

    db::BufferedView *lines() const { return lineView(1); }
    QLineEdit *openBox() const { return m_open; }

    void fill();
    void allocate();
    void chooseTax();
    void leaveBooking();
    void leaveStay();
    void leaveLineStay();
    void leaveLineAmounts();

protected:
    void onOpened(const QVariantList &args) override;
    void query() override;
    void browse() override;

private:
    friend FormDecl settlementDecl(SettlementForm *form);
    void searchNumber(bool booking);
    void afterNew();
    bool prepareSave();
    QString saveInTransaction();
    QString deleteInTransaction();
    void showCustomer();
    void updateBoxes();
    void openRemark(const QString &window);
    void printInvoice();
    void startFor(int kind, const QString &number);

    QPointer<QLineEdit> m_open;
    QPointer<QLineEdit> m_name;
    QPointer<QLineEdit> m_tel;
    QPointer<QLineEdit> m_mobile;
    bool m_saving = false;
};

// The payment remark windows: one field (or the invoice title and tax id) of the settlement
// shown, edited in place in the opener's mode.
void registerRemarkWindows();

} // namespace vm::payments

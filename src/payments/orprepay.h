#pragma once
// The deposit form orprepay: deposits against bookings in stored order, the booking's figures
// beside them; a save or delete moves the booking's deposit total, spreads it over the room lines
// and writes or removes the deposit's income voucher, all in the save's transaction.

#include "framework/shapes.h"

class QLineEdit;

namespace vm::payments {

class DepositForm;
// The form's declaration; its field and button steps are wired when the form is given.
FormDecl depositDecl(DepositForm *form = nullptr);

class DepositForm : public masterform
{
    Q_OBJECT
public:
    DepositForm();

    // The booking's figures beside the deposit: 目前已收尾款 and 目前未收金額.
    QLineEdit *finalPaid() const { return m_final; }
    QLineEdit *unpaid() const { return m_unpaid; }

protected:
    void onOpened(const QVariantList &args) override;

private:
    friend FormDecl depositDecl(DepositForm *form);
    void printInvoice();
    void showBooking(bool fromStoredOrpay);
    void sumPayments();
    bool checkBeforeSave();
    QString writeEffects();
    QString removeEffects();

    QLineEdit *m_final = nullptr;
    QLineEdit *m_unpaid = nullptr;
    QList<QLineEdit *> m_booking;
};

} // namespace vm::payments

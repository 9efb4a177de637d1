#pragma once
// The deposit form orprepay: deposits against bookings in stored order, the booking's figures
// beside them; a save or delete moves the booking's deposit total, spreads it over the room lines
// and writes or removes the deposit's income voucher, all in the save's transaction.

#include "framework/shapes.h"

class QLineEdit;

namespace vm::payments {

FormDecl depositDecl();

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
    void buttonClicked(const ButtonDecl &b) override;

private:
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

#pragma once
// The refund form revoke: what becomes of a cancelled booking and its deposit, in number order.
// A save sets the booking's state, hold date, refund number and refunded amount from the first
// ticked outcome and, for a pay-back, writes its expense voucher, all in the save's transaction.
// The refund being edited is held by a record lock of our own (payments/recordlock.h) from Edit
// to Save or Undo, and at the latest until the form closes.

#include "framework/shapes.h"

class QCheckBox;
class QLineEdit;

namespace vm::payments {

class RefundForm;
// The form's declaration; its field steps are wired when the form is given.
FormDecl refundDecl(RefundForm *form = nullptr);

class RefundForm : public masterform
{
    Q_OBJECT
public:
    RefundForm();
    ~RefundForm() override;

    // The booking's figures: 客戶代號 .. 目前已退金額, in the screen's order.
    QList<QLineEdit *> bookingBoxes() const { return m_booking; }
    QLineEdit *finalPaid() const { return m_booking.value(7); }
    // Ticks (or unticks) an outcome box as a click does: the others are cleared and the
    // companions enabled as the outcome wants.
    void clickOutcome(int n);
    // The key of the row this form holds locked ("" when none).
    QString lockedKey() const { return m_lockedKey; }

protected:
    void onOpened(const QVariantList &args) override;

private:
    friend FormDecl refundDecl(RefundForm *form);
    void showBooking(bool newRefund = false);
    void applyCompanions();
    void rateToAmount();
    bool checkBeforeSave();
    QString writeEffects();
    QString removeEffects();
    bool lockCurrent();
    void unlock();

    QList<QLineEdit *> m_booking;
    QList<QCheckBox *> m_outcomes;
    // The outcome whose companions alone are enabled (0: all enabled).
    int m_companionsOf = 0;
    QString m_lockedKey;
    QSqlDatabase m_lockDb;
};

} // namespace vm::payments

#pragma once
// The stay form `stay`: a document form over the stays with their goods lines; the room and
// customer fills, the amounts, the numbering, the stayed mark of the booking line, and the
// form's own buttons (booking copy, booking-line query, free-room search, customer search, guest
// to customer, settlement of the balance, recompute).

#include "framework/shapes.h"

#include <QPointer>

class QLineEdit;

namespace vm::booking {

class StayForm;
// The stay form's declaration; with the form, its own buttons carry their steps.
FormDecl stayDecl(StayForm *form = nullptr);

class StayForm : public docform
{
    Q_OBJECT
public:
    StayForm();

    db::BufferedView *goods() const { return lineView(1); }
    // The shown-only boxes 已付尾款 and 目前未付.
    QLineEdit *paidBox() const { return m_paid; }
    QLineEdit *unpaidBox() const { return m_unpaid; }

    // The form's steps, as its buttons and inputs run them.
    void recompute();
    void fillRoom();
    void fillCustomer();
    void leaveCustomer();
    void enterRoom();
    void leaveRoom();
    void chooseKind();
    void leaveNights();
    bool leaveDate();
    void copyBookingLine();
    void queryBookingLines();
    void searchFreeRooms();
    void searchCustomer();
    void guestToCustomer();
    void settle();

protected:
    void onOpened(const QVariantList &args) override;
    void query() override;
    void browse() override;

private:
    void afterNew();
    bool prepareSave();
    QString saveInTransaction();
    QString deleteInTransaction();
    void applyModeToButtons();
    void refreshShown();
    void enterLine(const QModelIndex &cur);
    void goodsChanged(const QModelIndex &from, const QModelIndex &to);
    void goodsInserted(int first, int last);
    void setField(const QString &field, const QVariant &value);

    QPointer<QLineEdit> m_paid;
    QPointer<QLineEdit> m_unpaid;
    QPointer<QLineEdit> m_typeName;
    bool m_dateCancelled = false;   // Cancel on the empty registration date: nothing is proposed
    bool m_filling = false;
};

} // namespace vm::booking

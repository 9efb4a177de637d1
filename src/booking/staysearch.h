#pragma once
// The stay search and pick windows and the customer stay history:
//
//   seekstay       pick list of stay numbers (stay_sv)
//   staysfmt       the stay form's search: a typed number, or the stays of a date range
//                  (and booking) shown in lookstay
//   orcshstaysfmt  the settlement form's stay search: number, customer, name or phone, hits in
//                  lookstay2
//   lookstaybrs    browse of every stay with seven sorts and a quick seek
//   staycsfmt      the stay form's customer search: code, tax id, phones, name or address,
//                  hits in the customer hit list lookctm
//   ctmstay        a customer's stays in stored order

#include "framework/searchwindow.h"
#include "framework/stdforms.h"

#include <QDate>
#include <QPointer>
#include <QSqlDatabase>

class QDateEdit;
class QLineEdit;
class QTableView;
class QAbstractButton;
class QBoxLayout;

namespace vm {
class fgetkey;
namespace db {
class BufferedView;
class DataSession;
}
} // namespace vm

namespace vm::booking {

void registerStaySearch();

class StaySearchWindow : public lookupwindow
{
    Q_OBJECT
public:
    StaySearchWindow();
    fgetkey *stayInput() const { return m_stay; }
    fgetkey *bookingInput() const { return m_booking; }
    fgetkey *customerInput() const { return m_customer; }
    QLineEdit *customerName() const { return m_name; }
    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    void ok() override;
    void cancel() override;
    // The steps of leaving the stay and booking inputs.
    void leaveStay();
    void leaveBooking();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    void showCustomerName();
    fgetkey *m_stay = nullptr;
    fgetkey *m_booking = nullptr;
    fgetkey *m_customer = nullptr;
    QLineEdit *m_name = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
};

class SettlementStaySearch : public customersearch
{
    Q_OBJECT
public:
    SettlementStaySearch();
    fgetkey *stayInput() const { return keyInput(); }

protected:
    void buildControls() override;
};

class StayCustomerSearch : public lookupwindow
{
    Q_OBJECT
public:
    StayCustomerSearch();
    fgetkey *customerInput() const { return m_customer; }
    // 0 code, 1 tax id, 2 phone, 3 name, 4 address.
    QLineEdit *box(int n) const { return m_boxes.value(n); }
    void ok() override;

protected:
    void buildControls() override;

private:
    void updateEnabled();
    fgetkey *m_customer = nullptr;
    QList<QLineEdit *> m_boxes;
};

class CustomerStays : public stdforms
{
    Q_OBJECT
public:
    CustomerStays();
    bool isModalWindow() const override { return true; }
    QTableView *grid() const { return m_grid; }
    db::BufferedView *list() const { return m_list; }
    QLineEdit *numberBox() const { return m_number; }
    QLineEdit *nameBox() const { return m_name; }

protected:
    void buildControls() override;
    // args: the customer number and name.
    void onInit(const QVariantList &args) override;

private:
    QTableView *m_grid = nullptr;
    QPointer<db::BufferedView> m_list;
    QLineEdit *m_number = nullptr;
    QLineEdit *m_name = nullptr;
};

} // namespace vm::booking

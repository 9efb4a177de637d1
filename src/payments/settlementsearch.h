#pragma once
// The settlement search windows and the booking's payment list:
//
//   orcashinsfmt   settlement search: a typed number, else the settlements of a date range (of a
//                  stay, else of a booking, else all) with their customer, in lookorcashin
//   lookorcashin   the pick list of that search
//   lookorcashibrs browse of every settlement with its customer and handler, six sorts
//   orcshsalcsfmt  booking search of the settlement form: number, customer, name or phone, hits
//                  in the booking pick list lookorsalc
//   orcashinb      the allocation lines that paid the stays of one booking, read-only

#include "framework/searchwindow.h"

class QDateEdit;
class QLineEdit;
class QTableView;

namespace vm::payments {

void registerSettlementSearch();

class SettlementSearch : public lookupwindow
{
    Q_OBJECT
public:
    SettlementSearch();
    fgetkey *numberInput() const { return m_number; }
    fgetkey *bookingInput() const { return m_booking; }
    fgetkey *stayInput() const { return m_stay; }
    QLineEdit *customerBox() const { return m_ctmno; }
    QLineEdit *nameBox() const { return m_name; }
    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    // "從:" and "至:" as typed: an empty one is an invalid date.
    void setRange(const QDate &from, const QDate &to);
    void ok() override;
    void cancel() override;
    void leaveNumber();
    void leaveBooking();
    void leaveStay();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    fgetkey *m_number = nullptr;
    fgetkey *m_booking = nullptr;
    fgetkey *m_stay = nullptr;
    QLineEdit *m_ctmno = nullptr;
    QLineEdit *m_name = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
    QDate m_fromValue, m_toValue;
};

class BookingSearch : public customersearch
{
    Q_OBJECT
public:
    BookingSearch();
    fgetkey *bookingInput() const { return keyInput(); }

protected:
    void buildControls() override;

private:
    void updateEnabled();
};

class BookingPayments : public stdforms
{
    Q_OBJECT
public:
    BookingPayments();
    bool isModalWindow() const override { return true; }
    QTableView *grid() const { return m_grid; }
    QLineEdit *bookingBox() const { return m_booking; }
    QLineEdit *depositBox() const { return m_deposit; }

protected:
    void buildControls() override;
    // args: the booking number and its deposit.
    void onInit(const QVariantList &args) override;

private:
    QTableView *m_grid = nullptr;
    QLineEdit *m_booking = nullptr;
    QLineEdit *m_deposit = nullptr;
};

} // namespace vm::payments

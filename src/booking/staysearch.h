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

// What the search windows share: the opener's data session, the OK and cancel buttons.
class StayLookupWindow : public stdforms
{
    Q_OBJECT
public:
    using stdforms::stdforms;
    bool isModalWindow() const override { return true; }
    QAbstractButton *okButton() const { return m_ok; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    virtual void ok() = 0;
    virtual void cancel();

protected:
    // args: the opener's preset answer (a text), and optionally its DataSession.
    void onInit(const QVariantList &args) override;
    QSqlDatabase database() const;
    fgetkey *codeInput(const QString &name, const QString &caption, const QString &picker,
                       const QString &table, const QString &key, int width);
    QLineEdit *textInput(const QString &name, int width);
    void addButtons(QBoxLayout *into);
    // The rows of `table` that meet `where` (values bound by name), in `order`; the window owns them
    // until it closes.
    db::BufferedView *rows(const QString &table, const QString &where, const QVariantHash &binds,
                           const QStringList &order);

    QPointer<db::DataSession> m_session;
    QString m_preset;
    QAbstractButton *m_ok = nullptr;
    QAbstractButton *m_cancel = nullptr;
    QList<db::BufferedView *> m_rows;
};

class StaySearchWindow : public StayLookupWindow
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
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showCustomerName();
    fgetkey *m_stay = nullptr;
    fgetkey *m_booking = nullptr;
    fgetkey *m_customer = nullptr;
    QLineEdit *m_name = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
};

class SettlementStaySearch : public StayLookupWindow
{
    Q_OBJECT
public:
    SettlementStaySearch();
    fgetkey *stayInput() const { return m_stay; }
    fgetkey *customerInput() const { return m_customer; }
    QLineEdit *phoneInput() const { return m_phone; }
    QLineEdit *nameInput() const { return m_name; }
    void ok() override;

protected:
    void buildControls() override;

private:
    fgetkey *m_stay = nullptr;
    fgetkey *m_customer = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_name = nullptr;
};

class StayCustomerSearch : public StayLookupWindow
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

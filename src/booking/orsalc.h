#pragma once
// The booking form orsalc: a document form over the booking headers with the room lines and the
// goods lines, its numbering, the customer copy and its own save and delete steps.

#include "framework/shapes.h"

class QAbstractButton;
class QLineEdit;

namespace vm::booking {

class BookingForm;

// The booking form's declaration; the steps of its cells, grids and buttons are those of `form`.
FormDecl bookingDecl(BookingForm *form);

class BookingForm : public docform
{
    Q_OBJECT
public:
    BookingForm();

    db::BufferedView *rooms() const { return lineView(1); }
    db::BufferedView *goods() const { return lineView(2); }
    QAbstractButton *customerSearchButton() const { return button(QStringLiteral("ctmsearch")); }
    QAbstractButton *addressButton() const { return button(QStringLiteral("addrbtn")); }
    // The shown-only sums of the header: 已付尾款, 已沖合計, 目前未付.
    QLineEdit *sumBox(int n) const;

    // The room line of a new booking for a room and a date (opening kind 2).
    void startForRoom(const QString &room, const QDate &date);
    // Copies the customer of the 客戶編號 box into the header (when it holds a number).
    void copyCustomer();
    // The booking date's check while adding with a date-based numbering: the number proposed.
    bool validateDate();

    // ---- pricing ----
    // "更新金額": every room line priced by the price kind at the discount.
    void reprice();
    // The price chooser on a room line's 房價 (modes 1/3): its answer becomes the line's price.
    void choosePrice(int row);

    // ---- check-in and links (idle only) ----
    // "轉住宿": the room lines not yet turned become stays.
    void checkIn();
    // "轉客戶檔": the guest becomes a customer of the customer file.
    void toCustomer();
    // The header view again on the same booking, both line views re-read.
    void reread();

protected:
    void onOpened(const QVariantList &args) override;
    void query() override;
    void browse() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend FormDecl bookingDecl(BookingForm *form);
    // The buttons' actions (declared with the buttons in bookingDecl): a payment window opened on
    // the shown booking with the cell and then the booking read again; the payment list; the
    // free-room and booking-record searches on the form's session.
    void openPayment(const QString &window, const QVariantList &cell);
    void openPayments();
    void openSearch(const QString &window);

    // Whether row of a line view may be worked on now: adding or editing, and the row is there.
    bool lineOpen(const db::BufferedView *lines, int row) const;
    void afterNew();
    void enableAddress(bool on);
    bool prepareSave();
    QString takeNumber();
    bool checkDelete();
    void searchCustomer();
    void enterAddress();
    void enterLine(int grid, int row);
    // The steps of leaving a room cell: the price cell, the nights, the room.
    void priceLeft(int row);
    void nightsLeft(int row);
    void roomLeft(int row);
    void lineCopied(int grid, int row);
    void totals(int side);   // 1 rooms, 2 goods
    void taxKindChosen(int taxmark);
    QString refuseUnmark(const QString &text, int row) const;
    QString bookingNo() const;
    // True when a booking with a number is shown; else "S 訂房單號不可為空白".
    bool bookingShown();
};

} // namespace vm::booking

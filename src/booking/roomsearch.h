#pragma once
// The free-room search (avair from the booking form, avair2 from the stay form; both the form set
// avair) and the booking-record queries (orderr from the booking form, orderr2 from the stay
// form). They work on the opener's data session (passed among the opening arguments): their
// lists stay there after they close, and "選入" writes into the opener's edit buffers
// (orsalc_v / orsitem_v, stay_v); nothing is written to a table.
//
// orderr2 answers the first ticked line as its result, orderrAnswer(salcno, pkno): the booking
// number in its 15 characters, then the line key; parseOrderrAnswer() reads it back. Nothing
// handed back: "NOSHOW".

#include "framework/searchwindow.h"

#include <memory>
#include <optional>

namespace vm::booking {

class Occupancy;

class FreeRoomWindow : public searchwindow
{
    Q_OBJECT
public:
    // forStay: avair2 (the stay's room), else avair (the booking's room lines).
    explicit FreeRoomWindow(bool forStay = false);
    ~FreeRoomWindow() override;

    bool forStay() const { return m_forStay; }
    // "查詢": the list from the criteria; false (with its message) when the dates are wrong.
    bool search();
    // "選入": false when refused (wrong dates, a question answered No): the window stays open.
    bool takeOver();

protected:
    void onOpened(const QVariantList &args) override;

private:
    bool takeIntoBooking(const QDate &first, const QDate &last);
    bool takeIntoStay(const QDate &first, const QDate &last);
    bool m_forStay;
    std::unique_ptr<Occupancy> m_occupancy;   // over the opener's connection, its statements kept
};

class BookingRecordWindow : public searchwindow
{
    Q_OBJECT
public:
    // forStay: orderr2 (every state, tick, "選入"), else orderr.
    explicit BookingRecordWindow(bool forStay = false);

    bool forStay() const { return m_forStay; }
    bool query();
    bool takeOver();

private:
    bool m_forStay;
};

// orderr2's result for a booking line, and the pair read back (nothing for "NOSHOW" or blanks).
QString orderrAnswer(const QString &salcno, int pkno);
std::optional<std::pair<QString, int>> parseOrderrAnswer(const QString &answer);

void registerRoomSearch();

} // namespace vm::booking

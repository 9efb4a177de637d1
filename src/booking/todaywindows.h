#pragma once
// Today's room lists: todayavai (free rooms), todayin (stays in the house), todayunin (booked
// rooms not arrived). Modeless, a private session, mode 3; "查詢" runs at opening; a tick opens
// the booking or stay form on the row (by name), then the ticks clear without a new query.

#include "framework/searchwindow.h"

namespace vm::booking {

class TodayWindow : public searchwindow
{
    Q_OBJECT
public:
    enum class Kind { Free, InHouse, Unarrived };
    explicit TodayWindow(Kind kind = Kind::Free);

    Kind kind() const { return m_kind; }
    // "查詢" for the date in "查詢日期".
    void query();
    // "前日" / "次日" (todayavai): the date a day back or forward, then "查詢".
    void moveDay(int days);

protected:
    void onOpened(const QVariantList &args) override;
    void ticked(int row) override;
    void cellDoubleClicked(int row, const QString &field) override;

private:
    void clearTicks(int onlyRow = -1);
    Kind m_kind;
};

void registerTodayLists();

} // namespace vm::booking

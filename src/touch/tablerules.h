#pragma once
// The rules of the restaurant table map without widgets: how a table record is shown (state
// colour, diners and amount, the meal-time bar and its two warning lights) and the ordering lock
// that keeps two stations from ordering on one table at once.

#include "platform/text/decimal.h"
#include "touch/host.h"
#include "touch/outsideforms.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vm::touch {

using text::Decimal;

// The table states (nowcond).
QString stateReserved();     // 保留中
QString stateDining();       // 用餐中
QString stateAwaiting();     // 待結帳
QString statePaid();         // 已結帳

// What a table button shows of its record.
struct TableRecord
{
    QString nowcond, intime;
    int inpeople = 0;
    Decimal tamount;
    int prncond = 0;
    int usetime = 0;
    qint64 tbcolor = 0;
};

struct TableShow
{
    QString state;                  // tbnowcond, pnowcond
    QString timeIn;                 // tbintime
    QString diners;                 // tbinpno: "3人" or "3人$110"
    qint64 colour = 0;              // tableform
    bool printed = false;           // prnlight
    // The meal-time bar, when the record sets it (a time in and a limit above 0); otherwise the
    // bar and the lights keep what they showed.
    std::optional<Decimal> share;   // minutes used / limit, cut to four places
    std::optional<int> barWidth;    // share x the table's width, not capped
    std::optional<bool> firstLight, secondLight;
};

// Minutes from the time in ("HH:MM") to now, whole and truncated. A time in later than now's
// time of day began the day before (a meal begun 23:50 has run 20 minutes at 00:10). Nothing for
// a time that is no "HH:MM".
std::optional<int> minutesUsed(const QString &timeIn, const QDateTime &now);

// The shown amount: the record's amount, with the service charge (tablebtn_service_charge, a
// percentage) added unless the table is paid, rounded to the amount decimals.
Decimal shownAmount(const TableRecord &record, int amountDecimals);

// The record as shown, by the settings read now (tablebtn_show_amount, tablebtn_warn_percent,
// tablebtn_warn2_percent) and the host's state colours.
TableShow showTable(const TableRecord &record, const HostPublics &colours, const QDateTime &now, int tableWidth,
                    int amountDecimals);

// The clear-first refusal of a paid table; the held-table refusal.
QString clearFirstText();
QString heldTableText(const QString &holder);

// The ordering lock of a table (found by area and table number) on the data source the host's
// psqlquery chooses.
// The holder id: the machine name under tablebtn_lock_by_machine "!", else this run's id.
QString lockHolder(const TouchHost &host);

struct LockResult
{
    enum State { Free, Ours, Held, Failed } state = Failed;
    QString holder;                 // Held: who holds it
    QString error;                  // Failed: why
};
// The test: free, this station's, or held by another.
LockResult testOrderingLock(const TouchHost &host, const QString &area, const QString &table);
// The take: one conditional write inside one transaction; Held (with the holder read again) when
// another station took it meanwhile.
LockResult takeOrderingLock(const TouchHost &host, const QString &area, const QString &table);
// The release: opmark 0 and opuser empty.
bool releaseOrderingLock(const TouchHost &host, const QString &area, const QString &table);

// Updates of records (each: the fields set, the fields that find the rows, all by value) on the
// data source the host's psqlquery chooses, in one transaction: all or nothing. False with *error
// when a statement or the commit failed (everything rolled back).
struct RecordUpdate
{
    QString table;              // local name (tstable, toutp ...)
    QVariantMap set, where;
};
bool updateRecords(const TouchHost &host, const QList<RecordUpdate> &updates, QString *error = nullptr);
// The message of a failed write.
QString writeFailureText();

// A split of a table: the master's record (fields by lower-case name), the parts the split form
// answered (the master's own row among them). In one transaction: the area's imaxno and largest
// line_no read and raised, the parts' records inserted, the master's record made the group's
// master. The new parts' records come back in the answer's order (pkno, line_no and the rest).
struct SplitResult
{
    bool ok = false;
    QString error;
    QList<QVariantMap> parts;
};
SplitResult splitTable(const TouchHost &host, const QString &area, const QVariantMap &master,
                       const QList<TablePart> &parts);
// The restore of a split group: the master's record back to an independent vacant table and the
// parts' records deleted, in one transaction. The deleted parts' pkno come back.
bool restoreTable(const TouchHost &host, const QString &area, int masterPkno, QList<int> *deleted,
                  QString *error = nullptr);

} // namespace vm::touch

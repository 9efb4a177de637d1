#pragma once
// The change log: one row per logged user action (entering and leaving a form, undo, leaving a
// report window, the invoice windows' steps) in the table sysvmlog, kept in a small SQLite file of
// its own in the program folder (sysvmlog.db). Nothing in the application reads it back except the
// start-up, which archives it to CSV and empties it.

#include <QDate>
#include <QList>
#include <QString>

#include <functional>

namespace vm {

inline constexpr auto kChangeLogFileName = "sysvmlog.db";
inline constexpr auto kChangeLogTable = "sysvmlog";

// One row. Texts are cut to their Big5 widths when written: sysname, tradeno, hostid, osuser,
// dbuser, transnote 20; starttime, cmdname, okmark 15; rem unlimited.
struct ChangeLogRow
{
    QDate datadate;       // the computer's date when written (not the working date)
    QString sysname;
    QString tradeno;
    QString starttime;    // hh:mm:ss, 24-hour clock
    QString cmdname;
    QString hostid;
    QString osuser;
    QString dbuser;
    QString okmark;
    QString rem;
    QString transnote;    // working date yyyyMMdd, "/", note, run id
};

// The column names in their order (the CSV archive's first line).
QStringList changeLogColumns();

// <program folder>/sysvmlog.db
QString changeLogPath();
bool changeLogExists();

// Creates the table file anew with the current layout, replacing any file of that name (its rows
// are gone). False with error when the file cannot be made.
bool Crtvmlog(QString *error = nullptr);

// Start-up: creates the table when missing, and renews one of an older layout (no column rem),
// carrying its rows over with an empty remark.
bool ensureChangeLogTable(QString *error = nullptr);

// Appends one row unless log_changes is "0" or the table file is missing (then nothing is written
// and nothing reported). The button name is translated for the eight command buttons (Chinese, or
// English when english_ui is "!"); any other name is stored as given. Database kind "SQL" hands
// the row to the remote change log writer instead, when one is installed.
void insertlog(const QString &caption, const QString &tradeno, const QString &button,
               const QString &mark, const QString &note, const QString &tableSuffix,
               const QString &dbKind = QStringLiteral("DBF"), const QString &remark = QString());

// The stored name of a button: NEWBTN ... SHOWBTN translated, compared without case and blanks.
QString translateButton(const QString &button, bool english);

// Remote change log (database kind "SQL"); nothing is written when none is installed.
using RemoteChangeLogWriter = std::function<void(const ChangeLogRow &row, const QString &tableSuffix)>;
void setRemoteChangeLogWriter(RemoteChangeLogWriter writer);

// For the archive: every row in the order written; the number of rows; emptying the table.
// Each returns false/empty with error when the file is missing or cannot be read.
QList<ChangeLogRow> readChangeLog(QString *error = nullptr);
int changeLogRowCount(QString *error = nullptr);
bool emptyChangeLog(QString *error = nullptr);

} // namespace vm

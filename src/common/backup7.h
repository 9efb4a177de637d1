#pragma once
// The seven-day backup: the report folder rpt, the data folder data, the per-form script folder
// scr and the settings file sysinit.ovl go into one folder per weekday (Monday 1 ... Sunday 7)
// of the backup disk, so that the copies of the last seven days stand side by side.
//
// There are no drive letters here: _xbkdisk names the backup disk as a folder. The backup root
// is that folder / the trimmed _xbkdir / the program code (_xprogram from its third character);
// the day's copy goes into the root's weekday folder, or, with a blank _xbkdir, into the weekday
// folder at the top of the disk.
//
// The day's new copy is made in a folder beside it and takes the old one's place only when it is
// complete, so a copy that fails keeps that weekday's previous copy. The store is copied through
// SQLite's online backup (a consistent copy while stations work). Nothing is closed.

#include <QDate>
#include <QString>

namespace vm {

// The weekday folder's number of a date: Monday 1 ... Sunday 7.
int backupWeekday(const QDate &date);

// The backup root and the day's target for the settings now in force (_xbkdir as it stands).
QString backup7Root();
QString backup7Target(const QDate &today);

// Runs the backup. False when it stops before the copy stage (no backup disk, the root missing
// and not wanted, a folder that cannot be made). True when it reached the copy stage, whether
// the copy succeeded or not: its closing message has been shown and the caller ends the run.
bool backup7(const QDate &today = QDate::currentDate());

// The same, with every path in its messages shown in square brackets.
bool backupcld(const QDate &today = QDate::currentDate());

} // namespace vm

#pragma once
// The database servers that the ODBC driver manager can browse to through the SQL Server drivers.

#include <QStringList>

namespace vm {

// The server names, sorted ascending (without regard to case), each once; "(local)" in any case
// becomes this computer's name. One empty element when none was found. Every failure of the
// driver manager ends the search quietly with what was found so far. Shows the status window
// "C 尋找可用的 SQL 伺服器 ... 請稍待" while it looks.
QStringList GetSQLServersList();

// Adds the names of a browse-connect answer (the list between the first "{" and the next "}" of
// "SERVER:Server={a,b,...};...") to the list: trimmed, "(local)" made hostName, names the list
// already holds (ignoring case) skipped, the first empty element filled first.
void addBrowsedServers(QStringList &list, const QString &answer, const QString &hostName);

} // namespace vm

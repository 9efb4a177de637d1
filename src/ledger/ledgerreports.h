#pragma once
// The ledger reports without widgets: criteria in, result table out. Amounts are summed exactly
// (the stored scaled integers); item names are looked up per item (never joined, so a code that
// two item rows hold cannot count a line twice).
//
// Inputs by name (ReportInputs):
//   "dates"    the period (date ends; the empty date as the start is open downwards)
//   "items"    the item range (texts; a blank start is open, the end always bounds)
//   "ctmno"    a customer number, blank for every customer (pcashio, pycashi, pycasho)
//   "year"     the year as the date format counts it (pycashi, pycasho)

#include "framework/reporttable.h"

#include <QDate>
#include <QSqlDatabase>

namespace vm::db {
class DataSession;
}

namespace vm::ledger {

// Income and expense per item (pcash).
ReportTable selectPcash(db::DataSession &s, const ReportInputs &in);
// Every line of the period after the opening row, with the running balance (pcashlist).
ReportTable selectPcashlist(db::DataSession &s, const ReportInputs &in);
// One row per day after the opening row (pcashd).
ReportTable selectPcashd(db::DataSession &s, const ReportInputs &in);
// Income and expense per item with the cumulative net, for one customer or all (pcashio).
ReportTable selectPcashio(db::DataSession &s, const ReportInputs &in);
// The year's income (income true) or expense per item and month (pycashi, pycasho).
ReportTable selectPycash(db::DataSession &s, const ReportInputs &in, bool income);

// The same on a connection (benchmarks and tests).
ReportTable selectPcashlist(const QSqlDatabase &db, const ReportInputs &in);
ReportTable selectPycash(const QSqlDatabase &db, const ReportInputs &in, bool income);

// The calendar span of an entered year: a Taiwan year unless date_format is '1', '2' or '3'.
QPair<QDate, QDate> yearSpan(int year);
// The year of a date as the year input shows it, and the year written as four digits.
int shownYear(const QDate &d);
QString fourDigitYear(int year);

} // namespace vm::ledger

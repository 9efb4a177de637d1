#pragma once
// How a value of the program reaches a script: the one conversion that report expressions,
// export scripts and the spreadsheet engine's expressions share. Amounts (exact decimals) and
// other numbers become numbers, logicals true or false, texts strings, dates text in the site's
// date format (the empty date an empty text), a missing value undefined.

#include <QJSValue>
#include <QString>
#include <QVariant>

class QJSEngine;

namespace vm::script {

// `dateFormat` is the date format code (date_format) the dates are shown in.
QJSValue scriptValue(QJSEngine &engine, const QVariant &value, const QString &dateFormat);

} // namespace vm::script

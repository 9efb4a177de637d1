#pragma once
// The expression engine of report layouts: a QJSEngine with nothing installed beyond the
// language itself (no console, no module import, no file or process access). Row fields, the
// page number, the page count `nTotpage` and the company variables are global variables;
// helpers registered by the application (such as `capprice`) are global functions.
// Every evaluation runs under the watchdog of site scripts: one that outlives the time limit is
// stopped, and the engine stays stopped (stopped()), so the run that uses it ends.

#include "platform/script/watchdog.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <chrono>
#include <functional>
#include <memory>

class QJSEngine;

namespace vm::script {

// A helper callable from report expressions: it gets the call's arguments (texts, numbers as
// double, booleans) and returns a text, number or boolean.
using ReportHelper = std::function<QVariant(const QVariantList &args)>;

class ReportExpr
{
public:
    explicit ReportExpr(std::chrono::milliseconds limit = kScriptTimeLimit);
    ~ReportExpr();
    ReportExpr(const ReportExpr &) = delete;
    ReportExpr &operator=(const ReportExpr &) = delete;

    // Registers a helper for every engine made afterwards (process-wide; the application does
    // this once at start). A later registration of the same name replaces the earlier one.
    static void registerHelper(const QString &name, ReportHelper fn);
    static QStringList helperNames();

    // Compiles an expression; returns its handle, or -1 with *error set (a syntax error).
    int compile(const QString &expression, QString *error = nullptr);
    // The identifiers an expression names (after compile), so a caller can set only those.
    const QSet<QString> &identifiers(int handle) const;
    int compiledCount() const { return int(m_compiled.size()); }

    // Evaluates a compiled expression. A thrown error gives an invalid QVariant and *error.
    // Results: QString, double, bool, or invalid for undefined/null.
    // An evaluation that outlives the time limit is stopped: invalid, *error set, stopped() true
    // from then on (and every later evaluation fails at once).
    QVariant evaluate(int handle, QString *error = nullptr);
    // Compiles and evaluates in one go (for one-off use).
    QVariant evaluateText(const QString &expression, QString *error = nullptr);

    // Sets a global variable. Decimal values become numbers, dates become text in the date
    // format given by setDateFormat (the Taiwan calendar by default), int and bool stay.
    void setVariable(const QString &name, const QVariant &value);
    void setVariables(const QVariantMap &values);
    void setDateFormat(const QString &dateFormatCode) { m_dateFormat = dateFormatCode; }

    // Whether an evaluation outlived the time limit.
    bool stopped() const;

    // Whether a name can be a variable of an expression (an identifier that is not reserved).
    static bool isIdentifier(const QString &name);

private:
    std::unique_ptr<QJSEngine> m_engine;
    std::unique_ptr<EvaluationWatch> m_watch;
    struct Compiled;
    std::vector<std::unique_ptr<Compiled>> m_compiled;
    QHash<QString, int> m_cache;
    QString m_dateFormat = QStringLiteral("0");
};

} // namespace vm::script

/*
 * Evaluates the expressions of report layouts in a JavaScript engine of their own. Host functions
 * are kept in one process-wide registry behind a mutex, and each evaluator makes script wrappers
 * for the names registered when it is constructed. An expression is compiled once into a function
 * and known from then on by a handle; the caller sets variables as globals before each evaluation
 * and gets back a plain variant. A watch limits each run, and after it has fired the evaluator
 * gives no more results.
 */
#include "platform/script/reportexpr.h"

#include "platform/script/scriptvalue.h"

#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QJSEngine>
#include <QMutex>
#include <QObject>
#include <QRegularExpression>

namespace vm::script {

namespace {

struct HelperRegistry {
    QMutex mutex;
    QHash<QString, ReportHelper> helpers;
};

HelperRegistry &registry()
{
    // Created on first use, so a helper can be registered even during static initialisation in
    // another source file.
    static HelperRegistry r;
    return r;
}

const QSet<QString> &reservedWords()
{
    static const QSet<QString> words = {
        "break", "case", "catch", "class", "const", "continue", "debugger", "default", "delete",
        "do", "else", "export", "extends", "false", "finally", "for", "function", "if", "import",
        "in", "instanceof", "new", "null", "return", "super", "switch", "this", "throw", "true",
        "try", "typeof", "var", "void", "while", "with", "yield", "let", "static", "enum",
        "await", "implements", "package", "protected", "interface", "private", "public",
        "undefined", "NaN", "Infinity", "eval", "arguments"};
    return words;
}

QString messageOf(const QJSValue &error)
{
    QString msg = error.property(QStringLiteral("message")).toString();
    if (msg.isEmpty())
        msg = error.toString();
    return msg;
}

} // namespace

// Calls from expressions into the registered helpers go through this one object.
class HelperHost : public QObject
{
    Q_OBJECT
public:
    Q_INVOKABLE QVariant call(const QString &name, const QVariantList &args)
    {
        ReportHelper fn;
        {
            // The function is copied under the lock and called after its release, so a helper that
            // is slow or uses the registry itself cannot block on this mutex.
            QMutexLocker lock(&registry().mutex);
            fn = registry().helpers.value(name);
        }
        if (!fn)
            return {};
        QVariant r = fn(args);
        // Script arithmetic needs a number, which the engine would not make of a Decimal by
        // itself.
        if (r.metaType() == QMetaType::fromType<vm::text::Decimal>())
            return r.value<vm::text::Decimal>().toDouble();
        return r;
    }
};

// A handle is an index into the list of these. Entries are only appended, so a handle stays valid
// as long as the evaluator.
struct ReportExpr::Compiled {
    QJSValue function;
    QSet<QString> identifiers;
};

ReportExpr::ReportExpr(std::chrono::milliseconds limit)
    : m_engine(std::make_unique<QJSEngine>()), m_watch(std::make_unique<EvaluationWatch>(*m_engine, limit))
{
    // No installExtensions(): the engine knows the language and nothing of the outside world.
    auto *host = new HelperHost;
    QJSValue hostValue = m_engine->newQObject(host); // owned by the engine
    QJSValue global = m_engine->globalObject();
    global.setProperty(QStringLiteral("__vmhelpers"), hostValue);
    QStringList names;
    {
        // Only the names are copied here. A helper added later stays unknown to this engine, while
        // one replaced under the same name takes effect, because each call looks it up again.
        QMutexLocker lock(&registry().mutex);
        names = registry().helpers.keys();
    }
    for (const QString &name : names) {
        // The name is pasted into source text below, so anything but a plain identifier would
        // break the generated statement.
        if (!isIdentifier(name))
            continue;
        // For capprice the wrapper turns capprice(12) into __vmhelpers.call('capprice', [12]).
        m_engine->evaluate(QStringLiteral(
            "var %1 = function() { return __vmhelpers.call('%1', Array.prototype.slice.call(arguments)); };")
                               .arg(name));
    }
}

ReportExpr::~ReportExpr()
{
    // The watch ends before the engine it watches.
    m_watch.reset();
}

bool ReportExpr::stopped() const
{
    return m_watch->fired();
}

void ReportExpr::registerHelper(const QString &name, ReportHelper fn)
{
    QMutexLocker lock(&registry().mutex);
    registry().helpers.insert(name, std::move(fn));
}

QStringList ReportExpr::helperNames()
{
    QMutexLocker lock(&registry().mutex);
    return registry().helpers.keys();
}

bool ReportExpr::isIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z_$][A-Za-z0-9_$]*$"));
    return re.match(name).hasMatch() && !reservedWords().contains(name);
}

int ReportExpr::compile(const QString &expression, QString *error)
{
    // The exact text is the key, so the same expression used in several items shares one handle.
    // Failures are not stored and are compiled again each time.
    auto it = m_cache.constFind(expression);
    if (it != m_cache.constEnd())
        return *it;
    // The expression becomes the body of a function, so that it is parsed once and run often.
    // The line break keeps a trailing // comment from swallowing the closing parenthesis.
    QJSValue fn = m_engine->evaluate(QStringLiteral("(function() { return (") + expression
                                     + QStringLiteral("\n); })"));
    if (fn.isError() || !fn.isCallable()) {
        if (error)
            *error = messageOf(fn);
        return -1;
    }
    auto c = std::make_unique<Compiled>();
    c->function = fn;
    // Identifiers outside string literals: the variables the expression may read.
    static const QRegularExpression strings(QStringLiteral("\"(?:[^\"\\\\]|\\\\.)*\"|'(?:[^'\\\\]|\\\\.)*'"));
    static const QRegularExpression ident(QStringLiteral("(?<![\\w$.])[A-Za-z_$][\\w$]*"));
    QString code = expression;
    code.replace(strings, QStringLiteral("\"\""));
    for (auto m = ident.globalMatch(code); m.hasNext();)
        c->identifiers.insert(m.next().captured(0));
    m_compiled.push_back(std::move(c));
    const int handle = int(m_compiled.size()) - 1;
    m_cache.insert(expression, handle);
    return handle;
}

const QSet<QString> &ReportExpr::identifiers(int handle) const
{
    static const QSet<QString> none;
    if (handle < 0 || handle >= int(m_compiled.size()))
        return none;
    return m_compiled[size_t(handle)]->identifiers;
}

QVariant ReportExpr::evaluate(int handle, QString *error)
{
    if (handle < 0 || handle >= int(m_compiled.size())) {
        if (error)
            *error = QStringLiteral("no such expression");
        return {};
    }
    m_watch->start();
    QJSValue r = m_compiled[size_t(handle)]->function.call();
    m_watch->stop();
    // Comes before the test for script errors, so that a stopped run is reported as such and not
    // under the engine's own message.
    if (m_watch->fired()) {
        if (error)
            *error = QStringLiteral("stopped after running too long");
        return {};
    }
    if (r.isError()) {
        if (error)
            *error = messageOf(r);
        return {};
    }
    if (r.isString())
        return r.toString();
    // Numbers come back as double even when whole, so 1 + 1 gives 2.0.
    if (r.isNumber())
        return r.toNumber();
    if (r.isBool())
        return r.toBool();
    // An empty result is an invalid variant, just like a failure; only the error text tells them
    // apart.
    if (r.isUndefined() || r.isNull())
        return {};
    if (r.isDate())
        return r.toDateTime().date().isValid()
                   ? QVariant(vm::text::formatDate(r.toDateTime().date(), m_dateFormat))
                   : QVariant();
    return r.toString();
}

QVariant ReportExpr::evaluateText(const QString &expression, QString *error)
{
    const int h = compile(expression, error);
    if (h < 0)
        return {};
    return evaluate(h, error);
}

void ReportExpr::setVariable(const QString &name, const QVariant &value)
{
    // Compiled functions read globals when they run, so a new value reaches them without compiling
    // again. A value stays until it is overwritten, and one named like a helper replaces that
    // helper in this engine.
    m_engine->globalObject().setProperty(name, scriptValue(*m_engine, value, m_dateFormat));
}

void ReportExpr::setVariables(const QVariantMap &values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setVariable(it.key(), it.value());
}

} // namespace vm::script

#include "reportexpr.moc"

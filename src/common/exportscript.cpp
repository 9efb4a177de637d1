#include "common/exportscript.h"

#include "common/appcontext.h"
#include "common/csvexport.h"
#include "common/eprint.h"
#include "common/msgbox.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QStringDecoder>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace vm {

namespace {

// Interrupts the engine when the script's own code outlives its time. The clock stops while a
// call into the program runs (a workbook being written, a box waiting for the user) and starts
// afresh when it returns.
class Watchdog
{
public:
    Watchdog(QJSEngine &engine, std::chrono::milliseconds limit)
        : m_limit(limit), m_deadline(std::chrono::steady_clock::now() + limit),
          m_thread([this, &engine] { watch(engine); })
    {
    }
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void enterCall()
    {
        std::lock_guard lock(m_mutex);
        ++m_calls;
        ++m_generation;
        m_cv.notify_all();
    }
    void leaveCall()
    {
        std::lock_guard lock(m_mutex);
        --m_calls;
        ++m_generation;
        m_deadline = std::chrono::steady_clock::now() + m_limit;
        m_cv.notify_all();
    }
    bool fired()
    {
        std::lock_guard lock(m_mutex);
        return m_fired;
    }

private:
    void watch(QJSEngine &engine)
    {
        std::unique_lock lock(m_mutex);
        while (!m_done) {
            if (m_calls > 0) {
                m_cv.wait(lock);
                continue;
            }
            const int seen = m_generation;
            if (m_cv.wait_until(lock, m_deadline, [&] { return m_done || m_generation != seen; }))
                continue;
            m_fired = true;
            engine.setInterrupted(true);
            return;
        }
    }

    std::chrono::milliseconds m_limit;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    bool m_fired = false;
    int m_calls = 0;
    int m_generation = 0;
    std::chrono::steady_clock::time_point m_deadline;
    std::thread m_thread;
};

QJSValue jsValue(QJSEngine &engine, const QVariant &v, const QString &dateFormat)
{
    const QMetaType t = v.metaType();
    if (!v.isValid())
        return QJSValue(QJSValue::NullValue);
    if (t == QMetaType::fromType<text::Decimal>())
        return QJSValue(v.value<text::Decimal>().toDouble());
    if (t == QMetaType::fromType<QDate>())
        return QJSValue(text::formatDate(v.toDate(), dateFormat));
    if (t == QMetaType::fromType<bool>())
        return QJSValue(v.toBool());
    if (t == QMetaType::fromType<int>())
        return QJSValue(v.toInt());
    if (t == QMetaType::fromType<QString>())
        return QJSValue(v.toString());
    return engine.toScriptValue(v);
}

} // namespace

// What a script calls into: the engine, the raw export and the message box.
class ExportBridge : public QObject
{
    Q_OBJECT
public:
    ExportBridge(const TableRows &table, Watchdog &dog) : m_table(table), m_dog(dog) {}

    Q_INVOKABLE QString eprint(const QJSValue &setup)
    {
        EprintParams p;
        auto text = [&](const char *name) { return setup.property(QLatin1String(name)).toString(); };
        auto has = [&](const char *name) {
            const QJSValue v = setup.property(QLatin1String(name));
            return !v.isUndefined() && !v.isNull();
        };
        auto list = [&](const char *name) {
            QStringList out;
            const QJSValue v = setup.property(QLatin1String(name));
            const int n = v.property(QStringLiteral("length")).toInt();
            for (int i = 0; i < n; ++i)
                out << v.property(quint32(i)).toString();
            return out;
        };
        p.cFldtype = list("cFldtype");
        p.cHead = list("cHead");
        if (has("nmidcol"))
            p.nmidcol = setup.property(QStringLiteral("nmidcol")).toInt();
        if (has("ncontentline"))
            p.ncontentline = setup.property(QStringLiteral("ncontentline")).toInt();
        if (has("nlinetype"))
            p.nlinetype = setup.property(QStringLiteral("nlinetype")).toInt();
        if (has("cfunction"))
            p.cfunction = text("cfunction");
        if (has("cSubmark"))
            p.cSubmark = text("cSubmark");
        if (has("cSubtotprg"))
            p.cSubtotprg = text("cSubtotprg");
        if (has("cEndprg"))
            p.cEndprg = text("cEndprg");
        Call call(m_dog);
        const EprintResult r = vm::eprint(p, m_table);
        return r.ok ? r.file : QString();
    }

    Q_INVOKABLE QString exportCsv()
    {
        Call call(m_dog);
        return exportRawCsv(m_table);
    }

    Q_INVOKABLE int msgbox(const QString &text)
    {
        Call call(m_dog);
        return vm::msgbox(text);
    }

private:
    struct Call {
        explicit Call(Watchdog &d) : dog(d) { dog.enterCall(); }
        ~Call() { dog.leaveCall(); }
        Watchdog &dog;
    };

    const TableRows &m_table;
    Watchdog &m_dog;
};

bool runExportScript(const QString &file, const ReportJob &job, QString *error,
                     std::chrono::milliseconds limit)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return fail(f.errorString());
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString source = utf8(f.readAll());
    if (!job.rows)
        return fail(QStringLiteral("no rows"));

    const TableRows table = reportTable(*job.rows);
    const QString dateFormat = job.options.dateFormat;

    // A bare engine: the language and the calls below, nothing of the outside world.
    QJSEngine engine;
    QJSValue global = engine.globalObject();
    for (auto it = job.options.variables.cbegin(); it != job.options.variables.cend(); ++it)
        global.setProperty(it.key(), jsValue(engine, it.value(), dateFormat));
    QJSValue fields = engine.newArray(quint32(table.fields.size()));
    for (int c = 0; c < table.fields.size(); ++c)
        fields.setProperty(quint32(c), table.fields.at(c));
    global.setProperty(QStringLiteral("fields"), fields);
    QJSValue rows = engine.newArray(quint32(table.rowCount()));
    for (int r = 0; r < table.rowCount(); ++r) {
        QJSValue row = engine.newObject();
        for (int c = 0; c < table.fields.size(); ++c)
            row.setProperty(table.fields.at(c), jsValue(engine, table.value(r, c), dateFormat));
        rows.setProperty(quint32(r), row);
    }
    global.setProperty(QStringLiteral("rows"), rows);

    bool interrupted = false;
    QJSValue result;
    {
        Watchdog dog(engine, limit);
        ExportBridge bridge(table, dog);
        QJSEngine::setObjectOwnership(&bridge, QJSEngine::CppOwnership);
        global.setProperty(QStringLiteral("__vmexport"), engine.newQObject(&bridge));
        engine.evaluate(QStringLiteral(
            "var eprint = function(setup) { return __vmexport.eprint(setup === undefined ? {} : setup); };"
            "var exportCsv = function() { return __vmexport.exportCsv(); };"
            "var msgbox = function(text) { return __vmexport.msgbox(String(text)); };"));
        result = engine.evaluate(source, QFileInfo(file).fileName());
        interrupted = dog.fired();
    }
    if (interrupted)
        return fail(QStringLiteral("interrupted after %1 ms").arg(limit.count()));
    if (result.isError())
        return fail(QStringLiteral("%1 (line %2)")
                        .arg(result.toString())
                        .arg(result.property(QStringLiteral("lineNumber")).toInt()));
    return true;
}

void installExportScriptHost()
{
    setExportScriptHost([](const QString &file, const ReportJob &job, QString *error) {
        return runExportScript(file, job, error);
    });
}

} // namespace vm

#include "exportscript.moc"

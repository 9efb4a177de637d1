/*
 * Runs one JavaScript export file over a report: the rows become a table, the table is copied into
 * script globals, and the source is evaluated under a time limit. Calls from the script go through
 * small wrapper functions to the bridge object, which works on the C++ table. Changes a script
 * makes to its own `rows` therefore do not reach the workbook or the CSV file. The bridge opens a
 * Watchdog::Call around each piece of native work. Every failure ends in one short reason text for
 * the caller.
 */
#include "common/exportscript.h"

#include "common/appcontext.h"
#include "common/csvexport.h"
#include "common/eprint.h"
#include "common/msgbox.h"
#include "platform/script/scriptvalue.h"
#include "platform/script/watchdog.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QStringDecoder>

namespace vm {

// What a script calls into: the engine, the raw export and the message box.
class ExportBridge : public QObject
{
    Q_OBJECT
public:
    // Keeps references only, so the table and the watchdog must outlive the bridge.
    ExportBridge(const TableRows &table, script::Watchdog &dog) : m_table(table), m_dog(dog) {}

    Q_INVOKABLE QString eprint(const QJSValue &setup)
    {
        EprintParams p;
        // A missing property would come back as the text "undefined", so optional names are tested
        // with `has` first and otherwise keep the EprintParams default.
        auto text = [&](const char *name) { return setup.property(QLatin1String(name)).toString(); };
        auto has = [&](const char *name) {
            const QJSValue v = setup.property(QLatin1String(name));
            return !v.isUndefined() && !v.isNull();
        };
        // A missing list has no length, which converts to 0 and gives an empty list.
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
        // Opened after the set-up has been read, so it spans just the engine run, including the
        // waiting window for a malformed column definition.
        script::Watchdog::Call call(m_dog);
        const EprintResult r = vm::eprint(p, m_table);
        return r.ok ? r.file : QString();
    }

    Q_INVOKABLE QString exportCsv()
    {
        script::Watchdog::Call call(m_dog);
        return exportRawCsv(m_table);
    }

    Q_INVOKABLE int msgbox(const QString &text)
    {
        script::Watchdog::Call call(m_dog);
        return vm::msgbox(text);
    }

private:
    const TableRows &m_table;
    script::Watchdog &m_dog;
};

// The file is opened before the rows are checked, so an unreadable file is the reason given when
// both fail. `error` may be null. A table with no rows still runs the script.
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
    // Set before the names below: a variable called `rows` or `fields` is replaced by the report's
    // own.
    for (auto it = job.options.variables.cbegin(); it != job.options.variables.cend(); ++it)
        global.setProperty(it.key(), script::scriptValue(engine, it.value(), dateFormat));
    QJSValue fields = engine.newArray(quint32(table.fields.size()));
    for (int c = 0; c < table.fields.size(); ++c)
        fields.setProperty(quint32(c), table.fields.at(c));
    global.setProperty(QStringLiteral("fields"), fields);
    QJSValue rows = engine.newArray(quint32(table.rowCount()));
    for (int r = 0; r < table.rowCount(); ++r) {
        QJSValue row = engine.newObject();
        for (int c = 0; c < table.fields.size(); ++c)
            row.setProperty(table.fields.at(c), script::scriptValue(engine, table.value(r, c), dateFormat));
        rows.setProperty(quint32(r), row);
    }
    global.setProperty(QStringLiteral("rows"), rows);

    bool interrupted = false;
    QJSValue result;
    {
        // The watchdog is declared first because the bridge refers to it and must be destroyed
        // before it.
        script::Watchdog dog(engine, limit);
        ExportBridge bridge(table, dog);
        // The bridge lives on the stack; without this the script engine's garbage collector could
        // try to delete it.
        QJSEngine::setObjectOwnership(&bridge, QJSEngine::CppOwnership);
        global.setProperty(QStringLiteral("__vmexport"), engine.newQObject(&bridge));
        engine.evaluate(QStringLiteral(
            "var eprint = function(setup) { return __vmexport.eprint(setup === undefined ? {} : setup); };"
            "var exportCsv = function() { return __vmexport.exportCsv(); };"
            "var msgbox = function(text) { return __vmexport.msgbox(String(text)); };"));
        result = engine.evaluate(source, QFileInfo(file).fileName());
        // Has to be read here, as the watchdog ends with this block.
        interrupted = dog.fired();
    }
    // Tested before the script's own error so that a stopped script is reported by its limit, for
    // example "interrupted after 5000 ms" with the default.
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

/*
 * Runs one JavaScript text against a tree of widgets. Before the script starts, the root and its
 * named descendants are wrapped in handle objects, nested as JavaScript members under the global
 * `ooKey`; reading or writing a member's property goes straight to the widget. Each run has its
 * own engine and its own owner object for the handles, so nothing of a run outlives it. The
 * evaluation happens under a watchdog, and the result tells an interruption apart from an error
 * value.
 */
#include "platform/script/sitescript.h"

#include "platform/script/watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJSEngine>
#include <QPointer>
#include <QRect>
#include <QStringDecoder>
#include <QWidget>


namespace vm::script {

namespace {

// What a script sees of one control. Reads and writes go to the control's own Qt properties, so
// any widget (label, button, line edit, group box, the window itself) is served the same way.
class ControlHandle : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(bool visible READ visible WRITE setVisible)
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(int top READ top WRITE setTop)
    Q_PROPERTY(int left READ left WRITE setLeft)
    Q_PROPERTY(int width READ width WRITE setWidth)
    Q_PROPERTY(int height READ height WRITE setHeight)

public:
    // The owner becomes the QObject parent, and an object with a parent is not deleted by the
    // engine's garbage collector; the handle therefore lives until the run ends.
    ControlHandle(QObject *target, QJSEngine *engine, QObject *owner)
        : QObject(owner), m_target(target), m_engine(engine)
    {
    }

    Q_INVOKABLE QJSValue control(const QString &name) const;

    QString caption() const
    {
        // The first property the control has wins: a label gives its text, a group box its title,
        // and a plain window falls through to windowTitle, which every widget has.
        for (const char *p : {"text", "title", "windowTitle"}) {
            if (has(p))
                return get(p).toString();
        }
        return {};
    }
    void setCaption(const QString &v)
    {
        for (const char *p : {"text", "title", "windowTitle"}) {
            if (has(p)) {
                set(p, v);
                return;
            }
        }
    }
    QString text() const { return get("text").toString(); }
    void setText(const QString &v) { set("text", v); }
    bool visible() const
    {
        // A control counts as visible when it is not hidden itself, also before its window shows.
        auto *w = qobject_cast<QWidget *>(m_target.data());
        return w && !w->isHidden();
    }
    void setVisible(bool v)
    {
        if (auto *w = qobject_cast<QWidget *>(m_target.data()))
            w->setVisible(v);
    }
    bool enabled() const { return get("enabled").toBool(); }
    void setEnabled(bool v) { set("enabled", v); }
    int top() const { return rect().top(); }
    // The whole rectangle is read, changed and written back: moving keeps the size, and setting a
    // width or height keeps the top left corner.
    void setTop(int v) { QRect r = rect(); r.moveTop(v); setRect(r); }
    int left() const { return rect().left(); }
    void setLeft(int v) { QRect r = rect(); r.moveLeft(v); setRect(r); }
    int width() const { return rect().width(); }
    void setWidth(int v) { QRect r = rect(); r.setWidth(v); setRect(r); }
    int height() const { return rect().height(); }
    void setHeight(int v) { QRect r = rect(); r.setHeight(v); setRect(r); }

    QObject *target() const { return m_target; }

private:
    // Guards the writes: setProperty() with an undeclared name would create a dynamic property on
    // the control instead of doing nothing.
    bool has(const char *name) const
    {
        return m_target && m_target->metaObject()->indexOfProperty(name) >= 0;
    }
    QVariant get(const char *name) const { return m_target ? m_target->property(name) : QVariant(); }
    void set(const char *name, const QVariant &v)
    {
        if (has(name))
            m_target->setProperty(name, v);
    }
    QRect rect() const
    {
        auto *w = qobject_cast<QWidget *>(m_target.data());
        return w ? w->geometry() : QRect();
    }
    void setRect(const QRect &r)
    {
        if (auto *w = qobject_cast<QWidget *>(m_target.data()))
            w->setGeometry(r);
    }

    // Turns null when the control is destroyed during the run; reads then give empty, false or
    // zero values and writes are ignored.
    QPointer<QObject> m_target;
    QJSEngine *m_engine;
};

// The named controls directly below `parent`: unnamed containers in between are looked through.
void namedChildren(QObject *parent, QList<QObject *> &out)
{
    for (QObject *c : parent->children()) {
        if (!c->isWidgetType())
            continue;
        // A named control ends the descent here; what lies below it is collected when wrap()
        // handles that control.
        if (!c->objectName().isEmpty())
            out.append(c);
        else
            namedChildren(c, out);
    }
}

// Builds the handle and, depth first, those of all named controls below it. The members are set
// once, so a control created later is reached only through control(), which searches afresh.
QJSValue wrap(QObject *target, QJSEngine *engine, QObject *owner)
{
    auto *handle = new ControlHandle(target, engine, owner);
    QJSValue value = engine->newQObject(handle);
    QList<QObject *> kids;
    namedChildren(target, kids);
    for (QObject *kid : kids) {
        // A control name never hides a property or method of the handle itself.
        if (handle->metaObject()->indexOfProperty(kid->objectName().toLatin1().constData()) >= 0)
            continue;
        // Keeps methods such as control() reachable, and among siblings of the same name lets the
        // first one keep it.
        if (!value.property(kid->objectName()).isUndefined())
            continue;
        value.setProperty(kid->objectName(), wrap(kid, engine, owner));
    }
    return value;
}

QJSValue ControlHandle::control(const QString &name) const
{
    if (!m_target || name.isEmpty())
        return QJSValue(QJSValue::UndefinedValue);
    QObject *found = nullptr;
    // The search is recursive and may also meet layouts or actions of that name, so the first
    // widget among the matches is taken.
    const QList<QObject *> all = m_target->findChildren<QObject *>(name);
    for (QObject *o : all) {
        if (o->isWidgetType()) {
            found = o;
            break;
        }
    }
    if (!found)
        return QJSValue(QJSValue::UndefinedValue);
    return wrap(found, m_engine, const_cast<ControlHandle *>(this)->parent());
}

} // namespace

QString findSiteScript(const QString &folder, const QString &name)
{
    if (folder.isEmpty() || name.trimmed().isEmpty())
        return {};
    const QString wanted = name.trimmed() + QStringLiteral(".js");
    // Only a plain file name inside the folder: a name with a path never leaves it.
    if (wanted.contains(QLatin1Char('/')) || wanted.contains(QLatin1Char('\\')))
        return {};
    const QDir dir(folder);
    // The folder is listed instead of opening the wanted name, so that the case is ignored on
    // case-sensitive file systems too.
    const QStringList files = dir.entryList(QDir::Files);
    for (const QString &f : files) {
        if (f.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(f);
    }
    return {};
}

ScriptRun runSiteScript(const QString &path, QObject *root, std::chrono::milliseconds limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ScriptRun r;
        r.ok = false;
        r.path = path;
        r.error = file.errorString();
        return r;
    }
    const QByteArray bytes = file.readAll();
    // The decoder drops a leading byte order mark, so the engine never gets it as part of the
    // source.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString source = utf8(bytes);
    return runSiteScriptText(source, path, root, limit);
}

ScriptRun runSiteScriptText(const QString &source, const QString &path, QObject *root,
                            std::chrono::milliseconds limit)
{
    ScriptRun r;
    r.path = path;
    QJSEngine engine;
    QObject handles; // owns every control handle of this run
    engine.globalObject().setProperty(QStringLiteral("ooKey"), wrap(root, &engine, &handles));
    QJSValue result;
    bool interrupted = false;
    {
        // The inner scope ends the watch, joining its thread, before the result is examined;
        // fired() has to be asked while the watchdog still exists.
        Watchdog dog(engine, limit);
        result = engine.evaluate(source, QFileInfo(path).fileName());
        interrupted = dog.fired();
    }
    // Tested first because an interrupted evaluation also returns an error value; a limit of 300
    // gives "interrupted after 300 ms".
    if (interrupted) {
        r.ok = false;
        r.error = QStringLiteral("interrupted after %1 ms").arg(limit.count());
    } else if (result.isError()) {
        r.ok = false;
        r.error = QStringLiteral("%1 (line %2)")
                      .arg(result.toString())
                      .arg(result.property(QStringLiteral("lineNumber")).toInt());
    }
    return r;
}

} // namespace vm::script

#include "sitescript.moc"

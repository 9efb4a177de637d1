/*
 * Gives the ordering controls access by name to a host's properties, containers, boxes and order
 * header, built on what the concrete host supplies through props(), vars(), member() and cursor().
 * Property names resolve through one table of member pointers, so a write by name lands in the
 * same HostProperties field that direct code reads. The container table holds names from that same
 * table, which lets a control go from a container to its slot count and page state. Prepared
 * statements sit in one list per host: callers borrow a query from it, and an entry is replaced
 * once its connection has a different session.
 */
#include "touch/host.h"

#include "common/libsettings.h"
#include "platform/db/bufferedview.h"
#include "touch/conventions.h"

#include <QLineEdit>

#include <QProcess>
#include <QSqlError>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSysInfo>

#include <list>
#include <variant>

namespace vm::touch {

namespace {

using Member = std::variant<bool HostProperties::*, int HostProperties::*, QString HostProperties::*,
                            text::Decimal HostProperties::*>;

// The one place that ties a property's text name to its field. A field without an entry here
// cannot be reached by name, and a field of a fifth type needs the variant extended first.
const QList<std::pair<const char *, Member>> &propertyMembers()
{
    using P = HostProperties;
    static const QList<std::pair<const char *, Member>> m{
        {"psqlquery", &P::psqlquery}, {"pmtotbtn", &P::pmtotbtn}, {"pktotbtn", &P::pktotbtn},
        {"pgtotbtn", &P::pgtotbtn}, {"pmtotbtns", &P::pmtotbtns}, {"pmtotbtno", &P::pmtotbtno},
        {"pmtotbtnoi", &P::pmtotbtnoi}, {"pmtotbtnp", &P::pmtotbtnp}, {"pmtotbtnpi", &P::pmtotbtnpi},
        {"ptsmpage", &P::ptsmpage}, {"ptsmpagen", &P::ptsmpagen}, {"ptskpage", &P::ptskpage},
        {"ptskpagen", &P::ptskpagen}, {"ptsgpage", &P::ptsgpage}, {"ptsgpagen", &P::ptsgpagen},
        {"ptsmpageo", &P::ptsmpageo}, {"ptsmpageon", &P::ptsmpageon}, {"ptsmpageoi", &P::ptsmpageoi},
        {"ptsmpageoin", &P::ptsmpageoin}, {"ptsmpagep", &P::ptsmpagep}, {"ptsmpagepn", &P::ptsmpagepn},
        {"ptsmpagepi", &P::ptsmpagepi}, {"ptsmpagepin", &P::ptsmpagepin}, {"ptsmenuno", &P::ptsmenuno},
        {"ptskno", &P::ptskno}, {"ptsgno", &P::ptsgno}, {"ptsgsno", &P::ptsgsno}, {"ptsgxno", &P::ptsgxno},
        {"podatatype", &P::podatatype}, {"pmemo", &P::pmemo}, {"prem", &P::prem}, {"paddprice", &P::paddprice},
        {"pshowpic", &P::pshowpic}, {"pshowpri", &P::pshowpri}, {"pdispport", &P::pdispport},
        {"pcmdtype", &P::pcmdtype}, {"ptablesize", &P::ptablesize}, {"ptablemove", &P::ptablemove},
        {"pprepkno", &P::pprepkno}, {"ppklist", &P::ppklist}, {"pnowareano", &P::pnowareano},
        {"poldpkno", &P::poldpkno}, {"poldtableno", &P::poldtableno}, {"poldtradeno", &P::poldtradeno},
        {"paddtableno", &P::paddtableno}, {"paddtablepk", &P::paddtablepk}, {"paddmode", &P::paddmode},
        {"paddlock", &P::paddlock},
    };
    return m;
}

// The pointer returned goes into the static table, which is never changed after it is built, so it
// stays valid for the life of the process.
const Member *findMember(const QString &name)
{
    for (const auto &[n, m] : propertyMembers())
        if (name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

} // namespace

const QList<ContainerDef> &containerDefs()
{
    // An empty pages name makes the container unpaged: menuctns passes "" and gets paged = false,
    // the others name a property and get true.
    auto c = [](const char *n, const char *slot, const char *count, const char *pages, const char *page) {
        return ContainerDef{QString::fromLatin1(n), QString::fromLatin1(slot), QString::fromLatin1(count),
                             QString::fromLatin1(pages), QString::fromLatin1(page), *pages != 0};
    };
    static const QList<ContainerDef> defs{
        c("menuctn", "mbtn", "pmtotbtn", "ptsmpage", "ptsmpagen"),
        c("kindctn", "kbtn", "pktotbtn", "ptskpage", "ptskpagen"),
        c("goodctn", "gbtn", "pgtotbtn", "ptsgpage", "ptsgpagen"),
        c("menuctns", "gbtns", "pmtotbtns", "", ""),
        c("menuctno", "gbtno", "pmtotbtno", "ptsmpageo", "ptsmpageon"),
        c("menuctnoi", "gbtnoi", "pmtotbtnoi", "ptsmpageoi", "ptsmpageoin"),
        c("menuctnp", "gbtnp", "pmtotbtnp", "ptsmpagep", "ptsmpagepn"),
        c("menuctnpi", "gbtnpi", "pmtotbtnpi", "ptsmpagepi", "ptsmpagepin"),
    };
    return defs;
}

const ContainerDef *containerDef(const QString &name)
{
    for (const ContainerDef &s : containerDefs())
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

// The kept statements, the least recently used dropped first beyond kLimit. A statement lives in
// the server session that prepared it: one whose session has ended (its connection closed or
// opened again) is let go without asking the server to drop it, which would only fail.
struct TouchHost::KeptStatements
{
    static constexpr int kLimit = 64;
    struct Entry
    {
        QString key;
        std::unique_ptr<QSqlQuery> query;
        const void *session = nullptr;
    };
    std::list<Entry> entries;   // most recently used first

    ~KeptStatements()
    {
        for (Entry &e : entries)
            drop(e);
    }
    static QString keyOf(const QSqlDatabase &db, const QString &statement)
    {
        // The connection name is part of the key because a prepared statement belongs to one
        // connection; the same text on two connections gives two entries.
        return db.connectionName() + QLatin1Char('\n') + statement;
    }
    // The server session of a connection (its client handle), nullptr when closed.
    static const void *sessionOf(const QSqlDriver *driver)
    {
        if (!driver || !driver->isOpen())
            return nullptr;
        // The variant holds the client library's own handle pointer, whose type differs by driver.
        // It is read as a plain address, used only to compare sessions and never dereferenced.
        const QVariant h = driver->handle();
        return h.isValid() && h.constData() ? *static_cast<void *const *>(h.constData()) : nullptr;
    }
    static void drop(Entry &e)
    {
        const QSqlDriver *driver = e.query ? e.query->driver() : nullptr;
        // A closed connection gives nullptr here, which also differs from the stored session.
        // Releasing the pointer skips the query's destructor, and with it the request to the
        // server.
        if (driver && sessionOf(driver) != e.session)
            (void)e.query.release();   // its session is gone: nothing to drop on the server
        e.query.reset();
    }
};

// The kept statements go after the members of the derived host, so its connections may already be
// closed by then; drop() allows for that.
TouchHost::~TouchHost() = default;

// The list keeps ownership of the returned query. The pointer holds until the entry is forgotten,
// pushed out by newer statements or replaced after a reconnect, so ask again for each use rather
// than storing it. *error is written only when preparing fails, and a failed statement is not
// kept.
QSqlQuery *TouchHost::keptStatement(const QSqlDatabase &db, const QString &statement, QString *error)
{
    if (!m_kept)
        m_kept = std::make_shared<KeptStatements>();
    auto &entries = m_kept->entries;
    const QString key = KeptStatements::keyOf(db, statement);
    const void *session = KeptStatements::sessionOf(db.driver());
    for (auto it = entries.begin(); it != entries.end(); ++it)
        if (it->key == key) {
            // Same text but another session: the old query is unusable, so it is removed and the
            // code below prepares a new one. The loop must end here because erase invalidates the
            // iterator.
            if (it->session != session) {
                KeptStatements::drop(*it);
                entries.erase(it);
                break;
            }
            // Splicing moves the list node without copying it, so pointers to this query handed
            // out earlier stay valid.
            entries.splice(entries.begin(), entries, it);
            return entries.front().query.get();
        }
    auto q = std::make_unique<QSqlQuery>(db);
    if (!q->prepare(statement)) {
        if (error)
            *error = q->lastError().text();
        return nullptr;
    }
    entries.push_front({key, std::move(q), session});
    // The new entry is at the front and trimming works from the back, so the 65th statement pushes
    // out the one unused for longest, never itself.
    while (int(entries.size()) > KeptStatements::kLimit) {
        KeptStatements::drop(entries.back());
        entries.pop_back();
    }
    return entries.front().query.get();
}

// Ends the life of the query that keptStatement gave out for this pair, so no caller may still be
// reading from it. An unknown statement is ignored.
void TouchHost::forgetStatement(const QSqlDatabase &db, const QString &statement)
{
    if (!m_kept)
        return;
    const QString key = KeptStatements::keyOf(db, statement);
    m_kept->entries.remove_if([&](KeptStatements::Entry &e) {
        if (e.key != key)
            return false;
        KeptStatements::drop(e);
        return true;
    });
}

QVariant TouchHost::hostProperty(const QString &name)
{
    const Member *m = findMember(name);
    if (!m)
        return {};
    HostProperties &p = props();
    return std::visit([&](auto member) -> QVariant {
        using T = std::decay_t<decltype(p.*member)>;
        // Decimals travel as text, and setHostProperty parses them back from text, so a value read
        // by name can be written by name.
        if constexpr (std::is_same_v<T, text::Decimal>)
            return (p.*member).toString();
        else
            return QVariant::fromValue(p.*member);
    }, *m);
}

// False means only that the name is unknown. A value that does not convert still returns true and
// stores the type's default: "abc" for an int property stores 0.
bool TouchHost::setHostProperty(const QString &name, const QVariant &value)
{
    const Member *m = findMember(name);
    if (!m)
        return false;
    HostProperties &p = props();
    std::visit([&](auto member) {
        using T = std::decay_t<decltype(p.*member)>;
        if constexpr (std::is_same_v<T, text::Decimal>)
            p.*member = text::Decimal::fromString(value.toString());
        else
            p.*member = value.value<T>();
    }, *m);
    return true;
}

QString TouchHost::machineName() const
{
    return QSysInfo::machineHostName();
}

// The result tells whether the program started, not how it ended; it runs on independently of this
// process.
bool TouchHost::startProgram(const QString &program, const QStringList &arguments)
{
    return QProcess::startDetached(program, arguments);
}

namespace {

using text::Decimal;

// Finds the text field behind a member: the widget itself, else its descendant named text1, else
// any line edit inside it. nullptr when the widget is missing or holds none.
QLineEdit *boxOf(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e;
    if (!w)
        return nullptr;
    for (QLineEdit *e : w->findChildren<QLineEdit *>())
        if (e->objectName().compare(QLatin1String("text1"), Qt::CaseInsensitive) == 0)
            return e;
    return w->findChild<QLineEdit *>();
}

// Decimals setting to a usable count: "2" gives 2, "7" gives 4, "-1" gives 0, and blank or
// non-numeric text gives 0.
int digit(const QString &t)
{
    const int n = t.trimmed().toInt();
    return std::clamp(n, 0, 4);
}

} // namespace

int TouchHost::raiseLineCounter()
{
    db::BufferedView *h = cursor(QStringLiteral("outp_v"));
    if (!h || h->eof())
        return 0;
    // With imaxno at 7 the header is set to 8 and 8 is returned. The new number is stored at once,
    // so the next call gives 9 even if the caller never uses this one.
    const int next = decimalOf(h->value(QStringLiteral("imaxno"))).toString(0).toInt() + 1;
    h->setValue(QStringLiteral("imaxno"), dec(Decimal(next)));
    return next;
}

Decimal TouchHost::taxRate() const
{
    const db::BufferedView *h = cursor(QStringLiteral("outp_v"));
    return h && !h->eof() ? decimalOf(h->value(QStringLiteral("taxrate"))) : Decimal();
}

QString TouchHost::boxText(const QString &name) const
{
    QLineEdit *e = boxOf(member(name));
    return e ? e->text() : QString();
}

// A name with no text field behind it is ignored, just as boxText answers an empty string for it.
void TouchHost::setBoxText(const QString &name, const QString &text)
{
    if (QLineEdit *e = boxOf(member(name)))
        e->setText(text);
}

int TouchHost::qtyDecimals() const
{
    // vars() has no const form, hence the cast; the variables are only read here.
    return digit(const_cast<TouchHost *>(this)->vars().cQtydec);
}

int TouchHost::priceDecimals() const
{
    return digit(const_cast<TouchHost *>(this)->vars().cPridec);
}

int TouchHost::amountDecimals() const
{
    return digit(const_cast<TouchHost *>(this)->vars().cAmodec);
}

QString TouchHost::pricePicture() const
{
    return const_cast<TouchHost *>(this)->vars().cPripic;
}

QString serialDevice(int port)
{
    if (port < 1)
        return {};
    const QString map = librarySetting(settings::poleDisplayPorts);
    // The first entry with the port's number wins. An entry whose left side is not a number reads
    // as 0 and cannot match, since ports below 1 have already returned.
    for (const QString &entry : map.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        if (entry.section(QLatin1Char('='), 0, 0).trimmed().toInt() == port)
            return entry.section(QLatin1Char('='), 1).trimmed();
    // Unmapped ports count from 1 while the device names count from 0: port 3 gives /dev/ttyS2.
    return QStringLiteral("/dev/ttyS%1").arg(port - 1);
}

} // namespace vm::touch

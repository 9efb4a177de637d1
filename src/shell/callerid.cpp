#include "shell/callerid.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/rights.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "platform/db/dbfreader.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"

#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTimer>

#include <sqlite3.h>

namespace vm {

namespace {

// The order of calls: date-times and dates as sortable text, anything else as it stands.
QString orderKey(const QVariant &v, const QString &raw)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral("000000000");
    return raw;
}

bool mayUseCustomers()
{
    return !isgetright(1, 5);
}

// Whether the needle stands in the text with every "-" of the text left out (no copy is made).
bool containsWithoutDashes(const unsigned char *text, int textLen, const unsigned char *needle, int needleLen)
{
    if (needleLen == 0)
        return true;
    for (int i = 0; i < textLen; ++i) {
        if (text[i] == '-')
            continue;
        int t = i, n = 0;
        while (t < textLen && n < needleLen) {
            if (text[t] == '-') {
                ++t;
                continue;
            }
            if (text[t] != needle[n])
                break;
            ++t;
            ++n;
        }
        if (n == needleLen)
            return true;
    }
    return false;
}

// vm_telmatch(number, field...): 1 when any field, dashes left out, contains the number.
void telMatch(sqlite3_context *ctx, int argc, sqlite3_value **argv)
{
    const auto *needle = sqlite3_value_text(argv[0]);
    const int needleLen = sqlite3_value_bytes(argv[0]);
    for (int i = 1; i < argc && needle; ++i) {
        const auto *text = sqlite3_value_text(argv[i]);
        if (text && containsWithoutDashes(text, sqlite3_value_bytes(argv[i]), needle, needleLen)) {
            sqlite3_result_int(ctx, 1);
            return;
        }
    }
    sqlite3_result_int(ctx, 0);
}

// Installs vm_telmatch on the connection (again each time: a connection of the same name may be
// a new one, and the call costs next to nothing).
bool installTelMatch(const QSqlDatabase &db)
{
    const QVariant v = db.driver() ? db.driver()->handle() : QVariant();
    if (!v.isValid() || qstrcmp(v.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *handle = *static_cast<sqlite3 *const *>(v.data());
    if (!handle || sqlite3_create_function_v2(handle, "vm_telmatch", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              &telMatch, nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    return true;
}

} // namespace

QString telephonyTablePath()
{
    return settings::callerIdFolder.text().trimmed() + QStringLiteral("fstatus.dbf");
}

WaitingCall readWaitingCall(const QString &path, const QString &station)
{
    WaitingCall call;
    db::DbfTable t;
    if (!t.read(path)) {
        if (t.fault() == db::DbfTable::Fault::TooLarge)
            call.refusal = db::dbfTooLargeText(path);
        return call;
    }
    const int fCall = t.fieldIndex(QStringLiteral("callid"));
    const int fExt = t.fieldIndex(QStringLiteral("telidno"));
    const int fStatus = t.fieldIndex(QStringLiteral("wstatus"));
    const int fTime = t.fieldIndex(QStringLiteral("datem"));
    if (fCall < 0 || fExt < 0 || fStatus < 0 || fTime < 0)
        return call;
    call.tableRead = true;
    // Status and extension are compared as stored bytes: only the rows taken are decoded.
    const QByteArray ext = text::toBig5(station);
    QString best;
    for (int r = 0; r < t.recordCount(); ++r) {
        if (t.isDeleted(r))
            continue;
        // Views on the table's bytes: nothing is copied for the rows passed over.
        if (QByteArrayView(t.bytes(r, fStatus)).trimmed() != "1")
            continue;
        if (QByteArrayView(t.bytes(r, fExt)).trimmed() != ext)
            continue;
        const QString k = orderKey(t.value(r, fTime), t.text(r, fTime));
        if (call.found && k >= best)
            continue;
        best = k;
        call.found = true;
        call.number = t.text(r, fCall).trimmed();
        call.key = call.number + QLatin1Char('\t') + k;
    }
    return call;
}

CallerMatch matchCaller(const QSqlDatabase &db, const QString &number)
{
    CallerMatch m;
    const QString n = number.trimmed();
    if (n.isEmpty())
        return m;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool prepared =
        installTelMatch(db)
            ? q.prepare(QStringLiteral("SELECT ctmno, ctmname FROM ctm WHERE vm_telmatch(:n, tel1, tel2, motel2, tellist) "
                                       "ORDER BY +ctmno, _id LIMIT 1"))
            : q.prepare(QStringLiteral(
                  "SELECT ctmno, ctmname FROM ctm WHERE instr(replace(tel1, '-', ''), :n) > 0 "
                  "OR instr(replace(tel2, '-', ''), :n) > 0 OR instr(replace(tellist, '-', ''), :n) > 0 "
                  "OR instr(replace(motel2, '-', ''), :n) > 0 ORDER BY ctmno, _id LIMIT 1"));
    if (!prepared) {
        m.error = q.lastError().text();
        return m;
    }
    q.bindValue(QStringLiteral(":n"), n);
    if (!q.exec()) {
        m.error = q.lastError().text();
        return m;
    }
    if (q.next()) {
        m.ctmno = q.value(0).toString();
        m.name = q.value(1).toString();
    } else if (q.lastError().isValid()) {
        m.error = q.lastError().text();
    }
    return m;
}

CallerIdPoll::CallerIdPoll(QObject *parent) : QObject(parent), m_timer(new QTimer(this))
{
    m_timer->setInterval(kInterval);
    connect(m_timer, &QTimer::timeout, this, &CallerIdPoll::tick);
}

void CallerIdPoll::start()
{
    m_timer->start();
}

void CallerIdPoll::stop()
{
    m_timer->stop();
}

bool CallerIdPoll::isActive() const
{
    return m_timer->isActive();
}

void CallerIdPoll::setPanel(const Panel &p)
{
    m_panel = p;
    if (show)
        show(p);
}

QString CallerIdPoll::openWindow(const QString &name, const QVariantList &args)
{
    // The window is waited for with the timer stopped; the ticks go on afterwards.
    const bool wasActive = m_timer->isActive();
    m_timer->stop();
    const QString result = open ? open(name, args) : showForm(name, args);
    if (wasActive)
        m_timer->start();
    return result;
}

void CallerIdPoll::tick()
{
    if (m_inTick)
        return;
    m_inTick = true;
    AppContext &c = app();
    const QString path = telephonyTablePath();
    if (!QFileInfo::exists(path)) {
        m_inTick = false;
        return;
    }
    const WaitingCall call = readWaitingCall(path, c._xtelidno);
    if (!call.tableRead) {
        // A table no telephony program writes (far too large) is told of once, not on every
        // poll; the poll goes on and takes the table again once it can be read.
        if (!call.refusal.isEmpty() && call.refusal != m_refusalShown) {
            m_refusalShown = call.refusal;
            msgbox(QStringLiteral("W") + call.refusal);
        }
        m_inTick = false;
        return;
    }
    m_refusalShown.clear();
    if (call.found && maximise)
        maximise();
    if (!call.number.isEmpty()) {
        Panel p{true, call.number, QString()};
        db::Store *store = db::Store::current();
        const CallerMatch m = store ? matchCaller(store->connection(), call.number) : CallerMatch();
        const bool autoAnswer = settings::autoAnswer.is("1");
        // A call is answered by itself once, and only while no caller window is open.
        const bool answer = autoAnswer && c._xtelstatus == 0 && !m_answered.contains(call.key);
        if (!m.error.isEmpty()) {
            // The customer file cannot be read: the number is shown, the caller is not taken
            // for a new one (a click on the panel says why).
            setPanel(p);
        } else if (m.found()) {
            p.name = m.name;
            setPanel(p);
            if (answer && mayUseCustomers()) {
                m_answered.insert(call.key);
                openWindow(QStringLiteral("ctm"), {1, 5, m.ctmno});
            }
        } else {
            if (autoAnswer)
                p.name = QStringLiteral("未知來電");
            setPanel(p);
            if (answer) {
                m_answered.insert(call.key);
                openWindow(QStringLiteral("tunknow"), {call.number});
            }
        }
    } else {
        c._xtelstatus = 0;
        if (m_panel.visible || !m_panel.number.isEmpty() || !m_panel.name.isEmpty())
            setPanel(Panel());
    }
    m_inTick = false;
}

void CallerIdPoll::clickPanel()
{
    const QString number = m_panel.number.trimmed();
    if (number.isEmpty())
        return;
    db::Store *store = db::Store::current();
    const CallerMatch m = store ? matchCaller(store->connection(), number) : CallerMatch();
    if (!m.error.isEmpty()) {
        msgbox(readFailureText(QStringLiteral("ctm"), db::QueryResult::failed(m.error)));
    } else if (m.found()) {
        if (mayUseCustomers())
            openWindow(QStringLiteral("ctm"), {1, 5, m.ctmno});
        else if (message)
            message(QStringLiteral("S 使用權限不足,不可使用此功能"));
        else
            msgbox(QStringLiteral("S 使用權限不足,不可使用此功能"));
    } else {
        openWindow(QStringLiteral("tunknow"), {number});
    }
}

} // namespace vm

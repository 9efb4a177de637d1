#pragma once
// The caller-ID poll of the main form. Once a second it reads the telephony program's table
// "fstatus.dbf" (in the folder of caller_id_folder) for the earliest call waiting on this
// station's extension (_xtelidno), shows the number and the customer's name in the call panel and,
// with auto_answer '1', opens the customer window `ctm` (1, 5, customer number) or the new-caller
// window `tunknow` (number), modally, the timer stopped meanwhile.
//
// Each call (its number and time) is answered by itself once; while a caller window is open
// (_xtelstatus not 0) the ticks go on but open nothing. A table that is missing, or that cannot be
// read as a dBase table with the fields the poll needs, ends the tick at once: no call, no message.
//
// The rules live here without widgets; the main form gives the poll its panel through `show`.

#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QVariantList>

#include <functional>

class QTimer;

namespace vm {

// The earliest waiting call of a station in the telephony table.
struct WaitingCall {
    bool tableRead = false;   // the table exists and could be read
    bool found = false;       // a row of the station with wstatus '1'
    QString number;           // its callid, trimmed
    QString key;              // number and time: one call
    QString refusal;          // why a table that is there was not read, when it is too large
};
WaitingCall readWaitingCall(const QString &path, const QString &station);

// The customer whose tel1, tel2, tellist or motel2, dashes removed, contains the number; the
// lowest ctmno of them. Empty ctmno when none; the store's reason in error when the customer
// file cannot be read.
struct CallerMatch {
    QString ctmno;
    QString name;
    QString error;
    bool found() const { return !ctmno.isEmpty(); }
};
CallerMatch matchCaller(const QSqlDatabase &db, const QString &number);

// caller_id_folder trimmed, followed directly by "fstatus.dbf".
QString telephonyTablePath();

class CallerIdPoll : public QObject
{
    Q_OBJECT
public:
    static constexpr int kInterval = 1000;

    explicit CallerIdPoll(QObject *parent = nullptr);

    // What the panel shows.
    struct Panel {
        bool visible = false;
        QString number;
        QString name;
    };
    const Panel &panel() const { return m_panel; }

    // Hooks (the main form sets them; tests may replace them).
    std::function<void(const Panel &)> show;            // the panel changed
    std::function<void()> maximise;                       // a call was found
    std::function<QString(const QString &, const QVariantList &)> open;   // default: showForm
    std::function<void(const QString &)> message;         // default: msgbox

    void start();
    void stop();
    bool isActive() const;
    QTimer *timer() const { return m_timer; }

    // One tick (the timer's slot).
    void tick();
    // A click on the call panel.
    void clickPanel();

private:
    void setPanel(const Panel &p);
    QString openWindow(const QString &name, const QVariantList &args);

    QTimer *m_timer;
    Panel m_panel;
    QSet<QString> m_answered;
    bool m_inTick = false;
    QString m_refusalShown;   // the table's refusal, told once until the table can be read
};

} // namespace vm

#pragma once
// The run of a bulk send, shared by the bulk SMS and mail windows; no widgets. The rows are sent
// one at a time in list order, each from the event loop, so the window stays alive between rows:
// progress after each row, stop() ends the run after the current row.

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace vm {

// A row of a bulk list as the send reads it.
struct BulkTarget
{
    QString code;     // the customer number
    QString address;  // the mobile number or the e-mail address
    bool ticked = false;
};

// The rows a send keeps (ticked, with a code and an address after trimming), by index in order.
QList<int> sendableRows(const QList<BulkTarget> &rows);

class BulkRun : public QObject
{
    Q_OBJECT
public:
    // sendOne(i) sends row i (0-based) and tells whether it went.
    BulkRun(int total, std::function<bool(int)> sendOne, QObject *parent = nullptr);

    void start();
    void stop() { m_stopping = true; }
    bool running() const { return m_running; }
    int sent() const { return m_sent; }

signals:
    void rowStarting(int number, int total);  // 1-based, before the row is sent
    void rowFailed(int row);                  // 0-based
    void finished(int sent, bool stopped);

private:
    void next();

    int m_total;
    std::function<bool(int)> m_sendOne;
    int m_row = 0;
    int m_sent = 0;
    bool m_running = false;
    bool m_stopping = false;
};

} // namespace vm

/*
 * Picks the rows worth sending and runs a send as a chain of zero timers: start() resets the
 * counters and queues next(), which handles one row and queues itself again until the rows run out
 * or a stop is seen.
 */
#include "comms/bulksend.h"

#include <QTimer>

namespace vm {

QList<int> sendableRows(const QList<BulkTarget> &rows)
{
    QList<int> kept;
    for (int i = 0; i < rows.size(); ++i) {
        const BulkTarget &r = rows.at(i);
        if (r.ticked && !r.code.trimmed().isEmpty() && !r.address.trimmed().isEmpty())
            kept << i;
    }
    return kept;
}

BulkRun::BulkRun(int total, std::function<bool(int)> sendOne, QObject *parent)
    : QObject(parent), m_total(total), m_sendOne(std::move(sendOne))
{
}

void BulkRun::start()
{
    if (m_running)
        return;
    m_running = true;
    m_stopping = false;
    m_row = 0;
    m_sent = 0;
    QTimer::singleShot(0, this, &BulkRun::next);
}

void BulkRun::next()
{
    if (m_stopping || m_row >= m_total) {
        m_running = false;
        // A stop during the last of 5 rows finds m_row at 5, so the run counts as complete, not
        // stopped.
        emit finished(m_sent, m_stopping && m_row < m_total);
        return;
    }
    const int row = m_row++;
    emit rowStarting(row + 1, m_total);
    if (m_sendOne(row))
        ++m_sent;
    else
        emit rowFailed(row);
    QTimer::singleShot(0, this, &BulkRun::next);
}

} // namespace vm

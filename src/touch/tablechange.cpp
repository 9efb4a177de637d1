#include "touch/tablechange.h"

#include "common/msgbox.h"
#include "touch/conventions.h"
#include "touch/host.h"
#include "touch/tablebutton.h"

namespace vm::touch {

void endTableChange(TouchHost &host)
{
    host.props().pcmdtype = 0;
    host.setTimerEnabled(true);
}

void endTableMove(TouchHost &host)
{
    HostProperties &p = host.props();
    p.poldpkno = 0;
    p.poldtableno.clear();
    p.poldtradeno.clear();
    p.poldareano.clear();
    p.pcmdtype = 0;
    host.setTimerEnabled(true);
}

bool keepFirstTouch(TouchHost &host, TableShape *frame, int pkno, const QString &table,
                    const QString &noOrderText)
{
    const ReadResult r =
        readRecords(host, QStringLiteral("SELECT tradeno FROM {toutp} WHERE deskno = ?"), {table});
    if (!r.ok) {
        msgbox(channelFailureText());
        return false;
    }
    if (r.rows.isEmpty()) {
        msgbox(noOrderText);
        endTableChange(host);
        return false;
    }
    HostProperties &p = host.props();
    p.poldpkno = pkno;
    p.poldtradeno = r.rows.first().value(QStringLiteral("tradeno")).toString().trimmed();
    p.poldtableno = table;
    frame->setBorder(QColor(0, 0, 255), 3);
    return true;
}

void showMovedAway(TableShape *frame, QFrame *timebar)
{
    frame->setBorder(Qt::black, 0);
    timebar->resize(0, timebar->height());
}

} // namespace vm::touch

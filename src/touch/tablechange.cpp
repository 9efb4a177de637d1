/*
 * Carries the steps shared by both kinds of table button: building the button's parts and running
 * the two-touch table change. The first touch goes through keepFirstTouch, which stores the order
 * to move in the host's pold properties. A change is closed by endTableChange if nothing was
 * stored yet, or by endTableMove, which also clears those properties.
 */
#include "touch/tablechange.h"

#include "common/msgbox.h"
#include "framework/stextbox.h"
#include "touch/conventions.h"
#include "touch/host.h"
#include "touch/tablebutton.h"

#include <QLabel>

namespace vm::touch {

stextbox *tableBox(const QString &text, QWidget *parent, const char *name)
{
    auto *b = new stextbox(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setEnabled(false);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// Sibling widgets stack in the order they are made, so the frame comes first and stays behind the
// name and the boxes.
TableFace makeTableFace(QWidget *button)
{
    TableFace f;
    f.tableform = new TableShape(button);
    f.tableform->setObjectName(QStringLiteral("tableform"));
    f.tableform->setGeometry(0, 0, 120, 90);
    f.tbname = new QLabel(button);
    f.tbname->setObjectName(QStringLiteral("tbname"));
    f.tbname->setWordWrap(true);
    f.tbname->setGeometry(5, 3, 110, 24);
    f.tbintime = tableBox(QStringLiteral("NOSHOW"), button, "tbintime");
    f.tbintime->setGeometry(5, 28, 60, 20);
    f.tbinpno = tableBox(QStringLiteral("NT$10000"), button, "tbinpno");
    f.tbinpno->setGeometry(5, 50, 110, 20);
    f.tbnowcond = tableBox(QStringLiteral("  "), button, "tbnowcond");
    f.tbnowcond->setGeometry(65, 28, 50, 20);
    return f;
}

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
    // Written only after the read succeeded and found an order, so a refused touch leaves the
    // earlier pold values alone.
    HostProperties &p = host.props();
    p.poldpkno = pkno;
    p.poldtradeno = r.rows.first().value(QStringLiteral("tradeno")).toString().trimmed();
    p.poldtableno = table;
    frame->setBorder(QColor(0, 0, 255), 3);
    return true;
}

void showMovedAway(TableShape *frame, QFrame *timebar)
{
    // Only the bar's width goes to 0; its height is kept, so a later width alone can show it
    // again.
    frame->setBorder(Qt::black, 0);
    timebar->resize(0, timebar->height());
}

} // namespace vm::touch

/*
 * Runs a table button whose table has no record of its own: its values are the columns ending in
 * its number inside the area's one tstablea record. A touch on execbtn reaches click(), which
 * either marks the button for arranging or, by pcmdtype, orders, marks for clearing or changes
 * tables. After an order the area record is read again and showArea() paints this button from it.
 * A change takes two touches on two buttons, so its progress lives in the host's shared
 * properties, where poldpkno 0 means that no first table is held.
 */
#include "touch/simpletablebutton.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/stextbox.h"
#include "touch/conventions.h"
#include "touch/outsideforms.h"
#include "touch/records.h"
#include "touch/tablechange.h"
#include "touch/tablerules.h"

#include <QLabel>
#include <QMouseEvent>

namespace vm::touch {

namespace {

// No padding: column("ttime", 12) is "ttime12". The result is used as a column name in updates, so
// the callers pass the number through checkedNumber first.
QString column(const char *stem, int n)
{
    return QString::fromLatin1(stem) + QString::number(n);
}

} // namespace

QString simpleDiningText()
{
    return englishUi() ? QStringLiteral("Dine In") : QStringLiteral("用餐中");
}

vmtablebtn::vmtablebtn(TouchHost &host, QWidget *parent) : QFrame(parent), m_host(host)
{
    resize(120, 90);
    m_image2 = new QLabel(this);
    m_image2->setObjectName(QStringLiteral("Image2"));
    m_image2->hide();
    m_image1 = new QLabel(this);
    m_image1->setObjectName(QStringLiteral("Image1"));
    m_image1->hide();
    const TableFace face = makeTableFace(this);
    m_tableform = face.tableform;
    m_tbname = face.tbname;
    m_tbintime = face.tbintime;
    m_tbinpno = face.tbinpno;
    m_tbnowcond = face.tbnowcond;
    m_timebar = new QFrame(this);
    m_timebar->setObjectName(QStringLiteral("timebar"));
    m_timebar->setFrameShape(QFrame::Box);
    m_timebar->setGeometry(0, 84, 0, 6);
    // Created last, so it lies over the other children and takes their touches. It covers 70 of
    // the 90 pixels in height; a press on the strip below can reach mousePressEvent instead.
    m_execbtn = new TableShape(this);
    m_execbtn->setObjectName(QStringLiteral("execbtn"));
    m_execbtn->setGeometry(0, 0, 120, 70);
    m_execbtn->setCursor(Qt::PointingHandCursor);
    m_execbtn->onClick = [this] { click(); };
}

void vmtablebtn::mousePressEvent(QMouseEvent *e)
{
    // A click on the button outside its touch surface: the paid state's text in green.
    QPalette pal = m_tbnowcond->palette();
    pal.setColor(QPalette::Disabled, QPalette::Text,
                 m_tbnowcond->text().trimmed() == statePaid() ? QColor(0, 255, 0) : QColor(Qt::black));
    m_tbnowcond->setPalette(pal);
    QFrame::mousePressEvent(e);
}

bool vmtablebtn::checkedNumber(int n) const
{
    // Column names come only from a number that names a column of the area record.
    const db::TableDef *def = touchTableDef(QStringLiteral("tstablea"));
    return n >= 1 && n <= 99999 && def && def->field(column("ttime", n));
}

vmtablebtn *vmtablebtn::sibling(int pkno) const
{
    return tableButtonOf<vmtablebtn>(m_host, pkno);
}

void vmtablebtn::click()
{
    HostProperties &p = m_host.props();
    // This comes before the arranging test, so a paid table is refused in both modes unless the
    // clear command is on.
    if (m_tbnowcond->text().trimmed() == statePaid() && p.pcmdtype != 1) {
        msgbox(clearFirstText());
        return;
    }
    if (prunmode >= 1) {
        if (p.ptablesize || p.ptablemove)
            return;
        // The old mark goes before the new one is set, so a second touch on the same button leaves
        // it marked red.
        if (p.pprepkno != 0)
            if (vmtablebtn *prev = sibling(p.pprepkno))
                prev->m_execbtn->setBorder(Qt::black, 0);
        m_execbtn->setBorder(QColor(255, 0, 0), 2);
        p.pprepkno = ppkno;
        return;
    }
    m_host.setTimerEnabled(false);
    switch (p.pcmdtype) {
    case 0: order(); break;
    case 1: clear(); break;
    case 3: change(); break;
    default: break;
    }
}

void vmtablebtn::showArea(const QVariantMap &area)
{
    if (!checkedNumber(ppkno))
        return;
    const QString timeIn = area.value(column("ttime", ppkno)).toString().trimmed();
    pnowcond = timeIn.isEmpty() ? QString() : simpleDiningText();
    m_tbnowcond->setText(pnowcond);
    m_tbintime->setText(timeIn);
    const Decimal amount = decimalOf(area.value(column("tamo", ppkno)));
    // Four diners with 350 spent read "4人$350" at zero decimals; with nothing spent just "4人".
    QString diners = QString::number(toWhole(area.value(column("tmqty", ppkno)))) + QStringLiteral("人");
    if (!amount.isZero())
        diners += QLatin1Char('$') + amount.toString(m_host.amountDecimals());
    m_tbinpno->setText(diners);
    const qint64 own = toWhole(area.value(column("tabcolor", ppkno)));
    // A table in use takes the shared in-use colour; a vacant one its own colour when that is
    // above 0, else the shared empty colour.
    m_tableform->setFill(colourOf(!timeIn.isEmpty() ? m_host.publics()._xUseColor
                                                    : own > 0 ? own : m_host.publics()._xEmptyColor));
    const int limit = int(toWhole(area.value(QStringLiteral("usetime"))));
    if (!timeIn.isEmpty() && limit > 0)
        if (const std::optional<int> minutes = minutesUsed(timeIn, m_host.now())) {
            // Scaled before the whole-number division, or the share would be cut to 0 until the
            // limit is reached. With 45 of 90 minutes used the share is 0.5, and a table 120 wide
            // gets a bar of 60.
            const qint64 scaled = qint64(std::abs(*minutes)) * Decimal::kScale / limit;
            const Decimal share = Decimal::fromRaw(scaled);
            m_timebar->resize(int((share * Decimal(m_tableform->width())).round(0).toString(0).toLongLong()),
                              m_timebar->height());
        }
}

void vmtablebtn::order()
{
    HostProperties &p = m_host.props();
    p.poldpkno = 0;
    openTableOrder(m_host, pnowtableno, m_host.now().toString(QStringLiteral("HH:mm")), p.pnowareano,
                   app()._xnowuser, p.paddmode);
    // The mode counts for one order; it is cleared after the call that takes it.
    p.paddmode = false;
    const ReadResult r = readRecords(m_host, QStringLiteral("SELECT * FROM {tstablea} WHERE areano = ?"),
                                     {p.pnowareano.trimmed()});
    if (!r.ok) {
        msgbox(channelFailureText());
        return;
    }
    if (!r.rows.isEmpty())
        showArea(r.rows.first());
    m_host.setTimerEnabled(true);
}

void vmtablebtn::clear()
{
    HostProperties &p = m_host.props();
    // Marks and lists the table without writing its record. The list grows as ",3,17", a comma
    // before each number, which is the form inSelection searches.
    m_execbtn->setBorder(QColor(0, 0, 255), 3);
    if (inSelection(p.ppklist, ppkno)) {
        msgbox(tr2("W本桌已選入,不必重覆選取", "WThis table has been selected,do not have to repeat the selected"));
        return;
    }
    p.ppklist += QLatin1Char(',') + QString::number(ppkno);
}

void vmtablebtn::endA()
{
    endTableChange(m_host);
}

void vmtablebtn::endB()
{
    endTableMove(m_host);
}

void vmtablebtn::change()
{
    HostProperties &p = m_host.props();
    const QString state = pnowcond.trimmed();
    const QString table = pnowtableno.trimmed();
    if (!checkedNumber(ppkno)) {
        msgbox(tr2("W桌號超出範圍,無法執行換桌作業!", "WThe table number is out of range,can not change table!"));
        return endA();
    }
    if (p.poldpkno == 0) {
        if (!state.isEmpty() && state != simpleDiningText()) {
            msgbox(tr2("W本桌", "WThe table") + state + tr2(",無法執行換桌作業!", ",can not change table!"));
            return endA();
        }
        // The second touch below reads poldpkno, poldtableno and poldtradeno, so the first table
        // must be held in them by then.
        keepFirstTouch(m_host, m_execbtn, ppkno, table,
                       tr2("W本桌無點餐資料,不須執行換桌作業!",
                           "WThis table without order item,not required to perform change table!"));
        return;
    }
    // A dining first table touched again is refused here as well.
    if (!state.isEmpty()) {
        msgbox(tr2("W本桌不是空桌,無法執行換桌作業,請重新點選",
                   "WThis table not empty table,can not perform,please choice another"));
        return endA();
    }
    const int o = p.poldpkno, t = ppkno;
    if (!checkedNumber(o)) {
        msgbox(tr2("W桌號超出範圍,無法執行換桌作業!", "WThe table number is out of range,can not change table!"));
        return endB();
    }
    // The area is the first character of the table number: "A12" lies in area "A".
    const QString oldArea = p.poldtableno.left(1), newArea = table.left(1);
    // The target's area must have its record before anything moves.
    const ReadResult target = readRecords(m_host, QStringLiteral("SELECT areano FROM {tstablea} WHERE areano = ?"), {newArea});
    if (!target.ok) {
        msgbox(channelFailureText());
        return;
    }
    if (target.rows.isEmpty()) {
        msgbox(tr2("W區域", "WThe area ") + newArea
               + tr2("沒有桌位資料,無法執行換桌作業!", " has no table record,can not change table!"));
        return endB();
    }
    if (msgbox(tr2("Y確定換桌至", "YChange table to ") + table + QStringLiteral("?")) != 6)
        return endB();
    const ReadResult old = readRecords(m_host, QStringLiteral("SELECT * FROM {tstablea} WHERE areano = ?"), {oldArea});
    if (!old.ok) {
        msgbox(channelFailureText());
        return;
    }
    // Defaults for an old area without a record: the target is then written as vacant. Otherwise
    // the values change column number on the way, so from table 3 to table 8 tamo8 takes what
    // tamo3 held.
    QVariantMap moved{{column("ttime", t), QString()}, {column("tmqty", t), QVariant::fromValue(Decimal())},
                      {column("tamo", t), QVariant::fromValue(Decimal())}};
    if (!old.rows.isEmpty()) {
        const QVariantMap &r = old.rows.first();
        moved = {{column("ttime", t), r.value(column("ttime", o))}, {column("tmqty", t), r.value(column("tmqty", o))},
                 {column("tamo", t), r.value(column("tamo", o))}};
    }
    // The order's desk, the blanked old columns and the filled new ones go in one call. Within one
    // area the two tstablea updates address the same record and differ by column number.
    QList<RecordUpdate> writes{
        {QStringLiteral("toutp"), {{QStringLiteral("deskno"), table}}, {{QStringLiteral("tradeno"), p.poldtradeno}}}};
    if (!old.rows.isEmpty())
        writes << RecordUpdate{QStringLiteral("tstablea"),
                               {{column("ttime", o), QString()}, {column("tmqty", o), QVariant::fromValue(Decimal())},
                                {column("tamo", o), QVariant::fromValue(Decimal())}},
                               {{QStringLiteral("areano"), oldArea}}};
    writes << RecordUpdate{QStringLiteral("tstablea"), moved, {{QStringLiteral("areano"), newArea}}};
    QString error;
    if (!updateRecords(m_host, writes, &error)) {
        msgbox(writeFailureText());
        return endB();
    }
    msgbox(tr2("S換桌完成!", "SIn other tables to complete!"));
    // Numbers count within an area, so after a change between areas number o may belong to another
    // table's button on this screen. pnowcond is blanked too, because the next change() judges
    // vacancy by it and not by the shown text.
    if (oldArea == newArea)
        if (vmtablebtn *b = sibling(o)) {
            showMovedAway(b->m_execbtn, b->m_timebar);
            b->pnowcond.clear();
        }
    endB();
}

} // namespace vm::touch

/*
 * Paints table shapes and runs the button of a table that has its own tstable record. A touch on
 * execbtn reaches click(), which hands it to the layout screen's marking or, by pcmdtype, to
 * ordering, clearing, reserving, changing, splitting or merging. showTable turns a record into the
 * values to show, and showRecord, showMember and setUpPart put them on the widgets. Changing and
 * merging run over several touches on different buttons, so their progress lives in the host's
 * shared properties. Ordering and changing test the ordering lock first, because another station
 * may be using the same table.
 */
#include "touch/tablebutton.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "framework/controls.h"
#include "framework/stextbox.h"
#include "touch/conventions.h"
#include "touch/customerdisplay.h"
#include "touch/outsideforms.h"
#include "touch/tablechange.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSqlQuery>

namespace vm::touch {

namespace {

// A field the query did not select comes out as an empty QVariant without a warning, so a query
// whose rows end up here has to select the seven fields read below.
TableRecord recordOf(const QVariantMap &r)
{
    TableRecord t;
    t.nowcond = r.value(QStringLiteral("nowcond")).toString();
    t.intime = r.value(QStringLiteral("intime")).toString();
    t.inpeople = int(toWhole(r.value(QStringLiteral("inpeople"))));
    t.tamount = decimalOf(r.value(QStringLiteral("tamount")));
    t.prncond = int(toWhole(r.value(QStringLiteral("prncond"))));
    t.usetime = int(toWhole(r.value(QStringLiteral("usetime"))));
    t.tbcolor = toWhole(r.value(QStringLiteral("tbcolor")));
    return t;
}

// Put into the query text with arg(), while the area and table are bound as values. It has to hold
// what recordOf reads, and also tablebind for order() and pkno for showMember.
const QString kTableFields = QStringLiteral("areano, pkno, tableno, tablename, nowcond, intime, inpeople, tamount, prncond, "
                                            "usetime, tbcolor, tbtype, tbfont, tablebind, btableno, savemark");

QLabel *picture(const char *file, QWidget *parent, const char *name)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    const QPixmap pix(pictureFile(QString::fromLatin1(file)));
    if (pix.isNull()) {
        // Without the site's picture: a red dot.
        l->setText(QStringLiteral("●"));
        l->setStyleSheet(QStringLiteral("color: red"));
    } else {
        l->setPixmap(pix);
        l->setScaledContents(true);
    }
    l->hide();
    return l;
}

} // namespace

// Entries carry a leading comma, so one is added at the end to close the last entry. For ",3,17"
// the search for 17 looks for ",17," and finds it, while 7 looks for ",7," and does not; a bare
// search for 7 would hit inside 17.
bool inSelection(const QString &list, int pkno)
{
    return (list + QLatin1Char(',')).contains(QLatin1Char(',') + QString::number(pkno) + QLatin1Char(','));
}

TableShape::TableShape(QWidget *parent) : QWidget(parent)
{
}

void TableShape::setFill(const QColor &c)
{
    m_fill = c;
    update();
}

void TableShape::setCurvature(int curvature)
{
    // paintEvent divides by 99, so the clamp keeps the corner radius between none and half the
    // shorter side.
    m_curvature = std::clamp(curvature, 0, 99);
    update();
}

void TableShape::setBorder(const QColor &c, int width)
{
    m_border = c;
    m_borderWidth = width;
    update();
}

void TableShape::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen paints half its width on both sides of the path, so the rectangle is drawn in by half
    // the border; otherwise the outer half would be clipped at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(m_borderWidth / 2.0, m_borderWidth / 2.0, -m_borderWidth / 2.0,
                                              -m_borderWidth / 2.0);
    // At 120 by 90 without a border the half side is 45, so curvature 99 gives radius 45 (round
    // ends) and 33 gives 15.
    const qreal radius = std::min(r.width(), r.height()) / 2.0 * m_curvature / 99.0;
    QPainterPath path;
    path.addRoundedRect(r, radius, radius);
    // A shape without a valid fill stays see-through, which lets execbtn lie over the whole table
    // and show just its border.
    if (m_fill.isValid())
        p.fillPath(path, m_fill);
    if (m_borderWidth > 0 && m_border.isValid())
        p.strokePath(path, QPen(m_border, m_borderWidth));
}

void TableShape::mouseReleaseEvent(QMouseEvent *e)
{
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick)
        onClick();
}

tablebtn::tablebtn(TouchHost &host, QWidget *parent) : QFrame(parent), m_host(host)
{
    setFrameShape(QFrame::NoFrame);
    resize(120, 90);
    const TableFace face = makeTableFace(this);
    m_tableform = face.tableform;
    m_tbname = face.tbname;
    m_tbintime = face.tbintime;
    m_tbinpno = face.tbinpno;
    m_tbnowcond = face.tbnowcond;
    m_execbtn = new TableShape(this);
    m_execbtn->setObjectName(QStringLiteral("execbtn"));
    m_execbtn->setGeometry(0, 0, 120, 90);
    m_execbtn->setCursor(Qt::PointingHandCursor);
    m_execbtn->onClick = [this] { click(); };
    m_notelight = picture("vmpoint.gif", this, "notelight");
    m_notelight->setGeometry(100, 72, 14, 14);
    m_timebar = new QFrame(this);
    m_timebar->setObjectName(QStringLiteral("timebar"));
    m_timebar->setFrameShape(QFrame::Box);
    m_timebar->setGeometry(0, 84, 0, 6);
    m_prnlight = picture("vmbook1.gif", this, "prnlight");
    m_prnlight->setGeometry(84, 72, 14, 14);
    m_notelight2 = picture("vmpoint.gif", this, "notelight2");
    m_notelight2->setGeometry(68, 72, 14, 14);
    m_tbnowlock = tableBox(QStringLiteral("  "), this, "tbnowlock");
    m_tbnowlock->setGeometry(5, 70, 50, 18);
    // The lights, the bar and the lock box were created after execbtn and so lie above it; without
    // raising it, touches on them would miss it.
    m_execbtn->raise();
}

void tablebtn::setLooks(const QVariantMap &record)
{
    m_tableform->setCurvature(int(toWhole(record.value(QStringLiteral("tbtype")))));
    m_tbcolor = toWhole(record.value(QStringLiteral("tbcolor")));
    m_tbname->setFont(applyFontString(m_tbname->font(), record.value(QStringLiteral("tbfont")).toString()));
    m_tbname->setText(record.value(QStringLiteral("tableno")).toString().trimmed());
}

void tablebtn::showRecord(const QVariantMap &record)
{
    const TableShow s = showTable(recordOf(record), m_host.publics(), m_host.now(), m_tableform->width(),
                                  m_host.amountDecimals());
    pnowcond = s.state;
    m_tbnowcond->setText(s.state);
    m_tbintime->setText(s.timeIn);
    m_tbinpno->setText(s.diners);
    m_prnlight->setVisible(s.printed);
    m_tableform->setFill(colourOf(s.colour));
    // The bar width and both lights have to be filled together by showTable, since the lights are
    // read on the strength of barWidth alone. When it is empty, bar and lights stay as they were.
    if (s.barWidth) {
        m_timebar->resize(*s.barWidth, m_timebar->height());
        m_notelight->setVisible(*s.firstLight);
        m_notelight2->setVisible(*s.secondLight);
    }
}

bool tablebtn::readFailed(const QString &)
{
    // The constant false lets order() report and leave in one statement; the other callers ignore
    // it.
    msgbox(channelFailureText());
    return false;
}

tablebtn *tablebtn::sibling(int pkno) const
{
    return tableButtonOf<tablebtn>(m_host, pkno);
}

void tablebtn::click()
{
    HostProperties &p = m_host.props();
    if (m_tbnowcond->text().trimmed() == statePaid() && p.pcmdtype != 1) {
        msgbox(clearFirstText());
        return;
    }
    if (prunmode >= 1) {
        layoutClick();
        return;
    }
    m_host.setTimerEnabled(false);
    switch (p.pcmdtype) {
    case 0: order(); break;
    case 1: clear(); break;
    case 2: reserve(); break;
    case 3: change(); break;
    case 4: split(); break;
    case 5: merge(false); break;
    case 6: merge(true); break;
    default: break;
    }
}

void tablebtn::layoutClick()
{
    HostProperties &p = m_host.props();
    if (p.ptablesize || p.ptablemove)
        return;
    if (p.pprepkno != 0)
        if (tablebtn *prev = sibling(p.pprepkno))
            prev->m_execbtn->setBorder(Qt::black, 0);
    // The values come from the screen's tstable_v rows, not from a new query. When the view is
    // missing, or holds no row with this pkno, the boxes keep their text and the mark still moves.
    if (db::BufferedView *v = m_host.cursor(QStringLiteral("tstable_v"))) {
        for (int r = 0; r < v->rowCount(); ++r) {
            if (toWhole(v->value(r, QStringLiteral("pkno"))) != ppkno)
                continue;
            const std::pair<const char *, const char *> map[] = {
                {"getkey2", "tbtype"},   {"getkey3", "tbwidth"},    {"getkey4", "tbheight"}, {"getkey5", "tbcolor"},
                {"getkey6", "tbfont"},   {"getkey7", "tableno"},    {"getkey8", "tablename"}, {"getkey9", "pkno"},
                {"getkey10", "tbleft"},  {"getkey11", "tbtop"}};
            for (const auto &[key, field] : map) {
                const QVariant x = v->value(r, QString::fromLatin1(field));
                m_host.setBoxText(QString::fromLatin1(key), x.metaType() == QMetaType::fromType<Decimal>()
                                                                ? x.value<Decimal>().toString()
                                                                : x.toString().trimmed());
            }
            break;
        }
    }
    m_execbtn->setBorder(QColor(255, 0, 0), 2);
    p.pprepkno = ppkno;
}

// True means that the button was repainted from a fresh read, not that an order was opened: a
// missing staff number, a held table or a checkout lock also end in true. False stands for a
// reserved table or a failed read.
bool tablebtn::order()
{
    HostProperties &p = m_host.props();
    p.poldpkno = 0;
    if (pnowcond.trimmed() == stateReserved()) {
        msgbox(QStringLiteral("W本桌保留中,無法執行點餐作業!"));
        m_host.setTimerEnabled(true);
        return false;
    }
    QString staff, code;
    // At "0" the operator is asked for the staff; otherwise the login's salesno is looked up, and
    // a login without a row leaves staff empty, which is handled like a blank answer.
    if (settings::tablebtnStaffFromLogin.is("0")) {
        const StaffAnswer a = askStaff(m_host, !settings::tablebtnOpenForm.is("0"));
        staff = a.staff.trimmed();
        code = a.code;
    } else {
        const ReadResult r = readRecords(m_host, QStringLiteral("SELECT salesno FROM {psusermark} WHERE logno = ?"),
                                         {app()._xnowuser.trimmed()});
        if (!r.ok)
            return readFailed(r.error);
        staff = r.rows.isEmpty() ? QString() : r.rows.first().value(QStringLiteral("salesno")).toString().trimmed();
    }
    // The message does not end the touch. The lock tests and the final repaint still run, and the
    // empty staff stops the order at the condition further down.
    if (staff.isEmpty())
        msgbox(QStringLiteral("S 請輸入正確的資訊"));
    const QString area = p.pnowareano, table = pnowtableno;
    const LockResult lock = testOrderingLock(m_host, area, table);
    if (lock.state == LockResult::Failed)
        return readFailed(lock.error);
    if (lock.state == LockResult::Held)
        msgbox(heldTableText(lock.holder));
    // The checkout lock lives in the server's table only.
    bool payOpen = true;
    if (p.psqlquery) {
        const ReadResult r = readRecords(m_host, QStringLiteral("SELECT * FROM {tstable} WHERE areano = ? AND tableno = ?"),
                                         {area.trimmed(), table.trimmed()});
        if (!r.ok)
            return readFailed(r.error);
        const bool locked = !r.rows.isEmpty() && toWhole(r.rows.first().value(QStringLiteral("paylock"))) == 1;
        const QString no = table.trimmed();
        // With this text in stextbox1 the touch switches the checkout lock. On a locked table it
        // writes 0 and payOpen stays true, so ordering can go on in the same touch; on an unlocked
        // one it writes 1 and payOpen turns false. The box is emptied afterwards, so the next
        // touch does not switch the lock again.
        if (m_host.boxText(QStringLiteral("stextbox1")).trimmed() == QStringLiteral("鎖定處理")) {
            QString error;
            if (!updateRecords(m_host, {{QStringLiteral("tstable"), {{QStringLiteral("paylock"), dec(Decimal(locked ? 0 : 1))}},
                                         {{QStringLiteral("areano"), area.trimmed()}, {QStringLiteral("tableno"), no}}}},
                               &error)) {
                msgbox(writeFailureText());
                payOpen = false;
            } else if (locked) {
                msgbox(QStringLiteral("S ") + no + QStringLiteral("用餐結帳鎖定已解鎖,目前可再加點餐!"));
            } else {
                msgbox(QStringLiteral("S ") + no + QStringLiteral("用餐結帳鎖定,目前無法再加點餐!"));
                payOpen = false;
            }
            p.paddlock = false;
            m_host.setBoxText(QStringLiteral("stextbox1"), QString());
        } else if (locked) {
            msgbox(QStringLiteral("S ") + no + QStringLiteral("目前此桌用餐結帳鎖定,無法加點餐!"));
            p.paddlock = false;
            payOpen = false;
        }
    }
    if (!staff.isEmpty() && lock.state != LockResult::Held && payOpen) {
        if (!code.trimmed().isEmpty())
            m_host.publics()._xSchno = code;
        bool open = true, taken = false;
        // The table was free at the first test, but another station can take it before this one
        // does; takeOrderingLock answers Held then and the order is not opened. taken records that
        // this touch owns the lock, so that it gives back no lock but its own.
        if (lock.state == LockResult::Free) {
            const LockResult t = takeOrderingLock(m_host, area, table);
            if (t.state == LockResult::Held) {
                msgbox(heldTableText(t.holder));
                open = false;
            } else if (t.state == LockResult::Failed) {
                // A table without a record has no lock to take: the order goes on.
                const LockResult again = testOrderingLock(m_host, area, table);
                // The second test tells that case from a broken channel: when it fails too, the
                // order is not opened.
                if (again.state == LockResult::Failed) {
                    msgbox(writeFailureText());
                    open = false;
                }
            } else {
                taken = true;
            }
        }
        if (open) {
            openTableOrder(m_host, table, m_host.now().toString(QStringLiteral("HH:mm")), area, staff, p.paddmode);
            if (taken && !releaseOrderingLock(m_host, area, table))
                msgbox(writeFailureText());
            p.paddmode = false;
            if (settings::posCustomerDisplay.is("2"))
                startSecondScreen(m_host);
        }
    }
    // Read again even when no order was opened, since another station may have changed the table
    // since it was last drawn.
    const ReadResult again = readRecords(m_host, QStringLiteral("SELECT %1 FROM {tstable} WHERE areano = ? AND tableno = ?").arg(kTableFields),
                                         {area.trimmed(), table.trimmed()});
    if (!again.ok)
        return readFailed(again.error);
    if (!again.rows.isEmpty()) {
        const QVariantMap rec = again.rows.first();
        showRecord(rec);
        // A bound table with an arrival time passes its state to the tables whose btableno names
        // it. Just these five fields are copied; usetime and tbcolor stay the members' own.
        // Without an arrival time nothing is passed on.
        if (toWhole(rec.value(QStringLiteral("tablebind"))) == 1
            && !rec.value(QStringLiteral("intime")).toString().trimmed().isEmpty()) {
            const QVariantMap set{{QStringLiteral("nowcond"), rec.value(QStringLiteral("nowcond"))},
                                  {QStringLiteral("tamount"), rec.value(QStringLiteral("tamount"))},
                                  {QStringLiteral("prncond"), rec.value(QStringLiteral("prncond"))},
                                  {QStringLiteral("intime"), rec.value(QStringLiteral("intime"))},
                                  {QStringLiteral("inpeople"), rec.value(QStringLiteral("inpeople"))}};
            QString error;
            if (!updateRecords(m_host, {{QStringLiteral("tstable"), set,
                                         {{QStringLiteral("areano"), area.trimmed()}, {QStringLiteral("btableno"), table.trimmed()}}}},
                               &error))
                msgbox(writeFailureText());
            // Read after the update, so the members are painted from their real records even when
            // the write has failed.
            const ReadResult members = readRecords(
                m_host, QStringLiteral("SELECT %1 FROM {tstable} WHERE areano = ? AND btableno = ?").arg(kTableFields),
                {area.trimmed(), table.trimmed()});
            if (!members.ok)
                return readFailed(members.error);
            const TableShow master = showTable(recordOf(rec), m_host.publics(), m_host.now(), m_tableform->width(),
                                               m_host.amountDecimals());
            for (const QVariantMap &m : members.rows)
                showMember(m, master);
        }
    }
    m_host.setTimerEnabled(true);
    return true;
}

// Text and colour come from the member's own record, but bar and lights are taken from the master,
// so a group runs on one clock. The bar's width was worked out for the master's shape. A member
// without a button on this screen is skipped.
void tablebtn::showMember(const QVariantMap &record, const TableShow &master)
{
    tablebtn *b = sibling(int(toWhole(record.value(QStringLiteral("pkno")))));
    if (!b)
        return;
    TableRecord r = recordOf(record);
    const TableShow s = showTable(r, m_host.publics(), m_host.now(), b->m_tableform->width(), m_host.amountDecimals());
    b->pnowcond = s.state;
    b->m_tbnowcond->setText(s.state);
    b->m_tbintime->setText(s.timeIn);
    b->m_tbinpno->setText(s.diners);
    if (s.printed)
        b->m_prnlight->show();
    b->m_tableform->setFill(colourOf(s.colour));
    b->m_timebar->resize(master.barWidth.value_or(0), b->m_timebar->height());
    b->m_notelight->setVisible(master.firstLight.value_or(false));
    b->m_notelight2->setVisible(master.secondLight.value_or(false));
}

void tablebtn::clear()
{
    HostProperties &p = m_host.props();
    m_execbtn->setBorder(QColor(0, 0, 255), 3);
    if (inSelection(p.ppklist, ppkno)) {
        msgbox(QStringLiteral("W本桌已選入,不必重覆選取"));
        return;
    }
    p.ppklist += QLatin1Char(',') + QString::number(ppkno);
    // A bound table brings its group along. The query returns the tables bound to this number and
    // also this table itself, which inSelection skips as it is already listed. Touching the table
    // with pkno 5 when 6 and 7 are bound to it makes ",5,6,7".
    if (ptablebind != 1)
        return;
    const ReadResult r = readRecords(m_host, QStringLiteral("SELECT pkno FROM {tstable} WHERE areano = ? AND tablebind = 1 "
                                                            "AND (btableno = ? OR tableno = ?)"),
                                     {p.pnowareano.trimmed(), pnowtableno.trimmed(), pnowtableno.trimmed()});
    if (!r.ok) {
        readFailed(r.error);
        return;
    }
    for (const QVariantMap &row : r.rows) {
        const int pk = int(toWhole(row.value(QStringLiteral("pkno"))));
        if (inSelection(p.ppklist, pk))
            continue;
        p.ppklist += QLatin1Char(',') + QString::number(pk);
        if (tablebtn *b = sibling(pk))
            b->m_execbtn->setBorder(QColor(0, 0, 255), 3);
    }
}

// Marks the table in the same list and blue as clear(), without bringing a group along; no record
// is written here.
void tablebtn::reserve()
{
    m_execbtn->setBorder(QColor(0, 0, 255), 3);
    m_host.props().ppklist += QLatin1Char(',') + QString::number(ppkno);
}

void tablebtn::endA()
{
    endTableChange(m_host);
}

// Leaves the change once the second table has been accepted: declined, stopped by a lock on the
// old table, failed or finished. endA serves the refusals of the touched table before that.
void tablebtn::endB()
{
    endTableMove(m_host);
}

void tablebtn::change()
{
    HostProperties &p = m_host.props();
    const QString state = pnowcond.trimmed();
    const QString area = p.pnowareano.trimmed(), table = pnowtableno.trimmed();
    // A table another station is ordering on is not moved, on either touch.
    const LockResult lock = testOrderingLock(m_host, area, table);
    if (lock.state == LockResult::Failed) {
        readFailed(lock.error);
        return;
    }
    if (lock.state == LockResult::Held) {
        msgbox(heldTableText(lock.holder));
        endA();
        return;
    }
    if (p.poldpkno == 0) {
        if (!state.isEmpty() && state != stateDining() && state != statePaid()) {
            msgbox(QStringLiteral("W本桌") + state + QStringLiteral(",無法執行換桌作業!"));
            endA();
            return;
        }
        if (ptablebind == 1) {
            msgbox(QStringLiteral("W本桌已併桌,無法執行換桌作業!"));
            endA();
            return;
        }
        // The area is kept along with the number, because tstable rows are found by both and the
        // shown area may differ at the second touch.
        if (keepFirstTouch(m_host, m_execbtn, ppkno, table,
                           QStringLiteral("W本桌無點餐資料,不須執行換桌作業!")))
            p.poldareano = area;
        return;
    }
    if (!state.isEmpty()) {
        msgbox(QStringLiteral("W本桌不是空桌,無法執行換桌作業,請重新點選"));
        endA();
        return;
    }
    if (ptablebind == 1) {
        msgbox(QStringLiteral("W本桌已併桌,無法執行換桌作業,請重新點選"));
        endA();
        return;
    }
    if (msgbox(QStringLiteral("Y確定換桌至") + table + QStringLiteral("?")) != 6) {
        endB();
        return;
    }
    // The old table: by the area of the first touch and its number.
    const QString oldArea = p.poldareano.isEmpty() ? area : p.poldareano;
    const ReadResult old = readRecords(m_host, QStringLiteral("SELECT intime, inpeople, tamount, btableno, prncond, nowcond "
                                                              "FROM {tstable} WHERE areano = ? AND tableno = ?"),
                                       {oldArea, p.poldtableno});
    if (!old.ok) {
        readFailed(old.error);
        return;
    }
    // The first touch's table may have been taken by another station meanwhile.
    const LockResult oldLock = testOrderingLock(m_host, oldArea, p.poldtableno);
    if (oldLock.state == LockResult::Held) {
        msgbox(heldTableText(oldLock.holder));
        endB();
        return;
    }
    // Begins as a vacant table, then the loop replaces each value with the old record's field of
    // the same name. The keys therefore have to match the SELECT above: a key it lacks would be
    // written as an empty QVariant. Without an old record the target is written vacant.
    QVariantMap moved{{QStringLiteral("intime"), QString()}, {QStringLiteral("inpeople"), dec(Decimal())},
                      {QStringLiteral("tamount"), dec(Decimal())}, {QStringLiteral("btableno"), QString()},
                      {QStringLiteral("prncond"), dec(Decimal())}, {QStringLiteral("nowcond"), QString()}};
    if (!old.rows.isEmpty())
        for (auto it = moved.begin(); it != moved.end(); ++it)
            it.value() = old.rows.first().value(it.key());
    QVariantMap vacant{{QStringLiteral("intime"), QString()}, {QStringLiteral("inpeople"), dec(Decimal())},
                       {QStringLiteral("tamount"), dec(Decimal())}, {QStringLiteral("btableno"), QString()},
                       {QStringLiteral("prncond"), dec(Decimal())}, {QStringLiteral("nowcond"), QString()},
                       {QStringLiteral("savemark"), dec(Decimal())}};
    // Inserted after the loop because savemark is not among the fields read; put in earlier it
    // would be overwritten with an empty value.
    moved.insert(QStringLiteral("savemark"), dec(Decimal()));
    QString error;
    const bool ok = updateRecords(
        m_host,
        {{QStringLiteral("toutp"), {{QStringLiteral("deskno"), table}}, {{QStringLiteral("tradeno"), p.poldtradeno}}},
         {QStringLiteral("tstable"), vacant, {{QStringLiteral("areano"), oldArea}, {QStringLiteral("tableno"), p.poldtableno}}},
         {QStringLiteral("tstable"), moved, {{QStringLiteral("areano"), area}, {QStringLiteral("tableno"), table}}}},
        &error);
    if (!ok) {
        msgbox(writeFailureText());
        endB();
        return;
    }
    msgbox(QStringLiteral("S換桌完成!"));
    // The first character of the number is taken as the area here, so A3 and A12 match. at(0)
    // needs a non-empty text, which is why both are tested first.
    if (!p.poldtableno.isEmpty() && !table.isEmpty() && p.poldtableno.at(0) == table.at(0))
        if (tablebtn *b = sibling(p.poldpkno)) {
            showMovedAway(b->m_execbtn, b->m_timebar);
            b->m_notelight->hide();
            b->m_notelight2->hide();
            b->m_prnlight->hide();
        }
    endB();
}

void tablebtn::merge(bool checkout)
{
    HostProperties &p = m_host.props();
    const QString state = pnowcond.trimmed();
    const bool first = p.paddtableno.trimmed().isEmpty();
    // The table touched first may be dining. Later ones may not when checkout is false, but may
    // when it is true; reserved and paid tables are refused in both.
    const bool refused = state == stateReserved() || state == statePaid() || (!first && !checkout && state == stateDining());
    if (refused) {
        msgbox(QStringLiteral("W本桌") + state + QStringLiteral("無法執行併桌作業,請重新選擇"));
        if (first)
            m_host.setTimerEnabled(true);
        return;
    }
    // The record is read by pkno because the table may have been removed or bound elsewhere since
    // the screen was drawn.
    const ReadResult r = readRecords(m_host, QStringLiteral("SELECT tableno, pkno, tablebind FROM {tstable} WHERE areano = ? AND pkno = ?"),
                                     {p.pnowareano.trimmed(), ppkno});
    if (!r.ok) {
        readFailed(r.error);
        return;
    }
    if (r.rows.isEmpty()) {
        msgbox(QStringLiteral("W本桌已撤桌無法執行併桌作業,請重新選擇"));
        return;
    }
    if (toWhole(r.rows.first().value(QStringLiteral("tablebind"))) == 1) {
        msgbox(QStringLiteral("W本桌已併桌,無法再執行併桌作業,請重新選擇"));
        return;
    }
    // The first table becomes the one the others join: it goes into paddtableno and paddtablepk
    // with a blue border, while later ones turn green and join ppklist. No record is written here.
    if (first) {
        p.paddtableno = r.rows.first().value(QStringLiteral("tableno")).toString().trimmed();
        p.paddtablepk = int(toWhole(r.rows.first().value(QStringLiteral("pkno"))));
        m_execbtn->setBorder(QColor(0, 0, 255), 3);
        return;
    }
    m_execbtn->setBorder(QColor(0, 255, 0), 3);
    p.ppklist += QLatin1Char(',') + QString::number(ppkno);
}

// pcmdtype 0 is ordering, so the next touch on a table opens an order again.
void tablebtn::endC()
{
    m_host.props().pcmdtype = 0;
    m_host.setTimerEnabled(true);
}

void tablebtn::split()
{
    HostProperties &p = m_host.props();
    const ReadResult r = readRecords(m_host, QStringLiteral("SELECT * FROM {tstable} WHERE areano = ? AND pkno = ?"),
                                     {p.pnowareano.trimmed(), ppkno});
    if (!r.ok) {
        readFailed(r.error);
        return;
    }
    if (r.rows.isEmpty()) {
        msgbox(QStringLiteral("W本桌已撤桌無法執行拆桌作業,請重新選擇"));
        return endC();
    }
    const QVariantMap rec = r.rows.first();
    const QString state = rec.value(QStringLiteral("nowcond")).toString().trimmed();
    if (toWhole(rec.value(QStringLiteral("tablebind"))) == 1) {
        msgbox(QStringLiteral("W本桌已併桌,無法再執行拆桌作業,請重新選擇"));
        return endC();
    }
    if (state == stateReserved()) {
        msgbox(QStringLiteral("W本桌保留中,無法執行拆桌作業,請重新選擇"));
        return endC();
    }
    // vmmark 1 is a table already divided, for which the split command means putting it back
    // together. mpkno holds the master's pkno in master and parts alike, so a table whose mpkno is
    // not its own is a part.
    if (toWhole(rec.value(QStringLiteral("vmmark"))) == 1) {
        if (state == stateDining()) {
            msgbox(QStringLiteral("W本桌用餐中,無法取消拆桌作業,請重新選擇"));
            return endC();
        }
        if (toWhole(rec.value(QStringLiteral("mpkno"))) != ppkno) {
            msgbox(QStringLiteral("W還原拆桌請點選主桌,請重新選擇"));
            // Returns without endC: the split command stays on, so the operator can go on to touch
            // the master.
            return;
        }
        if (msgbox(QStringLiteral("Y確定執行還原拆桌處理?")) != 6)
            return endC();
        return restore(rec);
    }
    divide(rec);
}

void tablebtn::restore(const QVariantMap &master)
{
    HostProperties &p = m_host.props();
    const ReadResult r = readRecords(m_host, QStringLiteral("SELECT tableno, nowcond FROM {tstable} WHERE areano = ? AND mpkno = ? "
                                                            "ORDER BY tableno DESC"),
                                     {p.pnowareano.trimmed(), ppkno});
    if (!r.ok) {
        readFailed(r.error);
        return;
    }
    // A member dining or awaiting checkout keeps its open order: the group stays.
    for (const QVariantMap &m : r.rows) {
        const QString state = m.value(QStringLiteral("nowcond")).toString().trimmed();
        if (state == stateDining() || state == stateAwaiting()) {
            msgbox(QStringLiteral("W桌位") + m.value(QStringLiteral("tableno")).toString().trimmed() + state
                   + QStringLiteral("無法取消拆桌!"));
            return endC();
        }
    }
    // The records are restored before the buttons are changed, so a failed write leaves the screen
    // as it was. This object works on after the loop, so deleted must not hold its own pkno.
    QList<int> deleted;
    QString error;
    if (!restoreTable(m_host, p.pnowareano, ppkno, &deleted, &error)) {
        msgbox(writeFailureText());
        return endC();
    }
    for (int pk : deleted)
        if (tablebtn *b = sibling(pk))
            delete b;
    // The master as an independent vacant table at its old place.
    setVisible(true);
    prunmode = 0;
    pnowtableno = master.value(QStringLiteral("tableno")).toString().trimmed();
    pusetime = int(toWhole(master.value(QStringLiteral("usetime"))));
    pbtableno.clear();
    ptablebind = 0;
    pnowcond.clear();
    // setUpPart may have hidden these two in the compact layout.
    m_tbnowcond->show();
    m_tbinpno->show();
    const int w = int(toWhole(master.value(QStringLiteral("tbwidth")))), h = int(toWhole(master.value(QStringLiteral("tbheight"))));
    setGeometry(int(toWhole(master.value(QStringLiteral("tbleft")))), int(toWhole(master.value(QStringLiteral("tbtop")))), w, h);
    m_execbtn->setGeometry(0, 0, w, h);
    m_tableform->setGeometry(0, 0, w, h);
    m_tableform->setCurvature(int(toWhole(master.value(QStringLiteral("tbtype")))));
    m_tbname->setAlignment(Qt::AlignHCenter);
    m_tbname->setGeometry(0, 3, std::max(0, w - 1), m_tbname->height());
    m_tbname->setText(pnowtableno + master.value(QStringLiteral("tablename")).toString().trimmed());
    m_tbname->setFont(applyFontString(m_tbname->font(), master.value(QStringLiteral("tbfont")).toString()));
    m_tbintime->setGeometry(m_tbintime->x(), m_tbintime->y(), std::max(0, w - 1), m_tbintime->height());
    // QRect::bottom() is y + height - 1, so the 1 puts this box right below the name: a name at 3
    // with height 16 ends at 18 and the box starts at 19.
    m_tbinpno->setGeometry(m_tbinpno->x(), m_tbname->geometry().bottom() + 1, std::max(0, w - 1), m_tbinpno->height());
    m_tbintime->clear();
    m_tbinpno->setText(QStringLiteral("0人"));
    m_tbnowcond->clear();
    const qint64 colour = toWhole(master.value(QStringLiteral("tbcolor")));
    m_tableform->setFill(colourOf(colour > 0 ? colour : m_host.publics()._xEmptyColor));
    m_timebar->resize(0, m_timebar->height());
    m_notelight->hide();
    m_notelight2->hide();
    m_prnlight->hide();
    m_host.setTimerEnabled(true);
    msgbox(QStringLiteral("S桌位併桌已取消完成!"));
}

void tablebtn::divide(const QVariantMap &master)
{
    HostProperties &p = m_host.props();
    pnowtableno = master.value(QStringLiteral("tableno")).toString().trimmed();
    const QList<TablePart> parts = askTableSplit(m_host, pnowtableno, p.pnowareano.trimmed(), ppkno);
    // Set before the answer is judged, so a given-up, refused or failed split also leaves the
    // ordering command in force.
    p.pcmdtype = 0;
    // An answer without the master's own row (or without rows) is no split.
    bool hasMaster = false;
    QStringList numbers;
    bool sound = true;
    for (const TablePart &t : parts) {
        const QString no = t.tableno.trimmed();
        hasMaster = hasMaster || no == pnowtableno;
        // The number joins the list after this test, so a row is compared with the earlier ones
        // and not with itself: A1, A1-1, A1-1 fails at the third row.
        sound = sound && !no.isEmpty() && !numbers.contains(no) && t.tbwidth >= Decimal() && t.tbheight >= Decimal()
                && t.tbtop >= Decimal() && t.tbleft >= Decimal();
        numbers << no;
    }
    if (!hasMaster) {
        msgbox(QStringLiteral("W放棄拆桌作業"));
        m_host.setTimerEnabled(true);
        return;
    }
    if (!sound) {
        msgbox(tr2("W拆桌資料不正確(桌號重複或大小為負),未執行拆桌作業",
                   "WThe split is not valid (a repeated table number or a negative size); nothing was split"));
        m_host.setTimerEnabled(true);
        return;
    }
    // The records come first; the new buttons are built from what was written, and a failed write
    // leaves the tables on the screen in place.
    const SplitResult done = splitTable(m_host, p.pnowareano, master, parts);
    if (!done.ok) {
        msgbox(writeFailureText());
        m_host.setTimerEnabled(true);
        return;
    }
    // done.parts holds the new tables in the order of parts but not the master, so next moves on
    // just for the other rows. With rows A1, A1-1, A1-2 and master A1, A1-1 takes entry 0 and A1-2
    // entry 1.
    int next = 0;
    for (const TablePart &t : parts) {
        if (t.tableno.trimmed() == pnowtableno) {
            // This button goes on as the master's part: it keeps the master's record, with usetime
            // and prncond from the split's answer.
            QVariantMap rec = master;
            rec.insert(QStringLiteral("usetime"), t.usetime);
            rec.insert(QStringLiteral("prncond"), t.prncond);
            setUpPart(master, t, rec);
            continue;
        }
        const QVariantMap &rec = done.parts.at(next++);
        auto *b = new tablebtn(m_host, m_host.container(QStringLiteral("tablectn")));
        b->setObjectName(QStringLiteral("Tablebtn%1").arg(toWhole(rec.value(QStringLiteral("pkno")))));
        b->ppkno = int(toWhole(rec.value(QStringLiteral("pkno"))));
        b->setUpPart(master, t, rec);
    }
    msgbox(QStringLiteral("W") + pnowtableno + QStringLiteral("拆桌作業完成!"));
    m_host.setTimerEnabled(true);
}

// Three sources meet here: corners, font and colour come from the master, number and place from
// the part's row, the state from the part's record. ptablebind becomes 2, not the 1 that clear()
// and change() treat as bound, so a part can be moved and cleared singly.
void tablebtn::setUpPart(const QVariantMap &master, const TablePart &place, const QVariantMap &record)
{
    setVisible(true);
    prunmode = 0;
    pnowtableno = place.tableno.trimmed();
    pusetime = int(toWhole(master.value(QStringLiteral("usetime"))));
    pbtableno.clear();
    ptablebind = 2;
    const int w = int(toWhole(QVariant::fromValue(place.tbwidth))), h = int(toWhole(QVariant::fromValue(place.tbheight)));
    setGeometry(int(toWhole(QVariant::fromValue(place.tbleft))), int(toWhole(QVariant::fromValue(place.tbtop))), w, h);
    m_execbtn->setGeometry(0, 0, w, h);
    m_tableform->setGeometry(0, 0, w, h);
    m_tableform->setCurvature(int(toWhole(master.value(QStringLiteral("tbtype")))));
    m_tbname->setFont(applyFontString(m_tbname->font(), master.value(QStringLiteral("tbfont")).toString()));
    m_tbname->setText(pnowtableno);
    m_tbname->resize(std::max(0, w - 1), m_tbname->height());
    m_tbintime->resize(std::max(0, w - 1), m_tbintime->height());
    m_tbinpno->setGeometry(m_tbinpno->x(), m_tbname->geometry().bottom() + 1, std::max(0, w - 1), m_tbinpno->height());
    // At "0" just number and time are shown, with the time moved up under the number.
    if (settings::tablebtnFullLayout.is("0")) {
        m_tbname->move(5, 3);
        m_tbnowcond->hide();
        m_tbinpno->hide();
        m_tbintime->move(m_tbintime->x(), 14);
    }
    // The values follow the member order of TableRecord, so a change of that order has to be made
    // here too. The colour is taken from the master and not from the part's record.
    TableRecord r = {record.value(QStringLiteral("nowcond")).toString(), record.value(QStringLiteral("intime")).toString(),
                     int(toWhole(record.value(QStringLiteral("inpeople")))), decimalOf(record.value(QStringLiteral("tamount"))),
                     int(toWhole(record.value(QStringLiteral("prncond")))), int(toWhole(record.value(QStringLiteral("usetime")))),
                     toWhole(master.value(QStringLiteral("tbcolor")))};
    const TableShow s = showTable(r, m_host.publics(), m_host.now(), w, m_host.amountDecimals());
    pnowcond = s.state;
    m_tbnowcond->setText(s.state);
    m_tbintime->setText(s.timeIn);
    m_tbinpno->setText(s.diners);
    m_tableform->setFill(colourOf(s.colour));
    m_timebar->resize(s.timeIn.isEmpty() ? 0 : s.barWidth.value_or(m_timebar->width()), m_timebar->height());
    if (s.timeIn.isEmpty()) {
        m_notelight->hide();
        m_notelight2->hide();
        m_prnlight->hide();
    } else {
        if (s.firstLight)
            m_notelight->setVisible(*s.firstLight);
        if (s.secondLight)
            m_notelight2->setVisible(*s.secondLight);
        m_prnlight->setVisible(s.printed);
    }
}

} // namespace vm::touch

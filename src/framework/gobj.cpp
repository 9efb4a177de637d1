/*
 * Shows one rentable item as a tile and runs its borrow or return window on a click. The
 * left-button release caught by the event filter leads to click, which turns the window's answer
 * into pgstatus, lets a virtual hook update the item's fields and then calls refresh. The public
 * fields are the only source of what is drawn, so a caller that changes them has to call refresh
 * itself. The derived class replaces just the two hooks and fills the same fields from a remote
 * query.
 */
#include "framework/gobj.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/remotedb.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "framework/formfactory.h"
#include "platform/text/datefmt.h"

#include <QEvent>
#include <QGridLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vm {

namespace {

// Anything but three comma-separated parts gives white. Blanks around a part are dropped, so "255,
// 128,0" becomes (255, 128, 0); a part that is no number counts as 0.
QColor colourOf(const QString &rgb)
{
    const QStringList parts = rgb.split(QLatin1Char(','));
    if (parts.size() != 3)
        return QColor(255, 255, 255);
    return QColor(parts[0].trimmed().toInt(), parts[1].trimmed().toInt(), parts[2].trimmed().toInt());
}

// A window's answer as a status; nullopt when it gave none.
std::optional<bool> statusAnswer(const QString &answer)
{
    const QString a = answer.trimmed().toLower();
    if (a == QLatin1String("1") || a == QLatin1String("t") || a == QLatin1String("true") || a == QLatin1String(".t."))
        return true;
    if (a == QLatin1String("0") || a == QLatin1String("f") || a == QLatin1String("false") || a == QLatin1String(".f."))
        return false;
    return std::nullopt;
}

} // namespace

gobj::gobj(QWidget *parent)
    : QFrame(parent)
{
    const bool en = englishUi();
    setFrameShape(QFrame::NoFrame);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    const QStringList captions = en ? QStringList{QStringLiteral("Goods no:"), QStringLiteral("Name:"), QStringLiteral("Member:"), QStringLiteral("Valid until:")}
                                    : QStringList{QStringLiteral("貨號:"), QStringLiteral("貨名:"), QStringLiteral("會員:"), QStringLiteral("有效止日:")};
    for (int i = 1; i <= 4; ++i) {
        auto *label = new slabel(this);
        label->setObjectName(QStringLiteral("Slabel%1").arg(i));
        label->setText(captions.at(i - 1));
        auto *box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("Stextbox%1").arg(i));
        box->setEnabled(false);
        grid->addWidget(label, i - 1, 0);
        grid->addWidget(box, i - 1, 1);
        m_labels << label;
        m_boxes << box;
    }
    // The borderless shape lies over the whole tile and takes the clicks.
    m_shape = new QFrame(this);
    m_shape->setObjectName(QStringLiteral("Shape3"));
    m_shape->setFrameShape(QFrame::NoFrame);
    m_shape->setAttribute(Qt::WA_TranslucentBackground);
    // Spans all four rows and both columns, sharing the cells with the labels and boxes, so a
    // click anywhere on them lands on the shape.
    grid->addWidget(m_shape, 0, 0, 4, 2);
    m_shape->raise();
    m_shape->installEventFilter(this);
}

void gobj::refresh()
{
    m_boxes[0]->setText(pgoodno);
    m_boxes[1]->setText(pgoodname);
    m_boxes[2]->setText(pctmno.trimmed() + QLatin1Char('/') + pctmname.trimmed());
    m_boxes[3]->setText(text::formatDate(pbedate, app().dateFormatCode));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colourOf(prgb));
    setPalette(pal);

    bool opaque = pgstatus;
    bool showLoan = !pgstatus;
    bool showGoods = true;
    // Display-only overrides what pgstatus chose above, so such a tile looks the same whether free
    // or lent.
    if (pshow) {
        opaque = false;
        showLoan = false;
        if (pgoodno.trimmed().isEmpty())
            showGoods = false;
    }
    // The Window colour set above is painted only while auto-fill is on; a lent or display-only
    // tile therefore carries prgb without showing it.
    setAutoFillBackground(opaque);
    for (int i = 0; i < 4; ++i) {
        const bool visible = i < 2 ? showGoods : showLoan;
        m_boxes[i]->setVisible(visible);
        m_labels[i]->setVisible(visible);
    }
    update();
}

void gobj::click()
{
    if (pgoodno.trimmed().isEmpty())
        return;
    // Kept because pgstatus is overwritten below: it picks the window, serves as the status when
    // the answer is unusable, and tells afterwards whether the status really changed.
    const bool wasFree = pgstatus;
    const QString answer = wasFree
        ? showForm(QStringLiteral("borrowadd"), {pgoodno, pctmno})
        : showForm(QStringLiteral("retboradd"), {pgoodno, pctmno, ptradeno});
    pgstatus = statusAnswer(answer).value_or(wasFree);
    bool read = true;
    // The hooks run only on a change: free to lent, or lent to free. A cancelled window skips
    // both, leaves read true and just redraws the tile.
    if (wasFree && !pgstatus)
        read = afterLending();
    else if (!wasFree && pgstatus)
        read = afterReturn();
    if (!read)
        return;
    refresh();
    if (QWidget *w = window())
        w->update();
}

bool gobj::afterLending()
{
    // The local goods table holds no member, loan document or valid-until date to read back.
    return true;
}

bool gobj::afterReturn()
{
    pctmno.clear();
    pctmname.clear();
    ptradeno.clear();
    pgoodname.clear();
    return true;
}

bool gobj::eventFilter(QObject *watched, QEvent *event)
{
    // Only the left button's release is consumed; the press and the other buttons go on to the
    // base class.
    if (watched == m_shape && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        click();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

gobjs::gobjs(QWidget *parent)
    : gobj(parent)
{
}

// Keeps two outcomes apart: a failed query returns false and leaves the outputs untouched, while a
// goods number without a row returns true with all four emptied. The pointers are written
// unchecked, so each must be valid.
bool gobjs::readGoods(QString *name, QString *ctmno, QString *tradeno, QDate *bedate)
{
    QSqlQuery q(remoteConnection(currentConnection()));
    const bool ok = q.prepare(QStringLiteral("SELECT goodname, ctmno, btradeno, bedate FROM st_goods WHERE goodno = ?"));
    if (ok)
        q.addBindValue(pgoodno);
    if (!ok || !q.exec()) {
        msgbox(QStringLiteral("S 無法建立通道,請重新進入系統"));
        return false;
    }
    if (q.next()) {
        *name = q.value(0).toString().trimmed();
        *ctmno = q.value(1).toString().trimmed();
        *tradeno = q.value(2).toString().trimmed();
        *bedate = q.value(3).toDate();
    } else {
        name->clear();
        ctmno->clear();
        tradeno->clear();
        *bedate = QDate();
    }
    return true;
}

bool gobjs::afterLending()
{
    QString name, ctmno, tradeno;
    QDate bedate;
    // Read into locals first, so a failed query leaves the tile's fields as they were.
    if (!readGoods(&name, &ctmno, &tradeno, &bedate))
        return false;
    pgoodname = name;
    pctmno = ctmno;
    ptradeno = tradeno;
    pbedate = bedate;
    // Looks up by the member number just read, so pctmno must be assigned before this call.
    pctmname = getsqlname(pctmno, QStringLiteral("me_meb"), QStringLiteral("ctmno"), QStringLiteral("ctmname"),
                          QStringLiteral("ctmname")).toString().trimmed();
    return true;
}

bool gobjs::afterReturn()
{
    // Cleared before the query, so the loan fields are gone even when the read fails. pbedate
    // keeps its old value, which a free tile doesn't show.
    pctmno.clear();
    pctmname.clear();
    ptradeno.clear();
    QString name, ctmno, tradeno;
    QDate bedate;
    if (!readGoods(&name, &ctmno, &tradeno, &bedate))
        return false;
    // Only the name is taken; whatever loan data the row still holds is dropped with the locals.
    pgoodname = name;
    return true;
}

} // namespace vm

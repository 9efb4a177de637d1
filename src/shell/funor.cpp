#include "shell/funor.h"

#include "common/appcontext.h"
#include "common/settings.h"
#include "common/startup.h"
#include "framework/formfactory.h"
#include "framework/scripteditor.h"
#include "shell/mainwindow.h"

#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QResizeEvent>
#include <QToolButton>

namespace vm {

funor::funor(QWidget *parent) : stdforms(QStringLiteral("funor"), parent)
{
    // The main form shows the main window's picture through itself.
    psetbackcolor = 0;
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setWindowFlags(Qt::Widget);
}

void funor::buildControls()
{
    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("titlelabel"));
    QString title = app()._xtitle;
    title.remove(QLatin1Char(' '));
    m_title->setText(title);
    QFont f = m_title->font();
    f.setPointSizeF(f.pointSizeF() * 2.4);
    f.setBold(true);
    m_title->setFont(f);
    m_title->setStyleSheet(QStringLiteral("color: white; background: transparent;"));

    m_exit = new QToolButton(this);
    m_exit->setObjectName(QStringLiteral("exitbtn"));
    m_exit->setText(tr2("結束系統", "Exit"));
    m_exit->setToolTip(m_exit->text());
    m_exit->setFocusPolicy(Qt::NoFocus);
    connect(m_exit, &QToolButton::clicked, this, [] { clearEvents(); });

    // The adjust icon, shown with the marker file.
    m_adjust = new QToolButton(this);
    m_adjust->setObjectName(QStringLiteral("adjbtn"));
    m_adjust->setText(tr2("調整", "Modi"));
    m_adjust->setFocusPolicy(Qt::NoFocus);
    m_adjust->setVisible(QFileInfo::exists(app().programPath(QString::fromLatin1(kAdjustMarker))));
    // It edits and checks the main form's own per-form script in the adjust windows' editor.
    connect(m_adjust, &QToolButton::clicked, this, [] {
        editSiteScript(siteScriptPath(QStringLiteral("Scr_funor")), QStringLiteral("S欄位名稱調整檔("));
    });

    if (QWidget *area = parentWidget()) {
        area->installEventFilter(this);
        setGeometry(area->rect());
        lower();
    }
    layoutControls();
}

void funor::onForm1Init()
{
    AppContext &c = app();
    c._xtop1 = pixelsToRows(y());
    c._xleft1 = pixelsToColumns(x());
    c._xtop2 = c._xtop1 + 3.75;
    c._xleft2 = c._xleft1 + 0.5;
    c._xtop3 = c._xtop1 + 4.40;
    c._xleft3 = c._xleft1 + 10.63;
    c._xtop4 = c._xtop1 + 10;
    c._xleft4 = c._xleft1;
}

bool funor::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == parentWidget())
        setGeometry(parentWidget()->rect());
    return stdforms::eventFilter(watched, event);
}

void funor::resizeEvent(QResizeEvent *event)
{
    stdforms::resizeEvent(event);
    layoutControls();
}

void funor::layoutControls()
{
    if (!m_title)
        return;
    m_title->adjustSize();
    m_title->move(40, 30);
    m_exit->adjustSize();
    m_exit->move(width() - m_exit->width() - 24, height() - m_exit->height() - 24);
    m_adjust->adjustSize();
    m_adjust->move(m_exit->x() - m_adjust->width() - 12, m_exit->y());
}

} // namespace vm

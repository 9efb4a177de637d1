#pragma once
// The ordering host of the tests and of the demo program: a window with the ordering screen's
// containers and slots, the order boxes, the order grid over opitem_v, the three serial ports and
// outside forms answered from a queue. It makes the first fill the host owes (page 1 of the
// menus) and holds the later controls.

#include "framework/fgetkey.h"
#include "framework/getkey.h"
#include "framework/stextbox.h"
#include "framework/xbrowse.h"
#include "platform/db/datasession.h"
#include "touch/conventions.h"
#include "touch/optionbuttons.h"
#include "touch/optionselection.h"
#include "touch/orderscreen.h"
#include "touch/records.h"

#include <QFrame>
#include <QLabel>
#include <QHash>
#include <QPointer>
#include <QQueue>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QHBoxLayout>
#include <QGridLayout>

#include <functional>
#include <memory>
#include <optional>

namespace vm::touch::test {

// A slot of the ordering screen: its name label gname and the keys of the row it shows.
class HarnessSlot : public QFrame
{
public:
    explicit HarnessSlot(const QString &name, QWidget *parent) : QFrame(parent)
    {
        setObjectName(name);
        setFrameShape(QFrame::Box);
        setAutoFillBackground(true);
        gname = new QLabel(this);
        gname->setObjectName(QStringLiteral("gname"));
        gname->setWordWrap(true);
        gname->setAlignment(Qt::AlignCenter);
        auto *l = new QVBoxLayout(this);
        l->addWidget(gname);
        setMinimumSize(90, 56);
    }
    void display(const SlotLook &look, const QString &caption)
    {
        QPalette p = palette();
        p.setColor(QPalette::Window, look.back.isValid() ? look.back : QColor(Qt::lightGray));
        setPalette(p);
        QPalette lp = gname->palette();
        lp.setColor(QPalette::WindowText, look.fore);
        gname->setPalette(lp);
        gname->setFont(look.font);
        gname->setText(caption);
    }
    QLabel *gname;
    QString ptsmenuno;
    int ptskno = 0;
};

// Makes the control of a slot (the later controls put their own classes into the containers);
// the default makes a HarnessSlot.
using SlotMaker = std::function<QWidget *(const ContainerDef &, int n, QWidget *container)>;
// Makes the pager point1 of a container; the default makes a plain frame.
using PagerMaker = std::function<QWidget *(const ContainerDef &, QWidget *container)>;

// The ordering screen's and the option forms' own slot classes and pagers.
inline QWidget *touchSlot(const ContainerDef &def, int, QWidget *box)
{
    const QString c = def.name.toLower();
    if (c == QLatin1String("menuctn"))
        return new mmenubtn(box);
    if (c == QLatin1String("kindctn"))
        return new kmenubtn(box);
    if (c == QLatin1String("goodctn"))
        return new gmenubtn(box);
    if (c == QLatin1String("menuctno"))
        return new gmenubtno(box);
    if (c == QLatin1String("menuctnp"))
        return new gmenubtnp(box);
    return new gmenubtns(box);
}
inline QWidget *touchPager(const ContainerDef &def, QWidget *box)
{
    const QString c = def.name.toLower();
    if (c == QLatin1String("menuctn") || c == QLatin1String("kindctn") || c == QLatin1String("goodctn"))
        return new pointbtn(box);
    if (c == QLatin1String("menuctnp") || c == QLatin1String("menuctnpi"))
        return new pointbtnp(box);
    return new pointbtns(box);
}

class HarnessHost : public QWidget, public TouchHost
{
public:
    // counts: slot counts of menuctn, kindctn, goodctn (the host's pmtotbtn, pktotbtn, pgtotbtn).
    HarnessHost(const QSqlDatabase &local, const QSqlDatabase &server, int menus = 6, int kinds = 6, int goods = 12,
                QWidget *parent = nullptr, const SlotMaker &maker = {}, const PagerMaker &pagerMaker = {})
        : QWidget(parent), m_local(local), m_server(server), m_session(local)
    {
        m_props.pmtotbtn = menus;
        m_props.pktotbtn = kinds;
        m_props.pgtotbtn = goods;
        build({QStringLiteral("menuctn"), QStringLiteral("kindctn"), QStringLiteral("goodctn")}, maker, pagerMaker);
    }
    // A host of the given containers, their slot counts already in props (the option forms).
    HarnessHost(const QSqlDatabase &local, const QSqlDatabase &server, const HostProperties &props,
                const QStringList &containers, const SlotMaker &maker, const PagerMaker &pagerMaker,
                QWidget *parent = nullptr)
        : QWidget(parent), m_local(local), m_server(server), m_session(local), m_props(props)
    {
        build(containers, maker, pagerMaker);
    }

    void build(const QStringList &containers, const SlotMaker &maker, const PagerMaker &pagerMaker)
    {
        setObjectName(QStringLiteral("form1"));
        // The second-screen file goes into a folder of the host's own, never into the build tree.
        m_vars.secondScreenFolder = m_screenFolder.path();
        auto *grid = new QGridLayout(this);
        int row = 0;
        for (const QString &c : containers) {
            const ContainerDef *def = containerDef(c);
            auto *box = new QFrame(this);
            box->setObjectName(def->name);
            auto *l = new QGridLayout(box);
            const int n = hostProperty(def->countProperty).toInt();
            for (int i = 1; i <= n; ++i) {
                QWidget *s = maker ? maker(*def, i, box) : new HarnessSlot(def->slotName + QString::number(i), box);
                s->setObjectName(def->slotName + QString::number(i));
                s->hide();
                l->addWidget(s, (i - 1) / 6, (i - 1) % 6);
            }
            const int last = std::max(n, 1);
            QWidget *pager = pagerMaker ? pagerMaker(*def, box) : nullptr;
            if (!pager) {
                auto *frame = new QFrame(box);
                frame->setFrameShape(QFrame::Box);
                auto *pl = new QVBoxLayout(frame);
                pl->addWidget(new QLabel(QStringLiteral("▲ ▼"), frame), 0, Qt::AlignCenter);
                pager = frame;
            }
            pager->setObjectName(QStringLiteral("point1"));
            l->addWidget(pager, (last - 1) / 6, (last - 1) % 6);
            pager->hide();
            grid->addWidget(box, row++, 0, 1, 4);
        }
        for (int i = 1; i <= 11; ++i) {
            auto *t = new stextbox(this);
            t->setObjectName(QStringLiteral("stextbox%1").arg(i));
            t->setEnabled(false);
            grid->addWidget(t, row + (i - 1) / 4, (i - 1) % 4);
        }
        for (int i = 2; i <= 11; ++i) {
            auto *k = new getkey(this);
            k->setObjectName(QStringLiteral("getkey%1").arg(i));
            k->Label1()->setText(k->objectName());
            grid->addWidget(k, row + 3 + (i - 2) / 4, (i - 2) % 4);
        }
        auto *customer = new fgetkey(this);
        customer->setObjectName(QStringLiteral("fgetkey2"));
        grid->addWidget(customer, row + 6, 0);
        m_session.openOwnView(*touchView(QStringLiteral("outp_v")), touchTableDef, false);
        db::BufferedView *lines = m_session.openOwnView(*touchView(QStringLiteral("opitem_v")), touchTableDef, false);
        auto *order = new xbrowse(this);
        order->setObjectName(QStringLiteral("xbrowse1"));
        order->pbrowselect = QStringLiteral("opitem_v");
        order->setView(lines);
        order->setColumns({{QStringLiteral("line_no"), QStringLiteral("No")}, {QStringLiteral("goodno"), QStringLiteral("Goods")},
                           {QStringLiteral("tradeqty"), QStringLiteral("Qty")}, {QStringLiteral("saleprice"), QStringLiteral("Price")}});
        grid->addWidget(order, row + 7, 0, 1, 4);
    }

    // Page 1 of the menus, by the paging rule: N slots, pages of N - 1 rows, the pager last.
    bool firstFill()
    {
        // A host that fails its set-up check fills nothing (no page of 0 rows).
        if (const QString why = checkHost(*this); !why.isEmpty()) {
            m_lastError = why;
            return false;
        }
        const ContainerDef *def = containerDef(QStringLiteral("menuctn"));
        const int n = m_props.pmtotbtn;
        for (int i = 1; i <= n; ++i)
            if (auto *s = dynamic_cast<HarnessSlot *>(slot(def->name, i))) {
                s->display(resetLook(SlotKind::Menu, m_vars), QString());
                s->ptsmenuno.clear();
                s->hide();
            }
        pager(def->name)->hide();
        const ReadResult r = readRecords(*this, QStringLiteral("SELECT tsmno, tsmname, tsmcolor, tsmbcolor, tsmfont "
                                                               "FROM {tsmenu} ORDER BY tsmno"));
        if (!r.ok) {
            m_lastError = r.error;
            return false;
        }
        const int count = int(r.rows.size());
        const int perPage = count > n ? n - 1 : n;
        m_props.ptsmpage = count == 0 ? 0 : (count + perPage - 1) / perPage;
        m_props.ptsmpagen = count == 0 ? 0 : 1;
        for (int i = 0; i < std::min(count, perPage); ++i) {
            const QVariantMap &row = r.rows.at(i);
            auto *s = dynamic_cast<HarnessSlot *>(slot(def->name, i + 1));
            if (!s)
                continue;
            RowLook look{toWhole(row.value("tsmbcolor")), toWhole(row.value("tsmcolor")),
                         row.value("tsmfont").toString(), 0, {}};
            s->display(fillLook(SlotKind::Menu, m_vars, look), row.value("tsmname").toString().trimmed());
            s->ptsmenuno = menuKey(row.value("tsmno").toString());
            s->setVisible(true);
        }
        pager(def->name)->setVisible(m_props.ptsmpage > 1);
        return true;
    }
    QString lastError() const { return m_lastError; }

    // A rental order on the host: rent_v on the rental `tradeno` with its lines rentitem_v, and the
    // order grid xbrowse1 over those lines.
    bool openRentalOrder(const QString &tradeno)
    {
        db::BufferedView *head = m_session.view(QStringLiteral("rent_v"));
        if (!head)
            head = m_session.openOwnView(*touchView(QStringLiteral("rent_v")), touchTableDef, false);
        db::BufferedView *lines = m_session.view(QStringLiteral("rentitem_v"));
        if (!lines)
            lines = m_session.openOwnView(*touchView(QStringLiteral("rentitem_v")), touchTableDef, false);
        if (!head || !lines)
            return false;
        head->setStartValue(tradeno);
        if (!head->requery() || !lines->requery())
            return false;
        if (auto *grid = dynamic_cast<xbrowse *>(member(QStringLiteral("xbrowse1")))) {
            grid->pbrowselect = QStringLiteral("rentitem_v");
            grid->setView(lines);
            grid->setColumns({{QStringLiteral("line_no"), QStringLiteral("No")}, {QStringLiteral("goodno"), QStringLiteral("Goods")},
                              {QStringLiteral("rentqty"), QStringLiteral("Qty")}, {QStringLiteral("saleprice"), QStringLiteral("Price")},
                              {QStringLiteral("unitp"), QStringLiteral("Unit")}});
        }
        return true;
    }

    // Answers of the outside forms, in the order they are asked.
    void queueAnswer(const OutsideAnswer &a) { m_answers.enqueue(a); }
    QStringList askedForms;

    // TouchHost
    HostProperties &props() override { return m_props; }
    HostVariables &vars() override { return m_vars; }
    HostPublics &publics() override { return m_publics; }
    QWidget *container(const QString &name) const override
    {
        return findByName(this, name);
    }
    QWidget *slot(const QString &c, int n) const override
    {
        const ContainerDef *def = containerDef(c);
        return def ? member(c, def->slotName + QString::number(n)) : nullptr;
    }
    QWidget *pager(const QString &c) const override { return member(c, QStringLiteral("point1")); }
    // A member of a container, found once by name and then kept (one deleted since is looked up
    // again).
    QWidget *member(const QString &c, const QString &name) const
    {
        const QString key = c.toLower() + QLatin1Char('/') + name.toLower();
        if (QWidget *w = m_slots.value(key))
            return w;
        QWidget *box = container(c);
        QWidget *w = box ? findByName(box, name) : nullptr;
        if (w)
            m_slots.insert(key, w);
        return w;
    }
    QWidget *member(const QString &name) const override { return findByName(this, name); }
    db::BufferedView *cursor(const QString &name) const override { return m_session.view(name); }
    QSqlDatabase localData() const override { return m_local; }
    QSqlDatabase serverData() const override { return m_server; }
    void touchShape(const QString &name) override { touchedShapes << name; }
    void setTimerEnabled(bool on) override { m_timer = on; }
    bool timerEnabled() const override { return m_timer; }
    QSerialPort &vmmscom() override { return m_pole; }
    QSerialPort &vmmscom2() override { return m_price; }
    QSerialPort &vmmscomqty() override { return m_scale; }
    OutsideAnswer outsideForm(const QString &name, const QVariantMap &arguments) override
    {
        askedForms << name;
        askedArguments << arguments;
        if (formHandler)
            if (std::optional<OutsideAnswer> a = formHandler(name, arguments))
                return *a;
        return m_answers.isEmpty() ? OutsideAnswer{} : m_answers.dequeue();
    }
    // Answers a form before the queue when it gives an answer (an option form run by the test).
    std::function<std::optional<OutsideAnswer>(const QString &, const QVariantMap &)> formHandler;
    QList<QVariantMap> askedArguments;
    QStringList touchedShapes;

private:
    static QWidget *findByName(const QObject *root, const QString &name)
    {
        for (QWidget *w : root->findChildren<QWidget *>())
            if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
                return w;
        return nullptr;
    }

    QSqlDatabase m_local, m_server;
    mutable QHash<QString, QPointer<QWidget>> m_slots;
    mutable db::DataSession m_session;
    HostProperties m_props;
    QTemporaryDir m_screenFolder;
    HostVariables m_vars;
    HostPublics m_publics;
    QQueue<OutsideAnswer> m_answers;
    QSerialPort m_pole, m_price, m_scale;
    QString m_lastError;
    bool m_timer = true;
};

// An option form set (tsbomadd1, tsbomadd2): size, seasoning and set-meal containers with the
// option classes, and the session's selection.
class HarnessOptionForm : public HarnessHost, public OptionSession
{
public:
    HarnessOptionForm(const QSqlDatabase &local, const QSqlDatabase &server, const HostProperties &props)
        : HarnessHost(local, server, props,
                      {QStringLiteral("menuctns"), QStringLiteral("menuctno"), QStringLiteral("menuctnoi"),
                       QStringLiteral("menuctnp"), QStringLiteral("menuctnpi")},
                      touchSlot, touchPager)
    {
    }
    OptionSelection &selection() override { return m_selection; }

private:
    OptionSelection m_selection;
};

} // namespace vm::touch::test

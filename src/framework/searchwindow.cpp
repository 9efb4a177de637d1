#include "framework/searchwindow.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "framework/controls.h"
#include "framework/fgetkey.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/pchoice.h"
#include "framework/shapes.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTableView>
#include <QVBoxLayout>

namespace vm {

namespace {

// A date box refuses a text that is no date (an empty box is left alone: the search decides).
void guardDate(QLineEdit *box)
{
    LeaveGuard::instance().guard(box, [box] {
        const db::FieldDef f{QStringLiteral("date"), db::FieldType::Date, 8, 0};
        bool ok = false;
        FieldBinding::fromText(f, box->text().trimmed(), &ok);
        if (!ok)
            msgbox(FieldBinding::badValueText(f));
        return ok;
    });
}

} // namespace

searchwindow::searchwindow(const SearchDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    pxytype = decl.pxytype;
}

void searchwindow::buildControls()
{
    setWindowTitle(m_decl.title.text());
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    for (const KeyDecl &k : m_decl.keys)
        grid->addLayout(keyLine(this, k, m_keys, [this](const QString &name) { refreshName(name); }), row++,
                        0, 1, 2);
    for (const NumberDecl &n : m_decl.numbers) {
        auto *box = new stextbox(this);
        box->setObjectName(n.name);
        box->setMaxLength(n.digits);
        box->setFixedWidth(QFontMetrics(box->font()).averageCharWidth() * (n.digits + 3));
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), box));
        box->setAlignment(Qt::AlignRight);
        m_numbers << box;
        grid->addWidget(new QLabel(n.caption.text(), this), row, 0);
        grid->addWidget(box, row++, 1, Qt::AlignLeft);
    }
    for (const RangeDecl &r : m_decl.ranges) {
        auto *c = new pchoice_x(this);
        c->setObjectName(r.name.isEmpty() ? QStringLiteral("pchoice%1").arg(m_ranges.size() + 1) : r.name);
        if (!r.caption.zh.isEmpty())
            c->Slabel1->setText(r.caption.text());
        guardDate(c->xbeginno);
        guardDate(c->xendno);
        m_ranges << c;
        grid->addWidget(c, row++, 0, 1, 2);
    }
    for (const NumberDecl &n : m_decl.dates) {
        auto *box = new stextbox(this);
        box->setObjectName(n.name);
        box->setFixedWidth(QFontMetrics(box->font()).averageCharWidth() * 14);
        guardDate(box);
        m_dates << box;
        grid->addWidget(new QLabel(n.caption.text(), this), row, 0);
        grid->addWidget(box, row++, 1, Qt::AlignLeft);
    }
    if (!m_decl.counts.isEmpty()) {
        auto *line = new QHBoxLayout;
        for (const NumberDecl &n : m_decl.counts) {
            auto *box = new QLineEdit(this);
            box->setObjectName(n.name);
            box->setEnabled(false);
            box->setAlignment(Qt::AlignRight);
            box->setFixedWidth(QFontMetrics(box->font()).averageCharWidth() * (n.digits + 3));
            m_counts << box;
            line->addWidget(new QLabel(n.caption.text(), this));
            line->addWidget(box);
        }
        line->addStretch();
        grid->addLayout(line, row++, 0, 1, 2);
    }
    for (const ChoiceDecl &ch : m_decl.choices) {
        opkey *group = choiceGroup(this, ch, m_choices);
        if (!ch.caption.zh.isEmpty())
            grid->addWidget(new QLabel(ch.caption.text(), this), row, 0, Qt::AlignTop);
        grid->addWidget(group, row++, 1, Qt::AlignLeft);
    }
    grid->setColumnStretch(1, 1);
    lay->addLayout(grid);

    m_grid = new xbrowse(this);
    m_grid->setObjectName(QStringLiteral("xbrowse1"));
    m_grid->setFixedRows(true);
    lay->addWidget(m_grid, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const ButtonDecl &b : m_decl.buttons) {
        auto *btn = new QPushButton(b.caption.text(), this);
        btn->setObjectName(b.name);
        if (!b.tip.zh.isEmpty())
            btn->setToolTip(b.tip.text());
        const QString name = b.name;
        connect(btn, &QPushButton::clicked, this, [this, name] {
            // A bad value in the focused input is refused before any button acts.
            if (LeaveGuard::instance().checkFocused())
                buttonClicked(name);
        });
        m_buttons.insert(b.name, btn);
        buttons->addWidget(btn);
    }
    lay->addLayout(buttons);
    resize(m_decl.size.isValid() ? m_decl.size : QSize(900, 520));
}

void searchwindow::onInit(const QVariantList &args)
{
    // The list's tick column and the option groups take input: the window works in mode 3.
    setMode(FormMode::Editing);
    m_session = shapeSession(m_decl.session, args, this);
    if (m_session) {
        setFormSession(this, m_session);
        db::BufferedView *v = m_session->view(m_decl.list);
        // A view of that alias without the grid's columns (another window's) is replaced.
        bool fits = v != nullptr;
        for (const XColumn &c : m_decl.columns)
            fits = fits && v->columnIndex(c.field) >= 0;
        if (v && !fits)
            m_session->close(m_decl.list);
        if (!fits && m_decl.listView)
            m_session->openOwnView(
                m_decl.listView(), [](const QString &t) { return db::SchemaRegistry::instance().table(t); }, false,
                m_decl.list);
        m_list = m_session->view(m_decl.list);
        if (m_list) {
            m_list->setBuffering(db::BufferedView::Buffering::Table);
            m_list->clear();
        }
    }
    m_grid->setView(m_list);
    if (m_list && !m_decl.tick.isEmpty()) {
        const int tickColumn = m_list->columnIndex(m_decl.tick);
        connect(m_list, &QAbstractItemModel::dataChanged, this,
                [this, tickColumn](const QModelIndex &a, const QModelIndex &b) {
                    if (tickColumn < a.column() || tickColumn > b.column())
                        return;
                    for (int r = a.row(); r <= b.row(); ++r)
                        if (isTicked(r))
                            // After the cell's own change has finished.
                            QMetaObject::invokeMethod(this, [this, r] { ticked(r); }, Qt::QueuedConnection);
                });
    }
    connect(m_grid->Grid1(), &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &i) {
        if (i.isValid() && i.column() < m_decl.columns.size())
            cellDoubleClicked(i.row(), m_decl.columns.at(i.column()).field);
    });
    m_grid->setColumns(m_decl.columns);
    QString mask;
    for (const XColumn &c : m_decl.columns)
        mask += c.tick && c.field == m_decl.tick ? QLatin1Char('1') : QLatin1Char('0');
    m_grid->pbrowmark = mask;
    for (int i = 0; i < m_decl.columns.size(); ++i)
        m_grid->Grid1()->setColumnWidth(i, m_decl.columns.at(i).tick ? 44 : 96);
    const QString today = text::formatDate(app()._xtoday, app().dateFormatCode);
    for (int i = 0; i < m_ranges.size(); ++i) {
        m_ranges.at(i)->xbeginno->setText(m_decl.ranges.at(i).emptyStart ? QString() : today);
        m_ranges.at(i)->xendno->setText(today);
    }
    for (stextbox *n : m_numbers)
        n->setText(QStringLiteral("0"));
    for (stextbox *d : m_dates)
        d->setText(today);
    onOpened(args);
}

void searchwindow::buttonClicked(const QString &name)
{
    if (name == QLatin1String("exitbtn"))
        release();
}

fgetkey *searchwindow::key(const QString &name) const
{
    for (fgetkey *k : m_keys)
        if (k->objectName() == name)
            return k;
    return nullptr;
}

QLineEdit *searchwindow::nameBox(const QString &keyName) const
{
    return keyNameBox(this, m_decl.keys, keyName);
}

stextbox *searchwindow::number(const QString &name) const
{
    for (stextbox *n : m_numbers)
        if (n->objectName() == name)
            return n;
    return nullptr;
}

pchoice_x *searchwindow::range(const QString &name) const
{
    for (pchoice_x *r : m_ranges)
        if (r->objectName() == name)
            return r;
    return nullptr;
}

opkey *searchwindow::choice(const QString &name) const
{
    for (opkey *c : m_choices)
        if (c->objectName() == name)
            return c;
    return nullptr;
}

stextbox *searchwindow::dateBox(const QString &name) const
{
    for (stextbox *d : m_dates)
        if (d->objectName() == name)
            return d;
    return nullptr;
}

QDate searchwindow::dateValue(const QString &name) const
{
    stextbox *d = dateBox(name);
    return d ? text::parseDate(d->text().trimmed(), app().dateFormatCode) : QDate();
}

void searchwindow::setDateValue(const QString &name, const QDate &date)
{
    if (stextbox *d = dateBox(name))
        d->setText(date.isValid() ? text::formatDate(date, app().dateFormatCode) : QString());
}

QLineEdit *searchwindow::countBox(const QString &name) const
{
    for (QLineEdit *c : m_counts)
        if (c->objectName() == name)
            return c;
    return nullptr;
}

void searchwindow::setCount(const QString &name, int count)
{
    if (QLineEdit *c = countBox(name))
        c->setText(QString::number(count));
}

QString searchwindow::keyValue(const QString &name) const
{
    fgetkey *k = key(name);
    return k ? k->value().trimmed() : QString();
}

int searchwindow::numberValue(const QString &name) const
{
    stextbox *n = number(name);
    return n ? n->text().trimmed().toInt() : 0;
}

QDate searchwindow::dateFrom(const QString &name) const
{
    pchoice_x *r = range(name);
    return r ? text::parseDate(r->beginValue(), app().dateFormatCode) : QDate();
}

QDate searchwindow::dateTo(const QString &name) const
{
    pchoice_x *r = range(name);
    return r ? text::parseDate(r->endValue(), app().dateFormatCode) : QDate();
}

QString searchwindow::tickField() const
{
    return m_decl.tick;
}

void searchwindow::fillList(const QList<QVariantHash> &rows)
{
    if (!m_list)
        return;
    m_list->clear();
    for (const QVariantHash &r : rows)
        m_list->appendValues(r);
    m_list->first();
    if (m_grid && m_grid->Grid1()->model()->rowCount() > 0)
        m_grid->Grid1()->setCurrentIndex(m_grid->Grid1()->model()->index(0, 0));
}

void searchwindow::setAllTicks(bool on)
{
    const QString f = tickField();
    if (!m_list || f.isEmpty())
        return;
    for (int r = 0; r < m_list->rowCount(); ++r)
        m_list->setValue(r, f, QVariant::fromValue(text::Decimal(on ? 1 : 0)));
}

bool searchwindow::isTicked(int row) const
{
    if (!m_list || m_decl.tick.isEmpty())
        return false;
    const QVariant v = m_list->value(row, m_decl.tick);
    return v.userType() == qMetaTypeId<text::Decimal>() ? !v.value<text::Decimal>().isZero() : v.toInt() != 0;
}

QList<int> searchwindow::tickedRows() const
{
    QList<int> out;
    for (int r = 0; m_list && r < m_list->rowCount(); ++r)
        if (isTicked(r))
            out << r;
    return out;
}

void searchwindow::dropUnticked()
{
    if (!m_list)
        return;
    const QList<int> keep = tickedRows();
    for (int r = m_list->rowCount() - 1; r >= 0; --r)
        if (!keep.contains(r))
            m_list->deleteRowAt(r);
    m_list->first();
}

void searchwindow::refreshName(const QString &keyName)
{
    refreshKeyName(this, m_decl.keys, keyName, key(keyName), m_session);
}

} // namespace vm

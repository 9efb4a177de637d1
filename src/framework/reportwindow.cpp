#include "framework/reportwindow.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/xreport2.h"
#include "framework/formfactory.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/report/rowsource.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace vm {

RangeDecl RangeDecl::plain(const Caption &caption, const QString &table, const QString &column,
                           int startPreset, int endPreset, const QString &field)
{
    RangeDecl r;
    r.kind = Plain;
    r.caption = caption;
    r.table = table;
    r.column = column;
    r.startPreset = startPreset;
    r.endPreset = endPreset;
    r.field = field;
    return r;
}

RangeDecl RangeDecl::key(const Caption &caption, const QString &table, const QString &column,
                         const QString &picker, const QString &field, int startPreset, int endPreset)
{
    RangeDecl r;
    r.kind = Key;
    r.caption = caption;
    r.table = table;
    r.column = column;
    r.picker = picker;
    r.field = field;
    r.startPreset = startPreset;
    r.endPreset = endPreset;
    return r;
}

QStringList checkReportDecl(const ReportDecl &decl)
{
    QStringList errors;
    for (const RangeDecl &r : decl.ranges) {
        if (r.startPreset != 0 || r.endPreset != 0 || r.kind == RangeDecl::Key) {
            const QString e = checkRangePreset(r.table, r.column);
            if (!e.isEmpty())
                errors << e;
        }
        if (!r.field.isEmpty()) {
            const QString e = checkRangePreset(decl.table, r.field);
            if (!e.isEmpty())
                errors << e;
        }
    }
    if (!decl.table.isEmpty() && !db::SchemaRegistry::instance().table(decl.table))
        errors << QStringLiteral("W報表資料檔不存在:") + decl.table;
    for (const QString &o : decl.order) {
        const QString e = checkRangePreset(decl.table, o);
        if (!e.isEmpty())
            errors << e;
    }
    return errors;
}

reportwindow::reportwindow(const ReportDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
}

void reportwindow::buildControls()
{
    setWindowTitle(m_decl.title.text());
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    int n = 0;
    for (const RangeDecl &r : m_decl.ranges) {
        ++n;
        rangechooser *c = nullptr;
        if (r.kind == RangeDecl::Key) {
            auto *w = new pchoice_w(this);
            for (bgetkey *end : {w->xbeginno, w->xendno}) {
                end->pshowselect = r.table;
                end->pshowkey = r.column;
                end->pshowform = r.picker;
                end->pshoworder = r.order;
            }
            w->xbeginno->pdispvalue = r.startPreset;
            w->xendno->pdispvalue = r.endPreset;
            c = w;
        } else {
            auto *w = new pchoice_x(this);
            for (stextbox *end : {w->xbeginno, w->xendno}) {
                end->pdispselect = r.table;
                end->pdispkey = r.column;
            }
            w->xbeginno->pdispvalue = r.startPreset;
            w->xendno->pdispvalue = r.endPreset;
            c = w;
        }
        c->setObjectName(r.name.isEmpty() ? QStringLiteral("pchoice%1").arg(n) : r.name);
        if (!r.caption.zh.isEmpty())
            c->Slabel1->setText(r.caption.text());
        m_ranges << c;
        grid->addWidget(c, row++, 0, 1, 2);
    }
    for (const ChoiceDecl &ch : m_decl.choices) {
        auto *label = new QLabel(ch.caption.text(), this);
        auto *group = new opkey(this);
        group->setObjectName(ch.name);
        group->setButtonCount(int(ch.items.size()));
        for (int i = 0; i < ch.items.size(); ++i)
            group->button(i + 1)->setText(ch.items.at(i));
        group->setValue(ch.value);
        m_choices << group;
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(group, row++, 1);
    }
    lay->addLayout(grid);
    lay->addStretch();
    m_bar = new prtseter(this);
    m_bar->setRunHook([this](int mode, int first, int last, const QString &script) {
        runReport(mode, first, last, script);
    });
    lay->addWidget(m_bar);
    if (m_decl.size.isValid())
        resize(m_decl.size);
}

void reportwindow::onInit(const QVariantList &args)
{
    // A report window takes typing in its criteria: it works in mode 3.
    setMode(FormMode::Editing);
    for (rangechooser *c : m_ranges) {
        for (const QString &e : c->applyPresets())
            qWarning("%s: %s", qPrintable(formName()), qPrintable(e));
    }
    onOpened(args);
}

QString reportwindow::layoutName() const
{
    if (m_decl.layouts.isEmpty())
        return QString();
    if (m_decl.layouts.size() == 1 || m_choices.isEmpty())
        return m_decl.layouts.first();
    const int v = m_choices.first()->value();
    return m_decl.layouts.value(qBound(1, v, int(m_decl.layouts.size())) - 1);
}

QList<QVariantMap> reportwindow::reportRows()
{
    if (m_decl.rows)
        return m_decl.rows(*this);
    return tableRows();
}

QList<QVariantMap> reportwindow::tableRows() const
{
    QList<QVariantMap> rows;
    const db::TableDef *t = db::SchemaRegistry::instance().table(m_decl.table);
    db::Store *store = db::Store::current();
    if (!t || !store)
        return rows;
    QStringList where;
    QVariantList values;
    for (int i = 0; i < m_decl.ranges.size(); ++i) {
        const db::FieldDef *f = t->field(m_decl.ranges.at(i).field);
        if (!f)
            continue;
        // A typed end becomes the field's stored value; a blank end leaves its side open.
        auto stored = [f](const QString &text) -> QVariant {
            switch (f->type) {
            case db::FieldType::Date:
                return db::toStorage(*f, text::parseDate(text, app().dateFormatCode));
            case db::FieldType::Numeric:
                return db::toStorage(*f, QVariant::fromValue(text::Decimal::fromString(text)));
            default:
                return text;
            }
        };
        const QString b = m_ranges.at(i)->beginValue();
        const QString e = m_ranges.at(i)->endValue();
        if (!b.isEmpty()) {
            where << QStringLiteral("\"%1\" >= ?").arg(f->name);
            values << stored(b);
        }
        if (!e.isEmpty()) {
            where << QStringLiteral("\"%1\" <= ?").arg(f->name);
            values << stored(e);
        }
    }
    QStringList columns, order;
    for (const db::FieldDef &f : t->fields)
        columns << QLatin1Char('"') + f.name + QLatin1Char('"');
    for (const QString &o : m_decl.order) {
        if (const db::FieldDef *f = t->field(o))
            order << QLatin1Char('"') + f->name + QLatin1Char('"');
    }
    order << QStringLiteral("\"_id\"");
    QSqlQuery q(store->connection());
    q.prepare(QStringLiteral("SELECT %1 FROM \"%2\"%3 ORDER BY %4")
                  .arg(columns.join(QLatin1Char(',')), t->name,
                       where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
                       order.join(QLatin1Char(','))));
    for (const QVariant &v : values)
        q.addBindValue(v);
    if (!q.exec())
        return rows;
    while (q.next()) {
        QVariantMap row;
        for (int c = 0; c < t->fields.size(); ++c)
            row.insert(t->fields.at(c).name, db::fromStorage(t->fields.at(c), q.value(c)));
        rows << row;
    }
    return rows;
}

void reportwindow::runReport(int mode, int first, int last, const QString &exportScript)
{
    ++m_runs;
    const QList<QVariantMap> rows = reportRows();
    if (rows.isEmpty()) {
        msgbox(m_decl.noRows.text());
        return;
    }
    QStringList fields = rows.first().keys();
    if (const db::TableDef *t = m_decl.rows ? nullptr : db::SchemaRegistry::instance().table(m_decl.table)) {
        fields.clear();
        for (const db::FieldDef &f : t->fields)
            fields << f.name;
    }
    const report::ListRowSource source(rows, fields);
    int nTotpage = m_decl.nTotpage;
    xReport2(mode, layoutName(), first, last, exportScript, source, &nTotpage, this);
}

QList<QVariantMap> openReportRows(const QString &formSetName, bool *found)
{
    if (found)
        *found = false;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *r = qobject_cast<reportwindow *>(w);
        if (r && !r->isReleased() && r->formName().compare(formSetName, Qt::CaseInsensitive) == 0) {
            if (found)
                *found = true;
            return r->reportRows();
        }
    }
    return {};
}

bool registerReport(const ReportDecl &decl)
{
    const QStringList errors = checkReportDecl(decl);
    if (!errors.isEmpty()) {
        qWarning("%s: %s", qPrintable(decl.name), qPrintable(errors.join(QStringLiteral("; "))));
        return false;
    }
    FormFactory::instance().registerForm(decl.name, [decl] { return new reportwindow(decl); });
    return true;
}

} // namespace vm

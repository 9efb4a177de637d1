/*
 * Prints customers in four windows: the customer report, the roster, the birthday list and the
 * mailing labels. They all fetch through selectCustomers(), apply in memory the criteria the query
 * does not cover, and end in a report layout; the labels can also end in a CSV export. The report
 * and the labels first show their rows in a modal grid. The table for it lives on the caller's
 * stack and is reached through one shared pointer: set it, show the grid, restore the former
 * pointer, then look at cOkmark before using the rows.
 */
#include "customers/customerprints.h"

#include "common/appcontext.h"
#include "common/csvexport.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "customers/customers.h"
#include "customers/udfcondition.h"
#include "framework/formfactory.h"
#include "framework/reportwindow.h"
#include "framework/shapes.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/report/rowsource.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QLabel>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

#include <optional>

namespace vm::customers {

namespace {

// Not owned. It points at a local table of a running runReport(), so it must be reset before that
// function returns.
PrintTable *g_current = nullptr;

const QString kCtm = QStringLiteral("ctm");

const db::TableDef *ctmDef()
{
    return db::SchemaRegistry::instance().table(kCtm);
}

// In schema order; empty when the table is not registered.
QStringList ctmFields()
{
    QStringList out;
    if (const db::TableDef *t = ctmDef())
        for (const db::FieldDef &f : t->fields)
            out << f.name;
    return out;
}

// An empty date is earlier than any date.
bool dateBefore(const QDate &a, const QDate &b)
{
    // Nothing is earlier than an empty date, so two empty dates are not before each other either.
    if (!b.isValid())
        return false;
    return !a.isValid() || a < b;
}

// An empty start sets no limit, but an empty end does: each real date is later than it, so only
// undated rows pass. With a start of 2020-01-01 an undated row fails, because empty counts as
// earlier. For this reason the windows fill in the end of a range when they open.
bool inDates(const QDate &d, const QDate &from, const QDate &to)
{
    return !dateBefore(d, from) && !dateBefore(to, d);
}

// Takes off white space at the end only; leading blanks stay and count in comparisons.
QString rtrim(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

// The customers of the number range (blank ends open, each end its first 10 characters) and the
// builder's condition as one group, in `order`; every column of ctm.
QList<QVariantMap> selectCustomers(const QString &from, const QString &to, const UdfCondition &cond,
                                   const QString &order, const QString &extraWhere = {},
                                   const QVariantMap &extraValues = {})
{
    // A missing table, a missing store and a failed query all give an empty list, which callers
    // cannot tell from no match. The reason for a failed query goes to the log.
    QList<QVariantMap> rows;
    const db::TableDef *t = ctmDef();
    db::Store *store = db::Store::current();
    if (!t || !store)
        return rows;
    QStringList where, columns;
    // All values share one map of named placeholders, so extra conditions and the builder must not
    // reuse :pfrom or :pto, nor each other's names.
    QVariantMap values = extraValues;
    // The blank test ignores spaces, but the bound text is the first 10 characters as typed,
    // leading blanks included.
    if (!from.trimmed().isEmpty()) {
        where << QStringLiteral("ctmno >= :pfrom");
        values.insert(QStringLiteral(":pfrom"), from.left(10));
    }
    if (!to.trimmed().isEmpty()) {
        where << QStringLiteral("ctmno <= :pto");
        values.insert(QStringLiteral(":pto"), to.left(10));
    }
    // The parentheses matter: AND binds tighter than OR, so a condition such as a OR b would
    // otherwise let rows past the number range.
    if (cond.kind == UdfCondition::Kind::Condition) {
        where << QLatin1Char('(') + cond.sql + QLatin1Char(')');
        for (auto it = cond.values.cbegin(); it != cond.values.cend(); ++it)
            values.insert(it.key(), it.value());
    }
    if (!extraWhere.isEmpty())
        where << extraWhere;
    // Quoted so that a field named like an SQL keyword still works. The select order equals
    // t->fields, on which the index in the read loop relies.
    for (const db::FieldDef &f : t->fields)
        columns << QLatin1Char('"') + f.name + QLatin1Char('"');
    QSqlQuery q(store->connection());
    // The order and the extra condition enter the statement as text, so they must be fixed strings
    // from the code; typed input goes in through placeholders. The three-argument arg() replaces
    // in one pass, so a %1 inside a condition is left alone.
    q.prepare(QStringLiteral("SELECT %1 FROM ctm%2 ORDER BY %3")
                  .arg(columns.join(QLatin1Char(',')),
                       where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND ")),
                       order));
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        q.bindValue(it.key(), it.value());
    if (!q.exec()) {
        qWarning("ctm: %s", qPrintable(q.lastError().text()));
        return rows;
    }
    while (q.next()) {
        QVariantMap row;
        // Converted to the field's own type here, since the filters later call toDate() on the
        // values and test for Decimal.
        for (int c = 0; c < t->fields.size(); ++c)
            row.insert(t->fields.at(c).name, db::fromStorage(t->fields.at(c), q.value(c)));
        rows << row;
    }
    return rows;
}

// The windows use it as the preset end of the creation range. The date is empty when the table,
// the field or the store is missing, or when the query fails.
QDate latestCreation()
{
    db::Store *store = db::Store::current();
    const db::TableDef *t = ctmDef();
    const db::FieldDef *f = t ? t->field(QStringLiteral("datadate")) : nullptr;
    if (!store || !f)
        return {};
    QSqlQuery q(store->connection());
    if (q.exec(QStringLiteral("SELECT max(datadate) FROM ctm WHERE datadate IS NOT NULL AND datadate <> ''")) && q.next())
        return db::fromStorage(*f, q.value(0)).toDate();
    return {};
}

// A whole number of a row's value (numeric columns come as decimals).
int wholeOf(const QVariant &v)
{
    // Decimal is a type of the program's own, which QVariant::toInt() cannot be relied on to
    // convert, so it is unpacked and rounded here.
    if (v.userType() == qMetaTypeId<text::Decimal>())
        return int(qRound64(v.value<text::Decimal>().toDouble()));
    return v.toInt();
}

QDate dateOf(const QVariantMap &row, const char *field)
{
    return row.value(QLatin1String(field)).toDate();
}

// Blank input is the empty date, which inDates() treats as an open start but as a closing end.
QDate inputDate(const QString &text)
{
    return text.trimmed().isEmpty() ? QDate() : text::parseDate(text, app().dateFormatCode);
}

// The sex of the first customer with that number (no row when there is none); not ok, with the
// store's reason, when the customer file cannot be read.
db::QueryResult sexOf(const QString &ctmno)
{
    // Without a store the answer counts as a successful read with no row. Trailing blanks are
    // ignored on both sides, and the lowest _id decides when a number occurs twice.
    db::Store *store = db::Store::current();
    if (!store)
        return db::QueryResult::done();
    return db::runQuery(store->connection(),
                        QStringLiteral("SELECT sex FROM ctm WHERE rtrim(ctmno) = rtrim(?) ORDER BY _id LIMIT 1"), {ctmno});
}

// The row source and the page count are locals, so xReport2() may use them only during the call.
void output(reportwindow *w, int mode, const QString &layout, int first, int last,
            const QString &exportScript, const QList<QVariantMap> &rows, const QStringList &fields,
            int nTotpage = -1)
{
    const report::ListRowSource source(rows, fields);
    xReport2(mode, layout, first, last, exportScript, source, &nTotpage, w);
}

// ---- the list windows ctmcho and plabbroc --------------------------------------------------

// A column of a list window: a text, the tick (1/0) or the count (0-999).
struct ListColumn {
    enum Kind { Text, Tick, Count };
    QString field;
    QString caption;
    Kind kind = Text;
};

// The count column takes whole numbers 0 to 999 only.
class CountDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Limits typing in the cell. An emptied cell is allowed and is read back as 0 by rowAt().
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *e = new QLineEdit(parent);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,3}")), e));
        return e;
    }
};

// A modal grid over the current print table: editable columns, insert / delete / copy rows,
// confirm and cancel (cOkmark '2'); no close box.
class PrintList : public stdforms
{
public:
    // The columns decide the look and the reading back. With toggle set there is one more button
    // that ticks or clears all rows, which makes sense only with a Tick column.
    PrintList(const QString &name, const QString &title, QList<ListColumn> columns, bool toggle)
        : stdforms(name), m_title(title), m_columns(std::move(columns)), m_toggle(toggle)
    {
    }
    bool isModalWindow() const override { return true; }

protected:
    void buildControls() override
    {
        setWindowTitle(m_title);
        auto *lay = new QVBoxLayout(this);
        m_grid = new QTableWidget(0, int(m_columns.size()), this);
        m_grid->setObjectName(QStringLiteral("grid"));
        QStringList captions;
        for (int c = 0; c < m_columns.size(); ++c) {
            captions << m_columns.at(c).caption;
            if (m_columns.at(c).kind == ListColumn::Count)
                m_grid->setItemDelegateForColumn(c, new CountDelegate(m_grid));
        }
        m_grid->setHorizontalHeaderLabels(captions);
        m_grid->horizontalHeader()->setStretchLastSection(true);
        lay->addWidget(m_grid);
        auto *buttons = new QHBoxLayout;
        // Creates a button, adds it to the row and names it; buttons therefore appear in the order
        // of these calls.
        auto button = [&](const char *name, const QString &text) {
            auto *b = new QPushButton(text, this);
            b->setObjectName(QLatin1String(name));
            buttons->addWidget(b);
            return b;
        };
        connect(button("insertRow", tr2("插入", "Insert")), &QPushButton::clicked, this, [this] {
            // Below the current row, or at the end when no row is current.
            const int at = m_grid->currentRow() < 0 ? m_grid->rowCount() : m_grid->currentRow() + 1;
            insertRow(at, {});
            m_grid->setCurrentCell(at, 0);
        });
        connect(button("deleteRow", tr2("刪除", "Delete")), &QPushButton::clicked, this, [this] {
            if (m_grid->currentRow() >= 0)
                m_grid->removeRow(m_grid->currentRow());
        });
        connect(button("copyRow", tr2("複製", "Copy")), &QPushButton::clicked, this, [this] {
            // The copy goes to the end, not beside its source. rowAt() brings along the edits made
            // so far and the columns that are not shown.
            if (m_grid->currentRow() >= 0)
                insertRow(m_grid->rowCount(), rowAt(m_grid->currentRow()));
        });
        if (m_toggle)
            connect(button("toggleAll", QStringLiteral("...")), &QPushButton::clicked, this, [this] {
                // The first row decides for all and is read before the loop changes it: ticks
                // 1,0,1 all become 0, and 0,1,1 all become 1.
                const bool firstTicked = m_grid->rowCount() > 0 && tickOf(0) && tickOf(0)->isChecked();
                for (int r = 0; r < m_grid->rowCount(); ++r)
                    if (QCheckBox *t = tickOf(r))
                        t->setChecked(!firstTicked);
            });
        buttons->addStretch();
        connect(button("confirm", tr2("確定", "OK")), &QPushButton::clicked, this, [this] { finish(false); });
        connect(button("cancel", tr2("取消", "Cancel")), &QPushButton::clicked, this, [this] { finish(true); });
        lay->addLayout(buttons);
        resize(680, 420);
    }

    void onInit(const QVariantList &) override
    {
        // Taken once at the start, so the caller must set the table before showForm(). Without one
        // the grid stays empty and finish() merely closes the window.
        m_table = currentPrintTable();
        if (!m_table)
            return;
        for (const QVariantMap &row : std::as_const(m_table->rows))
            insertRow(m_grid->rowCount(), row);
        // The grid shows one blank row when there is none.
        if (m_grid->rowCount() == 0)
            insertRow(0, {});
        // The remembered position is clamped to the rows that exist. If the blank row is left in
        // place it goes back to the caller, who must pass over it: its tick is off, and labels()
        // drops rows without a number.
        m_grid->setCurrentCell(qBound(0, m_table->current, m_grid->rowCount() - 1), 0);
    }

private:
    // The check box sits inside a plain widget that gives it margins, so it is looked up as a
    // child of the cell's widget. Null when the list has no Tick column.
    QCheckBox *tickOf(int r) const
    {
        for (int c = 0; c < m_columns.size(); ++c)
            if (m_columns.at(c).kind == ListColumn::Tick)
                return m_grid->cellWidget(r, c)->findChild<QCheckBox *>();
        return nullptr;
    }

    void insertRow(int at, const QVariantMap &row)
    {
        m_grid->insertRow(at);
        for (int c = 0; c < m_columns.size(); ++c) {
            const ListColumn &col = m_columns.at(c);
            if (col.kind == ListColumn::Tick) {
                // The cell widget only lies on top; the item below keeps the cell present for
                // item(), as in the other columns.
                m_grid->setItem(at, c, new QTableWidgetItem);
                auto *cell = new QWidget(m_grid);
                auto *cl = new QHBoxLayout(cell);
                cl->setContentsMargins(4, 0, 4, 0);
                auto *tick = new QCheckBox(QStringLiteral("選擇"), cell);
                // Exactly 1 is a tick. A row inserted blank has no value, reads as 0 and starts
                // unticked.
                tick->setChecked(row.value(col.field).toInt() == 1);
                cl->addWidget(tick);
                m_grid->setCellWidget(at, c, cell);
            } else {
                const QVariant v = row.value(col.field);
                m_grid->setItem(at, c, new QTableWidgetItem(col.kind == ListColumn::Count ? QString::number(v.toInt())
                                                                                         : v.toString()));
            }
        }
        // The whole row is kept with the item in column 0, so customer columns that the grid does
        // not show survive until rowAt() puts them back. Column 0 must therefore always have an
        // item.
        m_grid->item(at, 0)->setData(Qt::UserRole, row);
    }

    // Starts from the stored row and lays the visible cells over it, so edits win. A row inserted
    // by hand yields the grid's columns and nothing more.
    QVariantMap rowAt(int r) const
    {
        QVariantMap row = m_grid->item(r, 0)->data(Qt::UserRole).toMap();
        for (int c = 0; c < m_columns.size(); ++c) {
            const ListColumn &col = m_columns.at(c);
            if (col.kind == ListColumn::Tick)
                row.insert(col.field, tickOf(r)->isChecked() ? 1 : 0);
            else if (col.kind == ListColumn::Count)
                row.insert(col.field, m_grid->item(r, c)->text().toInt());
            else
                row.insert(col.field, m_grid->item(r, c)->text());
        }
        return row;
    }

    // Cancel leaves the caller's rows as they were and sets the mark "2". OK replaces them with
    // the grid's rows and does not touch the mark, so the caller tells the two apart by "2" alone.
    void finish(bool cancelled)
    {
        if (m_table) {
            if (cancelled) {
                m_table->cOkmark = QStringLiteral("2");
            } else {
                m_table->rows.clear();
                // Reads the cells, so it has to come before release().
                for (int r = 0; r < m_grid->rowCount(); ++r)
                    m_table->rows << rowAt(r);
            }
        }
        release();
    }

    QString m_title;
    QList<ListColumn> m_columns;
    bool m_toggle = false;
    QTableWidget *m_grid = nullptr;
    // Borrowed from the caller, who outlives this modal window.
    PrintTable *m_table = nullptr;
};

// The tick column is bound to the field sex. CustomerPrint overwrites that field with 1 before the
// list opens and fetches the real value afterwards.
stdforms *makeTickList()
{
    return new PrintList(QStringLiteral("ctmcho"), QStringLiteral("客戶代號選擇列印"),
                         {{QStringLiteral("ctmno"), QStringLiteral("客  戶  代  號")},
                          {QStringLiteral("ctmname"), QStringLiteral("客      戶       名       稱")},
                          {QStringLiteral("sex"), QStringLiteral("是否列印"), ListColumn::Tick}},
                         true);
}

// The name, address and contact can be edited here, and the labels are built from the edited text.
// The customer file itself is not written.
stdforms *makeCountList()
{
    return new PrintList(QStringLiteral("plabbroc"), QStringLiteral("客戶郵寄標籤列印"),
                         {{QStringLiteral("ctmno"), QStringLiteral("客戶代號")},
                          {QStringLiteral("ctmname"), QStringLiteral("客戶名稱")},
                          {QStringLiteral("prnqty"), QStringLiteral("列印次數"), ListColumn::Count},
                          {QStringLiteral("addressc"), QStringLiteral(" 地址")},
                          {QStringLiteral("attention"), QStringLiteral("連絡人")}},
                         false);
}

// ---- pctm --------------------------------------------------------------------------------------

QString remarkCaption(int n)
{
    // n runs from 1 to 4, as it indexes this table with n - 1. An empty setting, or one that
    // begins with 0, falls back to the caption listed here.
    static const char *const zh[] = {"備註說明一", "備註說明二", "備註說明三", "備註說明四"};
    const QString s = setting(QStringLiteral("customer_remark_caption_%1").arg(n));
    if (s.isEmpty() || s.startsWith(QLatin1Char('0')))
        return QString::fromUtf8(zh[n - 1]);
    return s.trimmed();
}

// Null when the window has no panel or one of another type; selected() then goes on with a default
// condition.
UdfConditionPanel *udfPanel(const reportwindow &w)
{
    return qobject_cast<UdfConditionPanel *>(w.panel());
}

// Named in the declaration as the function that builds the panel. The window is the panel's parent
// and so deletes it.
QWidget *makeUdfPanel(reportwindow &w)
{
    auto *p = new UdfConditionPanel(&w);
    p->setObjectName(QStringLiteral("udfpanel"));
    if (db::Store *store = db::Store::current())
        p->setDatabase(store->connection());
    return p;
}

ReportDecl pctmDecl()
{
    ReportDecl d;
    d.name = QStringLiteral("pctm");
    d.title = "客戶基本資料列印";
    d.ranges = {RangeDecl::key("客戶代號 從", kCtm, QStringLiteral("ctmno"), QStringLiteral("seekctm"), {}, 1, 2),
                RangeDecl::dates("出生日期 從", QStringLiteral("birth")),
                RangeDecl::dates("建檔日期 從", QStringLiteral("created"))};
    d.ranges[0].order = QStringLiteral("ctmn");
    d.ranges[1].emptyStart = true;
    d.ranges[2].emptyStart = true;
    d.texts = {TextDecl{QStringLiteral("addressc"), "地        址", 120},
               TextDecl{QStringLiteral("ctmname"), "客戶名稱", 60},
               TextDecl{QStringLiteral("ctmname2"), "公司名稱", 60},
               TextDecl{QStringLiteral("birthmonth"), "出生月份", 2, true, 0}};
    d.notes = {NoteDecl{"(0表全部)", 0}};
    // The captions stay blank here because they come from the settings; onOpened() fills them in.
    for (int i = 1; i <= 4; ++i)
        d.texts << TextDecl{QStringLiteral("sysfld0%1").arg(i), Caption{}, 20};
    d.combos = {ComboDecl{QStringLiteral("ckindno"), "客戶類別", QStringLiteral("ckind"), QStringLiteral("ckindno")}};
    d.choices = {ChoiceDecl{QStringLiteral("opkey1"), "列印方式", {QStringLiteral("一 般"), QStringLiteral("地 址"), QStringLiteral("電話加傳真")}}};
    d.layouts = {QStringLiteral("rpctm"), QStringLiteral("rpctm1"), QStringLiteral("rpctm3")};
    d.panel = makeUdfPanel;
    d.noRows = "W無列印資料!";
    d.modal = true;
    return d;
}

// selected() gathers the rows, runReport() lets the user tick them and prints the ticked ones.
// During the tick list the field sex is on loan as the tick.
class CustomerPrint : public reportwindow
{
public:
    CustomerPrint() : reportwindow(pctmDecl()) {}

    // The rows of the criteria before the tick list (step 1 to 3); nullopt: incomplete builder.
    std::optional<QList<QVariantMap>> selected()
    {
        // Checked before the query, so an unfinished condition costs no read, and runReport()
        // returns without showing the list.
        const UdfCondition cond = udfPanel(*this) ? udfPanel(*this)->build() : UdfCondition{};
        if (cond.kind == UdfCondition::Kind::Incomplete)
            return std::nullopt;
        const ReportInputs in = inputs();
        // Only the number range and the builder's condition are in the query; the remaining
        // criteria are applied row by row below.
        QList<QVariantMap> rows = selectCustomers(range(1)->beginValue(), range(1)->endValue(), cond,
                                                  QStringLiteral("ctmno, _id"));
        const QDate bFrom = inputDate(range(2)->beginValue()), bTo = inputDate(range(2)->endValue());
        const QDate cFrom = inputDate(range(3)->beginValue()), cTo = inputDate(range(3)->endValue());
        // 0 means all months. Text that is not a number also becomes 0.
        const int month = in.text(QStringLiteral("birthmonth")).toInt();
        const QString kind = in.text(QStringLiteral("ckindno"));
        QList<QVariantMap> out;
        for (const QVariantMap &r : std::as_const(rows)) {
            // A match anywhere in the field, with case respected; an empty input matches every
            // row.
            auto contains = [&](const char *input, const char *field) {
                const QString typed = in.text(QLatin1String(input));
                return typed.isEmpty() || r.value(QLatin1String(field)).toString().contains(typed, Qt::CaseSensitive);
            };
            if (!contains("addressc", "addressc") || !contains("ctmname", "ctmname") || !contains("ctmname2", "ctmname2"))
                continue;
            const QDate birth = dateOf(r, "birthdate");
            // With an open start, the end at today and month 0, a customer without a birth date is
            // kept. Month 5 drops that customer, since a month can only be compared on a real
            // date.
            if (!inDates(birth, bFrom, bTo) || (month != 0 && (!birth.isValid() || birth.month() != month)))
                continue;
            bool remarks = true;
            for (int i = 1; i <= 4; ++i) {
                const QString typed = in.text(QStringLiteral("sysfld0%1").arg(i));
                // Unlike the names and the address, a remark must match as a whole; only blanks at
                // the end of the stored text are ignored.
                if (!typed.isEmpty() && rtrim(r.value(QStringLiteral("sysfld0%1").arg(i)).toString()) != typed)
                    remarks = false;
            }
            if (!remarks)
                continue;
            if (!kind.isEmpty() && r.value(QStringLiteral("ckindno")).toString().trimmed() != kind)
                continue;
            if (!inDates(dateOf(r, "datadate"), cFrom, cTo))
                continue;
            out << r;
        }
        return out;
    }

    // Builds the table for the tick list, waits for it, then prints. An incomplete condition, a
    // cancelled list, a failed read or an empty selection ends the run before any output.
    void runReport(int mode, int first, int last, const QString &exportScript) override
    {
        const auto rows = selected();
        if (!rows)
            return;
        PrintTable table;
        table.fields = ctmFields();
        // telmsg is not a field of ctm. It is added to the names here and to each row below, so
        // that both agree for the report.
        table.fields << QStringLiteral("telmsg");
        for (QVariantMap r : *rows) {
            // All rows start ticked. The real sex is lost in these copies, which is why it is read
            // again later.
            r.insert(QStringLiteral("sex"), 1);
            r.insert(QStringLiteral("telmsg"), QString());
            table.rows << r;
        }
        // The former pointer is put back right after the modal list closes, before any return, so
        // it cannot be left pointing at this local table.
        PrintTable *before = currentPrintTable();
        setCurrentPrintTable(&table);
        showForm(QStringLiteral("ctmcho"));
        setCurrentPrintTable(before);
        if (table.cOkmark == QLatin1String("2"))
            return;
        QList<QVariantMap> printed;
        for (QVariantMap r : std::as_const(table.rows)) {
            // Also passes over the blank row that the list shows when nothing was selected, unless
            // it was ticked.
            if (r.value(QStringLiteral("sex")).toInt() == 0)
                continue;
            // Looked up by the number now in the grid. If the user changed that number, the sex
            // belongs to the new one while the other columns stay those of the original row.
            const db::QueryResult sex = sexOf(r.value(QStringLiteral("ctmno")).toString());
            // One failed read ends the whole print, so no report appears with the tick standing in
            // for a sex.
            if (shownAsFailed(QStringLiteral("ctm"), sex))
                return;
            r.insert(QStringLiteral("sex"), sex.value(QStringLiteral("sex")).toInt());
            printed << r;
        }
        if (printed.isEmpty()) {
            msgbox(tr2("W無列印資料!", "W無列印資料!"));
            return;
        }
        output(this, mode, layoutName(), first, last, exportScript, printed, table.fields);
    }

protected:
    // The range ends must be filled in: inDates() would let only undated customers through an
    // empty end. Birth dates end today, creation dates at the newest one on file.
    void onOpened(const QVariantList &) override
    {
        const QString today = text::formatDate(app()._xtoday, app().dateFormatCode);
        range(2)->begin()->clear();
        range(2)->end()->setText(today);
        range(3)->begin()->clear();
        range(3)->end()->setText(text::formatDate(latestCreation(), app().dateFormatCode));
        // 0 selects all months.
        textInput(QStringLiteral("birthmonth"))->setText(QStringLiteral("0"));
        // The remark inputs are captioned from the settings.
        for (int i = 1; i <= 4; ++i) {
            if (QLabel *l = textCaption(QStringLiteral("sysfld0%1").arg(i)))
                l->setText(remarkCaption(i));
        }
    }
};

// ---- pctmlist and pbirth -------------------------------------------------------------------

// The rows of a list: number range, address and category in the query (bound), the creation
// dates after it.
QList<QVariantMap> listRows(reportwindow &w, const QString &order)
{
    // Shared by the roster and the birthday list, which differ here only in the order. Both
    // windows must have their creation dates as range 2.
    const ReportInputs in = w.inputs();
    QStringList where;
    QVariantMap values;
    const QString address = in.text(QStringLiteral("addressc"));
    if (!address.isEmpty()) {
        where << QStringLiteral("instr(addressc, :paddr) > 0");
        values.insert(QStringLiteral(":paddr"), address);
    }
    const QString kind = in.text(QStringLiteral("ckindno"));
    if (!kind.isEmpty()) {
        where << QStringLiteral("rtrim(ckindno) = :pkind");
        values.insert(QStringLiteral(":pkind"), kind);
    }
    const QList<QVariantMap> rows = selectCustomers(w.range(1)->beginValue(), w.range(1)->endValue(), {}, order,
                                                    where.join(QStringLiteral(" AND ")), values);
    // Done after the query because undated rows follow the rules of inDates(), which depend on
    // whether the ends are empty.
    const QDate from = inputDate(w.range(2)->beginValue()), to = inputDate(w.range(2)->endValue());
    QList<QVariantMap> out;
    for (const QVariantMap &r : rows)
        if (inDates(dateOf(r, "datadate"), from, to))
            out << r;
    return out;
}

// In the order of the row ids instead of the customer numbers.
QList<QVariantMap> rosterRows(reportwindow &w)
{
    return listRows(w, QStringLiteral("_id"));
}

QList<QVariantMap> birthdayRows(reportwindow &w)
{
    const ReportInputs in = w.inputs();
    // Compared exactly, so 0 does not mean all months here, unlike in the customer report: a
    // customer without a birth date counts as month 0 and is the one that 0 finds.
    const int month = in.text(QStringLiteral("birthmonth")).toInt();
    const int sex = in.value(QStringLiteral("opsex")).toInt();
    QList<QVariantMap> out;
    for (const QVariantMap &r : listRows(w, QStringLiteral("ctmno, _id"))) {
        const QDate birth = dateOf(r, "birthdate");
        if ((birth.isValid() ? birth.month() : 0) != month)
            continue;
        // 1 and 2 are compared with the stored sex; with the third choice the test is skipped and
        // everyone passes.
        if ((sex == 1 || sex == 2) && wholeOf(r.value(QStringLiteral("sex"))) != sex)
            continue;
        out << r;
    }
    return out;
}

// The common part of both list declarations. Callers add their texts, layouts and row function,
// and must leave range 2 as the creation dates, since listRows() and CustomerList address it by
// number.
ReportDecl listDecl(const QString &name, const Caption &title, const Caption &kindCaption)
{
    ReportDecl d;
    d.name = name;
    d.title = title;
    d.ranges = {RangeDecl::key("客戶代號 從", kCtm, QStringLiteral("ctmno"), QStringLiteral("seekctm"), {}, 0, 2),
                RangeDecl::dates("建檔日期 從", QStringLiteral("created"))};
    d.ranges[0].order = QStringLiteral("ctmn");
    d.ranges[1].emptyStart = true;
    d.combos = {ComboDecl{QStringLiteral("ckindno"), kindCaption, QStringLiteral("ckind"), QStringLiteral("ckindno")}};
    return d;
}

ReportDecl pctmlistDecl()
{
    ReportDecl d = listDecl(QStringLiteral("pctmlist"), "客戶名冊資料報表", "客戶類別");
    d.texts = {TextDecl{QStringLiteral("addressc"), "地        址", 120}};
    d.layouts = {QStringLiteral("rpctmlist")};
    // The window is handed its row function, so CustomerList needs no runReport() of its own.
    d.rows = rosterRows;
    d.noRows = "W無列印資料!";
    return d;
}

ReportDecl pbirthDecl()
{
    ReportDecl d = listDecl(QStringLiteral("pbirth"), "客戶生日名冊報表", "會員類別");
    d.texts = {TextDecl{QStringLiteral("birthmonth"), "生日月份", 2, true}};
    d.notes = {NoteDecl{"(1-12)", 0}};
    d.choices = {ChoiceDecl{QStringLiteral("opsex"), "性        別", {QStringLiteral("男"), QStringLiteral("女"), QStringLiteral("全部")}, 3}};
    d.layouts = {QStringLiteral("rpbirth")};
    d.rows = birthdayRows;
    d.noRows = "S 查無資料";
    d.modal = true;
    return d;
}

// Serves the roster as it is and the birthday list as a base. It presets the creation range, open
// at the start and ending with the newest date on file.
class CustomerList : public reportwindow
{
public:
    explicit CustomerList(const ReportDecl &decl) : reportwindow(decl) {}

protected:
    void onOpened(const QVariantList &) override
    {
        range(2)->begin()->clear();
        range(2)->end()->setText(text::formatDate(latestCreation(), app().dateFormatCode));
    }
};

// Adds to the base window the current month as a preset and a customer query on the two ends of
// the number range.
class BirthdayList : public CustomerList
{
public:
    BirthdayList() : CustomerList(pbirthDecl()) {}

    // A right click on a range end: the customer query, its pick into that end.
    void queryInto(QLineEdit *end)
    {
        // The text already typed goes along to the query. NOSHOW or a blank answer leaves the
        // field unchanged.
        const QString code = showForm(QStringLiteral("ctmsfmt"), {end->text()});
        if (code != QLatin1String("NOSHOW") && !code.trimmed().isEmpty())
            end->setText(code.trimmed());
    }

protected:
    void onOpened(const QVariantList &args) override
    {
        // The base call comes first and sets the creation range; without it the end would stay
        // unset.
        CustomerList::onOpened(args);
        // Padded to two digits: March gives 03.
        textInput(QStringLiteral("birthmonth"))->setText(QStringLiteral("%1").arg(app()._xtoday.month(), 2, 10, QLatin1Char('0')));
        for (QLineEdit *end : {range(1)->begin(), range(1)->end()}) {
            end->setToolTip(QStringLiteral("按滑鼠二下可瀏覽資料,按滑鼠右鍵可查詢客戶資料"));
            end->installEventFilter(this);
        }
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Returning true stops the event, so the line edit's own context menu does not open as
        // well.
        if (event->type() == QEvent::ContextMenu) {
            // The filter sees events of whatever object it is installed on, so the sender is
            // compared with the two range ends before acting.
            if (auto *end = qobject_cast<QLineEdit *>(watched);
                end && (end == range(1)->begin() || end == range(1)->end())) {
                queryInto(end);
                return true;
            }
        }
        return reportwindow::eventFilter(watched, event);
    }
};

// ---- plabelc -----------------------------------------------------------------------------------

ReportDecl plabelcDecl()
{
    ReportDecl d;
    d.name = QStringLiteral("plabelc");
    d.title = "客戶郵寄標籤列印";
    d.ranges = {RangeDecl::key("客戶代號 從", kCtm, QStringLiteral("ctmno"), QStringLiteral("seekctm"), {}, 0, 2)};
    d.ranges[0].order = QStringLiteral("ctmn");
    d.texts = {TextDecl{QStringLiteral("addressc"), "公司地址", 120}};
    d.choices = {ChoiceDecl{QStringLiteral("oppaper"), "紙張格式", {QStringLiteral("連續標籤紙"), QStringLiteral("A4 標籤紙")}}};
    d.layouts = {QStringLiteral("lplabelt"), QStringLiteral("lplabelc")};
    // The last two combos draw on the same table, one by the area's name and one by its number,
    // with the two columns swapped. selected() compares each with its own customer field, placeno
    // or areano.
    d.combos = {ComboDecl{QStringLiteral("ckindno"), "客戶類別", QStringLiteral("ckind"), QStringLiteral("ckindno")},
                ComboDecl{QStringLiteral("placeno"), "區        別", QStringLiteral("ctmarea"), QStringLiteral("areaname"), 0,
                          {QStringLiteral("areaname"), QStringLiteral("areano")}},
                ComboDecl{QStringLiteral("areano"), "郵遞區號", QStringLiteral("ctmarea"), QStringLiteral("areano"), 0,
                          {QStringLiteral("areano"), QStringLiteral("areaname")}}};
    d.panel = makeUdfPanel;
    return d;
}

// The five columns of a label.
const QStringList &labelFields()
{
    // The order is also the column order of the CSV export.
    static const QStringList f{QStringLiteral("ctmno"), QStringLiteral("ctmname"), QStringLiteral("attention"),
                               QStringLiteral("addressc"), QStringLiteral("areano")};
    return f;
}

// selected() gives each customer a preset count, the count list lets the user change it, and
// labels() turns the counts into repeated rows. Those rows go to a layout or to the CSV export.
class LabelPrint : public reportwindow
{
public:
    LabelPrint() : reportwindow(plabelcDecl()) {}

    // The selection before the count list; nullopt: incomplete builder.
    std::optional<QList<QVariantMap>> selected()
    {
        const UdfCondition cond = udfPanel(*this) ? udfPanel(*this)->build() : UdfCondition{};
        if (cond.kind == UdfCondition::Kind::Incomplete)
            return std::nullopt;
        const ReportInputs in = inputs();
        QString where;
        QVariantMap values;
        const QString address = in.text(QStringLiteral("addressc"));
        if (!address.isEmpty()) {
            where = QStringLiteral("instr(addressc, :paddr) > 0");
            values.insert(QStringLiteral(":paddr"), address);
        }
        const QList<QVariantMap> rows = selectCustomers(range(1)->beginValue(), range(1)->endValue(), cond,
                                                        QStringLiteral("_id"), where, values);
        // The setting works the other way round from what its value suggests: "0" presets 1 label
        // per customer, anything else presets 0, and then nothing prints until counts are entered.
        const int preset = settingIs(QStringLiteral("label_preset_one"), QLatin1StringView("0")) ? 1 : 0;
        const QString kind = in.text(QStringLiteral("ckindno"));
        const QString place = in.text(QStringLiteral("placeno"));
        const QString area = in.text(QStringLiteral("areano"));
        QList<QVariantMap> out;
        for (QVariantMap r : rows) {
            // An empty input excludes nobody. Otherwise the stored value must equal the input,
            // trailing blanks in the record aside.
            auto differs = [&r](const QString &input, const char *field) {
                return !input.isEmpty() && rtrim(r.value(QLatin1String(field)).toString()) != input;
            };
            if (differs(kind, "ckindno") || differs(place, "placeno") || differs(area, "areano"))
                continue;
            r.insert(QStringLiteral("prnqty"), preset);
            out << r;
        }
        return out;
    }

    // The label rows of the confirmed list: each row's count of copies in a row.
    static QList<QVariantMap> labels(const QList<QVariantMap> &rows)
    {
        QList<QVariantMap> out;
        for (const QVariantMap &r : rows) {
            // Drops the blank row of an empty list and rows inserted without a number.
            if (r.value(QStringLiteral("ctmno")).toString().trimmed().isEmpty())
                continue;
            QVariantMap label;
            for (const QString &f : labelFields())
                label.insert(f, r.value(f).toString());
            label.insert(QStringLiteral("prnqty"), 0);
            // Clamped again although the grid's editor allows three digits, because this function
            // takes rows from its caller as they come.
            for (int i = 0; i < qBound(0, r.value(QStringLiteral("prnqty")).toInt(), 999); ++i)
                out << label;
        }
        return out;
    }

    void runReport(int mode, int, int, const QString &exportScript) override
    {
        const AppContext &a = app();
        // A named local, so it lives until the function returns and spans the count list and the
        // output() call.
        const ReportRunVariables company({{QStringLiteral("xTitle"), a._xtitle}, {QStringLiteral("xEtitle"), a._xetitle},
                                          {QStringLiteral("xAddress"), a._xaddress}, {QStringLiteral("xEaddress1"), a._xeaddress1},
                                          {QStringLiteral("xEaddress2"), a._xeaddress2}, {QStringLiteral("xMail"), a._xmail},
                                          {QStringLiteral("xFax"), a._xfax}, {QStringLiteral("xTel"), a._xtel}});
        const auto rows = selected();
        if (!rows)
            return;
        PrintTable table;
        table.fields = ctmFields();
        table.fields << QStringLiteral("prnqty");
        table.rows = *rows;
        // The same exchange as in the customer report: the shared pointer refers to the local
        // table only while the modal list is open.
        PrintTable *before = currentPrintTable();
        setCurrentPrintTable(&table);
        showForm(QStringLiteral("plabbroc"));
        setCurrentPrintTable(before);
        if (table.cOkmark == QLatin1String("2"))
            return;
        const QList<QVariantMap> out = labels(table.rows);
        // Modes 1 and 2 go to the report layout. Every other mode falls through to the CSV export,
        // where the page arguments play no part.
        if (mode == 1 || mode == 2) {
            // Every label: no page range.
            output(this, mode, layoutName(), 0, 0, exportScript, out, table.fields);
            return;
        }
        // Values are placed in the order of labelFields(), so the cells of each line agree with
        // the field names set here.
        TableRows csv;
        csv.fields = labelFields();
        for (const QVariantMap &r : out) {
            QVariantList line;
            for (const QString &f : labelFields())
                line << r.value(f);
            csv.rows << line;
        }
        // The sheet shows the label rows alone; the file keeps its first line.
        m_lastCsv = exportRawCsvRowsOnly(csv);
    }

    // The answer of the latest export. A run that was cancelled or went to a layout leaves it as
    // it was.
    QString lastCsv() const { return m_lastCsv; }

protected:
    void onOpened(const QVariantList &) override
    {
        // bar()->button() may give null, hence the test.
        if (QAbstractButton *b = bar()->button(prtseter::exportbtn)) {
            b->setEnabled(false);
            b->hide();
        }
    }

private:
    QString m_lastCsv;
};

} // namespace

// Null while no print has a list open.
PrintTable *currentPrintTable()
{
    return g_current;
}

// Takes no ownership. A caller saves the former pointer first and restores it before its own table
// goes out of scope.
void setCurrentPrintTable(PrintTable *table)
{
    g_current = table;
}

// Makes the windows available by name. The two grids come first and have no declaration to check;
// runReport() opens them as ctmcho and plabbroc, so these names must stay in step.
void registerCustomerPrints()
{
    FormFactory::instance().registerForm(QStringLiteral("ctmcho"), makeTickList);
    FormFactory::instance().registerForm(QStringLiteral("plabbroc"), makeCountList);
    // A refused declaration is logged and its window left unregistered, while the others still go
    // ahead. The declaration is built again each time the window is constructed.
    if (const QStringList refused = checkReportDecl(pctmDecl()); refused.isEmpty())
        registerShape<CustomerPrint>(QStringLiteral("pctm"));
    else
        qWarning("pctm: %s", qPrintable(refused.join(QLatin1Char(' '))));
    // Registered through a lambda because CustomerList needs a declaration as its argument,
    // whereas the other three windows construct without one.
    if (const QStringList refused = checkReportDecl(pctmlistDecl()); refused.isEmpty())
        FormFactory::instance().registerForm(QStringLiteral("pctmlist"), [] { return new CustomerList(pctmlistDecl()); });
    else
        qWarning("pctmlist: %s", qPrintable(refused.join(QLatin1Char(' '))));
    if (const QStringList refused = checkReportDecl(pbirthDecl()); refused.isEmpty())
        registerShape<BirthdayList>(QStringLiteral("pbirth"));
    else
        qWarning("pbirth: %s", qPrintable(refused.join(QLatin1Char(' '))));
    if (const QStringList refused = checkReportDecl(plabelcDecl()); refused.isEmpty())
        registerShape<LabelPrint>(QStringLiteral("plabelc"));
    else
        qWarning("plabelc: %s", qPrintable(refused.join(QLatin1Char(' '))));
}

} // namespace vm::customers

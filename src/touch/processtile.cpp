/*
 * Adds a touched goods to the open order, either as one plain line or, when its prmark is not 0,
 * as a main line with a sub-line for each chosen recipe step. click takes a TwinClick through a
 * fixed order: begin, customer, goods, lines, totals, tax, boxes and pole display, with the state
 * of the click held in that object. For process goods, recipe copies the recipe rows into a
 * temporary SQLite table, opens an outside form on it and then reads both the table and the form's
 * answer. Quantity and text widths are checked before the first line is written, so a cancelled or
 * refused form adds no line.
 */
#include "touch/processtile.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "platform/db/bufferedview.h"
#include "platform/db/collation.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "platform/text/trim.h"
#include "touch/records.h"
#include "touch/touchsettings.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace vm::touch {

namespace {

db::FieldDef field(const char *name, db::FieldType type, int width, int decimals = 0)
{
    return {QString::fromLatin1(name), type, width, decimals};
}

// The recipe table of one process-goods pick: a SQLite file at a temporary path holding one
// table of that path's name, closed when the pick ends (the click's TouchRun erases its files).
class RecipeTable
{
public:
    // Works out names and columns; no file is opened until create. For a temporary path ending in
    // Ab1 the file is Ab1.db and the table is ab1.
    explicit RecipeTable(const QString &path) : m_path(path + QStringLiteral(".db")), m_name(QFileInfo(path).fileName().toLower())
    {
        m_def.name = m_name;
        // The columns of prbitem come first, then the step name and the working columns. The order
        // matters, because create binds its values by position in this list.
        if (const db::TableDef *p = touchTableDef(QStringLiteral("prbitem")))
            m_def.fields = p->fields;
        const db::TableDef *m = touchTableDef(QStringLiteral("makei"));
        const db::FieldDef *mkname = m ? m->field(QStringLiteral("mkname")) : nullptr;
        // Uses the width makei gives the step name, or 40 characters if that definition is not
        // found.
        m_def.fields << (mkname ? *mkname : field("mkname", db::FieldType::Char, 40));
        m_def.fields << field("chomk", db::FieldType::Numeric, 1) << field("saleprice", db::FieldType::Numeric, 14, 4)
                     << field("mkspec2", db::FieldType::Char, kRecipeListWidth)
                     << field("pklist2", db::FieldType::Char, kRecipeListWidth)
                     << field("pklist3", db::FieldType::Char, kRecipeListWidth);
        // Qt keeps connections by name, so the table's name is built in to keep this one apart
        // from the others.
        m_connection = QStringLiteral("recipe_") + m_name;
    }
    ~RecipeTable()
    {
        // The check covers a table for which create was never called, as when reading the steps
        // failed. The database handle is a temporary that ends with its statement, because
        // removeDatabase expects no handle to be in use.
        if (QSqlDatabase::contains(m_connection)) {
            QSqlDatabase::database(m_connection, false).close();
            QSqlDatabase::removeDatabase(m_connection);
        }
    }
    RecipeTable(const RecipeTable &) = delete;
    RecipeTable &operator=(const RecipeTable &) = delete;

    QString path() const { return m_path; }
    QString name() const { return m_name; }

    // Makes the table with the recipe rows (mkspec emptied); false when the file refuses, with
    // *why the driver's text.
    bool create(const QList<QVariantMap> &rows, QString *why)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connection);
        db.setDatabaseName(m_path);
        // SQLite registers a collation for one connection, so this new connection needs its own
        // before it runs SQL that names it.
        if (!db.open() || !db::installBig5Collation(db)) {
            *why = db.lastError().text();
            return false;
        }
        QSqlQuery q(db);
        // The lambda gives failing steps one way out, so the error text is chosen in one place.
        // The inserts share one transaction: if one fails, nothing is committed and closing the
        // connection drops the rows.
        const bool made = [&] {
            if (!q.exec(db::createTableSql(m_def)) || !db.transaction())
                return false;
            QStringList names, marks;
            for (const db::FieldDef &f : m_def.fields) {
                names << db::quoteName(f.name);
                marks << QStringLiteral("?");
            }
            if (!q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(db::quoteName(m_name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(',')))))
                return false;
            // The row is a copy on purpose: mkspec is emptied for the table while the caller's
            // list keeps its text.
            for (QVariantMap row : rows) {
                row.insert(QStringLiteral("mkspec"), QString());
                for (int i = 0; i < m_def.fields.size(); ++i) {
                    const db::FieldDef &f = m_def.fields.at(i);
                    // Position i matches the names and marks built above from the same field list.
                    // A column the row does not have gets the empty value of its field.
                    q.bindValue(i, db::toStorage(f, row.contains(f.name) ? row.value(f.name) : db::emptyValue(f)));
                }
                if (!q.exec())
                    return false;
            }
            return db.commit();
        }();
        // A failed statement leaves its text on the query. When opening the transaction or
        // committing fails, the query has no error and the connection's text is used.
        if (!made)
            *why = q.lastError().text().isEmpty() ? db.lastError().text() : q.lastError().text();
        return made;
    }

    // The rows as they stand now (after the form), in their stored order, with recno from 1.
    QList<QVariantMap> rows() const
    {
        QList<QVariantMap> out;
        // Passing false takes the connection as it is and does not open it again. The file is read
        // anew on each call, so changes made by the form are seen.
        QSqlQuery q(QSqlDatabase::database(m_connection, false));
        if (!q.exec(QStringLiteral("SELECT * FROM %1 ORDER BY \"_id\"").arg(db::quoteName(m_name))))
            return out;
        while (q.next()) {
            QVariantMap row;
            for (const db::FieldDef &f : m_def.fields)
                row.insert(f.name, db::fromStorage(f, q.value(f.name)));
            // recno is the position in this list, not the stored _id. recipe depends on that when
            // it turns a recno from the answer into an index.
            row.insert(QStringLiteral("recno"), int(out.size()) + 1);
            out << row;
        }
        return out;
    }

private:
    QString m_path, m_name, m_connection;
    db::TableDef m_def;
};

QString refused(const QString &zh, const QString &en)
{
    return englishUi() ? en : zh;
}

} // namespace

QString recipeQuantityText()
{
    return refused(QStringLiteral("S 數量(lnPrtradeqty)必須大於0,未加入任何品項"),
                   QStringLiteral("S The quantity (lnPrtradeqty) must be above 0; nothing was added"));
}

QString recipeWidthText(const QString &field, int width)
{
    return refused(QStringLiteral("S %1 超過欄寬%2,未加入任何品項").arg(field).arg(width),
                   QStringLiteral("S %1 is wider than its column (%2); nothing was added").arg(field).arg(width));
}

thobjpr::thobjpr(TouchHost *host, QWidget *parent) : TwinTile(host, parent)
{
}

thobjpr::End thobjpr::click()
{
    if (!host())
        return End::Blank;
    TouchHost &h = *host();
    TwinClick c(h, Source::Host);
    // 2. Start.
    if (!c.begin(pgoodno))
        return End::Blank;
    // 3 to 5. Customer, goods number and goods record.
    if (!c.readCustomer() || !c.findGoods())
        return End::Failed;
    // Unknown is the starting value, so goods not found need no assignment. They also leave
    // process false, which means the totals, the boxes and the hook of step 14 still run for them.
    bool process = false;
    End end = End::Unknown;
    if (!c.found()) {
        // 9. No such goods.
        msgbox(twinUnknownGoodsText(englishUi()));
    } else {
        // 6. Price and cost.
        const Decimal price = c.price(settings::thobjprPriceRule.text());
        const Decimal cost = c.lineCost(settings::tileCostFromStandard.is("1"));
        if (c.goodsWhole(QStringLiteral("prmark")) == 0) {
            // 7. Goods that are not process goods.
            const int repeat = settings::thobjprAccumulateQuantity.is("1") ? c.repeatLine() : -1;
            // A negative row means there is no line to grow, either because merging is switched
            // off or because repeatLine found none.
            if (repeat >= 0) {
                c.grow(repeat, Decimal(1));
                c.setPick(repeat);
                end = End::Grown;
            } else {
                // A plain line gets a group number as well as a serial, so its bpkno differs from
                // that of the other picks.
                const int group = c.raise(QStringLiteral("bmaxno"));
                const int key = c.raise(QStringLiteral("imaxno"));
                c.setPick(c.appendLine({
                    {QStringLiteral("line_no"), dec(Decimal(c.highestLine() + 1))},
                    {QStringLiteral("goodno"), c.goodno()},
                    {QStringLiteral("tradeqty"), dec(Decimal(1))},
                    {QStringLiteral("saleprice"), dec(price)},
                    {QStringLiteral("saleprice2"), dec(price)},
                    {QStringLiteral("pkno"), dec(Decimal(key))},
                    {QStringLiteral("bpkno"), dec(Decimal(group))},
                    {QStringLiteral("rem"), QString()},
                    {QStringLiteral("cost"), dec(cost)},
                    {QStringLiteral("stax"), dec(c.goodsDecimal(QStringLiteral("stax")))},
                }));
                end = End::Added;
            }
        } else {
            // 8. Process goods, never merged.
            process = true;
            // Results other than Process come back before a line is written, so the click can end
            // here and leave totals, boxes and pole display as they were.
            end = recipe(c, cost);
            if (end != End::Process)
                return end;
        }
    }
    // 10 to 13. Totals without the attached lines, tax at the header's rate, boxes, pole display.
    c.totals(false);
    // A failure at this point comes after the lines were written: they stay in the cursor, while
    // the boxes and the pole display are not brought up to date.
    if (!c.tax({&settings::thobjprTaxOnTaxableLines, true, true}))
        return End::Failed;
    c.showCurrent();
    if (settings::thobjprPoleDisplay.is("1"))
        c.poleDisplay(settings::thobjprPoleDisplayModel.is("0") ? TwinPole::FullWidth
                                                                   : TwinPole::PriceTotal);
    // 14. The host's hook after goods that are not process goods.
    if (!process && settings::thobjsPoleDisplayMode.is("1"))
        h.touchShape(QStringLiteral("shape9"));
    return end;
}

// Returns Process once the lines are written. Cancelled and Refused are returned before the first
// counter is raised or line appended, and new checks belong in that part too.
thobjpr::End thobjpr::recipe(TwinClick &c, Decimal cost)
{
    TouchHost &h = c.host();
    // 8.1 The recipe table, from the local recipe rows and step names.
    const ReadResult steps = readRecords(h,
                                         QStringLiteral("SELECT p.*, (SELECT m.mkname FROM {makei} m WHERE m.mkno = p.mkno "
                                                        "LIMIT 1) AS mkname FROM {prbitem} p WHERE p.goodno = ? ORDER BY p.rowid"),
                                         {c.goodno()}, Source::Local);
    // The subquery above keeps a step whose mkno has no makei row, where an inner join would drop
    // it, and its LIMIT 1 stops a repeated mkno from doubling the step. The path comes from the
    // click's run, which also erases the file.
    RecipeTable table(c.run().temporaryTable());
    if (!steps.ok) {
        msgbox(steps.error);
        return End::Cancelled;
    }
    if (QString why; !table.create(steps.rows, &why)) {
        msgbox(tr2(QStringLiteral("W暫存檔無法建立(%1):%2").arg(table.name(), why),
                   QStringLiteral("WTable cannot be created(%1): %2").arg(table.name(), why)));
        return End::Cancelled;
    }
    // The form is offered the rows as read back from the table, so they carry recno, the emptied
    // mkspec and the working columns.
    QVariantList offered;
    for (const QVariantMap &row : table.rows())
        offered << row;
    // 8.2 The recipe form.
    const QString form =
        settings::thobjprBomForm.is("0") ? QStringLiteral("prbom1") : QStringLiteral("prbom1k");
    // The form gets the table's name, its file with the .db ending and the rows as values.
    // lnCancelmk starts at 0, and 0 in the answer means cancelled, so a form that leaves it
    // untouched adds nothing.
    const OutsideAnswer a = h.outsideForm(form, {{QStringLiteral("cTaliasprbitem"), table.name()},
                                                 {QStringLiteral("table"), table.path()},
                                                 {QStringLiteral("rows"), offered},
                                                 {QStringLiteral("lnTradeqty"), 1},
                                                 {QStringLiteral("lnSaleprice"), 0},
                                                 {QStringLiteral("lnPrtradeqty"), 0},
                                                 {QStringLiteral("lnPramount"), 0},
                                                 {QStringLiteral("lnCancelmk"), 0}});
    // 8.3 Cancelled: nothing written (the table's files go with the click).
    if (!a.accepted || wholeOf(a.values.value(QStringLiteral("lnCancelmk"))) == 0)
        return End::Cancelled;
    // 8.4 The chosen steps: those the form marked in the table and those its answer names.
    QList<QVariantMap> rows = table.rows();
    // Picks from the answer are laid over the rows of the table. A recno that is missing or not a
    // number becomes 0 and is skipped, as is one past the last row. A pick without mkspec keeps
    // the text the table holds.
    for (const QVariant &v : a.values.value(QStringLiteral("chosen")).toList()) {
        const QVariantMap pick = v.toMap();
        const int recno = pick.value(QStringLiteral("recno")).toInt();
        if (recno < 1 || recno > rows.size())
            continue;
        rows[recno - 1].insert(QStringLiteral("chomk"), dec(Decimal(1)));
        if (pick.contains(QStringLiteral("mkspec")))
            rows[recno - 1].insert(QStringLiteral("mkspec"), pick.value(QStringLiteral("mkspec")).toString());
    }
    // Collected from the rows and not from the answer, so the steps keep the recipe's order and a
    // step named twice is taken once.
    QList<QVariantMap> chosen;
    for (const QVariantMap &row : std::as_const(rows))
        if (wholeOf(row.value(QStringLiteral("chomk"))) == 1)
            chosen << row;
    // The answer is held to what the lines can keep.
    const std::optional<Decimal> qty = Decimal::parse(a.values.value(QStringLiteral("lnPrtradeqty")).toString());
    // No value means the answer was not a number, and it is refused like zero or less. From here
    // on *qty can be read and is above 0.
    if (!qty || !(*qty > Decimal())) {
        msgbox(recipeQuantityText());
        return End::Refused;
    }
    const QString pklist2 = a.values.value(QStringLiteral("lcPklist2")).toString();
    const QString pklist3 = a.values.value(QStringLiteral("lcPklist3")).toString();
    // Both texts go into the main line untrimmed, so they are measured untrimmed. Refusing them
    // here keeps an overlong text from reaching its column.
    for (const auto &[name, value] : {std::pair{QStringLiteral("lcPklist2"), pklist2}, std::pair{QStringLiteral("lcPklist3"), pklist3}})
        if (text::big5Width(value) > kRecipeListWidth) {
            msgbox(recipeWidthText(name, kRecipeListWidth));
            return End::Refused;
        }
    const db::TableDef *items = touchTableDef(QStringLiteral("opitem"));
    // Takes the column's own width where the definition has it, else 60.
    const int remWidth = items && items->field(QStringLiteral("rem")) ? items->field(QStringLiteral("rem"))->width : 60;
    // mkspec is measured trimmed because it is stored trimmed in rem. A Chinese character takes
    // two bytes in Big5, so at width 60 a note of 30 such characters fits and one of 31 is
    // refused.
    for (const QVariantMap &row : std::as_const(chosen))
        if (text::big5Width(row.value(QStringLiteral("mkspec")).toString().trimmed()) > remWidth) {
            msgbox(recipeWidthText(QStringLiteral("mkspec"), remWidth));
            return End::Refused;
        }
    const Decimal amount = decimalOf(a.values.value(QStringLiteral("lnPramount")));
    // Each chosen pkno is followed by a comma, the last one too: steps 3 and 7 give "3,7,", and no
    // step gives an empty text. The main line and its sub-lines carry the same text.
    QString options;
    for (const QVariantMap &row : std::as_const(chosen))
        options += QString::number(wholeOf(row.value(QStringLiteral("pkno")))) + QLatin1Char(',');
    // 8.5 The main line's serial and the pick's group.
    int serial = c.raise(QStringLiteral("imaxno"));
    // The main line and its sub-lines share this number as bpkno, which ties them together as one
    // pick.
    const int group = c.raise(QStringLiteral("bmaxno"));
    // 8.6 The main line.
    int lineNo = c.highestLine() + 1;
    const int main = c.appendLine({
        {QStringLiteral("line_no"), dec(Decimal(lineNo))},
        {QStringLiteral("goodno"), c.goodno()},
        {QStringLiteral("tradeqty"), dec(*qty)},
        {QStringLiteral("saleprice"), dec(amount)},
        {QStringLiteral("saleprice2"), dec(amount)},
        {QStringLiteral("pkno"), dec(Decimal(serial))},
        {QStringLiteral("bpkno"), dec(Decimal(group))},
        {QStringLiteral("rem"), QString()},
        {QStringLiteral("cost"), dec(cost)},
        {QStringLiteral("stax"), dec(c.goodsDecimal(QStringLiteral("stax")))},
        {QStringLiteral("pklist1"), options},
        {QStringLiteral("pklist2"), pklist2},
        {QStringLiteral("pklist3"), pklist3},
    });
    // Set to the main line before the sub-lines are appended, so the pick does not end on one of
    // them. The sub-lines below take the main line's quantity but a price of 0, so the amount is
    // carried once.
    c.setPick(main);
    // 8.7 One sub-line per chosen step, written "附" in either language.
    for (const QVariantMap &row : std::as_const(chosen))
        c.appendLine({
            {QStringLiteral("line_no"), dec(Decimal(++lineNo))},
            {QStringLiteral("goodname2"), QStringLiteral("-") + row.value(QStringLiteral("mkname")).toString().trimmed()},
            {QStringLiteral("tradeqty"), dec(*qty)},
            {QStringLiteral("saleprice"), dec(Decimal())},
            {QStringLiteral("saleprice2"), dec(Decimal())},
            {QStringLiteral("pkno"), dec(Decimal(++serial))},
            {QStringLiteral("rem"), row.value(QStringLiteral("mkspec")).toString().trimmed()},
            {QStringLiteral("pklist1"), options},
            {QStringLiteral("okind"), QStringLiteral("附")},
            {QStringLiteral("bpkno"), dec(Decimal(group))},
        });
    // 8.8 The last serial used, and every line renumbered in the cursor's order.
    c.header()->setValue(QStringLiteral("imaxno"), dec(Decimal(serial)));
    db::BufferedView *lines = c.lines();
    // This runs over the whole order, not just the new lines, and closes gaps: 1, 2, 5, 6 become
    // 1, 2, 3, 4. The numbers given while appending are therefore provisional, and line_no cannot
    // serve as a lasting key.
    for (int r = 0; r < lines->rowCount(); ++r)
        lines->setValue(r, QStringLiteral("line_no"), dec(Decimal(r + 1)));
    return End::Process;
}

} // namespace vm::touch

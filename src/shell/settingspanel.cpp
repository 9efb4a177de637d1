/*
 * Puts stored values into input widgets and takes them back. CounterBox works on one field of a
 * database table and writes it as soon as editing ends. SettingsPanel works on settings in memory:
 * add and addAt build a control for each item, load fills the controls, storedValue turns a
 * control back into setting text, and applyToMemory sets them all. Controls must be added before
 * load, which fills only those already there.
 */
#include "shell/settingspanel.h"

#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settings.h"
#include "framework/picturebutton.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"
#include "platform/text/trim.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>

namespace vm {

// ---------------------------------------------------------------- counters

CounterBox::CounterBox(QWidget *parent, const QString &caption, const QString &table, const QString &field)
    : QObject(parent), m_caption(caption), m_table(table), m_field(field), m_box(new QLineEdit(parent))
{
    m_box->setObjectName(field);
    m_box->setMaxLength(10);
    // editingFinished comes on Return and on loss of focus, so commit also runs when the text was
    // not touched.
    connect(m_box, &QLineEdit::editingFinished, this, [this] { commit(); });
    load();
}

// Reads the row with the lowest _id. Without a store the result is an empty success, not a
// failure. commit calls this again inside its transaction, so the row it decides on is current.
db::QueryResult CounterBox::stored() const
{
    db::Store *store = db::Store::current();
    if (!store)
        return db::QueryResult::done();
    // Table and field names cannot be bound as parameters, so they are quoted into the text. The
    // alias lets callers read the counter as "value" whatever the field is called.
    return db::runQuery(store->connection(), QStringLiteral("SELECT \"_id\", %1 AS value FROM %2 ORDER BY \"_id\" LIMIT 1")
                                                 .arg(db::quoteName(m_field), db::quoteName(m_table)));
}

void CounterBox::load()
{
    const db::QueryResult r = stored();
    shownAsFailed(m_table, r);
    // m_shown holds the last text known to be stored; commit compares with it and puts it back
    // into the box when a write is refused.
    m_shown = r.value(QStringLiteral("value")).toString();
    m_box->setText(m_shown);
}

bool CounterBox::commit()
{
    const QString typed = text::trimRight(m_box->text());
    // Unchanged text passes before the form check, so an empty or unusual stored counter does not
    // raise a message each time the box is left.
    if (typed == text::trimRight(m_shown))
        return true;
    // One non-blank character and five digits: A00123 passes, A0123 and AB0123 do not.
    static const QRegularExpression form(QStringLiteral("^\\S\\d{5}$"));
    if (!form.match(typed).hasMatch()) {
        msgbox(QStringLiteral("W目前編號應為一個起始字元加五位數字,未更新:") + m_caption);
        m_box->setText(m_shown);
        return false;
    }
    db::Store *store = db::Store::current();
    const db::TableDef *t = db::SchemaRegistry::instance().table(m_table);
    if (!store || !t) {
        msgbox(QStringLiteral("W資料庫無法開啟"));
        return false;
    }
    const QSqlDatabase conn = store->connection();
    // Under the write lock, as a number is taken: never between another station's read and write.
    db::WriteTransaction tx(conn);
    // A busy database asks the user to try again; other errors show their own text.
    if (!tx.isActive()) {
        msgbox(tx.isBusy() ? QStringLiteral("S目前檔案被鎖定,請重試") : QStringLiteral("W") + tx.error().text());
        m_box->setText(m_shown);
        return false;
    }
    // The one row of the table is updated, an insert only when it has none: a read that fails
    // stops here, never taken for an empty table (a second row).
    const db::QueryResult row = stored();
    if (shownAsFailed(m_table, row)) {
        m_box->setText(m_shown);
        return false;
    }
    // -1 stands for no row and selects the insert below.
    const qint64 id = row.found() ? row.value(QStringLiteral("_id")).toLongLong() : -1;
    db::StoreError error;
    const QVariantHash values{{m_field, typed}};
    const bool ok = id >= 0 ? db::updateRow(conn, *t, id, values, &error) : db::insertRow(conn, *t, values, &error) >= 0;
    if (!ok || !tx.commit()) {
        msgbox(error);
        m_box->setText(m_shown);
        return false;
    }
    // Taken over only after the commit succeeded, so a failed write still has the old text to
    // return to.
    m_shown = typed;
    return true;
}

// ---------------------------------------------------------------- panel

void SettingsPanel::add(QWidget *page, QGridLayout *grid, const PanelItem &item)
{
    // rowCount is one past the last row, so items stack downwards. An empty QGridLayout already
    // reports 1, so its first item lands in row 1.
    const int row = grid->rowCount();
    grid->addWidget(new QLabel(item.caption, page), row, 0);
    addAt(page, grid, item, row, 1);
}

void SettingsPanel::addAt(QWidget *page, QGridLayout *grid, const PanelItem &item, int row, int column)
{
    // The item's kind decides which of group, spin and edit is set; load and storedValue tell the
    // controls apart by that pointer.
    Control c;
    c.item = item;
    const int len = item.setting->len;
    auto *holder = new QWidget(page);
    holder->setObjectName(item.setting->key());
    auto *line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    switch (item.kind) {
    case PanelItem::Options: {
        c.group = new QButtonGroup(holder);
        for (int i = 0; i < item.options.size(); ++i) {
            // The button's id is the option's index and also the digit stored: the third option
            // has id 2, is stored as "2" and is named option3.
            auto *b = new QRadioButton(item.options.at(i), holder);
            b->setObjectName(QStringLiteral("option%1").arg(i + 1));
            c.group->addButton(b, i);
            line->addWidget(b);
        }
        break;
    }
    case PanelItem::Spin:
        c.spin = new QSpinBox(holder);
        c.spin->setRange(item.low, item.high);
        line->addWidget(c.spin);
        break;
    case PanelItem::Text:
    case PanelItem::Password:
    case PanelItem::Prefix:
        c.edit = new QLineEdit(holder);
        c.edit->setObjectName(QStringLiteral("text1"));
        limitBig5Bytes(c.edit, len);
        if (item.kind == PanelItem::Password)
            c.edit->setEchoMode(QLineEdit::Password);
        // Fields longer than 2 share in the free width; shorter ones stay at 48 pixels or less.
        line->addWidget(c.edit, len > 2 ? 1 : 0);
        if (len <= 2)
            c.edit->setMaximumWidth(48);
        break;
    }
    if (!item.note.isEmpty())
        line->addWidget(new QLabel(item.note, holder));
    line->addStretch();
    grid->addWidget(holder, row, column);
    // The list keeps plain pointers; the widgets belong to their Qt parents and go with the page.
    m_controls << c;
}

void SettingsPanel::load()
{
    for (Control &c : m_controls) {
        // Kept as read, because storedValue returns its first digit when no option is checked.
        c.loaded = c.item.setting->text();
        const int len = c.item.setting->len;
        const QString v = text::big5PadRight(c.loaded, len);
        if (c.group) {
            const QChar d = v.isEmpty() ? QChar() : v.at(0);
            // An empty or non-digit value counts as 0 and so chooses the first option.
            const int n = d.isDigit() ? d.digitValue() : 0;
            if (QAbstractButton *b = c.group->button(n)) {
                b->setChecked(true);
            } else {
                // A digit matching no option: none chosen, written back as it is.
                c.group->setExclusive(false);
                // An exclusive group does not let its checked button be unchecked, so exclusivity
                // is lifted around this loop.
                for (QAbstractButton *o : c.group->buttons())
                    o->setChecked(false);
                c.group->setExclusive(true);
            }
        } else if (c.spin) {
            const QChar d = v.isEmpty() ? QChar() : v.at(0);
            // A digit above the maximum becomes 0, and QSpinBox raises a value below its range to
            // the minimum: with a range of 1 to 5, '7' turns into 0 and shows as 1.
            c.spin->setValue(d.isDigit() && d.digitValue() <= c.spin->maximum() ? d.digitValue() : 0);
        } else if (c.edit) {
            c.edit->setText(v);
            // setText leaves the cursor at the end; moving it back shows the beginning of a long
            // padded text.
            c.edit->setCursorPosition(0);
        }
    }
}

const SettingsPanel::Control *SettingsPanel::find(const QString &setting) const
{
    for (const Control &c : m_controls)
        if (c.item.setting->key() == setting)
            return &c;
    return nullptr;
}

QString SettingsPanel::storedValue(const QString &name) const
{
    const Control *c = find(name);
    if (!c)
        return {};
    const int len = c->item.setting->len;
    if (c->group) {
        const int id = c->group->checkedId();
        // With three options and a loaded "7", nothing is checked and "7" is returned again. A
        // loaded text that does not begin with a digit gives "0".
        if (id < 0) {
            const QString kept = c->loaded.left(1);
            return kept.isEmpty() || !kept.at(0).isDigit() ? QStringLiteral("0") : kept;
        }
        return QString::number(id);
    }
    if (c->spin)
        return QString::number(c->spin->value());
    const QString typed = c->edit->text().trimmed();
    // A prefix keeps only its first character: "AB" is stored as "A" padded to the setting's
    // length.
    if (c->item.kind == PanelItem::Prefix)
        return text::big5PadRight(typed.left(1), len);
    return text::big5PadRight(typed, len);
}

void SettingsPanel::applyToMemory() const
{
    // Values are looked up by key and find returns the first match, so a setting should appear on
    // a panel only once.
    for (const Control &c : m_controls)
        c.item.setting->set(storedValue(c.item.setting->key()));
}

QStringList SettingsPanel::settings() const
{
    QStringList out;
    for (const Control &c : m_controls)
        out << c.item.setting->key();
    return out;
}

// Gives null when the setting is not on this panel, as text and spin do, so callers must check the
// result.
QButtonGroup *SettingsPanel::options(const QString &setting) const
{
    const Control *c = find(setting);
    return c ? c->group : nullptr;
}

QLineEdit *SettingsPanel::text(const QString &setting) const
{
    const Control *c = find(setting);
    return c ? c->edit : nullptr;
}

QSpinBox *SettingsPanel::spin(const QString &setting) const
{
    const Control *c = find(setting);
    return c ? c->spin : nullptr;
}

} // namespace vm

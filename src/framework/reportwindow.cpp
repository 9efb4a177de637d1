/*
 * Builds a criteria window from a declaration and turns what is entered there into report output.
 * registerReport checks the declaration and gives the form factory a creator; buildControls lays
 * out the controls and onInit fills their starting values. A run comes from the bar's hook into
 * runReport, which either lets the declared select fill a ReportTable through the window's session
 * or takes rows from the declaration's own function or its table. Both ways end in xReport2 with a
 * row source. Range controls and their declarations are paired by index, so their order must stay
 * the same.
 */
#include "framework/reportwindow.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/tablehelpers.h"
#include "common/xreport2.h"
#include "framework/docsave.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/shapeparts.h"
#include "framework/shapes.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/report/rowsource.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVBoxLayout>

namespace vm {

// table and column describe where the presets look up their values, while field names the column
// of the report's own table that tableRows filters by the two ends.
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

// Sets no table and no presets, so onInit fills the ends with today's date and inputs() hands them
// on as QDate.
RangeDecl RangeDecl::dates(const Caption &caption, const QString &name)
{
    RangeDecl r;
    r.kind = Plain;
    r.caption = caption;
    r.name = name;
    r.dateEnds = true;
    return r;
}

// These strings are shared by the whole application, so each selection run writes them again from
// the current settings.
void setReportDecimals()
{
    AppContext &a = app();
    a.cQtydec = QString::number(settings::qtyDecimals.value());
    a.cPridec = QString::number(settings::priceDecimals.value());
    a.cAmodec = QString::number(settings::amountDecimals.value());
}

QString reportOverflowText(const QString &window, const QString &column)
{
    return tr2(QStringLiteral("W報表資料超出欄位寬度,未輸出:") + window + QStringLiteral(".") + column,
               QStringLiteral("WA value is too wide for its report column, nothing output: ") + window
                   + QStringLiteral(".") + column);
}

// Collects the errors of the whole declaration instead of stopping at the first; an empty list
// means it can be registered.
QStringList checkReportDecl(const ReportDecl &decl)
{
    QStringList errors;
    for (const RangeDecl &r : decl.ranges) {
        // A plain range with both presets 0 may have no lookup table, as with RangeDecl::dates, so
        // its table and column are checked only when a preset or a key lookup needs them.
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
    for (const KeyDecl &k : decl.keys) {
        // The name field is checked only once the key column has passed, so a wrong table gives
        // one message per key and not two.
        QString e = checkRangePreset(k.table, k.column);
        if (e.isEmpty() && !k.nameField.isEmpty())
            e = checkRangePreset(k.table, k.nameField);
        if (!e.isEmpty())
            errors << e;
    }
    return errors;
}

// Appends the new key box to keys and returns a layout without a parent, which the caller must add
// to its own layout. refresh is called with the key's name when the name beside it has to be
// looked up again.
QHBoxLayout *keyLine(QWidget *owner, const KeyDecl &k, QList<fgetkey *> &keys,
                     const std::function<void(const QString &keyName)> &refresh)
{
    auto *key = new fgetkey(owner);
    keys << key;
    key->setObjectName(k.name);
    key->setCaption(k.caption.text());
    key->pshowform = k.picker;
    key->pshowselect = k.table;
    key->pshowkey = k.column;
    if (k.anyCode)
        key->pexitcond = [] { return true; };
    auto *line = new QHBoxLayout;
    line->addWidget(key);
    if (!k.nameField.isEmpty()) {
        if (!k.nameCaption.zh.isEmpty())
            line->addWidget(new QLabel(k.nameCaption.text(), owner));
        auto *name = new QLineEdit(owner);
        // keyNameBox searches by this same rule, the given name or else the key's name plus
        // "_name", so both places must change together.
        name->setObjectName(k.nameBox.isEmpty() ? k.name + QStringLiteral("_name") : k.nameBox);
        name->setReadOnly(true);
        name->setFocusPolicy(Qt::NoFocus);
        line->addWidget(name, 1);
        // A pick sets the text without typing; typing is followed by leaving the box.
        auto typed = std::make_shared<bool>(false);
        const QString keyName = k.name;
        // The flag is shared by the three handlers and lives as long as their connections. Qt
        // sends textEdited before textChanged, so a keystroke has already set the flag when the
        // next handler looks at it.
        QObject::connect(key->Text1(), &QLineEdit::textEdited, owner, [typed] { *typed = true; });
        // Skips the lookup on each typed character of an unfinished code; text set by a pick
        // leaves the flag false and refreshes the name at once.
        QObject::connect(key->Text1(), &QLineEdit::textChanged, owner, [typed, refresh, keyName] {
            if (!*typed)
                refresh(keyName);
        });
        // Leaving the box ends the typing: the flag is cleared so that a later pick refreshes
        // again, and the finished code is looked up.
        QObject::connect(key->Text1(), &QLineEdit::editingFinished, owner, [typed, refresh, keyName] {
            *typed = false;
            refresh(keyName);
        });
    }
    line->addStretch();
    return line;
}

opkey *choiceGroup(QWidget *owner, const ChoiceDecl &ch, QList<opkey *> &groups)
{
    auto *group = new opkey(owner);
    group->setObjectName(ch.name);
    group->setButtonCount(int(ch.items.size()));
    // Items count from 0 and buttons from 1, so the first item labels button 1. layoutName counts
    // the group's value from 1 in the same way.
    for (int i = 0; i < ch.items.size(); ++i)
        group->button(i + 1)->setText(ch.items.at(i));
    group->setValue(ch.value);
    groups << group;
    return group;
}

// Gives null for an unknown key and for a key declared without a name field, since keyLine makes
// no name box for it.
QLineEdit *keyNameBox(const QWidget *owner, const QList<KeyDecl> &keys, const QString &keyName)
{
    for (const KeyDecl &k : keys)
        if (k.name == keyName && !k.nameField.isEmpty())
            return owner->findChild<QLineEdit *>(k.nameBox.isEmpty() ? k.name + QStringLiteral("_name")
                                                                     : k.nameBox);
    return nullptr;
}

// Shows the name that belongs to the key's current code. The box is emptied when the code is
// blank, no connection is available or the table cannot be opened, so the name of an earlier code
// does not stay behind.
void refreshKeyName(const QWidget *owner, const QList<KeyDecl> &keys, const QString &keyName,
                    const fgetkey *key, db::DataSession *session)
{
    QLineEdit *box = keyNameBox(owner, keys, keyName);
    if (!box || !key)
        return;
    for (const KeyDecl &d : keys) {
        if (d.name != keyName)
            continue;
        const QString code = key->value().trimmed();
        QString name;
        if (!code.isEmpty() && (session || db::Store::current())) {
            // The window's session comes first, so the name is read over the same connection as
            // the selection; the current store serves windows without one.
            TableSet set(session ? session->database() : db::Store::current()->connection());
            if (openfile(set, d.table))
                name = getfldname(set, code, d.table, d.column, d.nameField).toString();
        }
        box->setText(name.trimmed());
    }
}

reportwindow::reportwindow(const ReportDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
}

// Fills the grid from top to bottom: ranges with the controls placed before them, then the
// controls marked 0, the choices, and the controls marked -1. The optional panel and the print bar
// follow below the grid.
void reportwindow::buildControls()
{
    setWindowTitle(m_decl.title.text());
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    // Adds the texts, combos, notes and keys whose before equals the given position, in that order
    // of kinds. It moves the shared row counter on, so the calls must come in the order of the
    // screen. With before 2, a control lands directly above the second range.
    auto placeBefore = [&](int before) {
        for (const TextDecl &t : m_decl.texts) {
            if (t.before != before)
                continue;
            auto *label = new QLabel(t.caption.text(), this);
            label->setObjectName(t.name + QStringLiteral("_caption"));
            auto *box = new stextbox(this);
            box->setObjectName(t.name);
            if (t.maxLength > 0) {
                box->setMaxLength(t.maxLength);
                setCharWidth(box, t.maxLength + 1);
            }
            // The pattern also matches empty text, so the box can be cleared.
            if (t.digits)
                box->setValidator(
                    new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), box));
            if (t.onLeave) {
                const auto leave = t.onLeave;
                connect(box, &QLineEdit::editingFinished, this, [this, leave] { leave(*this); });
            }
            // Kept on the box for inputs(), which then leaves the spaces around the text in place.
            box->setProperty("asTyped", t.asTyped);
            m_texts << box;
            grid->addWidget(label, row, 0);
            // A long text takes the row's width.
            if (t.maxLength + 1 > kFixedBoxChars)
                grid->addWidget(box, row++, 1);
            else
                grid->addWidget(box, row++, 1, Qt::AlignLeft);
        }
        for (const ComboDecl &cd : m_decl.combos) {
            if (cd.before != before)
                continue;
            auto *label = new QLabel(cd.caption.text(), this);
            auto *box = new combo(this);
            box->setObjectName(cd.name);
            box->setMinimumContentsLength(12);
            m_combos << box;
            grid->addWidget(label, row, 0);
            grid->addWidget(box, row++, 1, Qt::AlignLeft);
        }
        for (const NoteDecl &n : m_decl.notes) {
            if (n.before != before)
                continue;
            grid->addWidget(new QLabel(n.text.text(), this), row++, 0, 1, 2);
        }
        for (const KeyDecl &k : m_decl.keys) {
            if (k.before != before)
                continue;
            grid->addLayout(keyLine(this, k, m_keys, [this](const QString &name) { refreshName(name); }),
                            row++, 0, 1, 2);
        }
    };
    int n = 0;
    for (const RangeDecl &r : m_decl.ranges) {
        // Counted before use, so positions start at 1 and leave 0 and -1 free for the places after
        // the ranges and after the choices.
        ++n;
        placeBefore(n);
        rangechooser *c = nullptr;
        if (r.kind == RangeDecl::Key) {
            auto *w = new pchoice_w(this);
            // Both ends share one lookup and differ only in their preset.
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
                end->input()->pdatebox = r.dateEnds;
            }
            w->xbeginno->pdispvalue = r.startPreset;
            w->xendno->pdispvalue = r.endPreset;
            c = w;
        }
        // This name is the key under which inputs() stores the range: an unnamed second range
        // gives "pchoice2.from" and "pchoice2.to".
        c->setObjectName(r.name.isEmpty() ? QStringLiteral("pchoice%1").arg(n) : r.name);
        if (!r.caption.zh.isEmpty())
            c->Slabel1->setText(r.caption.text());
        m_ranges << c;
        grid->addWidget(c, row++, 0, 1, 2);
    }
    placeBefore(0);
    for (const ChoiceDecl &ch : m_decl.choices) {
        auto *label = new QLabel(ch.caption.text(), this);
        opkey *group = choiceGroup(this, ch, m_choices);
        grid->addWidget(label, row, 0, Qt::AlignTop);
        grid->addWidget(group, row++, 1);
    }
    placeBefore(-1);
    lay->addLayout(grid);
    if (m_decl.panel) {
        // The declared function gets the window with its criteria controls already made, and may
        // return null for no panel.
        m_panel = m_decl.panel(*this);
        if (m_panel)
            lay->addWidget(m_panel);
    }
    lay->addStretch();
    m_bar = new prtseter(this);
    // The print bar starts each run through this hook, passing the output mode, the page limits
    // and the export script on to runReport.
    m_bar->setRunHook([this](int mode, int first, int last, const QString &script) {
        runReport(mode, first, last, script);
    });
    lay->addWidget(m_bar);
    // An unset QSize is invalid, and the window then keeps the size its layout gives it.
    if (m_decl.size.isValid())
        resize(m_decl.size);
}

void reportwindow::onInit(const QVariantList &args)
{
    // A report window takes typing in its criteria: it works in mode 3.
    setMode(FormMode::Editing);
    // The session is made before the presets and the combo lists are filled, because the combo
    // queries below prefer its connection.
    if (m_decl.select) {
        m_session = shapeSession(m_decl.session, args, this);
        if (m_session)
            setFormSession(this, m_session);
    }
    for (rangechooser *c : m_ranges) {
        // A preset that fails is logged and the window still opens.
        for (const QString &e : c->applyPresets())
            qWarning("%s: %s", qPrintable(formName()), qPrintable(e));
    }
    for (int i = 0; i < m_decl.ranges.size(); ++i) {
        const RangeDecl &r = m_decl.ranges.at(i);
        // Only date ranges without any preset get today's date; emptyStart leaves the first end
        // blank, which opens the range towards the past.
        if (r.dateEnds && r.startPreset == 0 && r.endPreset == 0) {
            const QString today = text::formatDate(app()._xtoday, app().dateFormatCode);
            m_ranges.at(i)->begin()->setText(m_decl.ranges.at(i).emptyStart ? QString() : today);
            m_ranges.at(i)->end()->setText(today);
        }
    }
    for (int i = 0; i < m_combos.size() && i < m_decl.combos.size(); ++i) {
        const ComboDecl &cd = m_decl.combos.at(i);
        const db::TableDef *t = db::SchemaRegistry::instance().table(cd.table);
        const db::FieldDef *f = t ? t->field(cd.column) : nullptr;
        db::Store *store = db::Store::current();
        // Both lists start with a blank entry, so a combo can stand on "no choice" and still has
        // that entry when its table or column is unknown or the query fails. items holds the shown
        // texts and values the data behind them, index by index.
        QStringList items{QString()};
        QStringList values{QString()};
        QStringList shown;
        // Columns the table does not have are dropped. If none remain, the combo lists the
        // distinct values of its own column.
        for (const QString &c : cd.show)
            if (t && t->field(c))
                shown << QStringLiteral("trim(\"%1\")").arg(t->field(c)->name);
        if (f && (m_session || store)) {
            QSqlQuery q(m_session ? m_session->database() : store->connection());
            if (shown.isEmpty()) {
                if (q.exec(QStringLiteral("SELECT DISTINCT trim(\"%1\") FROM \"%2\" WHERE trim(\"%1\") <> '' ORDER BY 1")
                               .arg(f->name, t->name)))
                    while (q.next())
                        items << q.value(0).toString();
                // Without extra columns the shown text is itself the value.
                values = items;
            } else if (q.exec(QStringLiteral("SELECT trim(\"%1\"), %3 FROM \"%2\" WHERE trim(\"%1\") <> '' ORDER BY %4, \"_id\"")
                                  .arg(f->name, t->name, shown.join(QLatin1Char(',')), shown.join(QLatin1Char(','))))) {
                // Column 0 is the value and the shown columns follow from 1. A row with code 01
                // and shown columns "North" and "Hall" appears as "North Hall" and carries 01.
                while (q.next()) {
                    QStringList parts;
                    for (int c = 1; c <= shown.size(); ++c)
                        parts << q.value(c).toString();
                    values << q.value(0).toString();
                    items << parts.join(QLatin1Char(' '));
                }
            }
        }
        for (int n = 0; n < items.size(); ++n)
            m_combos.at(i)->addItem(items.at(n), values.value(n));
    }
    // Comes last, so onOpened finds the session, the presets and the combo lists in place.
    onOpened(args);
}

// layoutFor decides when it is given. Otherwise the first choice group picks among several
// layouts, and a single layout or a window without choices uses the first.
QString reportwindow::layoutName() const
{
    if (m_decl.layoutFor)
        return m_decl.layoutFor(inputs());
    if (m_decl.layouts.isEmpty())
        return QString();
    if (m_decl.layouts.size() == 1 || m_choices.isEmpty())
        return m_decl.layouts.first();
    const int v = m_choices.first()->value();
    // The value counts from 1 and is held within the list: of three layouts, value 2 takes index
    // 1, value 0 takes index 0 and value 5 takes index 2.
    return m_decl.layouts.value(qBound(1, v, int(m_decl.layouts.size())) - 1);
}

rangechooser *reportwindow::range(const QString &name) const
{
    for (rangechooser *c : m_ranges)
        if (c->objectName() == name)
            return c;
    return nullptr;
}

opkey *reportwindow::choice(const QString &name) const
{
    for (opkey *c : m_choices)
        if (c->objectName() == name)
            return c;
    return nullptr;
}

QLabel *reportwindow::textCaption(const QString &name) const
{
    return findChild<QLabel *>(name + QStringLiteral("_caption"));
}

combo *reportwindow::dropDown(const QString &name) const
{
    for (combo *c : m_combos)
        if (c->objectName() == name)
            return c;
    return nullptr;
}

fgetkey *reportwindow::key(const QString &name) const
{
    for (fgetkey *k : m_keys)
        if (k->objectName() == name)
            return k;
    return nullptr;
}

QLineEdit *reportwindow::nameBox(const QString &keyName) const
{
    return keyNameBox(this, m_decl.keys, keyName);
}

stextbox *reportwindow::textInput(const QString &name) const
{
    for (stextbox *t : m_texts)
        if (t->objectName() == name)
            return t;
    return nullptr;
}

void reportwindow::refreshName(const QString &keyName)
{
    refreshKeyName(this, m_decl.keys, keyName, key(keyName), m_session);
}

// Reads the controls as they stand now, so each run and each layoutFor call works on a fresh copy.
// The object names given in buildControls become the input names.
ReportInputs reportwindow::inputs() const
{
    ReportInputs in;
    for (int i = 0; i < m_ranges.size(); ++i) {
        rangechooser *c = m_ranges.at(i);
        // buildControls makes one chooser per declared range in the same order, so index i belongs
        // to both. Date ends are parsed with the application's date format, the one onInit wrote
        // them in.
        if (m_decl.ranges.value(i).dateEnds)
            in.setRange(c->objectName(), text::parseDate(c->beginValue(), app().dateFormatCode),
                        text::parseDate(c->endValue(), app().dateFormatCode));
        else
            in.setRange(c->objectName(), c->beginValue(), c->endValue());
    }
    for (fgetkey *k : m_keys)
        in.set(k->objectName(), k->value().trimmed());
    for (stextbox *t : m_texts) {
        const QString typed = t->text();
        // asTyped text keeps its outer spaces, but text of spaces alone still becomes empty.
        in.set(t->objectName(),
               t->property("asTyped").toBool() && !typed.trimmed().isEmpty() ? typed : typed.trimmed());
    }
    for (opkey *c : m_choices)
        in.set(c->objectName(), c->value());
    // The data behind the entry counts, not the shown text; the blank entry therefore gives an
    // empty string. Entries without data give their trimmed text.
    for (combo *c : m_combos)
        in.set(c->objectName(), c->currentData().isValid() ? c->currentData().toString() : c->currentText().trimmed());
    return in;
}

// Without a select or a session the table is empty but not failed, so callers treat it as a run
// that found nothing.
ReportTable reportwindow::selectRows()
{
    if (!m_decl.select || !m_session)
        return {};
    return m_decl.select(*m_session, inputs());
}

// Takes the first source the declaration has: select, its rows function, or the plain table. A
// failed selection shows its warning here before the rows are returned.
QList<QVariantMap> reportwindow::reportRows()
{
    if (m_decl.select) {
        const ReportTable t = selectRows();
        if (t.failed())
            msgbox(t.failure());
        return t.toMaps();
    }
    if (m_decl.rows)
        return m_decl.rows(*this);
    return tableRows();
}

// Reads the declared table directly, narrowed by the ranges that name one of its fields. An
// unknown table, no current store and a failed query all give an empty list.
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
        // A range without a matching field adds no condition to the query.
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
            // Pushed together with its condition, because the placeholders are bound by position.
            // A range on field code from A01 to a blank end adds one condition, code >= ?, and one
            // value.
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
    // Rows with equal order values keep a fixed sequence this way, and ORDER BY has a column even
    // when the declaration names none.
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

// Checks come before output: a failed read, a refused empty result, a value too wide for its
// column or a false from beforeOutput each end the run before xReport2 is called.
void reportwindow::runSelection(int mode, int first, int last, const QString &exportScript)
{
    // Done ahead of the selection, so code that reads these strings during the run finds the
    // current settings.
    setReportDecimals();
    ReportTable table = selectRows();
    if (table.failed()) {
        msgbox(table.failure());
        return;
    }
    // With another emptyResult setting the run goes on and outputs a report without rows.
    if (table.isEmpty() && m_decl.emptyResult == EmptyResult::Refuse) {
        msgbox(m_decl.noRows.text());
        return;
    }
    QString column;
    if (!table.fitsColumns(&column)) {
        msgbox(reportOverflowText(formName(), column));
        return;
    }
    if (m_decl.beforeOutput && !m_decl.beforeOutput(*this, table))
        return;
    {
        // toMaps makes a second copy of the data, so the table's rows are dropped right after it
        // instead of being held through the output. The field names come from the columns and are
        // known even without rows.
        const report::ListRowSource source(table.toMaps(), table.fieldNames());
        table.clear();
        // The layout sees each range's ends as shown: <range>_from, <range>_to.
        QVariantMap shown;
        for (rangechooser *c : m_ranges) {
            shown.insert(c->objectName() + QStringLiteral("_from"), c->beginValue());
            shown.insert(c->objectName() + QStringLiteral("_to"), c->endValue());
        }
        if (m_decl.variables) {
            const QVariantMap own = m_decl.variables(*this);
            // insert replaces an existing entry, so a declared variable wins over a range end of
            // the same name.
            for (auto it = own.cbegin(); it != own.cend(); ++it)
                shown.insert(it.key(), it.value());
        }
        // Must stay in scope until xReport2 returns, which is why both stand in the same block.
        const ReportRunVariables variables(shown);
        // xReport2 takes a pointer, so it gets a local copy and the declaration keeps its value
        // for the next run.
        int nTotpage = m_decl.nTotpage;
        xReport2(mode, layoutName(), first, last, exportScript, source, &nTotpage, this);
    }
}

void reportwindow::runReport(int mode, int first, int last, const QString &exportScript)
{
    ++m_runs;
    if (m_decl.select) {
        runSelection(mode, first, last, exportScript);
        return;
    }
    const QList<QVariantMap> rows = reportRows();
    // This path refuses an empty result whatever emptyResult says, as that setting is read only in
    // runSelection.
    if (rows.isEmpty()) {
        msgbox(m_decl.noRows.text());
        return;
    }
    // The keys of a QVariantMap come sorted by name, which is the field order for rows from the
    // declaration's function. Rows read from the table use the order of its schema instead.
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

// Gives another caller the rows of an open report window, run with its present criteria. The form
// name is compared without regard to case, released windows are passed over and the first match is
// used. found tells an open window without rows from no window at all.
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

// A declaration with errors is logged and not registered, so its window cannot be opened through
// this registration.
bool registerReport(const ReportDecl &decl)
{
    const QStringList errors = checkReportDecl(decl);
    if (!errors.isEmpty()) {
        qWarning("%s: %s", qPrintable(decl.name), qPrintable(errors.join(QStringLiteral("; "))));
        return false;
    }
    // The lambda holds its own copy of the declaration, so the caller's may go away and each
    // opening builds a new window from the same data.
    FormFactory::instance().registerForm(decl.name, [decl] { return new reportwindow(decl); });
    return true;
}

} // namespace vm

/*
 * Builds the widgets behind declared fields and buttons and reads the table values some of them
 * show. makeFieldInput turns one declaration into an input and puts it in a grid, moving the row
 * and column cursor that successive calls share, so calls must come in declaration order. What it
 * returns is the input itself, named after its field, even when that input sits inside a holder
 * with other widgets. The code list functions fill a drop-down from a table and hand back the
 * stored values in parallel with the items. sourceText works out the text of a read-only box from
 * a code held in the row.
 */
#include "framework/shapes.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "framework/binding.h"
#include "framework/docsave.h"
#include "framework/fgetkey.h"
#include "framework/getimage.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/shapeparts.h"
#include "framework/showgrid.h"
#include "framework/stextbox.h"
#include "framework/textget.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/collation.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/statementcache.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMap>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

// ---- the input of a declared field ---------------------------------------------------------------

std::function<QWidget *(QWidget *parent)> fields::shownName(const QString &objectName)
{
    // Returns a factory, so the box is made later under whichever parent the caller passes; the
    // name is captured by value because the factory outlives this call.
    return [objectName](QWidget *parent) {
        auto *box = new QLineEdit(parent);
        box->setObjectName(objectName);
        box->setReadOnly(true);
        box->setFocusPolicy(Qt::NoFocus);
        return box;
    };
}

// The cursor counts label/input pairs, not grid columns: pair col uses grid columns col * 2 and
// col * 2 + 1. row and col are updated in place for the next field. An input placed by the caller
// leaves them, the grid and labels untouched and is just created under parent.
QWidget *makeFieldInput(const FieldDecl &f, QWidget *parent, QGridLayout *grid, int &row, int &col,
                        int columns, QHash<QString, QLabel *> &labels,
                        const std::function<void(const QString &field)> &pickDate,
                        const std::function<QWidget *(QWidget *box)> &beside)
{
    const int pairs = qMax(1, columns);
    // An input beside another field's or in a block of the window's own: the caller places it.
    const bool placedByCaller = !f.besideField.isEmpty() || f.ownBlock;
    // With col at 0 the cursor already stands at the start of a row, so stepping again would leave
    // an empty one.
    if (f.newLine && col > 0 && !placedByCaller) {
        ++row;
        col = 0;
    }
    // Puts label and box at the cursor and advances it. With two pairs per row, a whole-row box
    // with a label spans 2 * 2 - 1 = 3 columns beside it; without a label it starts in the label
    // column and spans 4.
    auto place = [&](QWidget *label, QWidget *box, bool whole) {
        if (placedByCaller)
            return;
        // A whole-row input needs all pairs, so a partly filled row is closed first.
        if (whole && col > 0) {
            ++row;
            col = 0;
        }
        const int span = whole ? pairs * 2 - 1 : 1;
        if (label)
            grid->addWidget(label, row, col * 2);
        grid->addWidget(box, row, col * 2 + (label ? 1 : 0), 1, label ? span : span + 1);
        // A whole-row box sets col to pairs, so the test below wraps to the next row just as it
        // does after the last pair.
        col = whole ? pairs : col + 1;
        if (col >= pairs) {
            ++row;
            col = 0;
        }
    };
    // Registers the label under the field name so the caller can reach it later; gives null for an
    // input placed by the caller, which place() then ignores.
    auto label = [&]() -> slabel * {
        if (placedByCaller)
            return nullptr;
        auto *l = new slabel(parent);
        l->setText(f.caption.text());
        labels.insert(f.field, l);
        return l;
    };
    // Wraps the input from the inside out: first the caller's neighbour widget, then the trailing
    // words. The box takes the stretch, so the words keep their own width. The result is what goes
    // in the grid cell, not what the function returns.
    auto withButtons = [&](QWidget *box) {
        QWidget *shown = beside ? beside(box) : box;
        if (f.after.zh.isEmpty())
            return shown;
        auto *holder = new QWidget(parent);
        auto *h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        shown->setParent(holder);
        h->addWidget(shown, 1);
        auto *words = new slabel(holder);
        words->setObjectName(f.field + QStringLiteral("_after"));
        words->setText(f.after.text());
        h->addWidget(words);
        return holder;
    };

    QWidget *w = nullptr;
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Number:
    case FieldKind::Date:
    case FieldKind::Display: {
        auto *box = new stextbox(parent);
        if (f.kind == FieldKind::Date) {
            box->input()->penablecalendar = true;
            box->input()->pdatebox = true;
        }
        if (f.kind == FieldKind::Text && f.phrases)
            box->input()->penablephrase = true;
        // Values that come from another table, from the window or from a calculation are not typed
        // here, so the box also stays out of the tab order.
        if (f.kind == FieldKind::Display || !f.source.isEmpty() || f.unbound || f.value) {
            box->setReadOnly(true);
            box->setFocusPolicy(Qt::NoFocus);
        }
        if (f.kind == FieldKind::Number || (!f.source.isEmpty() && f.decimals >= 0))
            box->setAlignment(Qt::AlignRight);
        if (f.kind == FieldKind::Number && f.wholeDigits > 0) {
            // The picture: whole digits (each may be followed by a separator when the box shows
            // them), and a point with the places when there are any.
            const QString digits = f.thousands ? QStringLiteral("(?:\\d,?){0,%1}").arg(f.wholeDigits)
                                               : QStringLiteral("\\d{0,%1}").arg(f.wholeDigits);
            // For 3 whole digits, 2 places and separators the pattern is
            // -?(?:\d,?){0,3}(\.\d{0,2})?, which takes "-1,23.45" but not "1234". Empty text
            // matches too, so the box can be cleared.
            const QString re = f.decimals > 0 ? QStringLiteral("-?%1(\\.\\d{0,%2})?").arg(digits).arg(f.decimals)
                                              : QStringLiteral("-?%1").arg(digits);
            box->setValidator(new QRegularExpressionValidator(QRegularExpression(re), box));
        }
        setCharWidth(box, f.width);
        QWidget *shown = box;
        if (f.calendarButton) {
            auto *holder = new QWidget(parent);
            auto *h = new QHBoxLayout(holder);
            h->setContentsMargins(0, 0, 0, 0);
            h->addWidget(box, 1);
            auto *cal = new QToolButton(holder);
            cal->setObjectName(f.field + QStringLiteral("_calendar"));
            cal->setText(QStringLiteral("..."));
            cal->setToolTip(englishUi() ? QStringLiteral("Calendar") : QStringLiteral("萬年曆"));
            cal->setFocusPolicy(Qt::NoFocus);
            h->addWidget(cal);
            // Captures copies of the callback and the field name, since both parameters are
            // references that may be gone by the time of a click.
            QObject::connect(cal, &QToolButton::clicked, cal, [pickDate, field = f.field] {
                if (pickDate)
                    pickDate(field);
            });
            shown = holder;
        }
        place(label(), withButtons(shown), f.wide);
        // The bare box, not its holder, goes back to the caller, so naming and binding reach the
        // input.
        w = box;
        break;
    }
    case FieldKind::Code: {
        auto *box = new fgetkey(parent);
        // Assigns just the lookup properties, overwriting those the input was built with; its
        // widget part is untouched.
        static_cast<KeyInputProps &>(*box) = f.lookup;
        if (box->pshoworder.isEmpty())
            box->pshoworder = tagOf(box->pshowselect, box->pshowkey);
        // In the input column the caption moves to a label of the grid and the built-in one is
        // hidden. Otherwise the key input carries its caption itself and covers both the label and
        // the input column.
        if (f.inputColumn) {
            box->setCaption(QString());
            box->Label1()->hide();
            place(label(), withButtons(box), f.wide);
        } else {
            box->setCaption(f.caption.text());
            place(nullptr, withButtons(box), f.wide);
        }
        w = box;
        break;
    }
    case FieldKind::Memo: {
        auto *box = new textget(parent);
        box->input()->penablephrase = f.phrases;
        place(label(), box, true);
        w = box;
        break;
    }
    case FieldKind::Check: {
        auto *box = new chkbox(parent);
        box->setText(f.caption.text());
        slabel *blank = nullptr;
        // The empty label fills the label cell, which pushes the check box into the input column.
        if (f.inputColumn && !placedByCaller) {
            blank = new slabel(parent);
            blank->clear();   // not the label's own default text
        }
        place(blank, box, f.wide);
        w = box;
        break;
    }
    case FieldKind::Combo: {
        auto *box = new combo(parent);
        if (f.typed) {
            box->setEditable(true);
            // Enter on typed text must not add an item, or the item positions would no longer
            // match the stored values.
            box->setInsertPolicy(QComboBox::NoInsert);
        }
        box->addItems(f.items);
        setCharWidth(box, f.width);
        place(label(), beside ? beside(box) : box, f.wide);
        w = box;
        break;
    }
    case FieldKind::Options: {
        auto *box = new opkey(parent);
        // A form's choices stand side by side: the group is one input row high.
        const QList<QRadioButton *> made = box->findChildren<QRadioButton *>();
        // A widget holds one layout at a time, so the old one goes before the new one is set.
        // Deleting a layout leaves its buttons alive as children of the box.
        delete box->layout();
        auto *row = new QHBoxLayout(box);
        row->setContentsMargins(2, 2, 2, 2);
        for (QRadioButton *b : made)
            row->addWidget(b);
        box->setButtonCount(int(f.items.size()));
        row->addStretch(1);
        // Buttons are numbered from 1 and the items from 0.
        for (int i = 0; i < f.items.size(); ++i)
            box->button(i + 1)->setText(f.items.at(i));
        place(label(), box, f.wide);
        w = box;
        break;
    }
    case FieldKind::Spin: {
        auto *box = new spin(parent);
        box->setRange(f.minimum, f.maximum);
        place(label(), box, f.wide);
        w = box;
        break;
    }
    case FieldKind::Picture: {
        auto *box = new getimage(parent);
        place(nullptr, box, f.wide);
        w = box;
        break;
    }
    case FieldKind::Label: {
        auto *l = label();
        // The caption is placed as the box, so it starts in the label column and takes the whole
        // row.
        place(nullptr, l, true);
        w = l;
        break;
    }
    }
    w->setObjectName(f.field);
    return w;
}

// The button belongs to parent. A click is passed on with a copy of the declaration; what it opens
// or runs is left to the callback.
QAbstractButton *makeDeclaredButton(const ButtonDecl &b, QWidget *parent,
                                    const std::function<void(const ButtonDecl &b)> &clicked)
{
    QAbstractButton *btn = b.toolButton ? static_cast<QAbstractButton *>(new QToolButton(parent)) : new scmdbtn(parent);
    btn->setObjectName(b.name);
    btn->setText(b.caption.text());
    if (!b.tip.zh.isEmpty())
        btn->setToolTip(b.tip.text());
    QObject::connect(btn, &QAbstractButton::clicked, btn, [b, clicked] {
        if (clicked)
            clicked(b);
    });
    return btn;
}

// Column and table names cannot be bound as values, so they are quoted into the statement. The row
// id ends the sort, which keeps rows with equal order fields in a fixed sequence.
CodeList readCodeList(const QSqlDatabase &db, const QString &table, const QString &valueColumn,
                      const QStringList &shown, const QStringList &order, bool trimShown)
{
    QStringList cols{db::quoteName(valueColumn)};
    for (const QString &c : shown)
        cols << db::quoteName(c);
    QStringList by;
    for (const QString &o : order)
        by << db::quoteName(o);
    by << QStringLiteral("\"_id\"");
    // Both lists start with a blank entry, so position 0 means no choice and position n in the
    // items matches position n in the values.
    CodeList out{{QString()}, {QString()}, {}};
    const db::QueryResult r = db::runQuery(db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                                   .arg(cols.join(QLatin1Char(',')), db::quoteName(table),
                                                        by.join(QLatin1Char(','))));
    if (!r.ok) {
        // A failed read still returns the blank entry, with the reason in failure for the caller
        // to show.
        out.failure = readFailureText(table, r);
        return out;
    }
    for (const QVariantMap &row : r.rows) {
        QStringList parts;
        for (const QString &c : shown) {
            const QString v = row.value(c.toLower()).toString();
            parts << (trimShown ? v.trimmed() : v);
        }
        // The stored value keeps its blanks even when the shown text is trimmed: a row holding
        // "A01  " and "Room " shows as "A01 Room" but yields "A01  ".
        out.values << row.value(valueColumn.toLower()).toString();
        out.items << parts.join(QLatin1Char(' '));
    }
    return out;
}

CodeList fillCodeList(QComboBox *box, const QSqlDatabase &db, const db::TableDef &t, const FieldDecl &f,
                      bool trimShown)
{
    // Without fields to show or to sort by, the list field serves for both.
    CodeList list = readCodeList(db, t.name, f.listField, f.listShow.isEmpty() ? QStringList{f.listField} : f.listShow,
                                 f.listOrder.isEmpty() ? QStringList{f.listField} : f.listOrder, trimShown);
    box->clear();
    box->addItems(list.items);
    return list;
}

// Returns nothing when the registry lacks the table or the field, which differs from the text of
// an empty value given for a blank code, an unknown code or a failed read.
std::optional<QString> sourceText(const QSqlDatabase &db, const FieldDecl &f, const QString &code,
                                  bool trimmedKeys, QString *failure)
{
    const db::TableDef *t = db::SchemaRegistry::instance().table(f.lookup.pshowselect);
    const db::FieldDef *fd = t ? t->field(f.field) : nullptr;
    if (!fd)
        return std::nullopt;
    QVariant v = db::emptyValue(*fd);
    if (!code.isEmpty()) {
        // Takes the row with the lowest id when several share the code. With trimmedKeys a stored
        // "S01  " matches "S01", so the code passed in must carry no trailing blanks itself.
        const db::QueryResult r = db::runQuery(
            db,
            QStringLiteral("SELECT %1 AS shown FROM %2 WHERE %3 = ? ORDER BY \"_id\" LIMIT 1")
                .arg(db::quoteName(fd->name.toLower()), db::quoteName(t->name.toLower()),
                     trimmedKeys ? QStringLiteral("rtrim(%1)").arg(db::quoteName(f.lookup.pshowkey.toLower()))
                                 : db::quoteName(f.lookup.pshowkey.toLower())),
            {code});
        // Keeps the first failure when the caller passes the same string through several fields.
        if (!r.ok && failure && failure->isEmpty())
            *failure = readFailureText(t->name, r);
        if (r.found())
            v = db::fromStorage(*fd, r.value(QStringLiteral("shown")));
    }
    // The value is converted with the field's own definition; the declared number of places
    // changes a copy used for display, leaving the shared registry entry as it is.
    db::FieldDef shown = *fd;
    if (f.decimals >= 0)
        shown.decimals = f.decimals;
    return FieldBinding::toText(shown, v);
}

} // namespace vm

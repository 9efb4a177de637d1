/*
 * Asks for a key or for search conditions and leaves one key in pkeyvalue as the window's answer.
 * The declaration drives both the inputs that are built and the SQL condition put together from
 * them. A typed key is answered at once; otherwise ok() runs a query and answers with its single
 * row or hands the rows to a hit list, which returns the picked key. The hit list borrows those
 * rows, so they must live until it closes, and a temporary table behind them must live longer
 * still.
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

// ---- query windows and hit lists -----------------------------------------------------------------

QToolButton *textToolButton(QWidget *parent, const QString &name, const QString &zh, const QString &en)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(name);
    b->setText(englishUi() ? en : zh);
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return b;
}

namespace {

// Pads or cuts to exactly width characters: with width 4, "AB" becomes "AB" and two blanks,
// "ABCDE" becomes "ABCD". A width of 0 leaves the text alone.
QString padded(const QString &text, int width)
{
    return width > 0 ? text.leftJustified(width, QLatin1Char(' '), true) : text;
}

// The rows of a query written, in their order, to a table of their own in a temporary file
// attached to the connection; drop() (or the end of its life) detaches it and erases its files.
struct TempRows {
    QSqlDatabase conn;
    // The base name without an extension; the database file adds ".db". Empty once the files are
    // erased.
    QString path;
    // Not empty while the file is attached; drop() relies on this to know whether there is
    // anything to detach.
    QString schema;
    QString error;

    // Gives false with the reason in error, after detaching and erasing what it had made, so the
    // caller has nothing to clean up.
    bool fill(const QSqlDatabase &db, const QString &select, const QList<QPair<QString, QVariant>> &binds)
    {
        conn = db;
        path = tempfile(QStringLiteral("F"));
        schema = app()._xalias.toLower();
        QSqlQuery attach(conn);
        attach.prepare(QStringLiteral("ATTACH DATABASE ? AS %1").arg(db::quoteName(schema)));
        attach.addBindValue(path + QStringLiteral(".db"));
        if (!attach.exec()) {
            error = attach.lastError().text();
            schema.clear();
            erasetemp(path);
            return false;
        }
        QSqlQuery q(conn);
        // The rows are inserted in the order the query delivers them, so their rowids 1, 2, 3 keep
        // its sorting for selectSql().
        q.prepare(QStringLiteral("CREATE TABLE %1.rows AS %2").arg(db::quoteName(schema), select));
        for (const auto &b : binds)
            q.bindValue(QLatin1Char(':') + b.first, b.second);
        if (!q.exec()) {
            error = q.lastError().text();
            drop();
            return false;
        }
        return true;
    }
    QString selectSql() const
    {
        return QStringLiteral("SELECT * FROM %1.rows ORDER BY rowid").arg(db::quoteName(schema));
    }
    // Detaches before erasing, since SQLite holds the file open while it is attached. Both members
    // are cleared, so a second call, such as the destructor's after an explicit drop(), does
    // nothing.
    void drop()
    {
        if (!schema.isEmpty()) {
            QSqlQuery q(conn);
            q.exec(QStringLiteral("DETACH DATABASE %1").arg(db::quoteName(schema)));
            schema.clear();
        }
        if (!path.isEmpty())
            erasetemp(path);
        path.clear();
    }
    ~TempRows() { drop(); }
};

} // namespace

querywindow::querywindow(const QueryDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    setWindowTitle(decl.title.text());
}

querywindow::~querywindow() = default;

void querywindow::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    m_key = new fgetkey(this);
    m_key->setObjectName(QStringLiteral("fgetkey1"));
    m_key->setCaption(m_decl.keyCaption.text());
    m_key->pshowform = m_decl.picker;
    m_key->pshowselect = m_decl.table;
    m_key->pshowkey = m_decl.key;
    m_key->pshoworder = tagOf(m_decl.table, m_decl.key);
    m_key->pkeepcase = m_decl.keyKeepsCase;
    // The box shows keyWidth characters and takes a key as long as the field holds; the answer is
    // cut to the result width, so a longer key passes the box and the caller does not find it.
    int keyLength = m_decl.keyWidth;
    // A table or field the registry does not know leaves the length at keyWidth. With keyWidth 6
    // and a field of 10, ten characters can be typed into a box six wide.
    if (const db::TableDef *t = db::SchemaRegistry::instance().table(m_decl.table))
        if (const db::FieldDef *f = t->field(m_decl.key))
            keyLength = qMax(keyLength, f->width);
    m_key->Text1()->setMaxLength(qMax(1, keyLength));
    setCharWidth(m_key->Text1(), m_decl.keyWidth);
    lay->addWidget(m_key);
    auto *grid = new QGridLayout;
    for (int i = 0; i < m_decl.conditions.size(); ++i) {
        const QueryCondition &c = m_decl.conditions.at(i);
        auto *label = new slabel(this);
        label->setText(c.caption.text());
        QLineEdit *box = nullptr;
        QWidget *cell = nullptr;
        if (c.isCode()) {
            auto *key = new fgetkey(this);
            // Assigns just the property part of the key input from the declaration; the widget
            // itself is untouched.
            static_cast<KeyInputProps &>(*key) = c.code;
            if (key->pshoworder.isEmpty())
                key->pshoworder = tagOf(key->pshowselect, key->pshowkey);
            key->setObjectName(c.field);
            // The caption already stands in the grid's first column, so the input's own label is
            // emptied and hidden.
            key->setCaption(QString());
            key->Label1()->hide();
            box = key->Text1();
            cell = key;
        } else if (!c.choices.isEmpty()) {
            auto *choice = new combo(this);
            choice->setObjectName(c.field);
            // Editable so that the combo has a line edit, which lets all three kinds of condition
            // be handled as one QLineEdit. The blank first item stands for no condition.
            choice->setEditable(true);
            choice->addItem(QString());
            choice->addItems(c.choices);
            choice->setCurrentIndex(0);
            box = choice->lineEdit();
            cell = choice;
        } else {
            box = new QLineEdit(this);
            box->setObjectName(c.field);
            cell = box;
        }
        box->setMaxLength(qMax(1, c.width));
        setCharWidth(box, qMin(c.width, 40));
        grid->addWidget(label, i, 0);
        grid->addWidget(cell, i, 1);
        // textEdited fires for the user's typing alone, textChanged also when a picker or the code
        // sets the text.
        if (m_decl.onlyTypingDisables)
            connect(box, &QLineEdit::textEdited, this, [this] { updateEnabled(); });
        else
            connect(box, &QLineEdit::textChanged, this, [this] { updateEnabled(); });
        // Position i here must match position i of m_decl.conditions; updateEnabled() and ok()
        // read the two lists side by side.
        m_conditions << box;
    }
    lay->addLayout(grid);
    if (m_decl.onlyTypingDisables)
        connect(m_key->Text1(), &QLineEdit::textEdited, this, [this] { updateEnabled(); });
    else
        connect(m_key->Text1(), &QLineEdit::textChanged, this, [this] { updateEnabled(); });
    // Which inputs hold typed text: a value a picker put in does not count.
    for (QLineEdit *box : m_conditions + QList<QLineEdit *>{m_key->Text1()})
        connect(box, &QLineEdit::textEdited, this, [this, box](const QString &text) {
            if (text.trimmed().isEmpty())
                m_typed.remove(box);
            else
                m_typed.insert(box);
            // Needed although updateEnabled is connected above: Qt calls slots in the order of
            // connection, so with onlyTypingDisables the earlier call still saw the old m_typed.
            updateEnabled();
        });
    auto *buttons = new QHBoxLayout;
    m_ok = textToolButton(this, QStringLiteral("command1"), QStringLiteral("確定"), QStringLiteral("OK"));
    m_cancel =
        textToolButton(this, QStringLiteral("command2"), QStringLiteral("取消"), QStringLiteral("Cancel"));
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    lay->addLayout(buttons);
    connect(m_ok, &QAbstractButton::clicked, this, [this] { ok(); });
    connect(m_cancel, &QAbstractButton::clicked, this, [this] { cancel(); });
    LeaveGuard::setFreeTarget(m_cancel);
    if (m_decl.size.isValid())
        resize(m_decl.size);
}

void querywindow::onInit(const QVariantList &args)
{
    // The opener's blank stands for nothing chosen until a key is answered.
    pkeyvalue = args.value(0).userType() == QMetaType::QString ? args.value(0).toString() : QString();
    // The session may stand at any position among the arguments; if there are several, the last
    // one counts.
    for (const QVariant &a : args)
        if (auto *s = qobject_cast<db::DataSession *>(a.value<QObject *>()))
            m_session = s;
    if (m_session)
        setFormSession(this, m_session);
    setMode(FormMode::Editing);
    m_key->Text1()->setFocus();
}

// Keeps at most one deciding input open: the first filled one in window order stays enabled and
// the others are locked, and emptying it opens them all again. Under keysDisableOthers just the
// key and the coded conditions can decide, and that rule goes before filledDisablesOthers. With
// neither flag nothing is locked.
void querywindow::updateEnabled()
{
    if (m_decl.keysDisableOthers) {
        // The key first, then the coded conditions in the window's order.
        QWidget *filled = m_key->value().trimmed().isEmpty() ? nullptr : m_key->Text1();
        for (int i = 0; !filled && i < m_conditions.size(); ++i)
            if (m_decl.conditions.at(i).isCode() && !m_conditions.at(i)->text().trimmed().isEmpty())
                filled = m_conditions.at(i);
        m_key->Text1()->setEnabled(!filled || filled == m_key->Text1());
        for (QLineEdit *c : std::as_const(m_conditions))
            c->setEnabled(!filled || filled == c);
        return;
    }
    if (!m_decl.filledDisablesOthers)
        return;
    // Under onlyTypingDisables a box filled by a picker does not count until the user edits it.
    const auto counts = [this](const QLineEdit *box) {
        return !box->text().trimmed().isEmpty() && (!m_decl.onlyTypingDisables || m_typed.contains(box));
    };
    QWidget *filled = nullptr;
    if (counts(m_key->Text1()))
        filled = m_key->Text1();
    for (QLineEdit *c : std::as_const(m_conditions))
        if (!filled && counts(c))
            filled = c;
    m_key->Text1()->setEnabled(!filled || filled == m_key->Text1());
    for (QLineEdit *c : std::as_const(m_conditions))
        c->setEnabled(!filled || filled == c);
}

// Closes the window once there is an answer, or when the query finds nothing. A refused input or a
// failed read returns early and leaves the window open with its texts.
void querywindow::ok()
{
    // A tool button does not take the focus when clicked, so the input being edited has not been
    // left yet and must be checked here.
    if (!LeaveGuard::instance().checkFocused())
        return;
    const QString key = m_key->value();
    // A window without conditions has nothing to query, so a blank key is an answer there too,
    // padded to the result width: with width 8, "A12" becomes "A12" and five blanks.
    if (!key.trimmed().isEmpty() || m_decl.conditions.isEmpty()) {
        // A typed key is the answer; no query runs.
        pkeyvalue = padded(key, m_decl.resultWidth);
        release();
        return;
    }
    // The conditions that compare a whole value (a choice, a code) come first and the text matches
    // last: SQLite tests them in that order, so a row's text is searched only when the rest fits.
    // The rows found are the same.
    QStringList where, textWhere;
    QList<QPair<QString, QVariant>> binds;
    // Empty means no sort field is asked for.
    QString orderField = m_decl.storedOrder ? QString() : m_decl.key;
    for (int i = 0; i < m_conditions.size(); ++i) {
        const QString text = m_conditions.at(i)->text().trimmed();
        if (text.isEmpty())
            continue;
        const QueryCondition &c = m_decl.conditions.at(i);
        // Named after the condition's position, so skipped conditions leave gaps but no clash:
        // filled conditions 0 and 2 give :c0 and :c2.
        const QString param = QStringLiteral("c%1").arg(i);
        if (!c.choices.isEmpty()) {
            // The column is compared with the choice's position counted from 1, not with its text:
            // the second of the choices has index 1 and is searched as 2.
            const int n = int(c.choices.indexOf(text));
            if (n < 0)
                continue;   // a typed text that is no choice
            where << QStringLiteral("%1 = :%2").arg(db::quoteName(c.field.toLower()), param);
            binds << qMakePair(param, QVariant(n + 1));
        } else if (c.isCode()) {
            where << QStringLiteral("%1 = :%2").arg(db::quoteName(c.field.toLower()), param);
            binds << qMakePair(param, QVariant(text));
        } else if (m_decl.caseSensitive) {
            // instr gives the position of the match counted from 1, so = 1 means the field begins
            // with the text and > 0 that it holds it somewhere. Unlike SQLite's LIKE below, it
            // tells upper and lower case apart.
            textWhere << (c.beginsWith ? QStringLiteral("instr(%1, :%2) = 1")
                                       : QStringLiteral("instr(%1, :%2) > 0"))
                             .arg(db::quoteName(c.field.toLower()), param);
            binds << qMakePair(param, QVariant(text));
        } else {
            // For the text "ab" the pattern becomes ab% when the field must begin with it, else
            // %ab%.
            textWhere << QStringLiteral("%1 LIKE %2 || :%3 || '%'")
                             .arg(db::quoteName(c.field.toLower()),
                                  c.beginsWith ? QStringLiteral("''") : QStringLiteral("'%'"), param);
            binds << qMakePair(param, QVariant(text));
        }
        // Reached only by a condition that was used, so a blank box or a text that is no choice
        // does not count as the first filled one. The rows are then sorted by that condition's
        // field unless keyOrder keeps the order set above.
        if (m_decl.firstFilledOnly) {
            if (!m_decl.keyOrder)
                orderField = c.field;
            break;
        }
    }
    // Taken before the lists are joined, as where alone no longer tells whether a text match is
    // among the conditions.
    const bool matchesText = !textWhere.isEmpty();
    where << textWhere;
    QString conditions = where.join(QStringLiteral(" AND "));
    // A text match is tested row after row, most often in an index holding the field (the
    // state and name of bookings): the rows' numbers are picked from the index alone and only
    // the rows found are read, in their number order. Read straight, SQLite readies the read of
    // every row it tests. The rows found and their order are the same.
    if (matchesText)
        conditions = QStringLiteral("\"_id\" IN (SELECT \"_id\" FROM %1 WHERE %2)")
                         .arg(db::quoteName(m_decl.table.toLower()), conditions);
    db::ViewDef def = copyView(m_decl.name + QStringLiteral("_rows"), m_decl.table, {},
                               orderField.isEmpty() ? QStringList() : QStringList{orderField}, conditions);
    // A session given by the opener supplies the connection; otherwise the current store does, and
    // without one the connection is invalid.
    const QSqlDatabase conn = m_session ? m_session->database()
                                        : (db::Store::current() ? db::Store::current()->connection() : QSqlDatabase());
    // Declared before rows so that it is destroyed after them: on an early return the view lets go
    // of the temporary table before the file is detached.
    TempRows temp;
    if (m_decl.rowsInTempTable) {
        if (!temp.fill(conn, def.sql, binds)) {
            // Not "nothing found": the reason is shown and the window stays with what was typed.
            msgbox(readFailureText(m_decl.table, db::QueryResult::failed(temp.error)));
            return;
        }
        // The conditions were applied while the table was filled; the new statement has no
        // parameters, so the bound values are dropped with the old one.
        def.sql = temp.selectSql();
        binds.clear();
    }
    auto rows = std::make_unique<db::BufferedView>(def, conn);
    for (const auto &b : std::as_const(binds))
        rows->setParam(b.first, b.second);
    if (!rows->isValid() || !rows->requery()) {
        msgbox(readFailureText(m_decl.table, db::QueryResult::failed(rows->lastError())));
        return;
    }
    // With alwaysHitList even an empty or single result goes to the list. Otherwise one row is
    // answered directly, several open the list, and none leaves pkeyvalue as onInit() set it. The
    // list gets a plain pointer; the rows stay owned here.
    if (m_decl.alwaysHitList) {
        pkeyvalue = showForm(m_decl.hitList, {QVariant::fromValue<QObject *>(rows.get())});
    } else if (rows->rowCount() == 1) {
        pkeyvalue = rows->value(0, m_decl.key).toString();
    } else if (rows->rowCount() > 1) {
        pkeyvalue = showForm(m_decl.hitList, {QVariant::fromValue<QObject *>(rows.get())});
    }
    rows.reset();   // the query's rows are gone before the window closes
    // After the rows, which may still be reading from the temporary table.
    temp.drop();
    release();
}

// With cancelKeepsBlank the opener gets back the text it passed in, since pkeyvalue still holds
// what onInit() put there.
void querywindow::cancel()
{
    if (!m_decl.cancelKeepsBlank)
        pkeyvalue = m_decl.cancelResult;
    release();
}

hitlist::hitlist(const HitListDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    setWindowTitle(decl.title.text());
    if (decl.size.isValid())
        resize(decl.size);
}

void hitlist::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    m_grid = new showgrid(this);
    lay->addWidget(m_grid, 1);
    m_grid->onCancel = [this] {
        pkeyvalue = m_decl.cancelResult;
        release();
    };
    // Replaces the grid's OK action so that OK without a current row closes the list with a blank
    // answer.
    if (m_decl.blankOnEmptyOk)
        m_grid->onOk = [this] {
            if (m_grid->Grid1()->currentIndex().isValid()) {
                m_grid->pick();
                return;
            }
            // As many blanks as the cancel answer has characters: "NOSHOW" gives six.
            pkeyvalue = QString(m_decl.cancelResult.size(), QLatin1Char(' '));
            release();
        };
}

void hitlist::onInit(const QVariantList &args)
{
    // Set first, so that closing the list without a pick counts as a cancel.
    pkeyvalue = m_decl.cancelResult;
    db::BufferedView *rows = nullptr;
    for (const QVariant &a : args)
        if (auto *v = qobject_cast<db::BufferedView *>(a.value<QObject *>()))
            rows = v;
    if (!rows)
        return;   // opened on its own: nothing to show
    // The model belongs to this window, the rows to the opener, which must keep them until the
    // list has closed.
    m_grid->setModel(new SeekColumnModel(rows, m_decl.columns, this));
    // Makes the first row current so that OK can pick it at once. With no rows the index is
    // invalid, which is the case the OK action above tests for.
    m_grid->Grid1()->setCurrentIndex(m_grid->model()->index(0, 0));
    m_grid->Grid1()->setFocus();
}

} // namespace vm

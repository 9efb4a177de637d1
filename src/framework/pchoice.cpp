/*
 * Provides a from/to pair of inputs for a query range and can preset either end with the smallest
 * or largest value stored in a column. The base class owns the captions, layout and right-click
 * copy; each derived class creates its own kind of input and must pass both to placeEnds before
 * the range can be read or copied. applyPresets then asks rangePresetValue for each end, which
 * checks the names against the schema registry before it queries.
 */
#include "framework/pchoice.h"

#include "common/appcontext.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QSqlError>
#include <QSqlQuery>

namespace vm {

QString checkRangePreset(const QString &table, const QString &column)
{
    // The table is tested first because the field lookup needs it; the message shows both trimmed
    // names, joined by a dot.
    const db::TableDef *t = db::SchemaRegistry::instance().table(table.trimmed());
    if (!t || !t->field(column.trimmed()))
        return QStringLiteral("W範圍預設的檔案或欄位不存在:") + table.trimmed() + QLatin1Char('.') + column.trimmed();
    return QString();
}

// Returns the column's extreme value as display text. An empty result has two meanings: with
// *error set the lookup failed, without it the table has no rows. A caller must start with an
// empty error string to tell them apart.
std::optional<QString> rangePresetValue(const QString &table, const QString &column, bool largest,
                                        QString *error, const QWidget *context)
{
    const QString refused = checkRangePreset(table, column);
    if (!refused.isEmpty()) {
        if (error)
            *error = refused;
        return std::nullopt;
    }
    const db::TableDef *t = db::SchemaRegistry::instance().table(table.trimmed());
    const db::FieldDef *f = t->field(column.trimmed());
    db::DataSession *session = context ? formSession(context) : nullptr;
    // The form's own session is preferred, then the current store; with neither, a default
    // QSqlDatabase makes exec fail and the error path below runs.
    QSqlDatabase conn = session ? session->database()
                                : (db::Store::current() ? db::Store::current()->connection() : QSqlDatabase());
    QSqlQuery q(conn);
    // Names come from the registry; the column's own collation orders text (Big5 order).
    const QString sql = QStringLiteral("SELECT \"%1\" FROM \"%2\" ORDER BY \"%1\" %3 LIMIT 1")
                            .arg(f->name, t->name, largest ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    if (!q.exec(sql)) {
        if (error)
            *error = QStringLiteral("W") + q.lastError().text();
        return std::nullopt;
    }
    // No row is not an error, so *error stays untouched.
    if (!q.next())
        return std::nullopt;
    // The stored form is turned into a typed value first, so that dates follow the application's
    // date format and numbers carry the field's decimals.
    const QVariant v = db::fromStorage(*f, q.value(0));
    if (v.metaType().id() == QMetaType::QDate)
        return text::formatDate(v.toDate(), app().dateFormatCode);
    if (f->type == db::FieldType::Numeric)
        return v.value<text::Decimal>().toString(f->decimals);
    return v.toString();
}

rangechooser::rangechooser(const QString &caption, QWidget *parent)
    : QFrame(parent)
{
    Slabel1 = new slabel(this);
    Slabel1->setObjectName(QStringLiteral("Slabel1"));
    Slabel1->setText(caption);
    Slabel2 = new slabel(this);
    Slabel2->setObjectName(QStringLiteral("Slabel2"));
    Slabel2->setText(QStringLiteral("至"));
    Slabel1->installEventFilter(this);
    Slabel2->installEventFilter(this);
}

// Call once, from the derived constructor: it installs the frame's layout, and a widget accepts
// only one.
void rangechooser::placeEnds(QLineEdit *begin, QLineEdit *end)
{
    m_begin = begin;
    m_end = end;
    begin->setObjectName(QStringLiteral("xbeginno"));
    end->setObjectName(QStringLiteral("xendno"));
    // Installed after the input's own filters, so it sees the end's right click first.
    end->installEventFilter(this);
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(Slabel1);
    lay->addWidget(begin, 1);
    lay->addWidget(Slabel2);
    lay->addWidget(end, 1);
}

bool rangechooser::eventFilter(QObject *watched, QEvent *event)
{
    // A right click on either caption or the end input copies the start value; returning true also
    // keeps the input's own context menu from opening. The begin input is not watched here.
    if (event->type() == QEvent::ContextMenu && (watched == Slabel1 || watched == Slabel2 || watched == m_end)) {
        copyStartToEnd();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

QString rangechooser::beginValue() const
{
    return m_begin ? m_begin->text().trimmed() : QString();
}

QString rangechooser::endValue() const
{
    return m_end ? m_end->text().trimmed() : QString();
}

void rangechooser::copyStartToEnd()
{
    if (!m_begin || !m_end)
        return;
    m_end->setText(m_begin->text());
    // QLineEdit::setText emits textChanged but not textEdited, so the signal is raised by hand for
    // listeners that react to typing.
    Q_EMIT m_end->textEdited(m_end->text());
}

pchoice_x::pchoice_x(QWidget *parent)
    : rangechooser(QStringLiteral("查詢範圍 從"), parent)
{
    setObjectName(QStringLiteral("pchoice_x1"));
    xbeginno = new stextbox(this);
    xendno = new stextbox(this);
    placeEnds(xbeginno, xendno);
}

QStringList pchoice_x::applyPresets()
{
    QStringList errors;
    for (stextbox *end : {xbeginno, xendno}) {
        // 1 presets the smallest value and 2 the largest; with any other number the end keeps its
        // text. Begin at 1 and end at 2 therefore span the whole column.
        if (end->pdispvalue != 1 && end->pdispvalue != 2)
            continue;
        QString error;
        const std::optional<QString> v =
            rangePresetValue(end->pdispselect, end->pdispkey, end->pdispvalue == 2, &error, this);
        // A failed lookup leaves this end's text alone and the loop goes on to the other, while an
        // empty table blanks it.
        if (!error.isEmpty())
            errors << error;
        else
            end->setText(v.value_or(QString()));
    }
    return errors;
}

pchoice_w::pchoice_w(QWidget *parent)
    : rangechooser(QStringLiteral("查詢代號 從"), parent)
{
    setObjectName(QStringLiteral("pchoice_w1"));
    xbeginno = new bgetkey(this);
    xendno = new bgetkey(this);
    placeEnds(xbeginno, xendno);
}

QStringList pchoice_w::applyPresets()
{
    QStringList errors;
    for (bgetkey *end : {xbeginno, xendno}) {
        if (end->pdispvalue != 1 && end->pdispvalue != 2)
            continue;
        // Always by a query: the first row of the table's storage order is not its smallest key.
        QString error;
        // Same rule as pchoice_x, but table and column come from pshowselect and pshowkey.
        const std::optional<QString> v =
            rangePresetValue(end->pshowselect, end->pshowkey, end->pdispvalue == 2, &error, this);
        if (!error.isEmpty())
            errors << error;
        else
            end->setText(v.value_or(QString()));
    }
    return errors;
}

} // namespace vm

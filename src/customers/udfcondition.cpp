/*
 * Turns rows of caption, operator, value and logic word into one SQL condition with bound values,
 * and supplies the panel where those rows are typed. The panel hands its rows to the builder,
 * which makes one term per complete row and joins the terms by the logic words; an incomplete row
 * stops it and is reported back by number. Since a caption may stand in any of twenty column
 * pairs, each term searches them all. The caption list and help window open through the form
 * factory, so they must be registered before the panel can show them.
 */
#include "customers/udfcondition.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "customers/customers.h"
#include "framework/controls.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "platform/db/collation.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vm::customers {

// The position in this list is cast straight to UdfOp in buildUdfCondition, so the order must stay
// that of the enum; a changed order would silently run a different comparison.
const QStringList &udfOperatorTexts()
{
    static const QStringList ops{QStringLiteral(">"),  QStringLiteral(">="), QStringLiteral("="),   QStringLiteral("<="),
                                 QStringLiteral("<"),  QStringLiteral("<>"), QStringLiteral("like")};
    return ops;
}

// Here too the position carries the meaning: buildUdfCondition takes index 0 as AND and any later
// index as OR.
const QStringList &udfLogicTexts()
{
    static const QStringList words{QStringLiteral("and"), QStringLiteral("or")};
    return words;
}

// Reads optional blanks, a sign, digits and at most one point, and stops at the first other
// character: "12abc" gives 12, "1.2.3" gives 1.2 and "1e5" gives 1. A result of 0 can mean either
// a typed zero or no number at all, and rowTerm treats both as text.
double leadingNumber(const QString &text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && text.at(i).isSpace())
        ++i;
    const int start = i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-')))
        ++i;
    bool point = false, digits = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits = true;
        else if (c == QLatin1Char('.') && !point)
            point = true;
        else
            break;
    }
    // A sign or a point alone, as in "-" or ".", has no digit and counts as 0.
    if (!digits)
        return 0;
    return text.mid(start, i - start).toDouble();
}

// Translates LIKE wildcards into those of GLOB and puts a star at both ends, so the text is found
// anywhere in the field. For example "a_[b" becomes "*a?[[]b*": the underscore stands for one
// character, the bracket for itself.
QString containsGlob(const QString &likeText)
{
    QString g = QStringLiteral("*");
    for (const QChar c : likeText) {
        if (c == QLatin1Char('%'))
            g += QLatin1Char('*');
        else if (c == QLatin1Char('_'))
            g += QLatin1Char('?');
        else if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('['))
            g += QLatin1Char('[') + c + QLatin1Char(']');
        else
            g += c;
    }
    return g + QLatin1Char('*');
}

QString incompleteUdfText()
{
    return QStringLiteral("S 專屬欄位條件輸入不完全,請重新輸入");
}

namespace {

// The column names of pair n, as the registry's customer table has them ("" when it has not).
bool udfColumns(int n, QString *cap, QString *fld)
{
    // A pair is usable only when both of its columns are registered; on false the two outputs are
    // left untouched.
    const db::TableDef *t = db::SchemaRegistry::instance().table(QStringLiteral("ctm"));
    const QString c = QStringLiteral("udfcap%1").arg(n), f = QStringLiteral("udffld%1").arg(n);
    if (!t || !t->field(c) || !t->field(f))
        return false;
    *cap = db::quoteName(c);
    *fld = db::quoteName(f);
    return true;
}

// Like gets its own GLOB test in rowTerm and does not come through here; the return after the
// switch only gives the function a value on every path.
QString comparison(UdfOp op)
{
    switch (op) {
    case UdfOp::Greater: return QStringLiteral(">");
    case UdfOp::GreaterEqual: return QStringLiteral(">=");
    case UdfOp::Equal: return QStringLiteral("=");
    case UdfOp::LessEqual: return QStringLiteral("<=");
    case UdfOp::Less: return QStringLiteral("<");
    case UdfOp::NotEqual: return QStringLiteral("<>");
    case UdfOp::Like: break;
    }
    return QStringLiteral("=");
}

// The term of one complete row: OR over the twenty caption/value pairs.
QString rowTerm(int k, UdfOp op, const QString &caption, const QString &value, const QString &qualifier,
                QVariantMap &values)
{
    // The row number is part of each placeholder name, so the terms of several rows can share one
    // value map: row 2 uses :udfc2, :udfv2 and :udfe2. Each is bound once however many pairs
    // repeat it.
    const QString c = QStringLiteral(":udfc%1").arg(k), v = QStringLiteral(":udfv%1").arg(k);
    const QString below = QStringLiteral(":udfe%1").arg(k);
    values.insert(c, caption);
    // Every text equal to the caption but for trailing blanks sorts from the caption to just below
    // the caption followed by "!"; two byte comparisons keep rtrim away from the other rows.
    values.insert(below, caption + QLatin1Char('!'));
    // The typed value alone decides between a number and a text comparison; what the field holds
    // has no part in the choice.
    const double number = leadingNumber(value);
    QString test;
    if (op == UdfOp::Like) {
        // Contains, case-sensitive (also with a number typed: the text is looked for).
        values.insert(v, containsGlob(value));
        // The %1 stays open here and in the other two tests; the loop below fills it with the
        // value column of each pair in turn.
        test = QStringLiteral("%1 GLOB ") + v;
    } else if (number != 0) {
        // Bound as a double so that it meets the CAST as a number: "80" is then above 9, which it
        // would not be as text.
        values.insert(v, number);
        // The field's leading number: exponents are no part of it, so they end the number.
        test = QStringLiteral("CAST(replace(replace(%1, 'e', ' '), 'E', ' ') AS REAL) ") + comparison(op) + QLatin1Char(' ') + v;
    } else {
        // The caller has trimmed the typed value, so only the stored side needs its trailing
        // blanks removed before whole texts are compared.
        values.insert(v, value);
        test = QStringLiteral("rtrim(%1) COLLATE big5 ") + comparison(op) + QLatin1Char(' ') + v;
    }
    QStringList pairs;
    for (int n = 1; n <= 20; ++n) {
        QString cap, fld;
        if (!udfColumns(n, &cap, &fld))
            continue;
        // BINARY is named so that a collation declared for the column cannot apply; the range
        // relies on a blank sorting directly below "!". A stored "坪數  " lies inside it, and so
        // does "坪數 x", which the rtrim test then rejects.
        const QString column = qualifier + cap + QStringLiteral(" COLLATE BINARY");
        pairs << QStringLiteral("(%1 >= %2 AND %1 < %3 AND rtrim(%4) = %2 AND %5)")
                     .arg(column, c, below, qualifier + cap, test.arg(qualifier + fld));
    }
    // The parentheses hold the ORs together; without them an AND to the next row would bind to the
    // last pair only.
    return QStringLiteral("(") + pairs.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

} // namespace

// Works through the rows in order and stops at the first row without a logic word or at the first
// incomplete one. The joined text is left to SQL's own precedence, so AND binds before OR. Typed
// captions and values reach the SQL only as bound values, never as part of its text.
UdfCondition buildUdfCondition(const QList<UdfRow> &rows, const QString &qualifier)
{
    UdfCondition out;
    QStringList parts;
    // A logic word is held back until another term really follows, so a trailing "and" leaves no
    // dangling operator, and a skipped row in between does not lose it.
    QString pendingLogic;
    for (int i = 0; i < rows.size() && i < UdfConditionPanel::kRows; ++i) {
        const UdfRow &r = rows.at(i);
        const QString caption = r.caption.trimmed();
        if (caption.isEmpty())
            continue;   // passed over whatever else the row holds
        const QString opText = r.op.trimmed(), value = r.value.trimmed();
        const int opIndex = int(udfOperatorTexts().indexOf(opText));
        // Text that is not in the operator list, blank included, gives -1. Earlier rows may
        // already have bound their values, so the map is emptied and the caller gets no half-built
        // condition.
        if (opIndex < 0 || value.isEmpty()) {
            out.kind = UdfCondition::Kind::Incomplete;
            out.incompleteRow = i + 1;
            out.sql.clear();
            out.values.clear();
            return out;
        }
        if (!pendingLogic.isEmpty())
            parts << pendingLogic;
        // The term is numbered by its row rather than by its place in the chain, so skipped rows
        // leave gaps in the placeholder names but cause no clash.
        parts << rowTerm(i + 1, UdfOp(opIndex), caption, value, qualifier, out.values);
        // The last row has nothing after it, so its logic word is not looked at, whatever the
        // caller put there.
        const int logic = i < UdfConditionPanel::kRows - 1 ? int(udfLogicTexts().indexOf(r.logic.trimmed())) : -1;
        if (logic < 0)
            break;   // a term without a logic word ends the chain
        pendingLogic = logic == 0 ? QStringLiteral("AND") : QStringLiteral("OR");
    }
    if (parts.isEmpty())
        return out;
    out.kind = UdfCondition::Kind::Condition;
    // The outer parentheses let a caller join the whole condition to others with AND.
    out.sql = QStringLiteral("(") + parts.join(QLatin1Char(' ')) + QLatin1Char(')');
    return out;
}

// Gathers the captions of all pairs into one column and keeps each distinct one once. Trimming
// happens inside the inner selects, before DISTINCT, or "坪數" and "坪數  " would be listed twice. The
// outer test drops empty captions and also NULL, for which the comparison is not true. A failed
// query gives the same empty list as a table without captions.
QStringList udfCaptions(const QSqlDatabase &db)
{
    QStringList selects;
    for (int n = 1; n <= 20; ++n) {
        QString cap, fld;
        if (udfColumns(n, &cap, &fld))
            selects << QStringLiteral("SELECT rtrim(%1) AS c FROM \"ctm\"").arg(cap);
    }
    QStringList out;
    QSqlQuery q(db);
    if (selects.isEmpty()
        || !q.exec(QStringLiteral("SELECT DISTINCT c FROM (%1) WHERE c <> ''").arg(selects.join(QStringLiteral(" UNION ALL ")))))
        return out;
    while (q.next())
        out << q.value(0).toString();
    // The list is put in Big5 order here because the query itself asks for none.
    std::sort(out.begin(), out.end(), [](const QString &a, const QString &b) { return db::compareBig5(a, b) < 0; });
    return out;
}

// ---- the panel ---------------------------------------------------------------------------------

UdfConditionPanel::UdfConditionPanel(QWidget *parent) : QGroupBox(parent)
{
    setObjectName(QStringLiteral("udfpanel"));
    setTitle(QStringLiteral("專屬欄位"));
    auto *grid = new QGridLayout(this);
    const char *heads[] = {"欄位名稱", "運算式", "欄位值", "邏輯式"};
    // The headings skip the columns that hold the brackets and the pick button.
    const int headCols[] = {1, 3, 4, 5};
    for (int i = 0; i < 4; ++i)
        grid->addWidget(new QLabel(QString::fromUtf8(heads[i]), this), 0, headCols[i]);
    for (int k = 1; k <= kRows; ++k) {
        Row r;
        grid->addWidget(new QLabel(QStringLiteral("("), this), k, 0);
        r.caption = new QLineEdit(this);
        r.caption->setObjectName(QStringLiteral("udfcap%1").arg(k));
        r.caption->setMaxLength(24);
        r.pick = new QToolButton(this);
        r.pick->setObjectName(QStringLiteral("udfpick%1").arg(k));
        r.pick->setText(QStringLiteral("..."));
        r.pick->setToolTip(QStringLiteral("帶欄位名稱"));
        r.op = new QComboBox(this);
        r.op->setObjectName(QStringLiteral("udfop%1").arg(k));
        r.op->setEditable(false);   // one of the list, nothing typed
        // The blank first entry lets a row stand without an operator; the builder accepts that
        // only when the caption is blank too or the chain has ended earlier.
        r.op->addItem(QString());
        r.op->addItems(udfOperatorTexts());
        r.value = new QLineEdit(this);
        r.value->setObjectName(QStringLiteral("udfval%1").arg(k));
        r.value->setMaxLength(60);
        grid->addWidget(r.caption, k, 1);
        grid->addWidget(r.pick, k, 2);
        grid->addWidget(r.op, k, 3);
        grid->addWidget(r.value, k, 4);
        // The last row gets no logic list, so r.logic must be tested for null wherever the rows
        // are walked.
        if (k < kRows) {
            r.logic = new QComboBox(this);
            r.logic->setObjectName(QStringLiteral("udflogic%1").arg(k));
            r.logic->addItem(QString());
            r.logic->addItems(udfLogicTexts());
            grid->addWidget(r.logic, k, 5);
        }
        grid->addWidget(new QLabel(QStringLiteral(")"), this), k, 6);
        // textEdited and activated report only what the user does. Text set by the program, such
        // as a picked caption, therefore emits no elementEdited.
        for (QLineEdit *e : {r.caption, r.value})
            connect(e, &QLineEdit::textEdited, this,
                    [this, e](const QString &t) { Q_EMIT elementEdited(e, !t.trimmed().isEmpty()); });
        for (QComboBox *c : {r.op, r.logic})
            if (c)
                connect(c, &QComboBox::activated, this,
                        [this, c] { Q_EMIT elementEdited(c, !c->currentText().trimmed().isEmpty()); });
        connect(r.pick, &QToolButton::clicked, this, [this, k] { pickCaption(k); });
        m_rows << r;
    }
    grid->setColumnStretch(4, 1);
    auto *help = new scmdbtn(this);
    help->setObjectName(QStringLiteral("udfhelpbtn"));
    help->setText(QStringLiteral("專屬欄位查詢說明"));
    // If the help window has not been registered, the button does nothing.
    connect(help, &QAbstractButton::clicked, this, [] {
        if (FormFactory::instance().has(QStringLiteral("udfhelp")))
            showForm(QStringLiteral("udfhelp"));
    });
    m_help = help;
    grid->addWidget(help, kRows + 1, 1, 1, 4, Qt::AlignLeft);
}

// Rows are counted from 1 in these five accessors. A number outside the panel yields a default Row
// instead of an index failure, which is why callers test the pointer.
QLineEdit *UdfConditionPanel::captionBox(int row) const { return m_rows.value(row - 1).caption; }
QToolButton *UdfConditionPanel::captionButton(int row) const { return m_rows.value(row - 1).pick; }
QComboBox *UdfConditionPanel::operatorList(int row) const { return m_rows.value(row - 1).op; }
QLineEdit *UdfConditionPanel::valueBox(int row) const { return m_rows.value(row - 1).value; }
QComboBox *UdfConditionPanel::logicList(int row) const { return m_rows.value(row - 1).logic; }

// Gives the controls row by row from left to right; the help button is not among them.
QList<QWidget *> UdfConditionPanel::elements() const
{
    QList<QWidget *> out;
    for (const Row &r : m_rows) {
        out << r.caption << r.pick << r.op << r.value;
        if (r.logic)
            out << r.logic;
    }
    return out;
}

// Blank rows are included and the text is untrimmed: the builder does the trimming, and its row
// numbers match the panel only if no row is left out.
QList<UdfRow> UdfConditionPanel::rows() const
{
    QList<UdfRow> out;
    for (const Row &r : m_rows)
        out << UdfRow{r.caption->text(), r.op->currentText(), r.value->text(), r.logic ? r.logic->currentText() : QString()};
    return out;
}

// An incomplete input is both reported to the user and returned, so the caller still has to check
// the kind before using the SQL. The focus goes to the caption box of the row at fault, even when
// its operator or value is what is missing.
UdfCondition UdfConditionPanel::build() const
{
    const UdfCondition c = buildUdfCondition(rows());
    if (c.kind == UdfCondition::Kind::Incomplete) {
        msgbox(incompleteUdfText());
        if (QLineEdit *e = captionBox(c.incompleteRow))
            e->setFocus();
    }
    return c;
}

// The box takes whatever comes back, so a cancelled list, a missing database or a table without
// captions all empty it, including text typed before.
void UdfConditionPanel::pickCaption(int row)
{
    QLineEdit *box = captionBox(row);
    if (!box)
        return;
    const QSqlDatabase db = m_db.isValid() ? m_db : QSqlDatabase();
    const QStringList captions = db.isValid() ? udfCaptions(db) : QStringList();
    QString picked;
    if (!captions.isEmpty() && FormFactory::instance().has(QStringLiteral("lookudf")))
        picked = showForm(QStringLiteral("lookudf"), {captions});
    // A pick changes no enabling: the box only takes the text.
    box->setText(picked.trimmed());
}

// ---- the caption list and the help window -------------------------------------------------------

namespace {

// The answer travels in pkeyvalue: OK, a double click or Enter stores the chosen caption there,
// cancel clears it, and each of them then releases the window.
class CaptionList : public stdforms
{
public:
    CaptionList() : stdforms(QStringLiteral("lookctm")) { setWindowTitle(QStringLiteral("欄位名稱瀏覽視窗")); }
    bool isModalWindow() const override { return true; }

protected:
    void buildControls() override
    {
        auto *lay = new QVBoxLayout(this);
        m_grid = new QTableWidget(0, 2, this);
        m_grid->setObjectName(QStringLiteral("Grid1"));
        m_grid->setHorizontalHeaderLabels({QStringLiteral("欄位名稱"), QStringLiteral("會員類別")});
        m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
        m_grid->horizontalHeader()->setStretchLastSection(true);
        // The form watches the keys of the grid itself so that Enter can choose a row; see
        // eventFilter.
        m_grid->installEventFilter(this);
        lay->addWidget(m_grid, 1);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto *ok = new scmdbtn(this);
        ok->setObjectName(QStringLiteral("Command1"));
        ok->setText(QStringLiteral("確定"));
        auto *cancel = new scmdbtn(this);
        cancel->setObjectName(QStringLiteral("Command2"));
        cancel->setText(QStringLiteral("取消"));
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        lay->addLayout(buttons);
        connect(ok, &QAbstractButton::clicked, this, [this] { choose(m_grid->currentRow()); });
        connect(cancel, &QAbstractButton::clicked, this, [this] {
            pkeyvalue.clear();
            release();
        });
        connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int row, int) { choose(row); });
        resize(420, 360);
    }
    // Fills the grid made by buildControls, which therefore has to run first. The first argument
    // is the list of captions.
    void onInit(const QVariantList &args) override
    {
        pkeyvalue.clear();
        const QStringList captions = args.value(0).toStringList();
        m_grid->setRowCount(int(captions.size()));
        // Both columns show the same caption, so choose() can read column 0 whichever cell was
        // double-clicked.
        for (int i = 0; i < captions.size(); ++i)
            for (int c = 0; c < 2; ++c)
                m_grid->setItem(i, c, new QTableWidgetItem(captions.at(i)));
        // With the first row current, OK pressed at once answers the first caption.
        if (!captions.isEmpty())
            m_grid->setCurrentCell(0, 0);
        m_grid->setFocus();
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_grid && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            // Enter chooses only from the first column and is then consumed; in the second column
            // it goes on to the base class like any other key.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_grid->currentColumn() == 0) {
                choose(m_grid->currentRow());
                return true;
            }
        }
        return stdforms::eventFilter(watched, event);
    }

private:
    void choose(int row)
    {
        // An empty grid has the current row -1, so OK there answers blank, just as cancel does.
        pkeyvalue = row >= 0 && m_grid->item(row, 0) ? m_grid->item(row, 0)->text() : QString();
        release();
    }
    QTableWidget *m_grid = nullptr;
};

// The rules told here mirror the builder: "and" before "or", and a number comparison when the
// value starts with a number other than 0. A change in rowTerm or buildUdfCondition needs a change
// here. The comparison signs are written as HTML entities because the text goes through setHtml.
const char *kHelpText =
    "<h3>專屬欄位查詢說明</h3>"
    "<p>專屬欄位依「欄位名稱」查詢,不論該名稱存在第幾個欄位。每列輸入欄位名稱、運算式與欄位值,"
    "多列之間以邏輯式 and / or 串接(and 先於 or)。欄位值以數字開頭(且不為 0)時比較數值,否則比較文字。</p>"
    "<p>範例會員資料(第二欄位名稱為「坪數」,第四欄位名稱為「結構體」):</p>"
    "<table border='1' cellpadding='3'>"
    "<tr><th>會員</th><th>坪數</th><th>結構體</th></tr>"
    "<tr><td>甲</td><td>35</td><td>鋼骨</td></tr>"
    "<tr><td>乙</td><td>52.5</td><td>鋼筋混凝土</td></tr>"
    "<tr><td>丙</td><td>28</td><td>木造</td></tr>"
    "</table>"
    "<p><b>一、數值查詢</b>(運算式 &gt; 大於、&gt;= 大於等於、= 等於、&lt;= 小於等於、&lt; 小於、&lt;&gt; 不等於)<br>"
    "坪數 &gt; 30 and<br>坪數 &lt;= 50<br>"
    "找到:甲(35 大於 30 且不超過 50)。未找到:乙(52.5 超過 50)、丙(28 未大於 30)。</p>"
    "<p><b>二、文字查詢</b>(上列六種運算式比較整個文字,另有 like 為「包含」)<br>"
    "結構體 like 鋼<br>"
    "找到:甲(鋼骨)、乙(鋼筋混凝土),皆含「鋼」字。未找到:丙(木造不含「鋼」)。<br>"
    "結構體 = 鋼 則三筆皆找不到:= 須整個文字相同。</p>"
    "<p><b>三、文字與數值串接</b><br>"
    "結構體 like 鋼 and<br>坪數 &gt; 40<br>"
    "找到:乙(含「鋼」且 52.5 大於 40)。未找到:甲(35 未大於 40)、丙(不含「鋼」)。</p>";

// Takes no arguments and sets no answer; its one button just releases the window.
class UdfHelp : public stdforms
{
public:
    UdfHelp() : stdforms(QStringLiteral("stdforms")) { setWindowTitle(QStringLiteral("專屬欄位查詢說明視窗")); }
    bool isModalWindow() const override { return true; }

protected:
    void buildControls() override
    {
        auto *lay = new QVBoxLayout(this);
        auto *text = new QTextBrowser(this);
        text->setObjectName(QStringLiteral("helptext"));
        text->setHtml(QString::fromUtf8(kHelpText));
        lay->addWidget(text, 1);
        auto *close = new scmdbtn(this);
        close->setObjectName(QStringLiteral("Command2"));
        close->setText(QStringLiteral("關閉"));
        connect(close, &QAbstractButton::clicked, this, [this] { release(); });
        lay->addWidget(close, 0, Qt::AlignRight);
        resize(620, 560);
    }
};

} // namespace

// Until this has run, the pick button only empties its box and the help button does nothing, as
// both ask the factory first. Each opening gets a new window from these functions.
void registerConditionWindows()
{
    FormFactory::instance().registerForm(QStringLiteral("lookudf"), [] { return new CaptionList; });
    FormFactory::instance().registerForm(QStringLiteral("udfhelp"), [] { return new UdfHelp; });
}

} // namespace vm::customers

// The rest-day calendar window (rstday) with its query window, pick list and copy source.

#include "masterdata/restday.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/shapes.h"
#include "framework/stextbox.h"
#include "masterdata/restdays.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QRegularExpressionValidator>
#include <QSqlQuery>
#include <QTableView>
#include <QToolButton>

namespace vm::masterdata {

namespace {

// The language is read at each call, so a button keeps the text it was given when the form opened.
QString tx2(const char *zh, const char *en)
{
    return QString::fromUtf8(englishUi() ? en : zh);
}

} // namespace

FormDecl restDayDecl()
{
    FormDecl d;
    d.name = QStringLiteral("rstday");
    d.title = "班別公休設定管理系統";
    d.view = QStringLiteral("rstday_v");
    d.key = QStringLiteral("rstno");
    d.keyCaption = "序號";
    // The number is the month text: never typed; New goes to the month.
    d.keyEntry = {KeyEntry::Never, {}, QStringLiteral("hmonth")};
    d.picker = QStringLiteral("seekrst");
    FieldDecl month = fields::text(QStringLiteral("hmonth"), "月份");
    month.width = 6;
    d.fields = {month, fields::of(QStringLiteral("monthday"), "日曆天數", FieldKind::Number),
                fields::of(QStringLiteral("hwkday"), "本月應出勤天數", FieldKind::Number)};
    d.columns = 3;
    // The view also has a worktype column that the grid does not show; fillLines still writes it
    // to each line.
    d.lines = {LineGridDecl{QStringLiteral("rstitem_v"),
                            {{QStringLiteral("line_no"), QStringLiteral("項次")},
                             {QStringLiteral("holdate"), QStringLiteral("公休日期")},
                             {QStringLiteral("holdnote"), QStringLiteral("假日名稱")},
                             {QStringLiteral("holdrem"), QStringLiteral("備        註")}}}};
    d.session = SessionKind::Opener;
    d.helpTopic = QStringLiteral("rstday");
    d.queryWindow = QStringLiteral("rstsfmt");
    d.queryTestsNoShow = true;
    d.resultBlanks = 10;
    d.size = {640, 520};
    return d;
}

RestDayForm::RestDayForm() : masterform(restDayDecl()) {}

// Gives exactly six characters: longer text is cut and shorter text padded, so "2024" becomes
// "2024" and two blanks. An empty month comes back as six blanks, which is why callers trim before
// testing for empty or storing it.
QString RestDayForm::monthText() const
{
    return master()->value(QStringLiteral("hmonth")).toString().left(6).leftJustified(6, QLatin1Char(' '));
}

void RestDayForm::onOpened(const QVariantList &)
{
    CommandBar *b = commands();
    b->buttons().refuse(CmdButtons::prnbtn);
    navigator()->browse = [] {};   // the navigator's browse button has no action here
    bar()->sync();
    // The validator takes none to six digits so that the month can be typed step by step; whether
    // it is a complete, real month is tested by checkMonth on saving.
    if (auto *box = input<stextbox>(QStringLiteral("hmonth")))
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,6}")), box));
    // These three inputs get their default values in eventFilter when focus enters them, which
    // needs the filter installed here.
    for (const char *f : {"hmonth", "monthday", "hwkday"})
        if (QWidget *w = input(QString::fromLatin1(f)))
            w->installEventFilter(this);

    // The bar is the parent of both buttons and so deletes them. They are placed in its layout
    // only if that is a horizontal box.
    m_weekly = new QToolButton(bar());
    m_weekly->setObjectName(QStringLiteral("weekbtn"));
    m_weekly->setText(tx2("週休複製", "Copy weekends"));
    m_weekly->setToolTip(tx2("按此鍵可將此月份固定的週休假日(星期六/星期日)代入",
                             "Fills in the month's weekly rest days (Saturdays and Sundays)"));
    m_copy = new QToolButton(bar());
    m_copy->setObjectName(QStringLiteral("copybtn"));
    m_copy->setText(tx2("單號複製", "Copy month"));
    if (auto *h = qobject_cast<QHBoxLayout *>(bar()->layout())) {
        h->addWidget(m_weekly);
        h->addWidget(m_copy);
    }
    connect(m_weekly, &QToolButton::clicked, this, [this] { copyWeekends(); });
    connect(m_copy, &QToolButton::clicked, this, [this] { copyMonth(); });

    // prepareSave does more than test: it also fills day counts, drops blank lines and sets the
    // keys, so it has to run before the rows are written.
    b->steps(CommandBar::Save).before = [this] { return prepareSave(); };
    b->steps(CommandBar::Save).after = [this] {
        if (lineView(1))
            lineView(1)->first();
    };
    // The query window is given ten blanks, as wide as its key, and this form's session. An answer
    // starting with NOSHOW leaves the current record in place; otherwise the master is read again
    // before the answered key is looked up.
    b->seekprg = [this] {
        const QString answer = showForm(QStringLiteral("rstsfmt"),
                                        {QString(10, QLatin1Char(' ')), QVariant::fromValue<QObject *>(session())});
        if (answer.startsWith(QLatin1String("NOSHOW")))
            return;
        master()->requery();
        goToKey(answer);
    };

    // Entering a line's cells: the working date into an empty date, the position into a line
    // number still 0.
    xbrowse *grid = lineGrid(1);
    // Works by cell, not by row: a default is written only when its own column is entered, and
    // only while editing on a row the line view has. Entering line_no on the third row (index 2)
    // with 0 there writes 3; a date or number already present is kept.
    connect(grid->Grid1()->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this, grid](const QModelIndex &cur) {
                db::BufferedView *lines = lineView(1);
                if (!editing() || !cur.isValid() || !lines || cur.row() >= lines->rowCount())
                    return;
                const QString field = grid->columns().value(cur.column()).field;
                if (field == QLatin1String("holdate") && !lines->value(cur.row(), field).toDate().isValid())
                    lines->setValue(cur.row(), field, app()._xtoday);
                if (field == QLatin1String("line_no")
                    && lines->value(cur.row(), field).value<text::Decimal>().isZero())
                    lines->setValue(cur.row(), field, QVariant::fromValue(text::Decimal(cur.row() + 1)));
            });
}

// Fills an empty month or a zero day count as focus arrives. The defaults build on each other: the
// calendar days come from the month, and the working days from the calendar days and the number of
// lines. A value already there is kept, even if the month or the lines change later.
bool RestDayForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn && editing() && master() && !master()->eof()) {
        const bool taiwan = RestDays::taiwanYears();
        if (watched == input(QStringLiteral("hmonth")) && monthText().trimmed().isEmpty())
            master()->setValue(QStringLiteral("hmonth"), RestDays::defaultMonth(app()._xtoday, taiwan));
        else if (watched == input(QStringLiteral("monthday"))
                 && master()->value(QStringLiteral("monthday")).value<text::Decimal>().isZero())
            master()->setValue(QStringLiteral("monthday"),
                               QVariant::fromValue(text::Decimal(RestDays::daysOfMonth(monthText(), taiwan))));
        else if (watched == input(QStringLiteral("hwkday"))
                 && master()->value(QStringLiteral("hwkday")).value<text::Decimal>().isZero())
            master()->setValue(QStringLiteral("hwkday"), QVariant::fromValue(text::Decimal(workingDays(lineCount()))));
    }
    // The event still goes to the base class after a default is written, so the form's usual focus
    // handling is not lost.
    return masterform::eventFilter(watched, event);
}

// Without a line view the count is 0, so the working days then equal the calendar days.
int RestDayForm::lineCount() const
{
    return lineView(1) ? lineView(1)->rowCount() : 0;
}

// Each line counts as one day off: 30 calendar days with 8 lines give 22. The result stops at 0
// when there are more lines than days, as when the calendar days are still 0.
int RestDayForm::workingDays(int lines) const
{
    const int days = master()->value(QStringLiteral("monthday")).value<text::Decimal>().round(0).integerPart();
    return qMax(0, days - lines);
}

// The blank test comes first so that an empty month gets its own message instead of the one about
// the format. Either failure puts the focus back on the month input.
bool RestDayForm::checkMonth()
{
    const QString month = monthText();
    if (month.trimmed().isEmpty()) {
        msgbox(tx2("S請輸入月份", "SPlease enter the month"));
        if (QWidget *w = input(QStringLiteral("hmonth")))
            w->setFocus();
        return false;
    }
    if (!RestDays::firstDay(month, RestDays::taiwanYears()).isValid()) {
        msgbox(tx2("S月份輸入錯誤:「月份」須為四位年份加01至12的月份", "SThe month is wrong: \"Month\" needs a four-digit year and a month 01 to 12"));
        if (QWidget *w = input(QStringLiteral("hmonth")))
            w->setFocus();
        return false;
    }
    return true;
}

// Replaces the lines as a whole, so callers must have settled beforehand that the old ones may go.
// It expects line view 1 to exist; an empty list leaves the grid empty.
void RestDayForm::fillLines(const QList<RestLine> &lines)
{
    db::BufferedView *v = lineView(1);
    v->deleteAll();
    for (const RestLine &l : lines) {
        // Each line gets the number of the month now on the form, not that of the month it was
        // copied from. prepareSave writes it again, so the month may still change before saving.
        v->appendValues({{QStringLiteral("rstno"), monthText().trimmed()},
                         {QStringLiteral("line_no"), QVariant::fromValue(text::Decimal(l.lineNo))},
                         {QStringLiteral("holdate"), l.date},
                         {QStringLiteral("holdnote"), l.note},
                         {QStringLiteral("holdrem"), l.remark},
                         {QStringLiteral("worktype"), l.worktype}});
    }
    v->first();
}

void RestDayForm::copyWeekends()
{
    if (!editing())
        return;
    if (monthText().trimmed().isEmpty()) {
        msgbox(tx2("S請輸入月份", "SPlease enter the month"));
        return;
    }
    db::BufferedView *v = lineView(1);
    // Only the first line's date decides whether to ask, so a single new line with no date is
    // replaced without a question.
    if (v->rowCount() > 0 && v->value(0, QStringLiteral("holdate")).toDate().isValid()
        && msgbox(tx2("Y此單已有資料,是否刪除重新抓入", "YThe month has lines: delete them and fill in again?")) != BoxYes)
        return;
    // The new lines are worked out before the old ones are deleted; a month that yields none
    // therefore leaves the grid as it was.
    const QList<RestLine> lines = RestDays::weeklyLines(monthText(), RestDays::taiwanYears());
    if (lines.isEmpty()) {
        msgbox(tx2("S無資料", "SNo data"));
        return;
    }
    fillLines(lines);
}

void RestDayForm::copyMonth()
{
    if (!editing())
        return;
    // The full field value is kept, not the cut and padded monthText, so that it can be put back
    // unchanged at the end.
    const QString month = master()->value(QStringLiteral("hmonth")).toString();
    const QString source = showForm(QStringLiteral("getcprst"), {QString(), QVariant::fromValue<QObject *>(session())});
    if (source.startsWith(QLatin1String("NOSHOW")) || source.trimmed().isEmpty())
        return;
    // The other month's lines come as they are, dates and line numbers too, with its day counts;
    // the clerk moves the dates.
    const RestDays::Copy c = RestDays::copyMonth(master()->database(), source);
    // The failure is tested before found, so a failed read shows its own message and is not
    // reported as a month without data. In both cases the present lines and day counts stay.
    if (!c.failure.isEmpty()) {
        msgbox(c.failure);
    } else if (c.found) {
        fillLines(c.lines);
        master()->setValue(QStringLiteral("monthday"), QVariant::fromValue(text::Decimal(c.monthday)));
        master()->setValue(QStringLiteral("hwkday"), QVariant::fromValue(text::Decimal(c.hwkday)));
    } else {
        msgbox(tx2("S無資料", "SNo data"));
    }
    master()->setValue(QStringLiteral("hmonth"), month);   // the month itself is not copied
}

// The order of steps matters: the month is checked before it serves as the key, and blank lines go
// before the working days are counted. With 31 days and 10 lines, 2 of them blank, 8 lines remain
// and the working days become 23. A false return comes before the record is changed.
bool RestDayForm::prepareSave()
{
    if (!checkMonth())
        return false;
    const QString month = monthText().trimmed();
    // A month another row already has: when adding, and when the month was changed while editing.
    QSqlQuery q(master()->database());
    q.prepare(QStringLiteral("SELECT \"_id\" FROM rstday WHERE rstno = ?"));
    q.addBindValue(month);
    if (q.exec()) {
        while (q.next()) {
            // When adding, a row with this number is a duplicate. When editing, the record finds
            // itself under an unchanged month, so its own row id is let through.
            if (mode() == FormMode::Adding || q.value(0).toLongLong() != master()->rowId(master()->currentRow())) {
                msgbox(tx2("S此序號已存在，請重新輸入月份", "SThe number already exists, please enter another month"));
                return false;
            }
        }
    }
    const bool taiwan = RestDays::taiwanYears();
    if (master()->value(QStringLiteral("monthday")).value<text::Decimal>().isZero())
        master()->setValue(QStringLiteral("monthday"), QVariant::fromValue(text::Decimal(RestDays::daysOfMonth(month, taiwan))));
    // Wholly blank lines are dropped; the others are numbered 1..n and carry the month.
    db::BufferedView *v = lineView(1);
    // Going from the last row upward keeps the indexes of the rows still to be tested valid after
    // a deletion.
    for (int r = v->rowCount() - 1; r >= 0; --r) {
        // A line number alone does not keep a line, since merely entering that cell fills it in.
        const bool blank = !v->value(r, QStringLiteral("holdate")).toDate().isValid()
            && v->value(r, QStringLiteral("holdnote")).toString().trimmed().isEmpty()
            && v->value(r, QStringLiteral("holdrem")).toString().trimmed().isEmpty();
        if (blank)
            v->deleteRowAt(r);
    }
    v->renumber();
    for (int r = 0; r < v->rowCount(); ++r)
        v->setValue(r, QStringLiteral("rstno"), month);
    // The master takes the same trimmed month as its lines, which keeps them tied together after a
    // change of month.
    master()->setValue(QStringLiteral("rstno"), month);
    if (master()->value(QStringLiteral("hwkday")).value<text::Decimal>().isZero())
        master()->setValue(QStringLiteral("hwkday"), QVariant::fromValue(text::Decimal(workingDays(v->rowCount()))));
    return true;
}

void registerRestDayWindows()
{
    // The main form is registered by its class, because its buttons, defaults and save checks are
    // in RestDayForm; the other windows need only declarations.
    registerShape<RestDayForm>(QStringLiteral("rstday"));
    QueryDecl q;
    q.name = QStringLiteral("rstsfmt");
    q.title = "班別公休資料查詢";
    q.table = QStringLiteral("rstday");
    q.key = QStringLiteral("rstno");
    q.keyCaption = "序號";
    q.keyWidth = 10;
    q.picker = QStringLiteral("seekrst");
    q.resultWidth = 10;
    registerShape(q);
    // The copy-source window reuses the declaration above, so the table, key, key width and pick
    // list carry over from rstsfmt. A change to those fields reaches both windows.
    q.name = QStringLiteral("getcprst");
    q.title = "班別假日複製視窗";
    q.keyCaption = "序        號";
    q.resultWidth = 0;   // as typed
    registerShape(q);
    // The name seekrst must match the picker named in restDayDecl and in both query windows, which
    // refer to this list by name only.
    registerSeekWindow({QStringLiteral("seekrst"), QStringLiteral("班別公休日期資料選擇視窗"), QStringLiteral("rstday_sv"),
                        {{QStringLiteral("rstno"), QStringLiteral("序    號")},
                         {QStringLiteral("hmonth"), QStringLiteral("月    份")},
                         {QStringLiteral("worktype"), QStringLiteral("班   別")},
                         {QStringLiteral("monthday"), QStringLiteral("日曆天數")},
                         {QStringLiteral("hwkday"), QStringLiteral("應出勤天數")}}});
}

} // namespace vm::masterdata

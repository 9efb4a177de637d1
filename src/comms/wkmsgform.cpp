#include "comms/wkmsgform.h"

#include "common/readfailure.h"
#include "common/shorthand.h"
#include "common/staffname.h"
#include "comms/messagenumbering.h"
#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/docsave.h"
#include "framework/formfactory.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"

#include <QEvent>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QTime>
#include <QTimer>

namespace vm::comms {

namespace {

// Each name here needs a staff() field in wkmsgDecl, which makes the box named like the field with
// "name" added; onOpened finds it by that name and refreshStaffNames fills it.
const char *const kStaff[] = {"tsalesno", "salesno", "chsalesno"};
const char *const kDates[] = {"tradedate", "rcdate", "pshipdate", "okdate"};
const char *const kTimes[] = {"tradetime", "rctime", "pshiptime", "oktime"};

QString clockTime()
{
    return QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
}

// Selects the box whole once the click that entered it is over.
class SelectOnRelease : public QObject
{
public:
    explicit SelectOnRelease(QLineEdit *box) : QObject(box), m_box(box) { box->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            QLineEdit *box = m_box;
            // The filter sees the release before the box does, so a selection made at once could
            // be undone by the box's own handling. The zero timer runs after that, with the box as
            // its context because this object is going away.
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
            // Deleted later because the object is still inside its own eventFilter; removing the
            // filter limits it to this one click.
            deleteLater();
            m_box->removeEventFilter(this);
        }
        return false;
    }

private:
    QLineEdit *m_box;
};

// A default put into an empty box on entry: the working date into a date, the clock's time into
// a time. It is selected, so what the clerk types replaces it.
void fillOnEntry(WkmsgForm *form, const QString &field, bool date, Qt::FocusReason reason)
{
    db::BufferedView *m = form->master();
    if (!form->editing() || m->eof())
        return;
    // A date counts as filled when it is valid, a time when it is not blank; a filled field is
    // left as it is and is not selected.
    if (date ? m->value(field).toDate().isValid() : !m->value(field).toString().trimmed().isEmpty())
        return;
    m->setValue(field, date ? QVariant(app()._xtoday) : QVariant(clockTime()));
    auto *box = form->input<QLineEdit>(field);
    if (!box)
        return;
    // A click needs both: the timer below selects after the press, but the release that follows
    // can drop that selection, so the helper selects again. Entry by the Tab key needs the timer
    // alone.
    if (reason == Qt::MouseFocusReason)
        new SelectOnRelease(box);
    QTimer::singleShot(0, box, [box] {
        if (box->hasFocus())
            box->selectAll();
    });
}

} // namespace

FormDecl wkmsgDecl(WkmsgForm *form)
{
    FormDecl d;
    d.name = L("wkmsg");
    d.title = "待辦事項建立系統";
    d.table = L("wkmsg");
    d.order = {L("tradeno")};
    d.key = L("tradeno");
    d.keyCaption = "待辦單號";
    // The number is typed only under typed numbering, and a saved to-do keeps its number.
    d.keyEntry = {KeyEntry::NewNumberOnly, [] { return MessageNumbering::todos().scheme() == NumberScheme::Typed; },
                  L("tradedate")};
    d.picker = L("seekwkmsg");
    d.session = SessionKind::Private;
    d.helpTopic = L("CH11");
    d.columns = 2;
    const auto date = [form](const char *f, const char *caption) {
        FieldDecl x = fields::of(L(f), caption, FieldKind::Date);
        x.calendarButton = true;
        if (form)
            x.enter = [form, field = x.field](Qt::FocusReason reason) { fillOnEntry(form, field, true, reason); };
        return x;
    };
    const auto time = [form](const char *f, const char *caption) {
        FieldDecl x = fields::text(L(f), caption);
        if (form)
            x.enter = [form, field = x.field](Qt::FocusReason reason) { fillOnEntry(form, field, false, reason); };
        return x;
    };
    const auto memo = [](const char *f, const char *caption) {
        FieldDecl x = fields::of(L(f), caption, FieldKind::Memo);
        x.phrases = true;
        return x;
    };
    // A staff code with the staff name that the form shows right of it, shown again when a code
    // is left in the box.
    const auto staff = [form](const char *f, const Caption &caption) {
        FieldDecl x = fields::code(L(f), caption, lookupIn(L("seeksales"), L("sales"), L("salesno")));
        x.besideWidget = fields::shownName(L(f) + QStringLiteral("name"));
        if (form)
            x.exit = [form, code = x.field] {
                if (!form->master()->eof() && !form->master()->value(code).toString().trimmed().isEmpty())
                    form->refreshStaffNames();
            };
        return x;
    };
    // Leaving the creation date proposes the number.
    FieldDecl created = date("tradedate", "建檔日期");
    if (form)
        created.check = [form] { return form->leaveDate(); };
    FieldDecl urgency = fields::of(L("impmark"), "急迫度 (0~9)", FieldKind::Spin);
    urgency.minimum = 0;
    urgency.maximum = 9;
    FieldDecl hours = fields::of(L("wkhour"), "處理時數 (分)", FieldKind::Number);
    hours.decimals = 0;
    hours.wholeDigits = 6;
    FieldDecl subject = fields::text(L("wksub"), "待辦主旨");
    subject.wide = true;
    d.fields = {
        created,
        time("tradetime", "建檔時間"),
        staff("tsalesno", "建檔人員"),
        fields::text(L("kindno"), "待辦類別"),
        subject,
        staff("salesno", "處理人員"),
        staff("chsalesno", "轉交人員"),
        date("rcdate", "接單日期"),
        time("rctime", "接單時間"),
        date("pshipdate", "預計完成"),
        time("pshiptime", "預計時間"),
        urgency,
        fields::text(L("msgtype"), "處理狀況"),
        hours,
        fields::of(L("okmark"), "已結案", FieldKind::Check),
        date("okdate", "結案日期"),
        time("oktime", "結案時間"),
        memo("wkmemo", "待辦內容"),
        memo("ntflister", "通知人員"),
        memo("keepmemo", "處理說明"),
        memo("okmemo", "結案說明"),
    };
    d.queryWindow = L("wkmsgsfmt");
    d.resultBlanks = 10;
    d.size = {860, 720};
    return d;
}

// The pointer is passed before the base class is constructed, so wkmsgDecl may store it in the
// steps but must not call the form while it builds the declaration.
WkmsgForm::WkmsgForm() : masterform(wkmsgDecl(this)) {}

bool WkmsgForm::isModalFor(const QVariantList &args) const
{
    // value(2) gives an empty text when fewer than three arguments came, so the form is then
    // modeless; " add " counts as ADD.
    return args.value(2).toString().trimmed().compare(QLatin1String("ADD"), Qt::CaseInsensitive) == 0;
}

void WkmsgForm::onOpened(const QVariantList &args)
{
    CommandBar *b = commands();
    b->buttons().refuse(CmdButtons::prnbtn);   // the form prints nothing
    bar()->sync();
    for (const char *f : kStaff)
        m_names.insert(L(f), findChild<QLineEdit *>(L(f) + QStringLiteral("name")));
    // Moving to another row and reloading the whole view are separate signals, and the names have
    // to follow both.
    connect(master(), &db::BufferedView::currentRowChanged, this, [this] { refreshStaffNames(); });
    connect(master(), &QAbstractItemModel::modelReset, this, [this] { refreshStaffNames(); });
    refreshStaffNames();

    b->steps(CommandBar::Add).after = [this] { afterNew(); };
    b->steps(CommandBar::Save).before = [this] { return prepareSave(); };
    b->saveCheck = [this] { return takeNumber(); };

    if (isModalFor(args)) {
        QTimer::singleShot(0, this, [this] { commands()->add(); });
    } else {
        QTimer::singleShot(0, this, [this] {
            if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
                sub->showMaximized();
        });
    }
}

void WkmsgForm::afterNew()
{
    const MessageNumbering n = MessageNumbering::todos();
    const NumberScheme s = n.scheme();
    // Typed numbering leaves the row as it is, without today's date. Running numbering gets the
    // date and a number at once; the remaining schemes get just the date, since their number
    // depends on it and waits for leaveDate.
    if (s == NumberScheme::Typed)
        return;
    master()->setValue(L("tradedate"), app()._xtoday);
    if (s == NumberScheme::Running)
        master()->setValue(L("tradeno"), n.propose(master()->database(), {}));
}

bool WkmsgForm::leaveDate()
{
    return MessageNumbering::todos().leaveDate(*master(), mode(), QStringLiteral("X　建檔日期未輸入"));
}

bool WkmsgForm::prepareSave()
{
    // Under typed numbering nothing refuses a blank number: one to-do may be saved with it (a
    // second is refused as a number already on file).
    if (!MessageNumbering::todos().checkSave(*this, numberingOf(DocumentKind::Todo).emptyDateText(), QString()))
        return false;
    // The spin box has the same limits, but this tests the value in the row itself, which is what
    // gets saved. An empty value reads as 0 and passes.
    const int urgency = master()->value(L("impmark")).toInt();
    if (urgency < 0 || urgency > 9) {
        msgbox(tr2("S 急迫度只可為 0 到 9", "S The urgency must be 0 to 9"));
        return false;
    }
    return true;
}

QString WkmsgForm::takeNumber()
{
    return MessageNumbering::todos().takeInto(*master(), mode()) == MessageNumbering::SaveNumber::Refused
        ? DocSave::refusalShown()
        : QString();
}

void WkmsgForm::browse()
{
    if (!FormFactory::instance().has(L("lookwkmsgbrs")))
        return;
    // At the end of the table there is no row to read, so the list is opened with an empty number.
    // goToKey then gets the number that the list answers.
    const QString current = master()->eof() ? QString() : master()->value(L("tradeno")).toString();
    goToKey(showForm(L("lookwkmsgbrs"), {current, 1, 1}));
}

void WkmsgForm::refreshStaffNames()
{
    for (const char *f : kStaff) {
        QLineEdit *box = m_names.value(L(f));
        if (!box)
            continue;
        // Without a row the code counts as blank, and a box that exists is written on each pass,
        // so a name from the row shown before does not remain. A failed read is reported and the
        // loop goes on with the next field.
        const QString no = master()->eof() ? QString() : master()->value(L(f)).toString().trimmed();
        const db::QueryResult r = readStaffName(master()->database(), no);
        shownAsFailed(L("sales"), r);
        box->setText(r.value(L("salesname")).toString());
    }
}

} // namespace vm::comms

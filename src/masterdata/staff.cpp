// The staff editor (sales) with its pick list, query window, hit list and browse window.

#include "masterdata/staff.h"

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/getimage.h"
#include "framework/shapes.h"
#include "framework/stextbox.h"
#include "masterdata/lookups.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm::masterdata {

namespace {

// The key column of the staff table, shared by the editor's declaration and its lookups so that
// they cannot differ.
const QString kKey = QStringLiteral("salesno");

// The staff editor on top of its declaration. Opening it ties the address button to the command
// bar, so that the button is enabled by adding or editing and disabled by undo or save, and
// listens on the photo for a double-click. The address and picture windows hand back text, which
// this form writes into the current row.
class StaffForm : public masterform
{
public:
    // The lambda is only stored in the declaration at this point and runs on a click, when the
    // form is fully built; it must not be called while the base is being constructed.
    StaffForm() : masterform(staffDecl([this] { addAddress(); })) { pxytype = 2; }

    ~StaffForm() override
    {
        // The caller-ID poll waits while the editor is open; closing it lets the poll go on.
        app()._xtelstatus = 0;
    }

protected:
    void onOpened(const QVariantList &args) override
    {
        // (pad, bar, staff number): the editor stands on that staff member.
        const QString wanted = args.size() >= 3 && args.at(2).userType() == QMetaType::QString
            ? args.at(2).toString().trimmed() : QString();
        // With fewer than three arguments, or a third that is no string, the editor stays on the
        // row it opened with.
        if (!wanted.isEmpty())
            goToKey(wanted);
        // Pairs with the destructor, which sets the status back to 0 however the editor is closed;
        // the save step below resets it as well.
        app()._xtelstatus = 1;

        // The address input's "..." stands right of the address box (declared beside it).
        m_address = button(QStringLiteral("addrbtn"));
        // Clicking the button leaves the keyboard focus where it is; addAddress moves it to the
        // address box itself.
        m_address->setFocusPolicy(Qt::NoFocus);
        m_address->setEnabled(false);

        CommandBar *b = commands();
        // The staff file has no print window.
        b->buttons().hide(CmdButtons::prnbtn);
        bar()->sync();
        // Adds switching the button to a command's steps while keeping the step already there. The
        // old step is copied into the lambda because s.before or s.after is then overwritten;
        // calling the member from inside would call the new step again without end.
        auto enable = [this](CommandBar::Action a, bool on, bool after) {
            CommandBar::Steps &s = commands()->steps(a);
            if (after) {
                auto own = s.after;
                s.after = [this, own, on] {
                    if (own)
                        own();
                    m_address->setEnabled(on);
                };
            } else {
                auto own = s.before;
                s.before = [this, own, on] {
                    // The button is switched before the old step is asked. Where there is no old
                    // step the command goes on; otherwise the old step's answer decides.
                    m_address->setEnabled(on);
                    return !own || own();
                };
            }
        };
        enable(CommandBar::Add, true, false);
        // After the edit: a refused one (an empty file) leaves the button off.
        enable(CommandBar::Edit, true, true);
        enable(CommandBar::Undo, false, false);
        // Save: the declared blank-key check runs first (it wraps these steps).
        auto ownSave = b->steps(CommandBar::Save).before;
        // Written out and not done through enable, because it also resets the caller-ID status. An
        // earlier step still has the last word on whether to save.
        b->steps(CommandBar::Save).before = [this, ownSave] {
            m_address->setEnabled(false);
            app()._xtelstatus = 0;
            return !ownSave || ownSave();
        };
        auto *photo = input<getimage>(QStringLiteral("photopath"));
        // The filter goes on the image inside the photo input, which is the object eventFilter
        // compares with.
        if (photo)
            photo->Image1()->installEventFilter(this);
    }

    // A double-click on the photo is consumed here; every other event goes on to the base form,
    // whose own filtering must keep working.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *photo = input<getimage>(QStringLiteral("photopath"));
        if (event->type() == QEvent::MouseButtonDblClick && photo && photo->Image1() == watched) {
            zoomPhoto();
            return true;
        }
        return masterform::eventFilter(watched, event);
    }

private:
    // The address window's text appended to the address, the cursor at its end.
    void addAddress()
    {
        // Nothing happens when the address window is not registered or there is no current row to
        // write to.
        if (!FormFactory::instance().has(QStringLiteral("getaddr")) || !master() || master()->eof())
            return;
        // "NOSHOW" is the one answer that leaves the address untouched. Otherwise the answer is
        // joined on without a blank: "Main Road " and "5" give "Main Road5". An empty answer still
        // writes back the trimmed address.
        const QString added = showForm(QStringLiteral("getaddr"), {QVariant::fromValue<QObject *>(session())});
        auto *box = input<stextbox>(QStringLiteral("saddr"));
        // The text without surrounding blanks, then what the input gave ("" when cancelled).
        if (added != QLatin1String("NOSHOW"))
            master()->setValue(QStringLiteral("saddr"), master()->value(QStringLiteral("saddr")).toString().trimmed() + added);
        if (box) {
            box->setFocus();
            box->setCursorPosition(int(box->text().size()));
        }
    }

    // The photo large in the picture window; the path comes back into this row, never into goods.
    void zoomPhoto()
    {
        if (!master() || master()->eof())
            return;
        const QString path = master()->value(QStringLiteral("photopath")).toString();
        const QString back = showForm(QStringLiteral("goodspg"), {QStringLiteral("sales.photopath"), path, pcondflag()});
        // The path is written only while editing and only when it differs apart from surrounding
        // blanks, so looking at a photo does not change the row. An empty path coming back counts
        // as a difference and clears the field.
        if (editing() && back.trimmed() != path.trimmed())
            master()->setValue(QStringLiteral("photopath"), back.trimmed());
        // Done whether or not the path changed.
        if (auto *photo = input<getimage>(QStringLiteral("photopath")))
            photo->refreshImage();
    }

    QAbstractButton *m_address = nullptr;
};

// A date field with a calendar button, used for the start and leaving dates.
FieldDecl dated(const char *field, const Caption &caption)
{
    FieldDecl f = fields::of(QString::fromLatin1(field), caption, FieldKind::Date);
    f.calendarButton = true;
    return f;
}

} // namespace

// Declares the staff editor. The address step is passed in because it needs the open form, which
// the declaration does not know; here it is only attached to the button.
FormDecl staffDecl(const std::function<void()> &enterAddress)
{
    FormDecl d;
    d.name = QStringLiteral("sales");
    d.title = "員工基本資料管理系統";
    d.modal = true;
    d.table = QStringLiteral("sales");   // in the order of entry
    d.key = kKey;
    d.keyCaption = "員工代號";
    d.picker = QStringLiteral("seeksales");
    FieldDecl addr = fields::text(QStringLiteral("saddr"), "地        址");
    addr.wide = true;
    FieldDecl photo = fields::of(QStringLiteral("photopath"), "照片檔名", FieldKind::Picture);
    photo.wide = true;
    d.fields << fields::text(QStringLiteral("salesname"), "員工名稱") << addr
             << fields::text(QStringLiteral("tel"), "電        話") << fields::text(QStringLiteral("mobtel"), "手        機")
             << dated("startdate", "到職日期") << dated("leftdate", "離職日期")
             << fields::text(QStringLiteral("emptype"), "聘用方式")
             << fields::of(QStringLiteral("rem"), "職務說明", FieldKind::Memo) << photo;
    // StaffForm finds the button by the name addrbtn, and saddr is the field it stands beside, so
    // both names must stay in step with the form.
    ButtonDecl address{QStringLiteral("addrbtn"), QStringLiteral("..."), {}, 0,
                       Caption(QStringLiteral("按此鈕將出現地址輸入法"), QStringLiteral("Opens the address input")),
                       QStringLiteral("saddr")};
    address.toolButton = true;
    address.onClick = enterAddress;
    d.buttons << address;
    d.session = SessionKind::Opener;
    d.helpTopic = QStringLiteral("CH04");
    d.onNew = {newValues::today(QStringLiteral("startdate"))};
    d.blankKeyMessage = Caption(QStringLiteral("S 員工代號無法為空白,故不可存檔"),
                                QStringLiteral("SThe staff number cannot be blank, so it cannot be saved"));
    // No print window is named here, in keeping with the print button that StaffForm hides.
    d.queryWindow = QStringLiteral("salessfmt");
    d.browseWindow = QStringLiteral("looksalesbrs");
    d.resultBlanks = 10;
    return d;
}

// Registers the editor and its lookups. The picker, query and browse names must match those in
// staffDecl, through which the editor refers to these windows.
void registerStaffWindows()
{
    registerShape<StaffForm>(QStringLiteral("sales"));
    MasterLookups m{QStringLiteral("sales"), kKey};
    m.picker = {QStringLiteral("seeksales"), QStringLiteral("員工選擇視窗"), QStringLiteral("sales_sv"),
                {{kKey, QStringLiteral("員工代號")}, {QStringLiteral("salesname"), QStringLiteral("員 工 名 稱")}}};
    // A reference into m, as is b below, so what is set through them is part of m when it is
    // registered at the end.
    QueryDecl &q = m.query;
    q.name = QStringLiteral("salessfmt");
    q.title = "員工資料查詢";
    q.keyCaption = "員工代號";
    q.keyWidth = 10;
    q.conditions = {QueryCondition{QStringLiteral("tel"), "電        話", 20, true},
                    QueryCondition{QStringLiteral("salesname"), "員工名稱", 50},
                    QueryCondition{QStringLiteral("saddr"), "地        址", 60}};
    q.resultWidth = 10;
    m.hitList = {QStringLiteral("looksales"), "員工資料瀏覽視窗", {},
                 {{kKey, QStringLiteral("員工代號")},
                  {QStringLiteral("salesname"), QStringLiteral("員工名稱")},
                  {QStringLiteral("tel"), QStringLiteral("電      話")},
                  {QStringLiteral("saddr"), QStringLiteral("地址")}}};
    BrowseDecl &b = m.browse;
    b.name = QStringLiteral("looksalesbrs");
    b.title = "員工基本資料瀏覽";
    b.columns = {{kKey, QStringLiteral("員工代號")},
                 {QStringLiteral("salesname"), QStringLiteral("員工名稱")},
                 {QStringLiteral("tel"), QStringLiteral("電      話")},
                 {QStringLiteral("mobtel"), QStringLiteral("手      機")},
                 {QStringLiteral("startdate"), QStringLiteral("到職日期")},
                 {QStringLiteral("emptype"), QStringLiteral("聘用方式")},
                 {QStringLiteral("leftdate"), QStringLiteral("離職日期")},
                 {QStringLiteral("saddr"), QStringLiteral("地      址")}};
    b.sorts = {{"員工代號", kKey},
               {"員工名稱", QStringLiteral("salesname")},
               {"電話", QStringLiteral("tel")},
               {"手機", QStringLiteral("mobtel")},
               {"到職日期", QStringLiteral("startdate")},
               {"離職日期", QStringLiteral("leftdate")},
               {"地址", QStringLiteral("saddr")}};
    b.findCaption = "速        查";
    b.size = {820, 440};
    registerMasterLookups(m);
}

} // namespace vm::masterdata

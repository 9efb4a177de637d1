/*
 * Takes down a message for one customer, addressed to a staff member, and leads on to that
 * customer's message history, mail and SMS windows. The opening arguments land in the edit boxes,
 * and the later steps read the customer code back from its box. Database reads and the write use
 * the connection of the current store, asked for again at each use. Saving runs its checks first,
 * then builds a row, adds the customer's contact fields and hands it to writeNewMessage; the entry
 * boxes are emptied only after that succeeds.
 */
#include "comms/addmsg.h"

#include "common/readfailure.h"
#include "common/staffname.h"
#include "comms/messagenumbering.h"
#include "comms/quickmessage.h"
#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/fgetkey.h"
#include "framework/formdecl.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/picturebutton.h"
#include "framework/textget.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

namespace vm::comms {

addmsg::addmsg(QWidget *parent) : stdforms(QStringLiteral("addmsg"), parent)
{
    setPlainWindow(true);   // no rights, no script: the window's own start
    setMode(FormMode::Editing);
}

addmsg::~addmsg()
{
    // Created in onInit; without a store it is still null, and deleting null does nothing.
    delete m_session;
}

void addmsg::buildControls()
{
    setWindowTitle(QStringLiteral("留言記錄視窗"));
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    // Adds one caption and box to the next grid row. It captures `row` by reference, so the order
    // of the calls is the order on the screen.
    const auto line = [&](const char *caption, const char *name, bool readOnly) {
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(readOnly);
        // Without a focus policy the Tab key passes over boxes that cannot be edited.
        if (readOnly)
            e->setFocusPolicy(Qt::NoFocus);
        grid->addWidget(e, row++, 1);
        return e;
    };
    m_code = line("代        號", "ctmno", true);
    m_kind = line("類別", "kind", true);
    m_name = line("名　　稱", "ctmname", false);

    m_staff = new fgetkey(this);
    m_staff->setObjectName(QStringLiteral("salesno"));
    // Assigning through the base reference replaces just the KeyInputProps part of the control; a
    // widget as a whole cannot be assigned.
    static_cast<KeyInputProps &>(*m_staff) =
        lookupIn(QStringLiteral("seeksales"), QStringLiteral("sales"), QStringLiteral("salesno"));
    m_staff->setCaption(QStringLiteral("轉交業務"));
    m_staff->Text1()->setMaxLength(10);
    m_staffName = new QLineEdit(this);
    m_staffName->setObjectName(QStringLiteral("salesname"));
    m_staffName->setReadOnly(true);
    m_staffName->setFocusPolicy(Qt::NoFocus);
    auto *staffRow = new QHBoxLayout;
    staffRow->addWidget(m_staff, 1);
    staffRow->addWidget(m_staffName, 1);
    // The staff control carries its own caption, so this row spans both grid columns instead of
    // using the caption column.
    grid->addLayout(staffRow, row++, 0, 1, 2);
    // editingFinished comes on Enter or on leaving the box, so the name is looked up once per
    // entry and not at each key.
    connect(m_staff->Text1(), &QLineEdit::editingFinished, this, [this] { showStaffName(); });

    m_reply = line("預計回覆日期", "svokdate", false);
    guardDateBox(m_reply);
    grid->addWidget(new QLabel(QStringLiteral("留        言"), this), row, 0, Qt::AlignTop);
    m_text = new textget(this);
    m_text->setObjectName(QStringLiteral("askmemo"));
    m_text->input()->penablephrase = true;
    grid->addWidget(m_text, row++, 1);
    lay->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    const auto button = [&](const char *name, const char *caption, auto step) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, step);
        buttons->addWidget(b);
        return b;
    };
    button("msgbtn", "留言", [this] { leaveMessage(); });
    button("histbtn", "歷史", [this] { history(); });
    button("mailbtn", "傳郵件", [this] { sendMail(); });
    button("smsbtn", "傳簡訊", [this] { sendSms(); });
    auto *quit = pictureButton(this, QStringLiteral("quitbtn"), QStringLiteral("vmno.bmp"), QStyle::SP_DialogNoButton,
                               QStringLiteral("離開"));
    connect(quit, &QPushButton::clicked, this, [this] { release(); });
    LeaveGuard::setFreeTarget(quit);
    buttons->addWidget(quit);
    lay->addLayout(buttons);
    resize(560, 460);
}

void addmsg::onInit(const QVariantList &args)
{
    // value(i) gives an invalid variant past the end of the list, which becomes an empty string:
    // missing arguments leave blank boxes.
    m_kind->setText(args.value(0).toString());
    m_code->setText(args.value(1).toString());
    m_name->setText(args.value(2).toString());
    if (db::Store::current()) {
        m_session = new db::DataSession(db::Store::current()->connection());
        setFormSession(this, m_session);
    }
    // The zero timer sets the focus once control is back in the event loop. With the box as
    // context, the call is dropped if the box is destroyed first.
    QTimer::singleShot(0, m_name, [box = m_name] { box->setFocus(); });
}

QSqlDatabase addmsg::database() const
{
    // Without a store this is an invalid connection, not a null pointer, so callers can pass it on
    // unchecked.
    return db::Store::current() ? db::Store::current()->connection() : QSqlDatabase();
}

void addmsg::showStaffName()
{
    const QString no = m_staff->value().trimmed();
    if (no.isEmpty())
        return;
    const db::QueryResult r = readStaffName(database(), no);
    // The outcome is not tested: the name box is overwritten either way, so the name of an earlier
    // code does not stay beside a new one.
    shownAsFailed(QStringLiteral("sales"), r);
    m_staffName->setText(r.value(QStringLiteral("salesname")).toString());
}

db::QueryResult addmsg::stored(const char *field) const
{
    // A field name cannot be a bound value, so it is quoted into the text while the code is bound.
    // The alias lets callers read `shown` whichever field they asked for; if several rows share
    // the code, the lowest _id is taken.
    return db::runQuery(database(),
                        QStringLiteral("SELECT %1 AS shown FROM \"ctm\" WHERE \"ctmno\" = ? ORDER BY \"_id\" LIMIT 1")
                            .arg(db::quoteName(QString::fromLatin1(field))),
                        {m_code->text().trimmed()});
}

bool addmsg::leaveMessage()
{
    // This window has no box for a message number, so a scheme with typed numbers cannot be used
    // here.
    if (MessageNumbering::messages().scheme() == NumberScheme::Typed) {
        msgbox(QStringLiteral("S留言單號要設定為流水號"));
        return false;
    }
    const QString text = m_text->toPlainText();
    // Trimming serves the test only; the message is stored with its blanks and line breaks as
    // typed.
    if (text.trimmed().isEmpty()) {
        msgbox(QStringLiteral("S未輸入留言內容"));
        return false;
    }
    const QString staff = m_staff->value().trimmed();
    if (staff.isEmpty()) {
        msgbox(QStringLiteral("S未輸入轉交業務"));
        return false;
    }
    if (!LeaveGuard::instance().checkFocused())
        return false;
    // One clock reading supplies the date, the time and the date given to writeNewMessage, so a
    // save at midnight cannot mix two days.
    const QDateTime now = QDateTime::currentDateTime();
    // The cuts count Big5 bytes, not characters: 50 bytes hold 25 Chinese characters or 50 ASCII
    // ones. A blank reply date goes in as a null QDate.
    QVariantHash row{{QStringLiteral("ctmno"), text::big5Left(m_code->text(), 10)},
                     {QStringLiteral("salesno"), text::big5Left(staff, 10)},
                     {QStringLiteral("svokdate"), m_reply->text().trimmed().isEmpty()
                                                      ? QDate()
                                                      : text::parseDate(m_reply->text(), app().dateFormatCode)},
                     {QStringLiteral("askmemo"), text},
                     {QStringLiteral("ctmname"), text::big5Left(m_name->text(), 50)},
                     {QStringLiteral("tradedate"), now.date()},
                     {QStringLiteral("tradetime"), now.toString(QStringLiteral("HH:mm"))}};
    QVariantHash contacts;
    // A failed read of the customer ends the save here, so no message is written without its
    // contact fields.
    if (shownAsFailed(QStringLiteral("ctm"), customerContacts(database(), m_code->text(), &contacts)))
        return false;
    // insert replaces an existing key, so a contact field with the same name as one above would
    // win.
    for (auto it = contacts.cbegin(); it != contacts.cend(); ++it)
        row.insert(it.key(), it.value());
    // An empty result means nothing was written; the boxes keep their contents for another try.
    if (writeNewMessage(database(), row, now.date()).isEmpty())
        return false;
    msgbox(QStringLiteral("S 留言完成!"));
    // Kind and code stay, so another message for the same customer can follow. Clearing a box from
    // code does not emit editingFinished, hence the separate clear of the staff name.
    m_name->clear();
    m_staff->Text1()->clear();
    m_staffName->clear();
    m_reply->clear();
    m_text->clear();
    return true;
}

void addmsg::history()
{
    // The customer's messages, newest first (a blank code: the messages without a customer).
    db::ViewDef def = copyView(QStringLiteral("addmsg_history"), QStringLiteral("svevent"), {}, {},
                               QStringLiteral("\"ctmno\" = :c"));
    // replace does nothing when the text is not found, so this relies on the exact ORDER BY clause
    // that copyView writes. Messages of the same day stay in _id order.
    def.sql.replace(QStringLiteral("ORDER BY \"_id\""), QStringLiteral("ORDER BY \"tradedate\" DESC, \"_id\""));
    auto rows = std::make_unique<db::BufferedView>(def, database());
    rows->setParam(QStringLiteral("c"), m_code->text().trimmed());
    if (!rows->isValid() || !rows->requery() || rows->rowCount() == 0) {
        msgbox(QStringLiteral("S 無此客戶留言記錄"));
        return;
    }
    // The form only borrows the view: `rows` frees it when this function returns, so the pointer
    // must not be used after that.
    showForm(QStringLiteral("looksvev1"), {QString(), 1, 1, QVariant::fromValue<QObject *>(rows.get())});
}

void addmsg::sendMail()
{
    const db::QueryResult email = stored("email");
    if (shownAsFailed(QStringLiteral("ctm"), email))
        return;
    // The code comes before the kind here, the reverse of the order in which onInit receives them.
    showForm(QStringLiteral("addmail"),
             {m_code->text(), m_kind->text(), m_name->text(), email.value(QStringLiteral("shown")).toString()});
}

void addmsg::sendSms()
{
    const db::QueryResult mobile = stored("motel2");
    if (shownAsFailed(QStringLiteral("ctm"), mobile))
        return;
    showForm(QStringLiteral("addmsg2"), {mobile.value(QStringLiteral("shown")).toString()});
}

} // namespace vm::comms

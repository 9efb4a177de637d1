/*
 * Turns one incoming number into a phone-group entry, a new customer or a message for a member of
 * staff. onInit puts the number in and takes a data session from the open store; findCustomer then
 * fills the four customer inputs and sets pstemp, which addToGroup demands and leaveMessage
 * branches on. addToGroup, addCustomer and leaveMessage take the customer code through code(). A
 * check or write that fails returns with the window still open and the inputs kept; release()
 * comes after a successful write or from leave().
 */
#include "comms/tunknow.h"

#include "common/readfailure.h"
#include "common/staffname.h"
#include "comms/messagenumbering.h"
#include "comms/quickmessage.h"
#include "comms/telephony.h"
#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/rights.h"
#include "common/settings.h"
#include "framework/fgetkey.h"
#include "framework/formdecl.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/picturebutton.h"
#include "framework/textget.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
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

namespace vm::comms {

namespace {

// Widths in the tables are counted in Big5 bytes, where a Chinese character takes two: cutting to
// 10 leaves five such characters or ten Latin ones.
QString cut(const QString &s, int bytes)
{
    return text::big5Left(s, bytes);
}

} // namespace

tunknow::tunknow(QWidget *parent) : stdforms(QStringLiteral("tunknow"), parent)
{
    setMode(FormMode::Editing);
}

tunknow::~tunknow()
{
    delete m_session;
}

void tunknow::buildControls()
{
    setWindowTitle(QStringLiteral("未知來電通知視窗"));
    auto *lay = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    int row = 0;
    grid->addWidget(new QLabel(QStringLiteral("來電號碼"), this), row, 0);
    m_incoming = new QLineEdit(this);
    m_incoming->setObjectName(QStringLiteral("telno"));
    m_incoming->setReadOnly(true);
    m_incoming->setFocusPolicy(Qt::NoFocus);
    grid->addWidget(m_incoming, row++, 1);
    const QStringList captions{QStringLiteral("代        號"), QStringLiteral("名　　稱"), QStringLiteral("電        話"),
                               QStringLiteral("公司地址")};
    const QStringList names{QStringLiteral("ctmno"), QStringLiteral("ctmname"), QStringLiteral("tel1"),
                            QStringLiteral("addressc")};
    // captions, names and m_inputs run in parallel, and findCustomer fills the inputs by the same
    // indexes. A changed order here has to be changed there, and in the writes that read
    // m_inputs[1] to m_inputs[3].
    for (int i = 0; i < 4; ++i) {
        grid->addWidget(new QLabel(captions.at(i), this), row, 0);
        m_inputs[i] = new QLineEdit(this);
        m_inputs[i]->setObjectName(names.at(i));
        grid->addWidget(m_inputs[i], row++, 1);
    }
    // setMaxLength counts characters, not bytes: ten Chinese characters fit here but are 20 Big5
    // bytes, which is why code() cuts the text again to 10 bytes.
    m_inputs[0]->setMaxLength(10);
    auto *actions = new QHBoxLayout;
    const auto button = [this, actions](const char *name, const char *caption, void (tunknow::*step)()) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, step);
        actions->addWidget(b);
        return b;
    };
    button("findbtn", "查客戶", &tunknow::findCustomer);
    button("clearbtn", "清除", &tunknow::clearInputs);
    button("groupbtn", "加入電話群組", &tunknow::addToGroup);
    button("newbtn", "新增客戶", &tunknow::addCustomer);
    grid->addLayout(actions, row++, 1);

    m_staff = new fgetkey(this);
    m_staff->setObjectName(QStringLiteral("salesno"));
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
    grid->addLayout(staffRow, row++, 0, 1, 2);
    m_staff->Text1()->installEventFilter(this);
    connect(m_staff->Text1(), &QLineEdit::editingFinished, this, [this] { showStaffName(); });

    grid->addWidget(new QLabel(QStringLiteral("預計回覆日期"), this), row, 0);
    m_reply = new QLineEdit(this);
    m_reply->setObjectName(QStringLiteral("svokdate"));
    grid->addWidget(m_reply, row++, 1);
    guardDateBox(m_reply);

    grid->addWidget(new QLabel(QStringLiteral("留        言"), this), row, 0, Qt::AlignTop);
    m_text = new textget(this);
    m_text->setObjectName(QStringLiteral("askmemo"));
    m_text->input()->penablephrase = true;
    grid->addWidget(m_text, row++, 1);
    lay->addLayout(grid);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *msg = pictureButton(this, QStringLiteral("msgbtn"), QStringLiteral("vmyes.bmp"), QStyle::SP_DialogYesButton,
                              QStringLiteral("留言"));
    connect(msg, &QPushButton::clicked, this, [this] { leaveMessage(); });
    auto *quit = pictureButton(this, QStringLiteral("quitbtn"), QStringLiteral("vmno.bmp"), QStyle::SP_DialogNoButton,
                               QStringLiteral("離開"));
    connect(quit, &QPushButton::clicked, this, [this] { leave(); });
    LeaveGuard::setFreeTarget(quit);
    bottom->addWidget(msg);
    bottom->addWidget(quit);
    lay->addLayout(bottom);
    resize(560, 520);
}

void tunknow::onInit(const QVariantList &args)
{
    m_incoming->setText(args.value(0).toString());
    pstemp = 0;
    app()._xtelstatus = 1;
    if (db::Store::current()) {
        // The staff input looks its codes up in the store.
        m_session = new db::DataSession(db::Store::current()->connection());
        setFormSession(this, m_session);
    }
    // Queued so that the focus is set after onInit has returned to the event loop. The box is the
    // timer's context, so a window destroyed before then gets no call.
    QTimer::singleShot(0, m_inputs[0], [box = m_inputs[0]] { box->setFocus(); });
}

QSqlDatabase tunknow::database() const
{
    return db::Store::current() ? db::Store::current()->connection() : QSqlDatabase();
}

QString tunknow::code() const
{
    // Cut first, trimmed second: cutting "ABCDEFGHI JK" to 10 bytes leaves a blank at the end,
    // which the trim then takes off, giving "ABCDEFGHI".
    return text::big5Left(m_inputs[0]->text(), 10).trimmed();
}

void tunknow::showStaffName()
{
    const QString no = m_staff->value().trimmed();
    if (no.isEmpty()) {
        m_staffName->clear();
        return;
    }
    const db::QueryResult r = readStaffName(database(), no);
    shownAsFailed(QStringLiteral("sales"), r);
    m_staffName->setText(r.value(QStringLiteral("salesname")).toString());
}

void tunknow::findCustomer()
{
    // Set before the search is answered, so a cancelled one also counts: from here on addToGroup
    // no longer asks for a search and leaveMessage takes the code box as the customer.
    pstemp = 1;
    const QString chosen = searchCustomer(database(), m_inputs[0]->text(), m_inputs[1]->text(), m_inputs[2]->text(),
                                          m_inputs[3]->text());
    if (chosen.isEmpty())
        return;
    // The search answers with a code alone, so the row is read for the texts to show. Ordering by
    // _id and taking the first picks the same row that addToGroup updates.
    const db::QueryResult r = db::runQuery(
        database(),
        QStringLiteral("SELECT \"ctmno\", \"ctmname\", \"tel1\", \"addressc\" FROM \"ctm\" WHERE \"ctmno\" = ? "
                       "ORDER BY \"_id\" LIMIT 1"),
        {chosen});
    if (shownAsFailed(QStringLiteral("ctm"), r) || !r.found())
        return;
    const char *const shown[] = {"ctmno", "ctmname", "tel1", "addressc"};
    for (int i = 0; i < 4; ++i)
        m_inputs[i]->setText(r.value(QString::fromLatin1(shown[i])).toString());
}

void tunknow::clearInputs()
{
    for (QLineEdit *e : m_inputs)
        e->clear();
}

void tunknow::addToGroup()
{
    const QString number = m_incoming->text().trimmed();
    if (number.isEmpty())
        return;
    const QString notEntered = QStringLiteral("S 未輸入客戶資料,故無法加入電話群組");
    if (pstemp == 0) {
        msgbox(notEntered);
        return;
    }
    // The phone list is part of the customer: changed under the edit right of the customer cell,
    // as the customer window would change it.
    if (isRightRefused(1, 5, 4)) {
        msgbox(QStringLiteral("S 使用權限不足,不可使用此功能"));
        return;
    }
    const QString ctmno = code();
    // One statement under the write lock: the group as stored now, with the number after it, so a
    // number another station added meanwhile is kept.
    db::WriteTransaction t(database());
    if (!t.isActive()) {
        msgbox(tr2("S目前檔案被鎖定,請重試", "SThe file is locked, please try again"));
        return;
    }
    QSqlQuery q(database());
    // A number is added with a comma after it. A stored "111, " is trimmed to "111," and with 222
    // becomes "111,222,"; without the trim the blanks would end up between the numbers. The inner
    // SELECT narrows the update to one row.
    q.prepare(QStringLiteral("UPDATE \"ctm\" SET \"tellist\" = trim(\"tellist\") || ? || ',' WHERE \"_id\" = "
                             "(SELECT \"_id\" FROM \"ctm\" WHERE \"ctmno\" = ? ORDER BY \"_id\" LIMIT 1)"));
    q.addBindValue(number);
    q.addBindValue(ctmno);
    if (!q.exec()) {
        msgbox(db::writeError(db::SchemaRegistry::instance().table(QStringLiteral("ctm")), q.lastError()));
        return;
    }
    // An UPDATE that matches no row still succeeds, so a blank or unknown code shows up in the row
    // count alone. The rollback comes before the boxes, so the transaction does not stay open
    // while they wait for the clerk.
    if (q.numRowsAffected() < 1) {
        t.rollback();
        msgbox(QStringLiteral("S 找不到任何客戶可以加入電話群組"));
        msgbox(notEntered);
        return;
    }
    if (!t.commit()) {
        msgbox(tr2("S存檔不成功,請重存!", "SSave failed, please save again!"));
        return;
    }
    showForm(QStringLiteral("ctm"), {1, 5, ctmno});
    release();
}

void tunknow::addCustomer()
{
    // The customer is added as the customer window would add it: under the add right of its cell.
    if (isRightRefused(1, 5, 2)) {
        msgbox(QStringLiteral("S 使用權限不足,不可使用此功能"));
        return;
    }
    const QString ctmno = code();
    if (ctmno.isEmpty()) {
        msgbox(QStringLiteral("S 客戶代號未輸入,無法新增客戶"));
        m_inputs[0]->setFocus();
        return;
    }
    const QString exists = QStringLiteral("S 此客戶已存在,請改點加入電話群組");
    // Finds the usual duplicate before anything is locked and names the button to use instead.
    // Another station can still save the code after this read, so the insert below has to handle
    // Duplicate too.
    const db::QueryResult found = db::runQuery(database(), QStringLiteral("SELECT 1 FROM \"ctm\" WHERE \"ctmno\" = ? LIMIT 1"), {ctmno});
    if (shownAsFailed(QStringLiteral("ctm"), found))
        return;
    if (found.found()) {
        msgbox(exists);
        return;
    }
    const QString incoming = m_incoming->text().trimmed();
    // The incoming number wins over the typed phone: with 111 calling and 222 typed, tel1 becomes
    // 111. The texts are passed uncut, so one that the store refuses comes back through error and
    // its box.
    const QVariantHash row{{QStringLiteral("ctmno"), ctmno},
                           {QStringLiteral("ctmname"), m_inputs[1]->text()},
                           {QStringLiteral("tel1"), incoming.isEmpty() ? m_inputs[2]->text() : incoming},
                           {QStringLiteral("addressc"), m_inputs[3]->text()}};
    db::StoreError error;
    {
        db::WriteTransaction t(database());
        if (!t.isActive()) {
            msgbox(tr2("S目前檔案被鎖定,請重試", "SThe file is locked, please try again"));
            return;
        }
        // A customer saved meanwhile under the same code: the unique key refuses this one.
        if (db::insertRow(database(), *db::SchemaRegistry::instance().table(QStringLiteral("ctm")), row, &error) < 0) {
            if (error.kind == db::StoreError::Kind::Duplicate)
                msgbox(exists);
            else
                msgbox(error);
            return;
        }
        if (!t.commit()) {
            msgbox(tr2("S存檔不成功,請重存!", "SSave failed, please save again!"));
            return;
        }
    }
    msgbox(QStringLiteral("S 新增完成"));
    showForm(QStringLiteral("ctm"), {1, 5, ctmno});
    release();
}

void tunknow::leaveMessage()
{
    // The window has no box for a message number, so typed numbering is refused before anything
    // else; under the other schemes writeNewMessage supplies it.
    const MessageNumbering numbering = MessageNumbering::messages();
    if (numbering.scheme() == NumberScheme::Typed) {
        msgbox(QStringLiteral("S留言單號要設定為流水號"));
        return;
    }
    const QString text = m_text->toPlainText();
    if (text.trimmed().isEmpty()) {
        msgbox(QStringLiteral("S未輸入留言內容"));
        return;
    }
    const QString staff = m_staff->value().trimmed();
    if (staff.isEmpty()) {
        msgbox(QStringLiteral("S未輸入轉交業務"));
        return;
    }
    // The box that has the focus may hold an entry not yet checked, such as a half-typed reply
    // date. It has to pass before m_reply is read below.
    if (!LeaveGuard::instance().checkFocused())
        return;
    const QDate reply = m_reply->text().trimmed().isEmpty()
        ? QDate()
        : text::parseDate(m_reply->text(), app().dateFormatCode);
    // The clock is read once: date, time and the day the number is drawn for come from the same
    // moment, so a message left at midnight cannot get the time of one day and the date of the
    // next.
    const QDateTime now = QDateTime::currentDateTime();
    QVariantHash row{{QStringLiteral("salesno"), cut(staff, 10)},
                     {QStringLiteral("svokdate"), reply},
                     {QStringLiteral("askmemo"), text},
                     {QStringLiteral("ctmname"), cut(m_inputs[1]->text(), 50)},
                     {QStringLiteral("tradedate"), now.date()},
                     {QStringLiteral("tradetime"), now.toString(QStringLiteral("HH:mm"))}};
    // After a search the row points to the customer and takes over the stored contacts. insert
    // replaces a value already under the same name, so a contact field wins over one set above.
    // When the contacts cannot be read, no message is written.
    if (pstemp == 1) {
        row.insert(QStringLiteral("ctmno"), code());
        QVariantHash contacts;
        if (shownAsFailed(QStringLiteral("ctm"), customerContacts(database(), code(), &contacts)))
            return;
        for (auto it = contacts.cbegin(); it != contacts.cend(); ++it)
            row.insert(it.key(), it.value());
    } else {
        // Without a search there is no customer to point to, so the row itself carries the typed
        // address and the number that called.
        row.insert(QStringLiteral("address"), cut(m_inputs[3]->text(), 60));
        row.insert(QStringLiteral("tel"), cut(m_incoming->text().trimmed(), 20));
    }
    // The number and the message in one transaction: a failed write gives no number away.
    if (writeNewMessage(database(), row, now.date()).isEmpty())
        return;
    msgbox(QStringLiteral("S 留言完成!"));
    app()._xtelstatus = 0;
    release();
}

void tunknow::leave()
{
    app()._xtelstatus = 0;
    release();
}

} // namespace vm::comms

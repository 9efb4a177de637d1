/*
 * Lists customers in a table and sends one text to those ticked, by SMS or, when m_mail is set, by
 * mail. query() fills the table and the user edits and ticks rows; send() drops the rows that
 * cannot go, checks the text, copies the addresses and starts a BulkRun, whose signals report
 * progress and end in finishRun(). The rows are kept nowhere but in the table. m_filling marks
 * changes made by the code itself, and sending() blocks deleting, closing and a second send during
 * a run.
 */
#include "comms/smsbulk.h"

#include "comms/bulksend.h"
#include "comms/commsmail.h"
#include "common/mail.h"
#include "comms/smswindow.h"
#include "common/msgbox.h"
#include "common/readfailure.h"
#include "common/settings.h"
#include "framework/formdecl.h"
#include "framework/getkey.h"
#include "framework/pchoice.h"
#include "framework/textget.h"
#include "platform/db/store.h"
#include "shell/settingswindows.h"
#include "shell/smsgateway.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vm {

namespace {

// The order is that of the table's columns and also the numbering of the SQL aliases: c0 is Code,
// c5 is Mobile. Tick is 6, so loops that stop before it cover the data columns, and Columns is the
// count, 7. In the mail window Mobile holds the mail address.
enum Column { Code, Name, Tel, Fax, Address, Mobile, Tick, Columns };

QSqlDatabase storeConnection()
{
    db::Store *s = db::Store::current();
    return s ? s->connection() : QSqlDatabase();
}

} // namespace

smsgctm::smsgctm(QWidget *parent) : smsgctm(false, parent) {}

smsgctm::smsgctm(bool mail, QWidget *parent)
    : stdforms(mail ? QStringLiteral("mailctm") : QStringLiteral("smsgctm"), parent), m_mail(mail)
{
    setMode(FormMode::Editing);
}

QLineEdit *smsgctm::box(const QString &name) const
{
    if (name == QLatin1String("from"))
        return m_from;
    if (name == QLatin1String("to"))
        return m_to;
    if (name == QLatin1String("areano"))
        return m_areano;
    if (name == QLatin1String("address"))
        return m_address;
    return nullptr;
}

// Buttons are found by object name: "stop" finds "stopbtn". The result is null when no name
// matches.
QPushButton *smsgctm::button(const QString &name) const
{
    for (QPushButton *b : m_buttons)
        if (b->objectName() == name + QLatin1String("btn"))
            return b;
    return nullptr;
}

bool smsgctm::sending() const
{
    return m_run && m_run->running();
}

void smsgctm::buildControls()
{
    setWindowTitle(m_mail ? QStringLiteral("客戶整批郵件發送") : QStringLiteral("客戶整批簡訊發送"));
    auto *outer = new QVBoxLayout(this);
    auto *grid = new QGridLayout;
    auto input = [this](const QString &name, const QString &caption, int width) {
        auto *g = new getkey(this);
        g->setObjectName(name);
        g->setCaption(caption);
        g->Text1()->setMaxLength(width);
        return g;
    };
    // The customer number range: both ends pick from the customer list; the end starts at the
    // largest customer number.
    auto *range = new pchoice_w(this);
    range->setObjectName(QStringLiteral("pchoice_w1"));
    range->Slabel1->setText(QStringLiteral("客戶代號 從"));
    const KeyInputProps customer = lookupCustomer();
    for (bgetkey *end : {range->xbeginno, range->xendno}) {
        // The cast assigns the KeyInputProps part of the box and leaves the widget itself alone.
        // The assignment also overwrites pshowcol, so the bare value must be put back after it.
        static_cast<KeyInputProps &>(*end) = customer;
        end->pshowcol = KeyInputProps::bare().pshowcol;
        end->setMaxLength(10);
    }
    range->xendno->pdispvalue = 2;
    m_range = range;
    m_from = range->begin();
    m_to = range->end();
    grid->addWidget(range, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("客戶類別"), this), 1, 0);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("combo1"));
    grid->addWidget(m_category, 1, 1);
    auto *area = input(QStringLiteral("getkey3"), QStringLiteral("郵遞區號"), 10);
    m_areano = area->Text1();
    grid->addWidget(area, 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("(空白表全部)"), this), 2, 1);
    auto *address = input(QStringLiteral("getkey4"), QStringLiteral("地        址 從"), 100);
    m_address = address->Text1();
    grid->addWidget(address, 3, 0);
    grid->addWidget(new QLabel(QStringLiteral("(空白表全部)"), this), 3, 1);
    outer->addLayout(grid);
    auto *label = new QLabel(QStringLiteral("發送內容"), this);
    outer->addWidget(label);
    m_text = new textget(this);
    m_text->setObjectName(QStringLiteral("textget1"));
    m_text->input()->penablephrase = true;
    m_text->setMaximumHeight(80);
    label->setBuddy(m_text);
    outer->addWidget(m_text);
    if (m_mail) {
        auto *subject = input(QStringLiteral("getkey5"), QStringLiteral("主旨"), 150);
        subject->input()->penablephrase = true;
        m_subject = subject->Text1();
        outer->addWidget(subject);
    }

    m_list = new QTableWidget(0, Columns, this);
    m_list->setObjectName(QStringLiteral("grid1"));
    m_list->setHorizontalHeaderLabels({QStringLiteral("客戶代號"), QStringLiteral("客戶名稱"), QStringLiteral("電話"),
                                       QStringLiteral("傳真"), QStringLiteral("公司地址"),
                                       m_mail ? QStringLiteral("E-MAIL") : QStringLiteral("行動電話"),
                                       m_mail ? QStringLiteral("通知") : QStringLiteral("發送")});
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(m_list, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        // A code changed by the user refills its row. refillRow() writes to the code cell too, and
        // without the m_filling test that would call it again.
        if (!m_filling && item->column() == Code)
            refillRow(item->row());
    });
    outer->addWidget(m_list, 1);

    auto make = [this](const QString &name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(name + QLatin1String("btn"));
        m_buttons << b;
        return b;
    };
    auto *del = make(QStringLiteral("delete"), QStringLiteral("－"));
    del->setToolTip(QStringLiteral("刪除一行"));
    auto *toggle = make(QStringLiteral("toggle"), QStringLiteral("✓"));
    toggle->setToolTip(QStringLiteral("全選/全不選"));
    auto *q = make(QStringLiteral("query"), QStringLiteral("查詢資料"));
    auto *sendButton = make(QStringLiteral("send"), m_mail ? QStringLiteral("E-Mail") : QStringLiteral("發送簡訊"));
    auto *stop = make(QStringLiteral("stop"), QStringLiteral("停止"));
    auto *quit = make(QStringLiteral("quit"), QStringLiteral("結束作業"));
    stop->setEnabled(false);
    connect(del, &QPushButton::clicked, this, [this] { deleteRow(); });
    connect(toggle, &QPushButton::clicked, this, [this] { toggleAll(); });
    connect(q, &QPushButton::clicked, this, [this] { query(); });
    connect(sendButton, &QPushButton::clicked, this, [this] { send(); });
    connect(stop, &QPushButton::clicked, this, [this] {
        if (m_run)
            m_run->stop();
    });
    connect(quit, &QPushButton::clicked, this, [this] {
        // The window must stay while a run is on: the run is its child and reports into its status
        // label.
        if (!sending())
            release();
    });
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status1"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(del);
    buttons->addWidget(toggle);
    buttons->addWidget(m_status, 1);
    for (QPushButton *b : {q, sendButton, stop, quit})
        buttons->addWidget(b);
    outer->addLayout(buttons);
    resize(sizeHint().expandedTo(QSize(820, 560)));
}

void smsgctm::onInit(const QVariantList &)
{
    // The blank first entry means all categories, as query() adds no condition for it. If the read
    // below fails, it is the only entry.
    m_category->addItem(QString());
    QSqlQuery q(storeConnection());
    if (q.exec(QStringLiteral("SELECT DISTINCT rtrim(ckindno) FROM ckind ORDER BY 1")))
        while (q.next())
            m_category->addItem(q.value(0).toString());
    m_range->applyPresets();
}

void smsgctm::addRow(const QStringList &values)
{
    // Set while the cells are made, so that putting in a code does not count as the user typing
    // one and start a lookup.
    m_filling = true;
    const int row = m_list->rowCount();
    m_list->insertRow(row);
    for (int c = 0; c < Tick; ++c) {
        auto *item = new QTableWidgetItem(values.value(c));
        if (c != Code && c != Mobile)
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        m_list->setItem(row, c, item);
    }
    auto *tick = new QTableWidgetItem;
    // Without the editable flag the cell takes a tick but no text. Rows start unticked, so a fresh
    // query selects nobody for sending.
    tick->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    tick->setCheckState(Qt::Unchecked);
    m_list->setItem(row, Tick, tick);
    m_filling = false;
}

// Each optional condition is added together with its value, so the values stay in the order of the
// question marks: with a category and an address text they are from, to, category, address. The
// mail or mobile column goes in through arg(), because a bound parameter can stand for a value but
// not for a column name.
void smsgctm::query()
{
    // Each column named by its place in the list (c0 ...).
    QString sql = QStringLiteral("SELECT rtrim(ctmno) AS c0, rtrim(ctmname) AS c1, rtrim(tel1) AS c2, rtrim(fax1) AS c3, "
                                 "rtrim(addressc) AS c4, rtrim(%1) AS c5 FROM ctm WHERE rtrim(ctmno) BETWEEN ? AND ?")
                      .arg(m_mail ? QStringLiteral("email") : QStringLiteral("motel2"));
    // Bound as text, so the range follows text order: from "1" to "2" takes in "15" and leaves out
    // "25".
    QVariantList values{m_from->text().trimmed(), m_to->text().trimmed()};
    if (const QString kind = m_category->currentText().trimmed(); !kind.isEmpty()) {
        sql += QStringLiteral(" AND rtrim(ckindno) = ?");
        values << kind;
    }
    if (const QString area = m_areano->text().trimmed(); !area.isEmpty()) {
        sql += QStringLiteral(" AND rtrim(areano) = ?");
        values << area;
    }
    // instr() finds the text anywhere in the address and takes % and _ literally, which LIKE would
    // not.
    if (const QString address = m_address->text().trimmed(); !address.isEmpty()) {
        sql += QStringLiteral(" AND instr(addressc, ?) > 0");
        values << address;
    }
    sql += QStringLiteral(" ORDER BY ctmno");
    // Cleared before the read, so a failed read leaves an empty list and not the rows of the last
    // query. Ticks and typed changes go with the old rows.
    m_list->setRowCount(0);
    const db::QueryResult r = db::runQuery(storeConnection(), sql, values);
    if (shownAsFailed(QStringLiteral("ctm"), r))
        return;
    for (const QVariantMap &found : r.rows) {
        QStringList row;
        for (int c = 0; c < Tick; ++c)
            row << found.value(QStringLiteral("c%1").arg(c)).toString();
        addRow(row);
    }
    if (m_list->rowCount() == 0) {
        msgbox(QStringLiteral("W無此期間資料"));
        button(QStringLiteral("quit"))->setFocus();
    }
}

// Runs when a code cell changes and replaces the other five data cells with the stored customer's,
// including a mobile number or mail address typed by hand; the tick stays. A blank code starts no
// lookup and leaves the row alone.
void smsgctm::refillRow(int row)
{
    QTableWidgetItem *code = m_list->item(row, Code);
    const QString typed = code ? code->text().trimmed() : QString();
    if (typed.isEmpty())
        return;
    const db::QueryResult r = db::runQuery(
        storeConnection(),
        // Each column named by its place in the list, as query() names them.
        QStringLiteral("SELECT rtrim(ctmname) AS c1, rtrim(tel1) AS c2, rtrim(fax1) AS c3, rtrim(addressc) AS c4, "
                       "rtrim(%1) AS c5 FROM ctm WHERE rtrim(ctmno) = ?")
            .arg(m_mail ? QStringLiteral("email") : QStringLiteral("motel2")),
        {typed});
    m_filling = true;
    if (r.found()) {
        for (int c = Name; c <= Mobile; ++c)
            m_list->item(row, c)->setText(r.value(QStringLiteral("c%1").arg(c)).toString());
        // Changing an item's data also signals itemChanged, so this has to happen while m_filling
        // is set. The role keeps the accepted code, which the other branch puts back when a later
        // one is not found.
        code->setData(Qt::UserRole, typed);
    } else {
        code->setText(code->data(Qt::UserRole).toString());
        m_filling = false;
        if (!shownAsFailed(QStringLiteral("ctm"), r))
            msgbox(QStringLiteral("W此資料不在檔內"));
        return;
    }
    m_filling = false;
}

void smsgctm::deleteRow()
{
    if (sending())
        return;
    const int row = m_list->currentRow();
    if (row >= 0)
        m_list->removeRow(row);
}

void smsgctm::toggleAll()
{
    if (m_list->rowCount() == 0)
        return;
    // The first row decides for all: with row 0 ticked and the rest not, one press clears every
    // tick and the next sets them all.
    const Qt::CheckState to = m_list->item(0, Tick)->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked;
    for (int r = 0; r < m_list->rowCount(); ++r)
        m_list->item(r, Tick)->setCheckState(to);
}

void smsgctm::send()
{
    if (sending())
        return;
    registerSettingsWindowSettings();
    if (!m_mail && setting(QStringLiteral("sms_provider")) != QLatin1String("0")) {
        msgbox(QString::fromUtf8(smstexts::kNoGateway));
        return;
    }
    QList<BulkTarget> rows;
    for (int r = 0; r < m_list->rowCount(); ++r)
        rows << BulkTarget{m_list->item(r, Code)->text(), m_list->item(r, Mobile)->text(),
                           m_list->item(r, Tick)->checkState() == Qt::Checked};
    const QList<int> kept = sendableRows(rows);
    // Runs from the last row up, because removing a row moves up those below it: of rows 0 to 3
    // with 0 and 2 kept, it removes 3 and then 1. This comes before the text is checked, so the
    // removed rows stay gone even if the text is then refused.
    for (int r = m_list->rowCount() - 1; r >= 0; --r)
        if (!kept.contains(r))
            m_list->removeRow(r);
    if (m_list->rowCount() == 0) {
        msgbox(QStringLiteral("W傳送資料未建立!"));
        return;
    }
    QString text = m_text->toPlainText();
    if (m_mail) {
        // Mail text keeps its outer spaces and may be blank; the tests for blank, Big5 and length
        // below apply to SMS.
        text = crlfLineEnds(text);
    } else {
        text = text.trimmed();
        if (text.isEmpty()) {
            msgbox(QStringLiteral("S 簡訊內容未輸入"));
            return;
        }
        if (!smsTextEncodable(text)) {
            msgbox(smstexts::notBig5(QStringLiteral("發送內容")));
            return;
        }
        if (!smsTextFits(text)) {
            msgbox(QString::fromUtf8(smstexts::kTooLong));
            return;
        }
    }
    // Collected after the rows were removed, so an index here is also the table row. The run works
    // from this copy, and changes made in the table meanwhile do not alter where the text goes.
    QStringList addresses;
    for (int r = 0; r < m_list->rowCount(); ++r)
        addresses << m_list->item(r, Mobile)->text().trimmed();
    delete m_run;
    std::function<bool(int)> sendOne;
    if (m_mail) {
        const QString subject = m_subject->text().trimmed();
        sendOne = [addresses, subject, text](int row) {
            return sendMailNow({addresses.at(row), subject, text, QString()}).ok;
        };
    } else {
        // Without the gateway password no row can go: said once, before the run.
        registerSettingsWindowSettings();
        if (setting(QStringLiteral("sms_provider")) == QLatin1String("0") && !smsGatewayPassword())
            return;
        sendOne = [addresses, text](int row) { return sendSms(addresses.at(row), text) == SmsSend::Sent; };
    }
    m_run = new BulkRun(int(addresses.size()), sendOne, this);
    // The signal gives the row first, but the text shows the total first: with 12 rows and the
    // third starting, %1 becomes 12 and %2 becomes 3, each padded with spaces to five places.
    connect(m_run, &BulkRun::rowStarting, this, [this](int n, int total) {
        m_status->setText((m_mail ? QStringLiteral("傳送郵件中,共%1筆/目前第%2筆") : QStringLiteral("傳送簡訊中,共%1筆/目前第%2筆"))
                              .arg(total, 5)
                              .arg(n, 5));
    });
    connect(m_run, &BulkRun::rowFailed, this, [this, addresses](int row) {
        msgbox(m_mail ? mailFailureText() : QStringLiteral("S ") + addresses.at(row) + QStringLiteral("傳送有誤,請檢查!"));
    });
    connect(m_run, &BulkRun::finished, this, &smsgctm::finishRun);
    for (QPushButton *b : m_buttons)
        b->setEnabled(b == button(QStringLiteral("stop")));
    // Started last, with the signals connected and the buttons switched, so that nothing the run
    // reports early is missed.
    m_run->start();
}

// Runs for a stopped run as well as a completed one and reverses the button states set in send():
// all enabled but stop. The number of rows sent is shown for a stopped run alone.
void smsgctm::finishRun(int sent, bool stopped)
{
    for (QPushButton *b : m_buttons)
        b->setEnabled(b != button(QStringLiteral("stop")));
    m_status->clear();
    if (stopped)
        msgbox(QStringLiteral("S 已停止傳送,共傳送%1筆").arg(sent));
    else
        msgbox((m_mail ? QStringLiteral("S通知郵件傳送完成!") : QStringLiteral("S簡訊傳送完成!")) + QDir::currentPath());
}

} // namespace vm

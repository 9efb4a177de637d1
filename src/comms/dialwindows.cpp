/*
 * Two modal windows that hand telephone numbers to insertdial(). Both find the opener's data
 * session among their arguments and read through its connection, or through the current store's
 * when none was passed. Both draw their numbers with the same two-column list, where the button in
 * column 1 dials the text in column 0 of its own row. callout fills that list once, on opening,
 * while phonecall keeps it editable and refills it from a chosen customer. In phonecall the list's
 * change signal keeps a blank row at the end, so code that rebuilds the rows has to block that
 * signal.
 */
#include "comms/dialwindows.h"

#include "comms/telephony.h"
#include "common/appcontext.h"
#include "customers/customerrules.h"
#include "framework/formfactory.h"
#include "framework/picturebutton.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm::comms {

namespace {

// A null or foreign object fails the cast and falls through to the current store's connection.
// Without a store the result is an invalid QSqlDatabase, on which the queries of this file fail
// and leave their window as it was.
QSqlDatabase sessionDatabase(QObject *session)
{
    if (auto *s = qobject_cast<db::DataSession *>(session))
        return s->database();
    return db::Store::current() ? db::Store::current()->connection() : QSqlDatabase();
}

// Finds the session by its type, not by its position, so openers may pass it anywhere among the
// arguments. Arguments that hold no object give a null pointer and are passed over; the first
// session found wins.
QObject *sessionOf(const QVariantList &args)
{
    for (const QVariant &a : args)
        if (auto *s = qobject_cast<db::DataSession *>(a.value<QObject *>()))
            return s;
    return nullptr;
}

// The list starts without rows. The number column takes the spare width and the button column only
// what its content needs.
QTableWidget *makeList(QWidget *parent)
{
    auto *t = new QTableWidget(0, 2, parent);
    t->setObjectName(QStringLiteral("grid1"));
    t->setHorizontalHeaderLabels({QStringLiteral("電話"), QStringLiteral("撥號")});
    t->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    t->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    t->verticalHeader()->hide();
    return t;
}

// Makes the dial button of one row and hands it to the table through setCellWidget(), which owns
// it from then on: removing the row or setting the row count to 0 deletes the button too. The
// object name counts from 1, so row 0 gets "dialbtn1", and it keeps that number even if the row
// moves later.
QToolButton *dialButtonFor(QTableWidget *list, int row, QWidget *owner)
{
    auto *b = new QToolButton(list);
    b->setObjectName(QStringLiteral("dialbtn%1").arg(row + 1));
    b->setIcon(owner->style()->standardIcon(QStyle::SP_MediaPlay));
    b->setToolTip(QStringLiteral("撥號"));
    b->setAutoRaise(true);
    QObject::connect(b, &QToolButton::clicked, owner, [list, b] {
        // The row of the button now (rows may have moved since it was made).
        for (int r = 0; r < list->rowCount(); ++r)
            if (list->cellWidget(r, 1) == b) {
                const QTableWidgetItem *it = list->item(r, 0);
                // The text is read at the moment of the click, so a number edited in place is
                // dialled as it stands now. A row without an item passes an empty text.
                insertdial(it ? it->text() : QString());
                return;
            }
    });
    list->setCellWidget(row, 1, b);
    return b;
}

} // namespace

// ---- callout -------------------------------------------------------------------------------------

callout::callout(QWidget *parent) : stdforms(QStringLiteral("callout"), parent)
{
    setMode(FormMode::Editing);
}

void callout::buildControls()
{
    setWindowTitle(QStringLiteral("電話撥號群組視窗"));
    auto *lay = new QVBoxLayout(this);
    m_list = makeList(this);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lay->addWidget(m_list, 1);
    auto *row = new QHBoxLayout;
    row->addStretch();
    auto *close = pictureButton(this, QStringLiteral("closebtn"), QStringLiteral("vmquit.bmp"),
                                QStyle::SP_DialogCloseButton, QString());
    connect(close, &QPushButton::clicked, this, [this] { release(); });
    row->addWidget(close);
    lay->addLayout(row);
    resize(360, 300);
}

// Reads the dial list in the order its rows were stored. A temporary table exists only on the
// connection that created it, so the opener's session has to be among the arguments for the alias
// to be found. A blank alias or a failed query leaves an empty list without a message.
void callout::onInit(const QVariantList &args)
{
    const QString alias = args.value(0).toString();
    if (alias.isEmpty())
        return;
    QSqlQuery q(sessionDatabase(sessionOf(args)));
    // The table name cannot be a bound value, so the alias goes into the statement quoted as an
    // identifier.
    if (!q.exec(QStringLiteral("SELECT \"tel\" FROM temp.%1 ORDER BY \"_id\"").arg(db::quoteName(alias))))
        return;
    while (q.next()) {
        const int r = m_list->rowCount();
        m_list->insertRow(r);
        m_list->setItem(r, 0, new QTableWidgetItem(q.value(0).toString()));
        dialButtonFor(m_list, r, this);
    }
}

// Gives null for a row outside the list, as the table has no cell widget there.
QAbstractButton *callout::dialButton(int row) const
{
    return qobject_cast<QAbstractButton *>(m_list->cellWidget(row, 1));
}

// ---- phonecall -----------------------------------------------------------------------------------

phonecall::phonecall(QWidget *parent) : stdforms(QStringLiteral("phonecall"), parent)
{
    setMode(FormMode::Editing);
}

void phonecall::buildControls()
{
    setWindowTitle(QStringLiteral("電話撥號視窗"));
    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("撥出號碼"), this));
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("telno"));
    top->addWidget(m_number, 1);
    auto *dialBtn = new QPushButton(QStringLiteral("撥號"), this);
    dialBtn->setObjectName(QStringLiteral("dialbtn"));
    connect(dialBtn, &QPushButton::clicked, this, [this] { dial(); });
    top->addWidget(dialBtn);
    lay->addLayout(top);

    auto *keys = new QGridLayout;
    const QStringList pad{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                          QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
                          QStringLiteral("9"), QStringLiteral("*"), QStringLiteral("0"), QStringLiteral("#")};
    // The pad is laid out three to a row: index 9 ("*") gives row 3, column 0, and index 10 ("0")
    // gives row 3, column 1. The object names spell out the two signs, "keystar" and "keyhash";
    // the digits give "key0" to "key9".
    for (int i = 0; i < pad.size(); ++i) {
        auto *k = new QPushButton(pad.at(i), this);
        k->setObjectName(QStringLiteral("key") + (pad.at(i) == QLatin1String("*")   ? QStringLiteral("star")
                                                  : pad.at(i) == QLatin1String("#") ? QStringLiteral("hash")
                                                                                    : pad.at(i)));
        // A key never takes the focus, so clicking it does not pull the cursor out of the box
        // being edited before pressKey() runs.
        k->setFocusPolicy(Qt::NoFocus);
        connect(k, &QPushButton::clicked, this, [this, key = pad.at(i)] { pressKey(key); });
        keys->addWidget(k, i / 3, i % 3);
    }
    auto *middle = new QHBoxLayout;
    middle->addLayout(keys);

    auto *search = new QGridLayout;
    const QStringList captions{QStringLiteral("代        號"), QStringLiteral("名　　稱"), QStringLiteral("電        話"),
                               QStringLiteral("公司地址")};
    const QStringList names{QStringLiteral("ctmno"), QStringLiteral("ctmname"), QStringLiteral("tel1"),
                            QStringLiteral("addressc")};
    // The index in m_search is the order of the arguments in findCustomer(): code, name,
    // telephone, address. Captions and object names have to be reordered together with it.
    for (int i = 0; i < 4; ++i) {
        search->addWidget(new QLabel(captions.at(i), this), i, 0);
        m_search[i] = new QLineEdit(this);
        m_search[i]->setObjectName(names.at(i));
        search->addWidget(m_search[i], i, 1);
    }
    m_search[0]->setMaxLength(10);
    auto *find = new QPushButton(QStringLiteral("查客戶"), this);
    find->setObjectName(QStringLiteral("findbtn"));
    connect(find, &QPushButton::clicked, this, [this] { findCustomer(); });
    auto *clearBtn = new QPushButton(QStringLiteral("清除"), this);
    clearBtn->setObjectName(QStringLiteral("clearbtn"));
    connect(clearBtn, &QPushButton::clicked, this, [this] { clear(); });
    auto *sb = new QHBoxLayout;
    sb->addWidget(find);
    sb->addWidget(clearBtn);
    search->addLayout(sb, 4, 1);
    middle->addLayout(search, 1);
    lay->addLayout(middle);

    m_list = makeList(this);
    // Typing into the last row makes keepBlankRow() add another. The row it adds is inserted with
    // the signal blocked, so this does not call itself again.
    connect(m_list, &QTableWidget::itemChanged, this, [this] { keepBlankRow(); });
    lay->addWidget(m_list, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    auto *quit = pictureButton(this, QStringLiteral("quitbtn"), QStringLiteral("vmno.bmp"), QStyle::SP_DialogNoButton,
                               QStringLiteral("離開"));
    connect(quit, &QPushButton::clicked, this, [this] { leave(); });
    bottom->addWidget(quit);
    lay->addLayout(bottom);
    resize(560, 480);
}

// The session has to be stored before the first customer search, because database() reads it each
// time. The window does not own it, so the opener keeps it alive while the window is open.
void phonecall::onInit(const QVariantList &args)
{
    m_session = sessionOf(args);
    keepBlankRow();
    // The focus is set from the event loop, after the opening steps now running have finished.
    // With the box as context object, the call is dropped if the box is destroyed first.
    QTimer::singleShot(0, m_number, [box = m_number] { box->setFocus(); });
}

QSqlDatabase phonecall::database() const
{
    return sessionDatabase(m_session);
}

QAbstractButton *phonecall::dialButton(int row) const
{
    return qobject_cast<QAbstractButton *>(m_list->cellWidget(row, 1));
}

// Trimming only decides whether a row counts as blank; the text itself is returned as typed, with
// its spaces.
QStringList phonecall::numbers() const
{
    QStringList out;
    for (int r = 0; r < m_list->rowCount(); ++r)
        if (const QTableWidgetItem *it = m_list->item(r, 0); it && !it->text().trimmed().isEmpty())
            out << it->text();
    return out;
}

// The key is added at the end wherever the cursor stood, and outer blanks are dropped first: "02 "
// and key "7" give "027". The cursor is then put behind the last digit so typing can go on.
void phonecall::pressKey(const QString &key)
{
    m_number->setText(m_number->text().trimmed() + key);
    m_number->setFocus();
    m_number->setCursorPosition(int(m_number->text().size()));
}

void phonecall::dial()
{
    // A blank number does nothing at all, whatever the tables.
    if (m_number->text().trimmed().isEmpty())
        return;
    insertdial(m_number->text());
}

// The four boxes are passed as typed. An empty answer from the search leaves the number and the
// list untouched.
void phonecall::findCustomer()
{
    const QString chosen = searchCustomer(database(), m_search[0]->text(), m_search[1]->text(), m_search[2]->text(),
                                          m_search[3]->text());
    if (!chosen.isEmpty())
        takeCustomer(chosen);
}

// Fills the window from the stored customer record; when a code occurs more than once, the lowest
// "_id" counts. An unknown code or a failed query changes nothing.
void phonecall::takeCustomer(const QString &ctmno)
{
    QSqlQuery q(database());
    q.prepare(QStringLiteral("SELECT \"tel1\", \"tel2\", \"motel2\", \"tellist\" FROM \"ctm\" WHERE \"ctmno\" = ? "
                             "ORDER BY \"_id\" LIMIT 1"));
    q.addBindValue(ctmno.trimmed());
    if (!q.exec() || !q.next())
        return;
    // The number box takes "motel2" even when that is blank, which empties the box. The list is
    // replaced only when dialNumbers() yields at least one number, otherwise its rows stay.
    m_number->setText(q.value(2).toString().trimmed());
    const QStringList numbers = customers::dialNumbers(q.value(0).toString(), q.value(1).toString(),
                                                       q.value(2).toString(), q.value(3).toString());
    if (!numbers.isEmpty())
        setRows(numbers);
}

// Setting no rows still leaves one blank row, so the list can be typed into straight away.
void phonecall::clear()
{
    for (QLineEdit *e : m_search)
        e->clear();
    setRows({});
    m_number->clear();
}

// The status is reset before release(), so it is already 0 when the window goes.
void phonecall::leave()
{
    app()._xtelstatus = 0;
    release();
}

// Replaces all rows. The signal stays blocked for the whole rebuild: otherwise the first number
// added would bring in a blank row at once, and the next number would land behind it.
void phonecall::setRows(const QStringList &numbers)
{
    const QSignalBlocker block(m_list);
    m_list->setRowCount(0);
    for (const QString &n : numbers)
        addRow(n);
    keepBlankRow();
}

// Appends one row with its button. The blocker only restores the state it found, so a call from
// setRows() leaves the signal blocked until setRows() itself ends.
void phonecall::addRow(const QString &number)
{
    const QSignalBlocker block(m_list);
    const int r = m_list->rowCount();
    m_list->insertRow(r);
    m_list->setItem(r, 0, new QTableWidgetItem(number));
    dialButtonFor(m_list, r, this);
}

// Looks at the last row only. With "02" and "03" in the list a third, blank row is added; typing
// into it brings a fourth. A row blanked in the middle stays where it is, and numbers() skips it.
void phonecall::keepBlankRow()
{
    // The list is edited in place; one blank row stands at its end for a further number.
    const int n = m_list->rowCount();
    const QTableWidgetItem *last = n > 0 ? m_list->item(n - 1, 0) : nullptr;
    if (n == 0 || (last && !last->text().trimmed().isEmpty()))
        addRow(QString());
}

// Each factory call makes a new window. Code that opens these windows by name, such as the dial
// button of the open message list, needs this registration to have run.
void registerDialWindows()
{
    FormFactory &f = FormFactory::instance();
    f.registerForm(QStringLiteral("callout"), [] { return new callout; });
    f.registerForm(QStringLiteral("phonecall"), [] { return new phonecall; });
}

} // namespace vm::comms

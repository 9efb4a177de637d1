/*
 * Builds the login window and decides whether a log-in succeeds. Both buttons, both pictures and
 * the Return key in the password input end in login() or giveUp(). login() trims the two inputs,
 * picks single or per-user mode from a setting and, on success, sets pfuture1 and pkeyvalue before
 * it calls release(). Either mode turns an attempt down through refuse(), which leaves the window
 * open for another try. A per-user log-in also loads the account's rights into the shared table
 * _xUr and may set the station's extension.
 */
#include "shell/getpass.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"
#include "shell/mainwindow.h"
#include "shell/password.h"
#include "shell/singlelogin.h"
#include "platform/text/trim.h"

#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QDir>
#include <QHostInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QVBoxLayout>

namespace vm {

ClickPicture::ClickPicture(const QPixmap &pm, QWidget *parent) : QLabel(parent)
{
    setPixmap(pm);
    setCursor(Qt::PointingHandCursor);
}

void ClickPicture::mouseReleaseEvent(QMouseEvent *event)
{
    // A click counts when the left button is let go inside the label, so dragging off the picture
    // before letting go cancels it, as on a push button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    QLabel::mouseReleaseEvent(event);
}

namespace {

// A picture of the framework's picture folder, else one drawn with its word.
QPixmap picture(const QString &file, const QString &word, const QColor &colour)
{
    // A file that is missing or cannot be loaded gives a null pixmap; the drawn picture then takes
    // its place.
    QPixmap pm(pictureFile(file));
    if (!pm.isNull())
        return pm;
    pm = QPixmap(56, 40);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    // The shape is inset by one pixel on each side (1 + 54 = 55 of 56, 1 + 38 = 39 of 40), so its
    // smoothed edge is not cut off.
    p.drawRoundedRect(QRectF(1, 1, 54, 38), 8, 8);
    // Text is drawn with the pen, which was switched off for the shape above.
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setBold(true);
    p.setFont(f);
    p.drawText(QRect(0, 0, 56, 40), Qt::AlignCenter, word);
    return pm;
}

// The test here is on the path, not on a loaded image as in picture(): an empty path gives a 16 x
// 16 disc in the button's colour.
QIcon buttonIcon(const QString &file, const QColor &colour)
{
    const QString path = pictureFile(file);
    if (!path.isEmpty())
        return QIcon(path);
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return QIcon(pm);
}

// Gives "host/user" for the window title, for example "desk1/amy", or the host name alone when no
// user name is found. USER is asked first, then USERNAME, then LOGNAME; a later source is read
// only while the name is still empty.
QString stationIdentity()
{
    QString user = qEnvironmentVariable("USER");
    for (const char *name : {"USERNAME", "LOGNAME"})
        if (user.isEmpty())
            user = qEnvironmentVariable(name);
    // A session that names no user: the user whose home folder it is.
    if (user.isEmpty())
        user = QDir::home().dirName();
    return user.isEmpty() ? QHostInfo::localHostName() : QHostInfo::localHostName() + QLatin1Char('/') + user;
}

} // namespace

getpass::getpass(QWidget *parent) : stdforms(QStringLiteral("password"), parent)
{
    // The login window applies no rights, takes no common colour, runs no site script and writes
    // no change-log line; its inputs are editable from the start.
    setPlainWindow(true);
    setMode(FormMode::Editing);
    pxytype = 5;
    // The window starts with the result of giving up, so an ending that does not pass through a
    // successful login() does not read as a log-in.
    pfuture1 = false;
    pkeyvalue = QStringLiteral("NOSHOW");
}

// Creates and wires the controls. login() and refuse() use m_user and m_password without a test,
// so this has to have run before either is called.
void getpass::buildControls()
{
    const AppContext &c = app();
    // The title is put together once: its date is the context's _xtoday, its time the clock's at
    // the moment of building, and neither runs on while the window is open.
    setWindowTitle(QStringLiteral("系統登入處理") + QString(10, QLatin1Char(' ')) + QLatin1Char('[')
                   + c._xtoday.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('-')
                   + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("]#")
                   + stationIdentity());
    setWindowIcon(MainWindow::applicationIcon());

    auto *title = new QLineEdit(this);
    title->setObjectName(QStringLiteral("titletext"));
    // The blanks are taken out of a copy; _xtitle itself keeps them.
    QString t = c._xtitle;
    t.remove(QLatin1Char(' '));
    title->setText(t);
    title->setReadOnly(true);
    title->setFocusPolicy(Qt::NoFocus);

    m_user = new QLineEdit(this);
    m_user->setObjectName(QStringLiteral("logno"));
    m_user->setMaxLength(20);
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("logid"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(40);

    auto *enter = new QPushButton(QStringLiteral("進入系統"), this);
    enter->setObjectName(QStringLiteral("okbtn"));
    enter->setIcon(buttonIcon(QStringLiteral("vmkey.bmp"), QColor(40, 140, 60)));
    enter->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("放棄登入"), this);
    cancel->setObjectName(QStringLiteral("cancelbtn"));
    cancel->setIcon(buttonIcon(QStringLiteral("vmclose.bmp"), QColor(170, 40, 40)));
    // The two pictures do what the buttons do.
    auto *enterPicture = new ClickPicture(picture(QStringLiteral("vmenter4.gif"), QStringLiteral("進入"),
                                                  QColor(40, 140, 60)), this);
    enterPicture->setObjectName(QStringLiteral("enterpicture"));
    auto *stopPicture = new ClickPicture(picture(QStringLiteral("vmstop2.gif"), QStringLiteral("放棄"),
                                                 QColor(170, 40, 40)), this);
    stopPicture->setObjectName(QStringLiteral("stoppicture"));
    connect(enterPicture, &ClickPicture::clicked, this, [this] { login(); });
    connect(stopPicture, &ClickPicture::clicked, this, [this] { giveUp(); });
    connect(enter, &QPushButton::clicked, this, [this] { login(); });
    connect(cancel, &QPushButton::clicked, this, [this] { giveUp(); });
    // The title bar's close box gives up, as the button does.
    setCloseStep(cancel);
    connect(m_password, &QLineEdit::returnPressed, this, [this] { login(); });
    // Return in the user input moves on to the password instead of logging in. setFocus() has an
    // overload with a focus reason, so the one without arguments must be named.
    connect(m_user, &QLineEdit::returnPressed, m_password, qOverload<>(&QWidget::setFocus));

    auto *grid = new QGridLayout;
    grid->addWidget(title, 0, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("使用識別碼"), this), 1, 0);
    grid->addWidget(m_user, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("使用者密碼"), this), 2, 0);
    grid->addWidget(m_password, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(enterPicture);
    buttons->addWidget(stopPicture);
    buttons->addStretch();
    buttons->addWidget(enter);
    buttons->addWidget(cancel);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    m_user->setFocus();
    // Width and height are each at least 460 and 180; a larger size hint wins in its own
    // direction.
    resize(sizeHint().expandedTo(QSize(460, 180)));
}

// Runs one attempt. After a refusal the window stays open with the typed texts intact, so the user
// can correct them.
bool getpass::login()
{
    const QString id = m_user->text().trimmed();
    const QString pwd = m_password->text().trimmed();
    // The id is recorded before it is checked, so a filled _xnowuser does not prove a log-in;
    // pfuture1 does.
    app()._xnowuser = id;
    const bool single = settings::singlePassword.is("0");
    const bool ok = single ? singleLogin(id, pwd) : userLogin(id, pwd);
    if (!ok)
        return false;
    pfuture1 = true;
    pkeyvalue = QString::fromLatin1(kLoginOk);
    app()._xnowpwd.clear();
    release();
    return true;
}

void getpass::giveUp()
{
    pfuture1 = false;
    pkeyvalue = QStringLiteral("NOSHOW");
    release();
}

// The focus goes to the user input whichever check failed, and neither input is cleared.
void getpass::refuse(const QString &message)
{
    msgbox(message);
    m_user->setFocus();
}

bool getpass::singleLogin(const QString &id, const QString &pwd)
{
    // Asked before the match and used after it: once the typed password has proved right, it can
    // replace the clear one as a hash.
    const bool inClear = !isPasswordHash(singlePasswordInForce());
    if (!singleLoginMatches(id, pwd)) {
        refuse(QStringLiteral("W密碼不符;請重新輸入"));
        return false;
    }
    if (inClear) {
        // From now on only the hash is kept.
        QString error;
        // A failed store gives a warning and no refusal, because the password did match.
        if (!storeSingleLogin(pwd, &error))
            msgbox(QStringLiteral("W") + error);
    }
    return true;
}

// Tests the connection, the id, the password and the rights in that order. The context is changed
// after the last test has passed, so a refusal here leaves _xUr and _xtelidno as they were.
bool getpass::userLogin(const QString &id, const QString &pwd)
{
    db::Store *store = db::Store::current();
    // Without a store this is a default connection, which is not open, so the one test below
    // covers both cases.
    QSqlDatabase conn = store ? store->connection() : QSqlDatabase();
    if (!conn.isOpen()) {
        refuse(QStringLiteral("W無此使用識別碼,請重新輸入"));
        return false;
    }
    QSqlQuery q(conn);
    q.setForwardOnly(true);
    qint64 rowId = -1;
    QString logid, telidno;
    // Ids match whole and case-sensitively; stored texts carry no trailing blanks.
    if (q.exec(QStringLiteral("SELECT _id, logno, logid, telidno FROM usermark ORDER BY _id"))) {
        while (q.next()) {
            // With duplicate ids the first row by _id wins. A stored "amy" followed by blanks
            // matches a typed "amy"; "Amy" does not.
            if (text::trimBlanksRight(q.value(1).toString()) == id) {
                rowId = q.value(0).toLongLong();
                logid = q.value(2).toString();
                telidno = q.value(3).toString();
                break;
            }
        }
    }
    // rowId is still -1 when no row matched and also when the query failed, so both end in the
    // same refusal.
    if (rowId < 0) {
        refuse(QStringLiteral("W無此使用識別碼,請重新輸入"));
        return false;
    }
    if (!verifyPassword(pwd, logid)) {
        refuse(QStringLiteral("W密碼不符;請重新輸入"));
        return false;
    }
    // The rows are collected first and loaded later, so an account without rights is refused
    // before the table is touched. A failed query leaves the list empty and is refused in the same
    // way.
    QList<QPair<QString, QString>> rights;
    QSqlQuery r(conn);
    r.setForwardOnly(true);
    if (r.exec(QStringLiteral("SELECT logno, funno, usright FROM useritem ORDER BY _id"))) {
        while (r.next()) {
            if (text::trimBlanksRight(r.value(0).toString()) == id)
                rights.append({r.value(1).toString(), r.value(2).toString()});
        }
    }
    if (rights.isEmpty()) {
        refuse(QStringLiteral("W使用等級未建立,請洽系統管理員"));
        return false;
    }
    RightsTable &table = app()._xUr;
    for (const auto &[funno, usright] : rights) {
        // Characters 1-2 the pad, 4-5 the bar; a row that names no cell is passed over.
        bool okPad = false, okBar = false;
        // "06-14" gives pad 6 and bar 14; the character between them is skipped unread. "6-14" is
        // passed over, because its first two characters, "6-", are no number.
        const int pad = funno.mid(0, 2).toInt(&okPad);
        const int bar = funno.mid(3, 2).toInt(&okBar);
        // The rights text is brought to exactly ten characters: "1" becomes "1" and nine blanks,
        // and anything after the tenth is cut.
        if (okPad && okBar)
            table.setCell(pad, bar, usright.leftJustified(10, QLatin1Char(' ')).left(10));
    }
    // The station's extension follows the account only once the login succeeded.
    if (settings::extensionByAccount.is("1"))
        app()._xtelidno = telidno.trimmed();
    // The clear password has just matched, so its hash can take its place in the row. If the table
    // definition, the transaction or the update fails, nothing is committed and the log-in still
    // stands.
    if (!isPasswordHash(logid)) {
        const db::TableDef *t = db::SchemaRegistry::instance().table(QStringLiteral("usermark"));
        db::WriteTransaction tx(conn);
        if (t && tx.isActive()
            && db::updateRow(conn, *t, rowId, {{QStringLiteral("logid"), hashPassword(pwd)}}, nullptr))
            tx.commit();
    }
    return true;
}

} // namespace vm

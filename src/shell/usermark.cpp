/*
 * Builds the users window on top of docform: a user's fields, a password box and a grid with one
 * row of ten ticks per menu function. Adding fills the grid from the function list with every tick
 * on; editing compares the rows with that list and rebuilds them if a function is new, renamed or
 * moved. While the user ticks, the "可用" rule keeps a row consistent. Saving turns each row into a
 * ten-digit rights text, hashes the typed password and looks for a taken id once more. The
 * m_ticking flag is shared by all code that writes to the rows and keeps the rule from answering
 * the window's own changes.
 */
#include "shell/usermark.h"

#include "common/msgbox.h"
#include "common/readfailure.h"
#include "framework/controls.h"
#include "framework/formfactory.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "shell/menuitems.h"
#include "shell/password.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QVBoxLayout>

namespace vm {

namespace {

// The ticks are ok0 to ok9. The captions, the column list in the SELECT, the grid's column numbers
// and its edit mask are all written out for ten, so they have to change together with this number.
constexpr int kTicks = 10;

QString tick(int i)
{
    return QStringLiteral("ok%1").arg(i);
}

// Drops blanks at the end only, so values padded to a fixed width compare equal to unpadded ones
// while leading blanks still count.
QString rightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

FormDecl usermarkDecl()
{
    FormDecl d;
    d.name = QStringLiteral("usermark");
    d.title = Caption("系統權限設定");
    d.view = QStringLiteral("usermark_v");
    d.key = QStringLiteral("logno");
    d.keyCaption = Caption("使用識別碼");
    d.picker = QStringLiteral("seekuser");
    d.fields = {
        fields::text(QStringLiteral("logname"), Caption("名    稱")),
        fields::text(QStringLiteral("address"), Caption("地      址")),
        fields::text(QStringLiteral("tel"), Caption("連絡電話")),
        fields::text(QStringLiteral("deptno"), Caption("部    門")),
        fields::text(QStringLiteral("telidno"), Caption("分機號碼")),
        fields::of(QStringLiteral("rem"), Caption("備    註"), FieldKind::Memo),
    };
    // Means the remark, so "rem" has to stay the last field in the list.
    d.fields.last().wide = true;
    LineGridDecl rights;
    rights.view = QStringLiteral("useritem_v");
    // The column order is relied on elsewhere: onOpened sets widths and the edit mask by position,
    // with code and name at 0 and 1, ticks at 2 to 11 and the remark at 12.
    rights.columns = {{QStringLiteral("funno"), QStringLiteral("代 號")},
                      {QStringLiteral("funname"), QStringLiteral("功 能 名 稱")}};
    const char *captions[kTicks] = {"可用", "新增", "查詢", "修改", "刪除", "列印", "調整", "預1", "預2", "預3 "};
    for (int i = 0; i < kTicks; ++i) {
        XColumn c(tick(i), QString::fromUtf8(captions[i]));
        c.tick = true;
        rights.columns.append(c);
    }
    rights.columns.append(XColumn(QStringLiteral("rem"), QStringLiteral("特  別  說  明")));
    d.lines = {rights};
    d.helpTopic = QStringLiteral("usermark");
    d.size = QSize(900, 640);
    return d;
}

} // namespace

// Clearing "可用" clears the whole row. Setting it ticks the whole row only if the other nine are
// all off; otherwise they stay, so 0001000000 becomes 1001000000. A short list is first filled up
// to ten with cleared ticks, so writing index 0 is valid even for an empty one.
QList<bool> usableTicked(const QList<bool> &ticks, bool usable)
{
    QList<bool> t = ticks;
    while (t.size() < kTicks)
        t.append(false);
    t[0] = usable;
    bool othersClear = true;
    for (int i = 1; i < kTicks; ++i)
        othersClear = othersClear && !t.at(i);
    if (!usable || othersClear) {
        for (int i = 1; i < kTicks; ++i)
            t[i] = usable;
    }
    return t;
}

// The result has exactly ten digits: missing ticks count as 0 and extra ones are ignored.
QString rightsText(const QList<bool> &ticks)
{
    QString s;
    for (int i = 0; i < kTicks; ++i)
        s += i < ticks.size() && ticks.at(i) ? QLatin1Char('1') : QLatin1Char('0');
    return s;
}

usermark::usermark() : docform(usermarkDecl()) {}

void usermark::onOpened(const QVariantList &)
{
    // The password box stands under the key input; it never shows what is stored.
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("logid"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setMaxLength(40);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("使用者密碼"), this));
    row->addWidget(m_password, 1);
    if (auto *lay = qobject_cast<QVBoxLayout *>(layout()))
        lay->insertLayout(keyInput() ? lay->indexOf(keyInput()) + 1 : 1, row);
    followMode(m_password);
    // Moving to another user empties the box, so a password typed for one user cannot be saved for
    // the next.
    connect(master(), &db::BufferedView::currentRowChanged, m_password, [this] { m_password->clear(); });

    // The rights grid: only the ticks can be changed, rows come from the function list alone.
    if (xbrowse *g = rightsGrid()) {
        // One digit per column: the two leading zeros lock code and name, the ten ones open the
        // ticks and the last zero locks the remark.
        g->pbrowmark = QStringLiteral("0011111111110");
        g->setFixedRows(true);
        QTableView *t = g->Grid1();
        t->setColumnWidth(0, 60);
        t->setColumnWidth(1, 170);
        for (int c = 2; c < 12; ++c)
            t->setColumnWidth(c, 46);
        t->setColumnWidth(12, 180);
        if (auto *lay = qobject_cast<QVBoxLayout *>(layout()))
            lay->setStretchFactor(g, 3);
    }
    if (QWidget *remark = input(QStringLiteral("rem")))
        remark->setMaximumHeight(QFontMetrics(remark->font()).height() * 4);
    if (db::BufferedView *lines = lineView(1))
        connect(lines, &QAbstractItemModel::dataChanged, this, &usermark::tickChanged);

    cmdmenu *b = bar();
    b->bar()->buttons().hide(CmdButtons::seabtn);
    b->bar()->buttons().hide(CmdButtons::showbtn);
    b->sync();
    if (QAbstractButton *browse = navigator()->button(NavButtons::browbtn))
        browse->hide();

    CommandBar *c = commands();
    c->steps(CommandBar::Add).after = [this] {
        msgbox(QStringLiteral("C功能表整理中,請稍待!"));
        fillFromFunctionList();
        showFirstRight();
    };
    c->steps(CommandBar::Edit).after = [this] {
        // This step can also run when the edit did not start; the rows must then not be checked or
        // rebuilt.
        if (mode() != FormMode::Editing)
            return;
        checkFunctionList();
        showFirstRight();
    };
    c->steps(CommandBar::Save).before = [this] { return prepareSave(); };
    c->steps(CommandBar::Save).after = [this] {
        m_password->clear();
        showFirstRight();
    };
    // A non-empty text stops the save and is shown as its message.
    c->saveCheck = [this] { return recheckId(); };
    c->steps(CommandBar::Print).replace = [this] {
        if (!master())
            return;
        // With no user on file the print window opens on a blank id, which prints nothing.
        const QString id = master()->eof() ? QString()
                                           : rightTrimmed(master()->value(QStringLiteral("logno")).toString());
        showForm(QStringLiteral("pusermark"), {id, QVariant::fromValue<QObject *>(session())});
        activateWindow();
    };
}

void usermark::showFirstRight()
{
    if (db::BufferedView *lines = lineView(1))
        lines->first();
    if (xbrowse *g = rightsGrid())
        g->Grid1()->scrollToTop();
}

// Appends one row per listed function with all ten ticks on. The flag is up meanwhile so that
// tickChanged leaves the new rows alone.
void usermark::fillFromFunctionList()
{
    db::BufferedView *lines = lineView(1);
    if (!lines || !session())
        return;
    m_ticking = true;
    QString failure;
    const QList<MenuItemRow> items = readMenuItems(session()->database(), &failure);
    if (!failure.isEmpty())
        msgbox(failure);
    for (const MenuItemRow &m : items) {
        QVariantHash v{{QStringLiteral("funno"), m.funno}, {QStringLiteral("funname"), m.funname},
                       {QStringLiteral("rem"), m.rem}, {QStringLiteral("menucol"), m.menucol},
                       {QStringLiteral("menurow"), m.menurow}};
        for (int i = 0; i < kTicks; ++i)
            v.insert(tick(i), true);
        lines->appendValues(v);
    }
    m_ticking = false;
}

// Returns true only if the rows were rebuilt. If the list or the stored rights cannot be read, it
// says so and leaves the rows as they are.
bool usermark::checkFunctionList()
{
    db::BufferedView *lines = lineView(1);
    if (!lines || !session())
        return false;
    const QSqlDatabase db = session()->database();
    QString failure;
    const QList<MenuItemRow> list = readMenuItems(db, &failure);
    if (!failure.isEmpty()) {
        msgbox(failure);
        return false;
    }
    const QString id = master()->value(QStringLiteral("logno")).toString().leftJustified(20, QLatin1Char(' '));
    msgbox(QStringLiteral("C項目檢核中,請稍待!"));
    bool changed = false;
    for (const MenuItemRow &m : list) {
        int found = -1;
        for (int r = 0; r < lines->rowCount() && found < 0; ++r) {
            if (rightTrimmed(lines->value(r, QStringLiteral("funno")).toString()) == rightTrimmed(m.funno))
                found = r;
        }
        // Compares in one direction: every listed function must have a row with the same code and
        // name. A row whose function has left the list is not a change.
        if (found < 0
            || rightTrimmed(lines->value(found, QStringLiteral("funname")).toString()) != m.funname.trimmed()) {
            changed = true;
            break;
        }
    }
    if (!changed) {
        msgbox(QStringLiteral("C檢核項目完成"));
        return false;
    }
    // The user's rows as stored: their ticks follow each function by its name.
    struct Stored { QString name; QList<bool> ticks; };
    // Collected completely before any row is deleted, so a failed read can still leave the grid
    // untouched.
    QList<Stored> stored;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool prepared = q.prepare(QStringLiteral("SELECT funname, ok0, ok1, ok2, ok3, ok4, ok5, ok6, ok7, ok8, ok9 FROM useritem "
                             "WHERE logno = ? ORDER BY funno, _id"));
    q.addBindValue(rightTrimmed(id));
    // Rights that cannot be read are not taken for none (every tick on): the lines stay.
    if (!prepared || !q.exec())
        return !shownAsFailed(QStringLiteral("useritem"), db::QueryResult::failed(q.lastError().text()));
    while (q.next()) {
        Stored s{rightTrimmed(q.value(0).toString()), {}};
        for (int i = 0; i < kTicks; ++i)
            s.ticks.append(q.value(i + 1).toBool());
        stored.append(s);
    }
    m_ticking = true;
    lines->deleteAll();
    for (const MenuItemRow &m : list) {
        // A function whose name is not among the stored ones, whether new or renamed, keeps this
        // default of all ticks on. If a name is stored twice, the row with the lower code wins,
        // because the query sorts by code.
        QList<bool> ticks(kTicks, true);
        for (const Stored &s : std::as_const(stored)) {
            if (s.name == m.funname.trimmed()) {
                ticks = s.ticks;
                break;
            }
        }
        QVariantHash v{{QStringLiteral("funno"), m.funno}, {QStringLiteral("funname"), m.funname},
                       {QStringLiteral("rem"), m.rem}, {QStringLiteral("menucol"), m.menucol},
                       {QStringLiteral("menurow"), m.menurow}};
        for (int i = 0; i < kTicks; ++i)
            v.insert(tick(i), ticks.at(i));
        lines->appendValues(v);
    }
    m_ticking = false;
    msgbox(QStringLiteral("S檢核項目有更新,請再定義權限"));
    return true;
}

// Acts only when the changed range includes the ok0 column, so ticking one of the other nine never
// sets off the rule.
void usermark::tickChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    db::BufferedView *lines = lineView(1);
    if (m_ticking || !lines || !editing())
        return;
    const int usable = lines->columnIndex(tick(0));
    if (usable < topLeft.column() || usable > bottomRight.column())
        return;
    // Each setValue below reports a change of its own; the flag makes those nested calls return at
    // once.
    m_ticking = true;
    for (int r = topLeft.row(); r <= bottomRight.row(); ++r) {
        QList<bool> ticks;
        for (int i = 0; i < kTicks; ++i)
            ticks.append(lines->value(r, tick(i)).toBool());
        const QList<bool> now = usableTicked(ticks, ticks.at(0));
        // Starts at 1 because ok0 already has its new value, and writes only ticks that differ.
        // Setting ok0 on 0000000000 writes the other nine; on 0000010000 it writes nothing.
        for (int i = 1; i < kTicks; ++i) {
            if (now.at(i) != ticks.at(i))
                lines->setValue(r, tick(i), now.at(i));
        }
    }
    m_ticking = false;
}

// Runs before the save writes anything. The rights text and the user's id are put into every row
// here, since the id may have been typed after the rows were filled.
bool usermark::prepareSave()
{
    msgbox(QStringLiteral("C密碼設定檢核中,請稍待!"));
    // Trimmed, so a box holding only blanks counts as nothing typed.
    const QString typed = m_password->text().trimmed();
    db::BufferedView *lines = lineView(1);
    const QVariant id = master()->value(QStringLiteral("logno"));
    if (lines) {
        m_ticking = true;
        for (int r = 0; r < lines->rowCount(); ++r) {
            QList<bool> ticks;
            for (int i = 0; i < kTicks; ++i)
                ticks.append(lines->value(r, tick(i)).toBool());
            lines->setValue(r, QStringLiteral("usright"), rightsText(ticks));
            lines->setValue(r, QStringLiteral("logno"), id);
        }
        m_ticking = false;
    }
    // Nothing typed: an existing user keeps the stored password, a new one gets the hash of the
    // empty password (the login asks for it all the same).
    if (!typed.isEmpty() || mode() == FormMode::Adding)
        master()->setValue(QStringLiteral("logid"), hashPassword(typed));
    msgbox(QStringLiteral("C檢核完成,存檔中!"));
    return true;
}

// An empty text lets the save go on. A failed read returns its own message and so stops the save;
// it is not taken to mean that the id is free.
QString usermark::recheckId() const
{
    // Inside the save's transaction: another station may have saved the same id meanwhile.
    if (mode() != FormMode::Adding || !session())
        return QString();
    const db::QueryResult r = db::runQuery(session()->database(), QStringLiteral("SELECT 1 FROM usermark WHERE logno = ? LIMIT 1"),
                                           {rightTrimmed(master()->value(QStringLiteral("logno")).toString())});
    if (!r.ok)
        return readFailureText(QStringLiteral("usermark"), r);
    if (r.found())
        return QStringLiteral("S此編號已存在檔內");
    return QString();
}

// The names have to match those used elsewhere: "seekuser" is the picker named in usermarkDecl.
void registerUserWindows()
{
    registerShape<usermark>(QStringLiteral("usermark"));
    registerSeekWindow({QStringLiteral("seekuser"), QStringLiteral("業務選擇視窗"), QStringLiteral("usermark_sv"),
                        {{QStringLiteral("logno"), QStringLiteral("識別碼")},
                         {QStringLiteral("logname"), QStringLiteral("名稱")}}});
}

} // namespace vm

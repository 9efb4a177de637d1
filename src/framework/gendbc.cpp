/*
 * Builds the maintenance panel and turns the text of its input box into a run over a list of
 * tables. A click on maintain or structure update goes to the replacement when one is set, else to
 * the panel's own operation, which first lets ptablelist fill the list. maintainList reads the box
 * text, refuses while the data is in use, asks and backs up before tables are emptied, then runs
 * the store's maintenance; updateList hands the text to the store's structure update. Progress
 * comes back through setProgress, and the returned bool tells the caller whether to close the
 * window.
 */
#include "framework/gendbc.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "framework/getkey.h"
#include "framework/stdforms.h"
#include "platform/db/stationlock.h"
#include "platform/db/store.h"

#include <QApplication>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace vm {

namespace {

// The progress bar: drawn over the percentage box in the highlight colour, the percentage
// showing through it in the highlighted text's colour (whatever the box's own colours are).
class InvertingBar : public QWidget
{
public:
    explicit InvertingBar(QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("Shape2"));
        // The bar is a child of the percentage box and covers part of it, so mouse events have to
        // pass through to what lies below.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // The text is laid out over the whole box, not over the bar, so it falls where the box
        // centres its own text. Painting is clipped to the bar's width, which makes the letters
        // change colour exactly at the bar's edge. The Active colours are named because the box is
        // disabled and the bar, its child, would otherwise paint with the disabled palette.
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Active, QPalette::Highlight));
        if (const auto *box = qobject_cast<const QLineEdit *>(parentWidget())) {
            p.setPen(palette().color(QPalette::Active, QPalette::HighlightedText));
            p.setFont(box->font());
            p.drawText(QRect(QPoint(0, 0), box->size()), Qt::AlignCenter, box->text());
        }
    }
};

// The label is made even when no picture file is found. It then stays blank and keeps its place in
// the layout.
QLabel *picture(QWidget *parent, const QString &name, const QString &file)
{
    auto *l = new QLabel(parent);
    l->setObjectName(name);
    const QString path = pictureFile(file);
    if (!path.isEmpty())
        l->setPixmap(QPixmap(path));
    return l;
}

QIcon buttonIcon(const QString &file)
{
    const QString path = pictureFile(file);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

} // namespace

gendbc::gendbc(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("gendbc1"));
    const bool english = englishUi();
    // The language is read once here, so the captions keep the language that was current when the
    // panel was built.
    auto T = [english](const char *zh, const char *en) { return english ? QString::fromUtf8(en) : QString::fromUtf8(zh); };

    auto *shape1 = new QFrame(this);
    shape1->setObjectName(QStringLiteral("Shape1"));
    shape1->setFrameShape(QFrame::Box);
    shape1->setLineWidth(2);
    auto *warning = new QVBoxLayout(shape1);
    const QList<QPair<const char *, const char *>> lines = {
        {"注   意", "NOTE"},
        {"執行本功能,系統必需於專用狀況下,", "run the function,need for Exclusive"},
        {"請確認無使用者,進入本系統,否則會", "please check no user enter the system"},
        {"造成資料遺失,產生系統程式錯誤.", "Cause loss of data,result system errors"},
    };
    for (int i = 0; i < lines.size(); ++i) {
        auto *l = new slabel(shape1);
        l->setObjectName(QStringLiteral("Slabel%1").arg(i + 1));
        l->setText(T(lines.at(i).first, lines.at(i).second));
        if (i == 0)
            l->setAlignment(Qt::AlignCenter);
        warning->addWidget(l);
    }

    m_getkey = new getkey(this);
    m_getkey->setObjectName(QStringLiteral("Getkey1"));
    m_getkey->setCaption(T("暫存目錄", "Temp path"));
    m_getkey->Text1()->setText(QStringLiteral("BAK\\") + QString(60, QLatin1Char(' ')));

    auto button = [this](const QString &name, const QString &text, const QString &icon) {
        auto *b = new scmdbtn(this);
        b->setObjectName(name);
        b->setText(text);
        b->setIcon(buttonIcon(icon));
        return b;
    };
    m_maintainButton = button(QStringLiteral("Scmdbtn1"), T("執行維護", "Maintain"), QStringLiteral("vmindex2.bmp"));
    m_updateButton = button(QStringLiteral("Scmdbtn3"), T("結構更新", "Data update"), QStringLiteral("vmcopy5.bmp"));
    m_leaveButton = button(QStringLiteral("Scmdbtn4"), T("離     開", "Quit"), QStringLiteral("vmexit.bmp"));
    connect(m_maintainButton, &QPushButton::clicked, this, &gendbc::maintain);
    connect(m_updateButton, &QPushButton::clicked, this, &gendbc::structureUpdate);
    connect(m_leaveButton, &QPushButton::clicked, this, &gendbc::leave);

    m_percent = new QLineEdit(this);
    m_percent->setObjectName(QStringLiteral("Stextbox1"));
    m_percent->setEnabled(false);
    m_percent->setAlignment(Qt::AlignCenter);
    // The bar's parent must be the percentage box: paintEvent takes the text, font and size from
    // its parent, and setProgress places the bar in the box's coordinates. It starts with width 0,
    // so nothing is highlighted before the first progress call.
    m_bar = new InvertingBar(m_percent);
    m_bar->setGeometry(0, 0, 0, m_percent->height());

    auto *top = new QHBoxLayout;
    top->addWidget(picture(this, QStringLiteral("Image1"), QStringLiteral("vmwork2.gif")));
    top->addWidget(shape1, 1);
    top->addWidget(picture(this, QStringLiteral("Image2"), QStringLiteral("vmstop.gif")));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_maintainButton);
    buttons->addWidget(m_updateButton);
    buttons->addWidget(m_leaveButton);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(m_getkey);
    all->addWidget(m_percent);
    all->addLayout(buttons);
}

QString gendbc::pcheckdbf() const
{
    return windowsWithData() > 0 ? QStringLiteral("1") : QStringLiteral("0");
}

// Goes through all widgets of the application, so forms nested in other windows are found too. A
// form counts when it is opened, not released and has a session; the form holding this panel is
// skipped, or the panel would block itself.
int gendbc::windowsWithData() const
{
    const stdforms *own = formOf(this);
    int n = 0;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *f = qobject_cast<stdforms *>(w);
        if (!f || f == own || !f->isOpened() || f->isReleased())
            continue;
        if (formSession(f))
            ++n;
    }
    return n;
}

QString gendbc::boxText() const
{
    return m_getkey->Text1()->text().trimmed();
}

void gendbc::setProgress(int n, int count)
{
    // Leaves the display as it was for an empty list and avoids a division by zero.
    if (count <= 0)
        return;
    // The product is formed in 64 bits so that it cannot overflow before the division. With a box
    // 200 wide, step 1 of 3 gives a bar of 66 and the text "  33%"; both divisions drop the
    // fraction.
    const int w = int(qint64(m_percent->width()) * n / count);
    m_bar->setGeometry(0, 0, w, m_percent->height());
    m_percent->setText(QString::number(qint64(n) * 100 / count).rightJustified(4, QLatin1Char(' ')) + QLatin1Char('%'));
    m_bar->update();
    // The run blocks the event loop, so pending paints are handled here to make the bar move.
    // Clicks and keys are held back, otherwise a button could start a second run inside the first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString gendbc::percentText() const
{
    return m_percent->text();
}

int gendbc::barWidth() const
{
    return m_bar->width();
}

// A replacement runs instead of the panel's own work, not before it. Closing the window afterwards
// is then up to the replacement, since only ownMaintain does it here.
void gendbc::maintain()
{
    if (m_maintain)
        m_maintain();
    else
        ownMaintain();
}

void gendbc::structureUpdate()
{
    if (m_update)
        m_update();
    else
        ownUpdate();
}

void gendbc::leave()
{
    // The list is emptied before the window is released. A later run gets its tables from
    // ptablelist again.
    cDbcname.clear();
    tables.clear();
    closeWindow();
}

void gendbc::closeWindow()
{
    if (stdforms *f = formOf(this))
        f->release();
}

void gendbc::focusBox()
{
    update();
    m_getkey->Text1()->setFocus();
}

// Looks only at windows of this program; other stations are covered by the ExclusiveUse object in
// maintainList. The message is written only when the result is true.
bool gendbc::inUse(const db::MaintenanceList &list, bool english, QString *message)
{
    Q_UNUSED(list)
    if (windowsWithData() == 0)
        return false;
    *message = english ? QStringLiteral("WThis system users, the user is offline, and then perform")
                       : QStringLiteral("W本系統目前有使用使用中,請使用者離線後,再執行");
    return true;
}

bool gendbc::maintainList(const db::MaintenanceList &list, bool english, const QStringList &keepOnZap)
{
    auto T = [english](const char *zh, const char *en) { return english ? QString::fromUtf8(en) : QString::fromUtf8(zh); };
    const QString t = boxText();
    const QStringList names = db::allTables(list);

    // Three readings of the box: "@command" works on the whole list, "#table@command" adds an
    // operation on one table to the normal run, and exactly "ZAP" in capitals asks for all tables
    // to be emptied. Other text leaves op empty and gives a normal run.
    std::optional<db::MaintOp> op;
    QString opTable;
    bool zapAll = false;
    bool commandOnly = false;
    QString command;
    if (t.startsWith(QLatin1Char('@'))) {
        command = t.mid(1);
        if (command.compare(QLatin1String("QUIT"), Qt::CaseInsensitive) == 0) {
            msgbox(T("S結束資料維護", "SComplete the data maintenance"));
            focusBox();
            return false;
        }
        commandOnly = true;
        op = db::maintOpNamed(command);
    } else if (t.startsWith(QLatin1Char('#')) && t.contains(QLatin1Char('@'))) {
        // For "#ABC@ZAP" the @ is at index 4, so mid(1, 3) gives the table ABC and the rest after
        // the @ gives the command ZAP.
        const qsizetype at = t.indexOf(QLatin1Char('@'));
        opTable = t.mid(1, at - 1);
        command = t.mid(at + 1);
        op = db::maintOpNamed(command);
    } else {
        zapAll = t == QLatin1String("ZAP");
    }
    // A null command means that no command was typed, so plain text passes. After this check op
    // holds a value whenever commandOnly is set, which the dereference further down relies on.
    if (!command.isNull() && !op) {
        msgbox(T("W無此維護指令:", "WNo such maintenance command:") + command + QStringLiteral(" (")
               + db::maintOpNames().join(QStringLiteral("、")) + QLatin1Char(')'));
        focusBox();
        return false;
    }

    db::Store *store = db::Store::current();
    if (!store) {
        msgbox(T("W資料庫無法開啟", "WThe database cannot be opened"));
        return false;
    }
    QString why;
    if (inUse(list, english, &why)) {
        msgbox(why);
        focusBox();
        return false;
    }
    // Declared as a local of the whole function, so it lives through the question, the backup and
    // the maintenance run. Moving it into an inner block would end it before the tables are worked
    // on.
    db::ExclusiveUse alone(store->presence());
    if (!alone) {
        msgbox(english ? QStringLiteral("WThis system users, the user is offline, and then perform") : db::inUseText(list));
        focusBox();
        return false;
    }

    // Emptying tables is asked for, and a checked copy of the store comes first.
    const bool zapping = zapAll || (op == db::MaintOp::Zap && (commandOnly || names.contains(opTable)));
    // Covers the three ways to empty tables: the word ZAP, the command over the whole list, and
    // the command on a table that is in the list.
    if (zapping) {
        if (msgbox(T("Y清除資料表的所有資料前會先備份,是否確定清除?", "YThe tables are emptied after a backup, are you sure?")) != BoxYes) {
            focusBox();
            return false;
        }
        QString folder;
        // The order matters: a failed backup returns before any table has been touched, and why
        // carries the reason into the message.
        if (!db::writeDatedBackup(*store, app().programFolder(), names, QDateTime::currentDateTime(), &folder, &why)) {
            msgbox(T("W資料備份失敗,未清除資料:", "WThe backup failed, nothing was emptied:") + why);
            focusBox();
            return false;
        }
    }

    const QSqlDatabase db = store->connection();
    // A bare command skips the normal run and returns false, which keeps the window open for the
    // next command until @QUIT or the leave button.
    if (commandOnly) {
        const db::MaintResult r = db::runMaintOp(db, *op, names);
        if (!r.ok)
            msgbox(T("W維護指令執行失敗:", "WThe maintenance command failed:") + r.error);
        else if (!r.findings.isEmpty())
            msgbox(QStringLiteral("W") + r.findings.join(QLatin1Char('\n')));
        msgbox(english ? QStringLiteral("SComplete ") + command + QStringLiteral(" command,please continue<@QUIT>")
                       : QStringLiteral("S完成") + command + QStringLiteral("指令,請繼續<@QUIT結束>"));
        focusBox();
        return false;
    }

    db::MaintainRequest request;
    request.tables = names;
    request.zapAll = zapAll;
    request.keepOnZap = keepOnZap;
    request.opTable = opTable;
    request.tableOp = op;
    if (t == QLatin1String("DEMO")) {
        request.eachTable = [T](const QString &) { msgbox(T("Y範例資料產生", "YSample data generation")); };
    }
    request.progress = [this](int n, int count) { setProgress(n, count); };
    const db::MaintResult r = db::maintainTables(db, request);
    if (!r.ok) {
        msgbox(T("W資料維護失敗:", "WThe maintenance failed:") + r.error);
        focusBox();
        return false;
    }
    if (!r.findings.isEmpty())
        msgbox(QStringLiteral("W") + r.findings.join(QLatin1Char('\n')));
    // Fills the bar to 100% whatever the last callback reported, also when an empty list produced
    // no usable progress call.
    setProgress(1, 1);
    msgbox(T("S資料索引完成", "SCompletion of the data index"));
    return true;
}

bool gendbc::updateList(const db::MaintenanceList &list)
{
    db::Store *store = db::Store::current();
    if (!store) {
        msgbox(QStringLiteral("W資料庫無法開啟"));
        return false;
    }
    db::UpdateRequest request;
    request.programFolder = app().programFolder();
    request.text = boxText();
    request.list = list;
    request.otherWindowsWithData = windowsWithData();
    request.status = [](const QString &s) { msgbox(QStringLiteral("C") + s); };
    request.progress = [this](int n, int count) { setProgress(n, count); };
    const db::UpdateResult r = db::updateStructure(*store, request);
    if (r.ok())
        setProgress(1, 1);
    msgbox(r.message);
    if (!r.ok())
        focusBox();
    // Data in use counts as a reason to close although nothing was updated. Other failures return
    // false, and the box has the focus for another try.
    return r.ok() || r.inUse;
}

void gendbc::ownMaintain()
{
    if (ptablelist)
        ptablelist(*this);
    // Counted after ptablelist has run, since that call may change the tables. HELPVM is passed as
    // the table that ZAP leaves alone.
    ptablecount = int(tables.size());
    if (maintainList({{cDbcname, tables}}, englishUi(), {QStringLiteral("HELPVM")}))
        closeWindow();
}

void gendbc::ownUpdate()
{
    if (ptablelist)
        ptablelist(*this);
    ptablecount = int(tables.size());
    const bool english = englishUi();
    QString why;
    if (inUse({{cDbcname, tables}}, english, &why)) {
        msgbox(why);
        return;
    }
    // The panel's own update would run the database's schema program _index; this system has
    // none (its maintenance window brings the update of all five databases).
    msgbox(english ? QStringLiteral("WThe schema program _index is missing, the structure cannot be updated")
                   : QStringLiteral("W找不到資料結構程式_index,無法更新資料結構"));
    focusBox();
}

} // namespace vm

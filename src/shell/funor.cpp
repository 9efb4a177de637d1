/*
 * Draws the main screen and turns clicks on it into opened forms. Positions are kept in the units
 * of a fixed design size and scaled to the form's present size, both when painting and when
 * placing controls. buildControls lays a bare child widget over each painted tile and tags it, or
 * an icon, with a property; eventFilter reads that tag and passes the click to clickSpot or
 * clickIcon. hotSpots is the common source for painting, placing and clicking, so its order has to
 * stay the same between calls. The caller-ID poll is made in buildControls and started in
 * onForm1Init, which therefore has to come later.
 */
#include "shell/funor.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/startup.h"
#include "framework/controls.h"
#include "framework/formfactory.h"
#include "framework/scripteditor.h"
#include "platform/script/sitescript.h"
#include "shell/callerid.h"
#include "shell/mainwindow.h"
#include "shell/mmenu.h"
#include "shell/shellhooks.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

namespace {

const char *const kRefused = "S 使用權限不足,不可使用此功能";

// Takes the first menu item that matches both numbers; a cell without a menu item gives an empty
// caption, and its tile is then drawn without text.
QString menuCaption(int pad, int bar)
{
    for (const MenuBarItem &i : menuPad(pad)) {
        if (i.pad == pad && i.bar == bar)
            return i.caption;
    }
    return QString();
}

// Columns of the program's own picture: a heading and its tiles.
struct Column {
    const char *heading;
    // Each entry is a form name with the menu pad and bar whose rights and caption it uses.
    QList<QPair<const char *, QPair<int, int>>> spots;
};

// Settings switch of an icon's module, exactly '1' opens it.
bool moduleOn(const settings::Switch &module)
{
    return module.is("1");
}

void say(const QString &text)
{
    msgbox(text);
}

QRect iconArea(int n)
{
    // Icons count from 1. The step of 82 leaves a gap of 8 between icons 74 wide: icon 1 starts at
    // 330 and icon 8 at 330 + 7 * 82 = 904.
    return QRect(330 + (n - 1) * 82, 598, 74, 74);
}

QRect panelArea()
{
    return QRect(350, 470, 300, 110);
}

} // namespace

// Decides whether a menu cell may be opened and with which arguments. With login switched off the
// rights are not looked at and no arguments are passed; otherwise the form receives the pad and
// bar.
SpotOpening hotSpotOpening(int pad, int bar)
{
    SpotOpening o;
    if (settings::loginRequired.is("0"))
        return o;
    const std::optional<QString> cell = app()._xUr.cell(pad, bar);
    // Only the first character counts: "10" opens, "01" and an empty cell are refused. A cell that
    // the rights table does not hold at all is let through.
    if (cell && !cell->startsWith(QLatin1Char('1'))) {
        o.allowed = false;
        return o;
    }
    o.args = {pad, bar};
    return o;
}

QList<HotSpot> hotSpots()
{
    // The headings here are not used for drawing: paintEvent has its own list of six in the same
    // order, so a column added, removed or moved here needs the same change there.
    static const QList<Column> columns = {
        {"客戶管理", {{"ctm", {1, 5}}, {"ctmrec", {1, 6}}, {"pctmlist", {1, 7}}, {"pbirth", {1, 8}}, {"plabelc", {1, 9}}}},
        {"客房訂房", {{"housetype", {2, 1}}, {"house", {2, 2}}, {"rstday", {2, 3}}, {"orsalc", {2, 4}}, {"stay", {2, 5}}}},
        {"今日與期間", {{"todayin", {2, 6}}, {"todayavai", {2, 7}}, {"todayunin", {2, 8}}, {"pdayorsitem", {2, 9}},
                    {"pdaystay", {2, 10}}, {"pdayhold", {2, 11}}, {"pdaygoods", {2, 12}}}},
        {"帳款作業", {{"orprepay", {3, 1}}, {"orcashin", {3, 2}}, {"revoke", {3, 3}}, {"pdaypay", {3, 4}}, {"pctmde", {3, 7}}}},
        {"基本資料", {{"goods", {4, 2}}, {"sales", {4, 4}}}},
        {"統計分析", {{"porsalcm", {5, 1}}, {"pctmm", {5, 2}}, {"phousem", {5, 3}}, {"porsitemgm", {5, 4}}}},
    };
    QList<HotSpot> spots;
    for (int c = 0; c < columns.size(); ++c) {
        const Column &col = columns.at(c);
        for (int k = 0; k < col.spots.size(); ++k) {
            const auto &[form, cell] = col.spots.at(k);
            HotSpot s;
            s.form = QString::fromLatin1(form);
            s.pad = cell.first;
            s.bar = cell.second;
            s.caption = menuCaption(s.pad, s.bar);
            // Columns are 163 apart and rows 46. The longest column has seven tiles, so its last
            // one (c = 2, k = 6) starts at x 346, y 404 and ends at 442, above the counter tile at
            // 480.
            s.area = QRect(20 + c * 163, 128 + k * 46, 150, 38);
            spots.append(s);
        }
    }
    // The counter has no menu cell, so its pad is left unset. clickSpot opens a tile of pad 0
    // without a rights check, and paintEvent gives it another colour.
    HotSpot counter;
    counter.form = QStringLiteral("counter");
    counter.caption = QStringLiteral("櫃檯住房月曆");
    counter.area = QRect(20, 480, 300, 90);
    spots.append(counter);
    return spots;
}

QStringList funor::iconCaptions()
{
    // The position in this list is the icon's number: clickIcon switches on it and the picture's
    // file name is made from it. Moving a caption means changing both.
    return {QStringLiteral("關於"), QStringLiteral("客服"), QStringLiteral("來電"), QStringLiteral("郵件"),
            QStringLiteral("簡訊"), QStringLiteral("待辦"), QStringLiteral("備份"), QStringLiteral("結束")};
}

funor::funor(QWidget *parent) : stdforms(QStringLiteral("funor"), parent)
{
    // The main form draws its own picture; no common colour.
    psetbackcolor = 0;
    setAutoFillBackground(false);
    // Qt::Widget clears the window flags, so with a parent the form sits inside it; buildControls
    // relies on that when it fills the parent's rectangle.
    setWindowFlags(Qt::Widget);
}

funor::~funor() = default;

void funor::buildControls()
{
    const QString own = pictureFile(QStringLiteral("vm_orv50.jpg"));
    // A path starting with ':' is a Qt resource built into the program. Only a picture from disk
    // is loaded as background; otherwise m_picture stays null and paintEvent draws the map.
    if (!own.isEmpty() && !own.startsWith(QLatin1Char(':')))
        m_picture.load(own);

    const auto label = [this](const QString &name, double scale, const QString &colour) {
        auto *l = new QLabel(this);
        l->setObjectName(name);
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() * scale);
        f.setBold(true);
        l->setFont(f);
        l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(colour));
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    };
    QString title = app()._xtitle;
    title.remove(QLatin1Char(' '));
    m_title = label(QStringLiteral("titlelabel"), 2.4, QStringLiteral("white"));
    m_title->setText(title);
    m_system = label(QStringLiteral("systemlabel"), 1.4, QStringLiteral("#fff6d5"));
    m_system->setText(QStringLiteral("系統:") + QString::fromUtf8(kApplicationName));
    m_version = label(QStringLiteral("verlabel"), 1.0, QStringLiteral("#fff6d5"));
    m_version->setText(QStringLiteral("Ver ") + app()._xverno);

    m_titlePicture = new QLabel(this);
    m_titlePicture->setObjectName(QStringLiteral("titlepicture"));
    m_titlePicture->setScaledContents(true);
    m_titlePicture->hide();
    m_bannerPicture = new QLabel(this);
    m_bannerPicture->setObjectName(QStringLiteral("bannerpicture"));
    m_bannerPicture->setScaledContents(true);
    m_bannerPicture->hide();

    // These widgets paint nothing themselves; they give the tiles drawn by paintEvent a cursor, a
    // tooltip and clicks. They are appended in the order of hotSpots because layoutControls pairs
    // the two lists by index.
    for (const HotSpot &s : hotSpots()) {
        auto *w = new QWidget(this);
        w->setObjectName(QStringLiteral("spot_") + s.form);
        w->setProperty("vmForm", s.form);
        w->setCursor(Qt::PointingHandCursor);
        w->setToolTip(s.caption);
        w->installEventFilter(this);
        m_spots.append(w);
    }

    const QStringList captions = iconCaptions();
    for (int n = 1; n <= captions.size(); ++n) {
        auto *icon = new QWidget(this);
        icon->setObjectName(QStringLiteral("icon%1").arg(n));
        icon->setProperty("vmIcon", n);
        icon->setCursor(Qt::PointingHandCursor);
        auto *hover = new QLabel(icon);
        hover->setObjectName(QStringLiteral("img%1").arg(n));
        hover->setScaledContents(true);
        // The number is padded to two digits, so icon 3 looks for vm_img03.jpg.
        const QString file = pictureFile(QStringLiteral("vm_img%1.jpg").arg(n, 2, 10, QLatin1Char('0')));
        QPixmap pm(file);
        if (pm.isNull()) {
            // The program's own hover picture: the caption lit.
            pm = QPixmap(74, 74);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setBrush(QColor(255, 214, 102));
            p.setPen(QPen(QColor(120, 70, 0), 2));
            p.drawRoundedRect(QRectF(2, 2, 70, 70), 12, 12);
            QFont f = p.font();
            f.setPointSizeF(f.pointSizeF() * 1.5);
            f.setBold(true);
            p.setFont(f);
            p.setPen(QColor(90, 40, 0));
            p.drawText(QRect(0, 0, 74, 74), Qt::AlignCenter, captions.at(n - 1));
        }
        hover->setPixmap(pm);
        hover->hide();
        // Both labels cover the whole icon. Letting the mouse pass through them makes its events
        // arrive at the icon widget, the one that carries the number and the event filter.
        hover->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *cap = new QLabel(captions.at(n - 1), icon);
        cap->setObjectName(QStringLiteral("caption%1").arg(n));
        cap->setAlignment(Qt::AlignCenter);
        cap->setStyleSheet(QStringLiteral("color: white; background: rgba(40, 60, 90, 170); border-radius: 10px;"));
        cap->setAttribute(Qt::WA_TransparentForMouseEvents);
        icon->installEventFilter(this);
        m_icons.append(icon);
    }

    // The adjust icon edits the main form's site script in the script editor.
    m_adjust = new QToolButton(this);
    m_adjust->setObjectName(QStringLiteral("adjbtn"));
    const QString adjustPicture = pictureFile(QStringLiteral("vmadjust.bmp"));
    if (!adjustPicture.isEmpty())
        m_adjust->setIcon(QIcon(adjustPicture));
    else
        m_adjust->setText(QStringLiteral("調整"));
    m_adjust->setToolTip(QStringLiteral("調整劃面"));
    m_adjust->setFocusPolicy(Qt::NoFocus);
    // The marker file and the editor hook are looked at once, here. A marker created later, or a
    // hook set later, does not change the button of a form already built.
    m_adjust->setVisible(QFileInfo::exists(app().programPath(QString::fromLatin1(kAdjustMarker))));
    m_adjust->setEnabled(static_cast<bool>(scriptEditorHook()));
    connect(m_adjust, &QToolButton::clicked, this, &funor::clickAdjust);

    // The call panel of the caller-ID poll, hidden until a call comes.
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("callpanel"));
    m_panel->setCursor(Qt::PointingHandCursor);
    m_panel->setStyleSheet(QStringLiteral("QWidget#callpanel { background: rgba(150, 20, 20, 210); border-radius: 8px; }"
                                          "QLabel { color: white; background: transparent; }"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    auto *pl = new QVBoxLayout(m_panel);
    auto *caption = new QLabel(QStringLiteral("來電:"), m_panel);
    caption->setObjectName(QStringLiteral("calllabel"));
    m_panelNumber = new QLabel(m_panel);
    m_panelNumber->setObjectName(QStringLiteral("callnumber"));
    m_panelName = new QLabel(m_panel);
    m_panelName->setObjectName(QStringLiteral("callname"));
    for (QLabel *l : {caption, m_panelNumber, m_panelName}) {
        QFont f = l->font();
        f.setPointSizeF(f.pointSizeF() * 1.4);
        f.setBold(true);
        l->setFont(f);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        pl->addWidget(l);
    }
    m_panel->installEventFilter(this);
    m_panel->hide();

    m_poll = new CallerIdPoll(this);
    // The callback's argument is ignored because showPanel reads the same state from the poll
    // itself.
    m_poll->show = [this](const CallerIdPoll::Panel &) { showPanel(); };
    m_poll->maximise = [this] {
        QWidget *w = window();
        // Acts only on a surrounding window, not when the form is its own top level. A minimised
        // window is restored before it is maximised.
        if (w && w != this) {
            if (w->isMinimized())
                w->showNormal();
            w->showMaximized();
        }
    };

    if (QWidget *area = parentWidget()) {
        // The form fills its parent and follows its size through eventFilter; lower keeps it
        // beneath the parent's other children.
        area->installEventFilter(this);
        setGeometry(area->rect());
        lower();
    }
    layoutControls();
}

void funor::onForm1Init()
{
    // Publishes four screen positions in the shared context, in rows and columns. The later three
    // are offsets from the first: with a first top of 0 the tops are 0, 3.75, 4.40 and 10.
    AppContext &c = app();
    c._xtop1 = pixelsToRows(0);
    c._xleft1 = pixelsToColumns(x());
    c._xtop2 = c._xtop1 + 3.75;
    c._xleft2 = c._xleft1 + 0.5;
    c._xtop3 = c._xtop1 + 4.40;
    c._xleft3 = c._xleft1 + 10.63;
    c._xtop4 = c._xtop1 + 10;
    c._xleft4 = c._xleft1;
    showSitePictures();
    m_poll->start();
}

// Shows the site's title and banner pictures when the switch is exactly "1", and hides both labels
// otherwise. It can be called again after the settings change, as both labels are set anew each
// time.
void funor::showSitePictures()
{
    if (!settings::customMainScreen.is("1")) {
        m_titlePicture->hide();
        m_bannerPicture->hide();
        return;
    }
    QString folder = settings::customPictureFolder.text().trimmed();
    // The folder gets a separator only when it has none, and an empty one stays empty, so that the
    // file name alone is then resolved. Folder "pics" with "a.jpg" becomes pics/a.jpg under the
    // program folder; an absolute path is used as it is.
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('\\')) && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('\\');
    const auto show = [&folder](QLabel *area, const QString &file) {
        QString path = folder + file.trimmed();
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        if (QDir::isRelativePath(path))
            path = app().programPath(path);
        QPixmap pm;
        // With no file name the path would be just the folder, hence both tests. A missing or
        // unreadable file leaves the pixmap null, which hides the label.
        if (!file.trimmed().isEmpty() && QFileInfo(path).isFile())
            pm.load(path);
        area->setPixmap(pm);
        area->setVisible(!pm.isNull());
    };
    show(m_titlePicture, settings::customTitlePicture.text());
    show(m_bannerPicture, settings::customBannerPicture.text());
}

// Opens the first tile with this form name; an unknown name does nothing. The rights are read at
// each click, so a change of user takes effect without rebuilding the form.
void funor::clickSpot(const QString &form)
{
    for (const HotSpot &s : hotSpots()) {
        if (s.form != form)
            continue;
        if (s.pad == 0) {
            showForm(s.form);
            return;
        }
        const SpotOpening o = hotSpotOpening(s.pad, s.bar);
        if (!o.allowed) {
            say(QString::fromUtf8(kRefused));
            return;
        }
        showForm(s.form, o.args);
        return;
    }
}

void funor::clickIcon(int n)
{
    switch (n) {
    case 1: {
        // This icon has no tile in hotSpots, so its menu cell, pad 7 and bar 10, is given here and
        // goes through the same rights check as the tiles.
        const SpotOpening o = hotSpotOpening(7, 10);
        if (!o.allowed) {
            say(QString::fromUtf8(kRefused));
            return;
        }
        showForm(QStringLiteral("versview"), o.args);
        return;
    }
    case 2:
        return;
    case 3:
        if (moduleOn(settings::callerIdEnabled))
            showForm(QStringLiteral("registry"));
        else
            say(QStringLiteral("S 請選購或啟動來電精靈"));
        return;
    case 4:
        if (moduleOn(settings::mailEnabled))
            showForm(QStringLiteral("addmail"), {QString(), QString(), QString(), QString()});
        else
            say(QStringLiteral("S 請選購或啟動郵件精靈"));
        return;
    case 5:
        if (moduleOn(settings::smsEnabled))
            showForm(QStringLiteral("addmsg2"), {QString()});
        else
            say(QStringLiteral("S 請選購或啟動簡訊精靈"));
        return;
    case 6:
        if (moduleOn(settings::todoEnabled))
            showForm(QStringLiteral("wkregistry"));
        else
            say(QStringLiteral("S 請選購或啟動待辦精靈"));
        return;
    case 7:
        // The order matters: without a hook the clerk is not asked, without consent no backup
        // runs, and clearEvents is reached only when the hook returns true.
        if (backup7Hook() && confirmEndOfRun() && backup7Hook()())
            clearEvents();
        return;
    case 8:
        if (confirmEndOfRun())
            clearEvents();
        return;
    default:
        return;
    }
}

void funor::clickAdjust()
{
    // A form without a script name of its own falls back to its form name, here Scr_funor.
    const QString name = pscrprg.trimmed().isEmpty() ? QStringLiteral("Scr_") + formName() : pscrprg.trimmed();
    QString path = script::findSiteScript(siteScriptFolder(), name);
    if (path.isEmpty()) {
        // Nothing was found, so this path is built only to tell the clerk where the script would
        // have to be; no file is created.
        path = QDir(siteScriptFolder()).filePath(name + QStringLiteral(".js"));
        say(QStringLiteral("S欄位名稱及程式調整檔(") + QDir::toNativeSeparators(path) + QStringLiteral("),不存在"));
        return;
    }
    const ScriptEditorHook &editor = scriptEditorHook();
    if (!editor)
        return;
    const QString shown = QDir::toNativeSeparators(path);
    // Compiling is tried only after the editor returned true. A false from either step ends in the
    // same warning below, and the compiler's error text is not shown.
    bool ok = editor.edit(path);
    if (ok) {
        say(QStringLiteral("S按確定編譯程式") + shown);
        QString error;
        ok = editor.compile(path, &error);
    }
    if (!ok)
        say(QStringLiteral("W程式") + shown + QStringLiteral("編寫錯誤,請修正"));
}

void funor::showPanel()
{
    // Serves both for showing and hiding: the poll's visible flag decides. Raising the panel keeps
    // it above the tiles and icons.
    const CallerIdPoll::Panel &p = m_poll->panel();
    m_panelNumber->setText(p.number);
    m_panelName->setText(p.name);
    m_panel->setVisible(p.visible);
    if (p.visible)
        m_panel->raise();
}

bool funor::eventFilter(QObject *watched, QEvent *event)
{
    // The parent's resize is only observed: the form takes the new size, which places its controls
    // again through resizeEvent, and the event is passed on.
    if (event->type() == QEvent::Resize && watched == parentWidget()) {
        setGeometry(parentWidget()->rect());
        return stdforms::eventFilter(watched, event);
    }
    auto *w = qobject_cast<QWidget *>(watched);
    // Only direct children of the form are handled here. Grandchildren and foreign objects go to
    // the base class.
    if (!w || w->parentWidget() != this)
        return stdforms::eventFilter(watched, event);
    const QVariant icon = w->property("vmIcon");
    if (icon.isValid()) {
        QWidget *hover = w->findChild<QLabel *>(QStringLiteral("img%1").arg(icon.toInt()));
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
        case QEvent::MouseButtonPress:
            if (hover) {
                hover->show();
                // The hover picture was created before the caption label and would lie under it,
                // so it is raised to cover the caption until the mouse leaves.
                hover->raise();
            }
            break;
        case QEvent::Leave:
            if (hover)
                hover->hide();
            break;
        case QEvent::MouseButtonRelease:
            // Qt sends the release to the widget that was pressed even when the pointer has left
            // it. Testing the position lets the clerk drag off an icon to cancel the click.
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton && w->rect().contains(static_cast<QMouseEvent *>(event)->position().toPoint()))
                clickIcon(icon.toInt());
            return true;
        default:
            break;
        }
        return stdforms::eventFilter(watched, event);
    }
    // What is left are the call panel and the tiles. The panel is compared by pointer as it
    // carries no tag; a child without a vmForm property falls through to the base class.
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (w == m_panel) {
            m_poll->clickPanel();
            return true;
        }
        const QVariant form = w->property("vmForm");
        if (form.isValid()) {
            clickSpot(form.toString());
            return true;
        }
    }
    return stdforms::eventFilter(watched, event);
}

void funor::resizeEvent(QResizeEvent *event)
{
    stdforms::resizeEvent(event);
    layoutControls();
}

// Width and height are scaled separately, so the proportions follow the form. On a form twice the
// design width and exactly the design height, icon 1 at (330, 598) sized 74 by 74 becomes (660,
// 598) sized 148 by 74.
QRect funor::scaled(const QRect &d) const
{
    const double sx = double(width()) / kDesignWidth;
    const double sy = double(height()) / kDesignHeight;
    return QRect(qRound(d.x() * sx), qRound(d.y() * sy), qRound(d.width() * sx), qRound(d.height() * sy));
}

void funor::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A site picture replaces the whole drawing, headings and tiles included. The tile widgets
    // stay in place, so such a picture has to show its functions at the positions given by
    // hotSpots.
    if (!m_picture.isNull()) {
        p.drawPixmap(rect(), m_picture);
        return;
    }
    // The program's own map of the house: a sky, the columns of the functions and the desk.
    QLinearGradient sky(0, 0, 0, height());
    sky.setColorAt(0, QColor(38, 84, 124));
    sky.setColorAt(1, QColor(22, 44, 70));
    p.fillRect(rect(), sky);
    static const char *const headings[] = {"客戶管理", "客房訂房", "今日與期間", "帳款作業", "基本資料", "統計分析"};
    QFont heading = font();
    heading.setPointSizeF(heading.pointSizeF() * 1.2);
    heading.setBold(true);
    for (int c = 0; c < 6; ++c) {
        // Uses the column step of hotSpots, 163 from x 20. A heading ends at y 96 + 28 = 124, just
        // above the first tile at 128.
        const QRect h = scaled(QRect(20 + c * 163, 96, 150, 28));
        p.setFont(heading);
        p.setPen(QColor(255, 230, 160));
        p.drawText(h, Qt::AlignCenter, QString::fromUtf8(headings[c]));
    }
    p.setFont(font());
    for (const HotSpot &s : hotSpots()) {
        const QRect r = scaled(s.area);
        p.setPen(QPen(QColor(255, 255, 255, 160), 1));
        p.setBrush(s.pad == 0 ? QColor(196, 120, 40, 220) : QColor(255, 255, 255, 40));
        p.drawRoundedRect(r, 6, 6);
        p.setPen(Qt::white);
        p.drawText(r, Qt::AlignCenter, s.caption);
    }
}

void funor::layoutControls()
{
    // A resize can arrive before buildControls has run. m_title is the first control made and
    // stands for all of them, so nothing in buildControls may resize the form until the last
    // control exists.
    if (!m_title)
        return;
    m_title->adjustSize();
    // Only the corner is scaled, hence the zero size; the labels keep the size that their text
    // needs.
    m_title->move(scaled(QRect(24, 20, 0, 0)).topLeft());
    m_system->adjustSize();
    m_system->move(scaled(QRect(24, 64, 0, 0)).topLeft());
    m_version->adjustSize();
    m_version->move(scaled(QRect(24, 670, 0, 0)).topLeft());
    m_titlePicture->setGeometry(scaled(QRect(680, 470, 300, 50)));
    m_bannerPicture->setGeometry(scaled(QRect(680, 525, 300, 50)));
    const QList<HotSpot> spots = hotSpots();
    // The index ties each widget to its area; the double bound keeps the loop within both lists.
    for (int i = 0; i < m_spots.size() && i < spots.size(); ++i)
        m_spots.at(i)->setGeometry(scaled(spots.at(i).area));
    for (int n = 1; n <= m_icons.size(); ++n) {
        QWidget *icon = m_icons.at(n - 1);
        icon->setGeometry(scaled(iconArea(n)));
        for (QLabel *l : icon->findChildren<QLabel *>())
            l->setGeometry(icon->rect());
    }
    m_panel->setGeometry(scaled(panelArea()));
    m_adjust->adjustSize();
    // The adjust button keeps 16 real pixels from the right and top edges and is not scaled. Its
    // width must be current, so adjustSize comes first.
    m_adjust->move(width() - m_adjust->width() - 16, 16);
}

} // namespace vm

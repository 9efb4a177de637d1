/*
 * Builds the two tabbed settings windows, saves them and runs the SMS balance query. Each
 * buildControls creates its pages, adds the controls to a SettingsPanel and then loads them from
 * the strings in memory, so typed values stay in the controls until save. There applyToMemory
 * copies them into the strings, updateSettings gets the list of places to write, and the window
 * closes on success. setmark also holds folders and a colour outside the panel, and asks for a new
 * single login before the password check goes on. Counter boxes stand apart from save and write
 * their own tables.
 */
#include "shell/settingswindows.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "framework/picturebutton.h"
#include "platform/text/big5.h"
#include "shell/settingspanel.h"
#include "shell/singlelogin.h"
#include "shell/smsbalance.h"
#include "shell/smsgateway.h"

#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace vm {

namespace {

using K = PanelItem::Kind;

// The item keeps a pointer to `setting`, not a copy, so the argument must outlive the panel that
// holds the item. A temporary setting passed here would leave the pointer dangling.
PanelItem opt(const settings::Setting &setting, const char *caption, QStringList options, const char *note = "")
{
    return {K::Options, &setting, QString::fromUtf8(caption), std::move(options), QString::fromUtf8(note)};
}
PanelItem num(const settings::Number &setting, const char *caption)
{
    // The same min and max go into the note and into low and high, so the range shown beside the
    // spinner agrees with the one it is given. With limits 0 and 4 the note reads 位(0..4).
    return {K::Spin, &setting, QString::fromUtf8(caption), {}, QStringLiteral("位(%1..%2)").arg(setting.min).arg(setting.max),
            setting.min, setting.max};
}
PanelItem txt(const settings::Setting &setting, const char *caption, const char *note = "", K kind = K::Text)
{
    // The empty braces fill the options; low and high keep their default 0, as they matter to
    // spinners alone. `kind` lets one helper serve plain texts, passwords and one-character
    // prefixes.
    return {kind, &setting, QString::fromUtf8(caption), {}, QString::fromUtf8(note)};
}

QStringList L(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out << QString::fromUtf8(i);
    return out;
}

// Position decides the stored digit, which is the option's number minus one: 不使用 is stored as 0
// and 啟動 as 1. Swapping two entries would reverse the meaning of settings already saved.
const QStringList kOnOff = L({"不使用", "啟動"});
const QStringList kNoYes = L({"否", "是"});

// A page of a window: a grid of rows that scrolls when the window is lower than the page, the
// window's buttons staying in sight below the pages.
QGridLayout *newPage(QTabWidget *tabs, const char *caption, QWidget **page)
{
    *page = new QWidget;
    auto *outer = new QVBoxLayout(*page);
    auto *grid = new QGridLayout;
    outer->addLayout(grid);
    // The stretch below the grid takes up spare height, so a page with few rows keeps them
    // together at the top instead of spreading them out.
    outer->addStretch();
    tabs->addTab(new ScrollPage(*page, tabs), QString::fromUtf8(caption));
    return grid;
}

// Waits for what is left of `ms` since the timer started, and returns at once if that time has
// passed. The local event loop keeps repainting and timers going meanwhile, while
// ExcludeUserInputEvents holds back clicks and keys, so a second click on the button cannot start
// another query during the wait.
void waitAtLeast(const QElapsedTimer &since, int ms)
{
    const qint64 left = ms - since.elapsed();
    if (left <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(int(left), &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

// The colour number: red + 256 green + 65536 blue.
QColor colourOf(double rgb)
{
    // The low byte is red, the next green, the third blue. 14215660 splits into 236, 233 and 216,
    // since 236 + 256 * 233 + 65536 * 216 gives the number back. Bits above the third byte are
    // dropped.
    const auto n = qint64(rgb);
    return QColor(int(n & 0xff), int((n >> 8) & 0xff), int((n >> 16) & 0xff));
}
double numberOf(const QColor &c)
{
    // The inverse of colourOf for red, green and blue; transparency is not kept. The sum stays far
    // below the limit up to which a double holds whole numbers exactly, so converting back and
    // forth loses nothing.
    return c.red() + 256.0 * c.green() + 65536.0 * c.blue();
}

// Asks for the single login's new id and password (typed twice). False when given up.
bool askSingleLogin(QWidget *parent, QString *id, QString *password)
{
    QDialog d(parent);
    d.setObjectName(QStringLiteral("singlelogin"));
    d.setWindowTitle(QStringLiteral("登入識別碼及密碼設定"));
    auto *grid = new QGridLayout(&d);
    auto box = [&](const char *name, const char *caption, bool hidden) {
        auto *e = new QLineEdit(&d);
        e->setObjectName(QString::fromLatin1(name));
        if (hidden)
            e->setEchoMode(QLineEdit::Password);
        // Read once, before the label goes in: adding the label makes the grid one row longer, and
        // a second rowCount() would put the edit box a row below its caption.
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QString::fromUtf8(caption), &d), row, 0);
        grid->addWidget(e, row, 1);
        return e;
    };
    QLineEdit *user = box("loginid", "使用識別碼", false);
    user->setMaxLength(10);
    QLineEdit *first = box("loginpwd", "使用者密碼", true);
    QLineEdit *again = box("loginpwd2", "再輸入一次密碼", true);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    grid->addWidget(buttons, grid->rowCount(), 0, 1, 2);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    // OK runs these checks instead of being tied to accept(), so a refused entry leaves the dialog
    // open for another try. Capturing by reference works because exec() below returns before the
    // captured locals go out of scope.
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, [&] {
        // Blanks around the id and password are cut before the checks, so an entry of nothing but
        // blanks counts as empty, and the trimmed text is what the caller gets.
        const QString u = user->text().trimmed();
        const QString p = first->text().trimmed();
        if (u.isEmpty() || p.isEmpty()) {
            msgbox(QStringLiteral("W識別碼及密碼不可空白,請輸入"));
            return;
        }
        if (p != again->text().trimmed()) {
            msgbox(QStringLiteral("W兩次輸入的密碼不同,請重新輸入"));
            // The repetition alone is emptied; the id and the first password stay as typed.
            again->clear();
            return;
        }
        if (u == QString(10, QLatin1Char('0')) && p == QString(15, QLatin1Char('0'))) {
            msgbox(QStringLiteral("W不可再使用出廠的識別碼及密碼"));
            return;
        }
        *id = u;
        *password = p;
        // The caller's strings are filled just before accept(), after the checks have passed, so
        // giving up leaves them unchanged.
        d.accept();
    });
    return d.exec() == QDialog::Accepted;
}

} // namespace

bool newSingleLoginBeforeLoginOn(QWidget *parent)
{
    if (!shippedSingleLoginInForce())
        return true;
    msgbox(QStringLiteral("S目前仍使用出廠的登入識別碼及密碼(全為0),啟動密碼檢查前請設定新的識別碼及密碼"));
    QString id, password, error;
    if (!askSingleLogin(parent, &id, &password))
        return false;
    // The id and password reach the store before true is returned. setmark::save relies on this
    // order: it lets the password check go on after this function has succeeded.
    if (!storeSingleLogin(password, &error, id)) {
        msgbox(QStringLiteral("W") + error);
        return false;
    }
    return true;
}

void registerSettingsWindowSettings()
{
    settings::registerEntries(settings::settingsWindowSettings);
}

// ---------------------------------------------------------------- advmark

advmark::advmark(QWidget *parent) : stdforms(QStringLiteral("advmark"), parent)
{
    // The settings must be registered before buildControls loads the panel. That holds here,
    // because a call from the base constructor could not yet reach this class's override.
    registerSettingsWindowSettings();
    setMode(FormMode::Editing);
}

// Finds a counter by the object name of its box, and returns null when no name matches or
// buildControls has not filled the list yet. Callers must check for null.
CounterBox *advmark::counter(const QString &field) const
{
    for (CounterBox *c : m_counters)
        if (c->box()->objectName() == field)
            return c;
    return nullptr;
}

void advmark::buildControls()
{
    setWindowTitle(QStringLiteral("進階系統參數設定"));
    m_panel = new SettingsPanel(this);
    m_pages = new QTabWidget(this);
    m_pages->setObjectName(QStringLiteral("stdpage1"));
    // The stored digits run from 0 for 流水號 to 3 for 年月. The ledger and invoice pages pass
    // two-option lists instead, whose first entry is 流水號 as well, so 0 means the same on these
    // pages.
    const QStringList numbering4 = L({"流水號", "自定", "年月日", "年月"});
    // A numbering row of a page: its label, the numbering options, the prefix and the counter,
    // under the column headings 單號名稱, 功能選擇, 起始字元 and 目前編號.
    auto numberingRow = [this](QWidget *page, QGridLayout *grid, const char *caption, const settings::Switch &numbering,
                               const QStringList &options, const settings::Text &prefix, const char *table, const char *field) {
        // The four cells get a grid of their own, placed across both columns of the page. Put
        // straight into the page's grid, they would add columns and disturb the caption and
        // control widths of the other rows.
        auto *cells = new QGridLayout;
        const char *headings[] = {"單號名稱", "功能選擇", "起始字元", "目前編號"};
        for (int i = 0; i < 4; ++i)
            cells->addWidget(new QLabel(QString::fromUtf8(headings[i]), page), 0, i);
        cells->addWidget(new QLabel(QString::fromUtf8(caption), page), 1, 0);
        // addAt leaves the caption out, which is why the row's label is added separately above;
        // the column headings name the remaining cells.
        m_panel->addAt(page, cells, opt(numbering, caption, options), 1, 1);
        m_panel->addAt(page, cells, txt(prefix, "起始字元", "", K::Prefix), 1, 2);
        auto *c = new CounterBox(page, QString::fromUtf8(caption), QString::fromLatin1(table), QString::fromLatin1(field));
        cells->addWidget(c->box(), 1, 3);
        m_counters << c;
        grid->addLayout(cells, grid->rowCount(), 0, 1, 2);
    };
    QWidget *p = nullptr;
    // Each newPage call appends a tab and points `p` and `g` at it, so the rows that follow land
    // on that tab. The order of these calls fixes the page numbers that onInit accepts.
    QGridLayout *g = newPage(m_pages, "來電精靈", &p);
    m_panel->add(p, g, opt(settings::callerIdEnabled, "[01]來電精靈", kOnOff));
    m_panel->add(p, g, txt(settings::callerIdFolder, "[02]伺服器位置", "(伺服器位置設定如:Z:\\VMCTI\\DATA\\,最長40碼)"));
    m_panel->add(p, g, opt(settings::extensionByAccount, "[03]分機號碼設定方式", L({"依參數", "依帳號"})));
    m_panel->add(p, g, txt(settings::extensionNumber, "[04]參數分機號碼", "(最長5碼)"));
    m_panel->add(p, g, opt(settings::autoAnswer, "[05]自動接聽電話", kNoYes));
    numberingRow(p, g, "[01]留言單號", settings::messageNumbering, numbering4, settings::messageNumberPrefix, "crseqno",
                 "sveventno");

    g = newPage(m_pages, "簡訊精靈", &p);
    m_panel->add(p, g, opt(settings::smsEnabled, "[01]簡訊精靈", kOnOff));
    m_panel->add(p, g, opt(settings::smsProvider, "[02]簡訊ISP", L({"三竹", "Maxtong", "ISP3"})));
    m_panel->add(p, g, txt(settings::smsAccount, "[03]簡訊帳號", "最長輸入20碼英數字"));
    m_panel->add(p, g, txt(settings::smsPassword, "簡訊密碼", "最長輸入20碼英數字", K::Password));
    m_panel->add(p, g, txt(settings::smsGatewayHost, "[04]簡訊主機", "主機名稱或IP位址,可加:埠號"));
    auto *query = new QPushButton(QStringLiteral("簡訊餘額查詢"), p);
    query->setObjectName(QStringLiteral("smsquerybtn"));
    // The query works on the strings in memory, not on the boxes, so an account typed here but not
    // yet saved is not used.
    connect(query, &QPushButton::clicked, this, [this] { queryBalance(); });
    g->addWidget(query, g->rowCount(), 1);

    g = newPage(m_pages, "郵件精靈", &p);
    m_panel->add(p, g, opt(settings::mailEnabled, "[01]郵件精靈", kOnOff));
    m_panel->add(p, g, opt(settings::mailShowWindow, "[02]發送郵件出現郵件視窗", kNoYes));

    g = newPage(m_pages, "待辦精靈", &p);
    m_panel->add(p, g, opt(settings::todoEnabled, "[01]待辦精靈", kOnOff));
    numberingRow(p, g, "[01]待辦單號", settings::todoNumbering, numbering4, settings::todoNumberPrefix, "crseqno", "wkmsgno");

    g = newPage(m_pages, "匯入精靈", &p);
    m_panel->add(p, g, opt(settings::importEnabled, "[01]匯入精靈", kOnOff));

    g = newPage(m_pages, "收支精靈", &p);
    m_panel->add(p, g, opt(settings::ledgerEnabled, "[01]收支帳款精靈", kOnOff));
    numberingRow(p, g, "[01]收支單號", settings::ledgerNumbering, L({"流水號", "自行輸入"}), settings::ledgerNumberPrefix, "seqno",
                 "casseqno");
    m_panel->add(p, g, opt(settings::postSettlements, "[02]沖帳單是否轉收支單", kNoYes));
    m_panel->add(p, g, txt(settings::settlementLedgerItem, "[03]沖帳轉收支科目代號"));
    m_panel->add(p, g, opt(settings::postDeposits, "[04]收款單是否轉收支單", kNoYes));
    m_panel->add(p, g, txt(settings::depositLedgerItem, "[05]收款轉收支科目代號"));
    m_panel->add(p, g, opt(settings::postRefunds, "[06]退款單是否轉收支單", kNoYes));
    m_panel->add(p, g, txt(settings::refundLedgerItem, "[07]退款轉收支科目代號"));

    g = newPage(m_pages, "發票精靈", &p);
    m_panel->add(p, g, opt(settings::invoiceEnabled, "[01]發票精靈", L({"不啟動", "啟動"})));
    m_panel->add(p, g, txt(settings::paymentInvoiceItem, "[02]繳費單總目名稱"));
    m_panel->add(p, g, txt(settings::depositInvoiceItem, "[03]預收單總目名稱"));
    numberingRow(p, g, "[01]購買序號", settings::invoiceRangeNumbering, L({"流水號", "自定"}), settings::invoiceRangeNumberPrefix,
                 "seqno", "recpseqno");

    // Comes after the last control has been added, because loading fills the controls the panel
    // holds at that moment.
    m_panel->load();
    auto *ok = pictureButton(this, QStringLiteral("okbtn"), QStringLiteral("vmsure.bmp"), QStyle::SP_DialogOkButton);
    auto *quit = pictureButton(this, QStringLiteral("quitbtn"), QStringLiteral("vmquit.bmp"), QStyle::SP_DialogCancelButton);
    nameButton(ok, tr2("確定", "OK"));
    nameButton(quit, tr2("離開", "Quit"));
    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    // Leaving skips applyToMemory, so changes typed into the panel are dropped. Counters already
    // written when their box was left stay changed.
    connect(quit, &QPushButton::clicked, this, [this] { release(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(m_pages);
    outer->addLayout(buttons);
    resize(sizeHint().expandedTo(QSize(720, 480)));
}

void advmark::onInit(const QVariantList &args)
{
    // The third argument is a page number counted from 1. With the seven pages built above, 6
    // opens 收支精靈 at index 5, while 0, 8 or text that is no number opens the first page, as does a
    // missing argument.
    const int page = args.size() >= 3 ? args.at(2).toInt() : 1;
    m_pages->setCurrentIndex(page >= 1 && page <= m_pages->count() ? page - 1 : 0);
}

bool advmark::save()
{
    // Goes first, as the steps below read the account and password from the strings in memory and
    // not from the controls.
    m_panel->applyToMemory();
    // The gateway password goes to the keyring; its places in the string stay blank. A box left
    // empty keeps the password the keyring holds.
    const QString password = smsPasswordInClear();
    // Blanked after the password has been read and before updateSettings runs, so the file write
    // takes the string without it. If the keyring refuses the password, a warning is shown and the
    // other settings are still saved.
    settings::smsPassword.set(QString());
    if (!password.isEmpty() && !storeSmsPassword(settings::smsAccount.text(), password))
        msgbox(QStringLiteral("W桌面密碼庫無法使用,簡訊密碼未儲存"));
    QString error;
    // The span runs from the first setting of the first page to the last prefix of the last page,
    // and the gateway host is named on its own. A control added for a setting outside these places
    // needs its own entry here, or its change stays in memory and misses the file.
    if (!updateSettings({settings::spanChange(settings::callerIdEnabled, settings::invoiceRangeNumberPrefix),
                         settings::smsGatewayHost.change()},
                        &error)) {
        msgbox(QStringLiteral("W") + error);
        return false;
    }
    msgbox(QStringLiteral("S進階參數更新完成,請關閉本系統,重新進入"));
    release();
    return true;
}

void advmark::queryBalance()
{
    registerSettingsWindowSettings();
    // The balance can be asked for the first provider option alone, stored as 0; with another one
    // chosen the button does nothing.
    if (!settings::smsProvider.is("0"))
        return;
    QString host = settings::smsGatewayHost.text().trimmed();
    if (host.count(QLatin1Char('0')) == host.size())
        host.clear();
    const std::optional<QString> password = smsGatewayPassword();
    if (!password)
        return;
    // Started before the waiting text appears, so that text stays for at least 500 ms even when
    // the answer is quick: after a reply in 120 ms, waitAtLeast holds the result back for another
    // 380 ms.
    QElapsedTimer shown;
    shown.start();
    msgbox(QStringLiteral("C網頁讀取中...."));
    const SmsBalance r = querySmsBalance(host, kSmsGatewayPort, settings::smsAccount.text().trimmed(),
                                         *password);
    waitAtLeast(shown, 500);
    if (r.kind == SmsBalance::Balance)
        msgbox(QStringLiteral("S 目前簡訊剩餘") + r.balance + QStringLiteral("通"));
    else if (r.kind == SmsBalance::Failed)
        msgbox(QStringLiteral("S 查詢簡訊主機失敗,請檢查是否可上網或是稍候再查詢"));
}

// ---------------------------------------------------------------- setmark

std::function<QColor(QWidget *, const QColor &)> &setmark::colourDialog()
{
    // One function shared by the setmark windows. It is returned by reference, so assigning to it
    // replaces the dialog from the next chooseColour call on.
    static std::function<QColor(QWidget *, const QColor &)> dialog = [](QWidget *parent, const QColor &start) {
        return QColorDialog::getColor(start, parent);
    };
    return dialog;
}

setmark::setmark(QWidget *parent) : stdforms(QStringLiteral("setmark"), parent)
{
    registerSettingsWindowSettings();
    setMode(FormMode::Editing);
}

QLineEdit *setmark::box(const QString &name) const
{
    // The names match the object names buildControls gives the three boxes. An unknown name gives
    // null, and so does a known one before the controls are built.
    if (name == QLatin1String("temppath"))
        return m_temp;
    if (name == QLatin1String("bkdisk"))
        return m_bkdisk;
    if (name == QLatin1String("bkdir"))
        return m_bkdir;
    return nullptr;
}

CounterBox *setmark::counter(const QString &field) const
{
    for (CounterBox *c : m_counters)
        if (c->box()->objectName() == field)
            return c;
    return nullptr;
}

QColor setmark::colour() const
{
    // The colour now shown in the window, which may differ from the stored one until save copies
    // m_rgb into the settings.
    return colourOf(m_rgb);
}

void setmark::showColour(const QColor &c)
{
    // The number and the swatch change together here, so what save writes is what the clerk sees.
    // The style sheet takes the colour as hex: 14215660 shows as #ece9d8.
    m_rgb = numberOf(c);
    m_swatch->setStyleSheet(QStringLiteral("background-color: %1;").arg(c.name()));
}

void setmark::chooseColour()
{
    // A stored 0 means no colour has been set, and 14215660 takes its place, as in buildControls.
    // Both places must use the same number, or the dialog would start from another colour than the
    // swatch first showed.
    const QColor stored = colourOf(app()._xformrgb == 0 ? 14215660 : app()._xformrgb);
    const QColor chosen = colourDialog()(this, stored);
    // A cancelled dialog returns an invalid colour, and the swatch then goes back to the stored
    // one.
    showColour(chosen.isValid() ? chosen : stored);
}

void setmark::buildControls()
{
    setWindowTitle(QStringLiteral("系統參數設定處理"));
    m_panel = new SettingsPanel(this);
    auto *pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("stdpage1"));
    // Adds a folder box that the panel does not know about. Such a box is not filled by load() nor
    // copied by applyToMemory(), so its value is passed in here and save reads it back itself. An
    // empty note adds no label.
    auto folderRow = [](QWidget *page, QGridLayout *grid, const char *caption, const QString &name,
                        const QString &value, const char *note) {
        auto *box = new QLineEdit(value, page);
        box->setObjectName(name);
        box->setMaxLength(30);
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QString::fromUtf8(caption), page), row, 0);
        auto *holder = new QHBoxLayout;
        holder->addWidget(box);
        if (*note)
            holder->addWidget(new QLabel(QString::fromUtf8(note), page));
        grid->addLayout(holder, row, 1);
        return box;
    };
    QWidget *p = nullptr;
    QGridLayout *g = newPage(pages, "系統設定", &p);
    m_panel->add(p, g, opt(settings::dateFormat, "[01]日期型態", L({"台灣年", "月日年", "年月日", "日月年"})));
    m_panel->add(p, g, opt(settings::loginRequired, "[02]密碼檢查", L({"不使用", "啟動密碼"})));
    {
        const int row = g->rowCount();
        g->addWidget(new QLabel(QStringLiteral("[03]背景顏色"), p), row, 0);
        auto *line = new QHBoxLayout;
        m_swatch = new QLabel(QStringLiteral(" 背   景 "), p);
        m_swatch->setObjectName(QStringLiteral("swatch"));
        auto *change = new QPushButton(QStringLiteral("更改顏色"), p);
        change->setObjectName(QStringLiteral("colorbtn"));
        connect(change, &QPushButton::clicked, this, [this] { chooseColour(); });
        line->addWidget(m_swatch);
        line->addWidget(change);
        line->addStretch();
        g->addLayout(line, row, 1);
        // Sets m_rgb as well as the swatch, so a save without a visit to the colour dialog writes
        // a proper number and not the member's initial 0.
        showColour(colourOf(app()._xformrgb == 0 ? 14215660 : app()._xformrgb));
    }
    // Cut to 30 characters, the most the box accepts; the two backup boxes below do the same.
    m_temp = folderRow(p, g, "[04]暫存目錄", QStringLiteral("temppath"), app()._xtemppath.left(30), "");
    m_panel->add(p, g, num(settings::qtyDecimals, "[05]數量小數"));
    m_panel->add(p, g, num(settings::priceDecimals, "[06]單價小數"));
    m_panel->add(p, g, num(settings::amountDecimals, "[07]總價小數"));
    m_panel->add(p, g, num(settings::ledgerAmountDecimals, "[08]收入(支出)金額小數"));
    m_panel->add(p, g, opt(settings::goodsPictureStretch, "[10]貨品基本資料放大檢視採", L({"等比例", "不等比例填充"})));
    m_panel->add(p, g, opt(settings::dealerPrices, "[11]貨品檔有無盤商價", L({"無", "有"})));
    // The settings array counts from 0 and the captions from 1. The first row carries the full
    // caption and the last one the note, so the five rows read as one group.
    for (int i = 1; i <= 5; ++i) {
        m_panel->add(p, g, {K::Text, &settings::dealerPriceName[i - 1],
                            i == 1 ? QStringLiteral("[12]盤商價名稱 (1)") : QStringLiteral("(%1)").arg(i), {},
                            i == 5 ? QStringLiteral("(僅能輸入一個中文字或2個英文字)") : QString()});
    }
    m_panel->add(p, g, opt(settings::lockTalkRecords, "[13]拜訪洽談記錄修改及刪除鎖定主要業務", kNoYes));
    m_bkdisk = folderRow(p, g, "[14]備份磁碟", QStringLiteral("bkdisk"), app()._xbkdisk.left(30), "[例如 C ]");
    m_bkdir = folderRow(p, g, "備份目錄", QStringLiteral("bkdir"), app()._xbkdir.left(30), "[例如 VM_BACK ]");

    g = newPage(pages, "單號設定", &p);
    // Here 自行輸入 comes first, so a running number is stored as 1, while advmark's lists store it as
    // 0. The lists of the two windows therefore cannot be shared.
    const QStringList typedRunning = L({"自行輸入", "流水號"});
    const QStringList four = L({"自行輸入", "流水號", "年月日", "年月"});
    // The settings are held by reference because the panel keeps their addresses. `four` chooses
    // between the option lists: booking and stay numbers can also be built from the date, the
    // other rows cannot.
    struct Row { const char *caption; const settings::Switch &numbering; const settings::Text &prefix; const char *field; bool four; };
    const Row rows[] = {
        {"[01]客戶代號", settings::customerNumbering, settings::customerNumberPrefix, "ctmseqno", false},
        {"[02]訂房單號", settings::bookingNumbering, settings::bookingNumberPrefix, "orsalcseqno", true},
        {"[03]住宿單號", settings::stayNumbering, settings::stayNumberPrefix, "stayseqno", true},
        {"[04]沖帳單號", settings::settlementNumbering, settings::settlementNumberPrefix, "orcashseqno", false},
        {"[05]預收單號", settings::depositNumbering, settings::depositNumberPrefix, "orprepayseqno", false},
        {"[06]退款單號", settings::refundNumbering, settings::refundNumberPrefix, "revokeseqno", false},
    };
    for (const Row &r : rows) {
        m_panel->add(p, g, opt(r.numbering, r.caption, r.four ? four : typedRunning));
        m_panel->add(p, g, txt(r.prefix, "起始字元", "", K::Prefix));
        auto *c = new CounterBox(p, QString::fromUtf8(r.caption), QStringLiteral("seqno"), QString::fromLatin1(r.field));
        // Read after the panel has added its two rows, so the counter lands right below the prefix
        // it belongs to.
        const int row = g->rowCount();
        g->addWidget(new QLabel(QStringLiteral("目前編號"), p), row, 0);
        g->addWidget(c->box(), row, 1);
        m_counters << c;
    }

    g = newPage(pages, "貨品自定", &p);
    m_panel->add(p, g, opt(settings::customMainScreen, "[1]自訂系統圖面", kNoYes));
    m_panel->add(p, g, txt(settings::customPictureFolder, "[2]圖檔存放目錄", "(目錄總長度為40字元,例jpg\\)"));
    m_panel->add(p, g, txt(settings::customTitlePicture, "[3]標題圖檔名", "(尺寸:219x59)"));
    m_panel->add(p, g, txt(settings::customBannerPicture, "[4]標頭圖檔名", "(尺寸:808x59) (圖檔名長度10字元含附檔名)"));
    g->addWidget(new QLabel(QStringLiteral("貨品專屬欄位設定"), p), g->rowCount(), 0, 1, 2);
    for (int i = 1; i <= 20; ++i)
        m_panel->add(p, g, {K::Text, &settings::goodsFieldCaption[i - 1], QStringLiteral("自訂欄位%1").arg(i), {}, {}});

    g = newPage(pages, "客戶自訂", &p);
    g->addWidget(new QLabel(QStringLiteral("房型自訂價錢欄位設定"), p), g->rowCount(), 0, 1, 2);
    m_panel->add(p, g, txt(settings::roomPriceCaption[0], "自訂欄位1"));
    m_panel->add(p, g, txt(settings::roomPriceCaption[1], "自訂欄位2"));
    for (int i = 1; i <= 4; ++i) {
        m_panel->add(p, g, {K::Text, &settings::customerRemarkCaption[i - 1],
                            i == 1 ? QStringLiteral("[13]客戶資料管理系統備註說明名稱 (1)") : QStringLiteral("(%1)").arg(i), {}, {}});
    }
    g->addWidget(new QLabel(QStringLiteral("客戶專屬欄位設定"), p), g->rowCount(), 0, 1, 2);
    for (int i = 1; i <= 20; ++i)
        m_panel->add(p, g, {K::Text, &settings::customerFieldCaption[i - 1], QStringLiteral("自訂欄位%1").arg(i), {}, {}});

    // Must come before the picture folder is looked at: load() fills that box too and would
    // overwrite the default put in below.
    m_panel->load();
    // The picture folder shows "jpg\" while it is blank or forty "0".
    QLineEdit *folder = m_panel->text(settings::customPictureFolder.key());
    // The check reads the string in memory and changes the box alone. The default folder becomes a
    // stored value when the clerk presses OK and applyToMemory copies the box.
    const QString stored = settings::customPictureFolder.text();
    if (stored.trimmed().isEmpty() || stored == QString(40, QLatin1Char('0')))
        folder->setText(QStringLiteral("jpg\\"));

    auto *ok = pictureButton(this, QStringLiteral("okbtn"), QStringLiteral("vmsure.bmp"), QStyle::SP_DialogOkButton);
    auto *quit = pictureButton(this, QStringLiteral("quitbtn"), QStringLiteral("vmquit.bmp"), QStyle::SP_DialogCancelButton);
    nameButton(ok, tr2("確定", "OK"));
    nameButton(quit, tr2("離開", "Quit"));
    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    connect(quit, &QPushButton::clicked, this, [this] { release(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(pages);
    outer->addLayout(buttons);
    resize(sizeHint().expandedTo(QSize(760, 560)));
}

bool setmark::save()
{
    // The checks that can refuse the save come before the first assignment to a settings variable,
    // so a refusal leaves those as they were and the window open.
    const QString temp = m_temp->text().trimmed();
    if (temp.isEmpty()) {
        msgbox(QStringLiteral("W[04]暫存目錄不可為空白,請輸入"));
        m_temp->setFocus();
        return false;
    }
    // The login switched on while single mode still runs on the shipped id and password, which
    // every installation knows: new ones first, or the login stays off.
    if (!settings::loginRequired.is("1") && m_panel->storedValue(settings::loginRequired.key()) == QLatin1String("1")
        && !newSingleLoginBeforeLoginOn(this))
        return false;
    // The temporary folder gets a closing separator unless it already ends in one: C:\TEMP becomes
    // C:\TEMP\, while /tmp/ stays as it is.
    AppContext &c = app();
    // Step 1-2: the variables.
    c._xtemppath = temp.endsWith(QLatin1Char('\\')) || temp.endsWith(QLatin1Char('/')) ? temp : temp + QLatin1Char('\\');
    c._xbkdisk = m_bkdisk->text().trimmed();
    c._xbkdir = m_bkdir->text().trimmed();
    c._xformrgb = m_rgb;
    // Step 3: string 0 exactly 400 bytes ('0' filling), then its three places.
    c._xsysmark0 = text::big5PadRight(text::big5Left(c._xsysmark0, 400), 400, QLatin1Char('0'));
    // Steps 3-6: every control into its place; strings 2 and 4 are their twenty captions.
    m_panel->applyToMemory();
    // The cut counts Big5 bytes, not characters: a Chinese character takes two, so 400 bytes hold
    // 200 of them. It follows applyToMemory because that call puts the captions into these
    // strings.
    c._xsysmark2 = text::big5Left(c._xsysmark2, 400);
    c._xsysmark4 = text::big5Left(c._xsysmark4, 400);
    c._xsysmark0 = text::big5Left(c._xsysmark0, 400);
    // Step 7: the file, with only what this window owns.
    QList<SettingsChange> changes = {
        {QStringLiteral("_xtemppath")}, {QStringLiteral("_xbkdisk")}, {QStringLiteral("_xbkdir")},
        {QStringLiteral("_xformrgb")}, {QStringLiteral("_xsysmark2")}, {QStringLiteral("_xsysmark4")},
        settings::spanChange(settings::customPictureFolder, settings::customBannerPicture),
        stringChange(QStringLiteral("0"), 401, 100),   // the bytes past the 400 the string keeps
        settings::spanChange(settings::customerRemarkCaption[0], settings::roomPriceCaption[1]),
        settings::dateFormat.change(), settings::loginRequired.change(), settings::customMainScreen.change(),
        settings::ledgerAmountDecimals.change(), settings::spanChange(settings::qtyDecimals, settings::amountDecimals),
        settings::spanChange(settings::dealerPrices, settings::dealerPriceName[4]),
        settings::spanChange(settings::goodsPictureStretch, settings::refundNumberPrefix),
    };
    QString error;
    // The list above must name each place this window edits, since it decides what goes into the
    // file. When the write fails the window stays open with its boxes as typed.
    if (!updateSettings(changes, &error)) {
        msgbox(QStringLiteral("W") + error);
        return false;
    }
    msgbox(QStringLiteral("S系統參數更新完成,請關閉本系統,重新進入"));
    release();
    return true;
}

} // namespace vm

/*
 * Shows the about window and runs what its links and buttons start. buildControls lays out the
 * labels and wires the clicks to openWeb, openMail and adjust. The link steps read their address
 * from the settings again at the click, through a helper that registers the entries first, so no
 * caller has to do that. The adjust step finds the site's script, hands it to the replaceable
 * script editor and then runs it.
 */
#include "shell/versview.h"

#include "common/appcontext.h"
#include "common/mail.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/picturebutton.h"
#include "platform/desktop/opener.h"
#include "platform/script/sitescript.h"

#include <QDir>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vm {

namespace {

// A value of string i that is blank or only "0" (the string's shipped filling) is not set.
QString address(const settings::Text &entry)
{
    // Done on each read, which needs registration to be repeatable; the entry is then known
    // however early the address is asked for.
    registerAboutSettings();
    const QString v = entry.text().trimmed();
    // Compares the number of zeros with the length: "" (0 of 0) and "000" (3 of 3) count as not
    // set, while "a0" (1 of 2) is returned as it stands.
    return v.count(QLatin1Char('0')) == v.size() ? QString() : v;
}

QString scriptPath()
{
    const QString folder = app().programPath(QStringLiteral("scr"));
    const QString found = script::findSiteScript(folder, QStringLiteral("scr_versview"));
    // With no script found the result still names a .js file in the folder, so adjust has a path
    // to test and to show in its message.
    return found.isEmpty() ? QDir(folder).filePath(QStringLiteral("scr_versview.js")) : found;
}

} // namespace

void registerAboutSettings()
{
    settings::registerEntries(settings::aboutSettings);
}

// Hands out a reference to one shared static, so assigning to the result replaces the editor for
// every later adjust.
std::function<void(const QString &)> &versview::scriptEditor()
{
    // Until the adjust windows install theirs: the editor window registered as "scripteditor".
    static std::function<void(const QString &)> editor = [](const QString &path) {
        // With no such form registered the call does nothing and adjust simply goes on.
        if (FormFactory::instance().has(QStringLiteral("scripteditor")))
            showForm(QStringLiteral("scripteditor"), {path});
    };
    return editor;
}

versview::versview(QWidget *parent) : stdforms(QStringLiteral("versview"), parent)
{
    psetbackcolor = 0; // keeps its own background
}

void versview::buildControls()
{
    setWindowTitle(QStringLiteral("關於ERP管理系統"));
    QString company = app()._xtitle;
    company.remove(QLatin1Char(' '));
    auto *grid = new QGridLayout;
    // The row count is read before the caption goes in, so each call fills the next free row. The
    // title takes row 0 across both columns, which puts the first call on row 1.
    auto row = [&](const char *caption, QLabel *value) {
        const int r = grid->rowCount();
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), r, 0);
        grid->addWidget(value, r, 1);
    };
    auto *title = new QLabel(company, this);
    title->setObjectName(QStringLiteral("titlelabel"));
    grid->addWidget(title, 0, 0, 1, 2);
    auto *name = new QLabel(QStringLiteral("ERP管理系統"), this);
    name->setObjectName(QStringLiteral("namelabel"));
    row("軟體名稱", name);
    auto *version = new QLabel(QStringLiteral("Ver ") + app()._xverno, this);
    version->setObjectName(QStringLiteral("verlabel"));
    row("版        序", version);
    auto *web = new QLabel(this);
    web->setObjectName(QStringLiteral("weblink"));
    web->setToolTip(QStringLiteral("點此可連結ERP全球資訊網"));
    const QString webAddress = address(settings::aboutWebAddress);
    // Escaped because the label shows rich text, where a < or & in the setting would be read as
    // markup. The href is only a placeholder: the click is answered by linkActivated.
    web->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(webAddress.toHtmlEscaped()));
    connect(web, &QLabel::linkActivated, this, [this] { openWeb(); });
    row("原廠網站", web);
    auto *mail = new QLabel(this);
    mail->setObjectName(QStringLiteral("maillink"));
    mail->setToolTip(QStringLiteral("點此可以email連絡原廠"));
    mail->setText(QStringLiteral("<a href=\"#\">%1</a>").arg(address(settings::aboutMailAddress).toHtmlEscaped()));
    connect(mail, &QLabel::linkActivated, this, [this] { openMail(); });
    row("與我們聯絡", mail);

    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("image1"));
    const QString setup = pictureFile(QStringLiteral("setup01.bmp"));
    if (!setup.isEmpty()) {
        picture->setPixmap(QPixmap(setup));
        picture->setScaledContents(true);
    }
    auto *close = pictureButton(this, QStringLiteral("exitbtn"), QStringLiteral("vmexit4.gif"), QStyle::SP_DialogCloseButton);
    nameButton(close, tr2("關閉", "Close"));
    connect(close, &QPushButton::clicked, this, [this] { release(); });
    auto *adjustButton = pictureButton(this, QStringLiteral("adjbtn"), QStringLiteral("vmadjust.bmp"),
                                       QStyle::SP_FileDialogDetailedView);
    nameButton(adjustButton, tr2("調整", "Adjust"));
    // The marker file is looked for once, while the window is built; adding or removing it later
    // changes nothing in an open window.
    adjustButton->setVisible(QFile::exists(app().programPath(QStringLiteral("sysinit.set"))));
    connect(adjustButton, &QPushButton::clicked, this, [this] { adjust(); });
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(adjustButton);
    buttons->addStretch();
    buttons->addWidget(close);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(picture);
    outer->addLayout(grid);
    outer->addLayout(buttons);
    // The minimum holds for width and height separately: a hint of 300 by 400 becomes 480 by 400.
    resize(sizeHint().expandedTo(QSize(480, 260)));
}

bool versview::openWeb()
{
    const QString url = address(settings::aboutWebAddress);
    if (url.isEmpty())
        return true;
    const bool ok = desktop::openUrl(url);
    if (!ok)
        msgbox(QStringLiteral("W網路無法連接或網路未設定完成,請洽硬體管理人員"));
    return ok;
}

bool versview::openMail()
{
    const QString to = address(settings::aboutMailAddress);
    if (to.isEmpty())
        return true;
    // vmmail keeps the current folder; this window has no table selected.
    const bool ok = vmmail(to, QString(), QString(), QString()).ok;
    if (!ok)
        msgbox(QStringLiteral("W電子郵件服務程式未安裝完整,請洽硬體資訊人員"));
    return ok;
}

void versview::adjust()
{
    const QString path = scriptPath();
    if (!QFile::exists(path)) {
        msgbox(QStringLiteral("S欄位名稱調整檔(") + QDir::toNativeSeparators(path) + QStringLiteral("),不存在"));
        return;
    }
    // An installed editor may be an empty function, and calling that would throw. The editor comes
    // before the run, and both get the same path, so the file itself carries the changes from one
    // to the other.
    if (scriptEditor())
        scriptEditor()(path);
    msgbox(QStringLiteral("S請按確定鈕開始編譯程式!"));
    const script::ScriptRun run = script::runSiteScript(path, this);
    if (!run.ok)
        msgbox(QStringLiteral("W調整程式") + QDir::toNativeSeparators(path) + QStringLiteral("有誤,請修正\n") + run.error);
}

} // namespace vm

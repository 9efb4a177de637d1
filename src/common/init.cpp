/*
 * Brings the application's shared context into its starting state, or back out of it, according to
 * the mode given to Init(). A full or reduced start sets defaults, lays the settings file over
 * them, then prepares the change log where wanted, the folders and, on a first start, the settings
 * file itself. The order matters, since later steps read what earlier ones put into the context. A
 * step that fails shows its message and ends the start through fail().
 */
#include "common/init.h"

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "platform/db/bufferedview.h"
#include "platform/db/filemodes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtDebug>

namespace vm {

namespace {

// A static inside the function exists from its first use, so the console can be registered at any
// time. Until then it is empty and tests as false.
std::function<void()> &console()
{
    static std::function<void()> c;
    return c;
}

// The "W" goes only to msgbox(); the message in the result is without it.
InitResult fail(const QString &message)
{
    InitResult r;
    r.ok = false;
    r.endRun = true;
    r.message = message;
    msgbox(QStringLiteral("W") + message);
    return r;
}

// Reads the settings entries, so start() calls it only after the settings are loaded. The help
// file is replaced only when the help table exists in the program folder.
void applyFormEnvironment(AppContext &ctx)
{
    ctx.statusBarVisible = settings::showStatusBar.is("1");
    ctx.dateFormatCode = settings::dateFormat.text();
    db::BufferedView::setShownDateFormat(ctx.dateFormatCode);
    const QString help = ctx.programPath(QString::fromLatin1(kHelpTable));
    if (QFileInfo::exists(help))
        ctx.helpFile = help;
    ctx._xtoday = QDate::currentDate();
}

InitResult start(bool reduced)
{
    // Whatever is made for the site from here on is kept from other local accounts.
    db::restrictNewFileModes();
    AppContext &ctx = app();
    // Taken before the reset and kept in _xsethelp further down, from where Init(0) puts it back
    // as the help file.
    const QString previousHelp = ctx.helpFile;

    // The public variables and the defaults of the settings variables that have one.
    ctx.reset();
    ctx._xbkdisk.clear();              // no drive letters here
    ctx._xbkdir = QStringLiteral("VM_BACK");
    const QString zeros500(500, QLatin1Char('0'));
    for (QString *y : {&ctx._ysysmark, &ctx._ysysmark2, &ctx._ysysmark3, &ctx._ysysmark4,
                       &ctx._ysysmark5, &ctx._ysysmark6, &ctx._ysysmark7, &ctx._ysysmark8,
                       &ctx._ysysmark9, &ctx._ysysmark0})
        *y = zeros500;

    // The settings file over those defaults. A new site starts with the shipped values.
    InitResult result;
    const SettingsLoad load = loadSettingsFile(settingsFilePath(), ctx);
    // A missing file is a first start and goes on; a file that is there but cannot be loaded stops
    // the start rather than being replaced by shipped values.
    if (!load.ok && !load.missing)
        return fail(QStringLiteral("設定檔已損壞,無法啟動系統。請由備份資料夾 %1 還原設定檔 %2,"
                                   "或移除該檔以出廠設定重新啟動。\n詳細: ")
                        .arg(QString::fromLatin1(kBackupFolder), QString::fromLatin1(kSettingsFileName))
                    + load.error);
    result.firstStart = load.missing;
    // Fills in single variables that the file does not hold, whatever the letter case of their
    // names there.
    for (const QString &v : requiredSettingsVariables()) {
        if (!load.present.contains(v, Qt::CaseInsensitive))
            applyShippedDefault(ctx, v);
    }

    ctx._xsysrunid = tempfile(QStringLiteral("C"));
    ctx._xUr.clear();
    ctx._xurt = false;
    ctx._xnowuser.clear();
    ctx._xnowpwd.clear();

    shapeSettingsStrings(ctx);
    if (ctx._xprgver.trimmed().isEmpty())
        ctx._xprgver = QStringLiteral("DBF");

    ctx._xsethelp = previousHelp;
    applyFormEnvironment(ctx);

    const QString marker = ctx.programPath(QString::fromLatin1(kConsoleMarker));
    // Needs both the marker file and a registered console. The marker is removed once the console
    // returns, so it works for one run, which ends here without ctx.started being set.
    if (QFileInfo::exists(marker) && console()) {
        console()();
        QFile::remove(marker);
        result.endRun = true;
        return result;
    }

    if (!reduced && settings::logChanges.is("1")) {
        QString error;
        // fail() adds its own "W", so one already leading the error text is taken off first.
        if (!ensureChangeLogTable(&error))
            return fail(error.startsWith(QLatin1Char('W')) ? error.mid(1) : error);
    }

    ctx._xdtglist = QStringLiteral("DBUSER");
    ctx._xnowdtgno = QStringLiteral("DBUSER");
    ctx._xdtgmark = 0;
    ctx.nullsAsBlank = settings::showNullMarker.is("0");
    ctx._xtoday = QDate::currentDate();
    ctx._xtfile = tempfile(QStringLiteral("F"));

    // Folders: the temporary folder as stored, and the site's own folders.
    QDir site(ctx.programFolder());
    // Failures are collected so that one message names every folder that could not be made.
    // Folders that already exist count as made.
    QStringList failed;
    const QString temp = ctx.tempFolder();
    if (!temp.isEmpty() && !QDir().mkpath(temp))
        failed << temp;
    for (const char *f : {kArchiveFolder, kBackupFolder, kPictureFolder, kScriptFolder}) {
        if (!site.mkpath(QString::fromLatin1(f)))
            failed << site.filePath(QString::fromLatin1(f));
    }
    if (!failed.isEmpty())
        return fail(QStringLiteral("無法建立資料夾,無法啟動系統。系統資料夾可能是唯讀的,請確認可寫入後再啟動。\n詳細: ")
                    + QDir::toNativeSeparators(failed.join(QStringLiteral(", "))));

    if (ctx._xformrgb == 0)
        ctx._xformrgb = 14215660;

    // Comes after the steps that fill these fields, such as the "VM_BACK" and "DBF" defaults,
    // which would otherwise undo the clearing.
    if (reduced) {
        ctx._xbkdisk.clear();
        ctx._xbkdir.clear();
        ctx._xprgver.clear();
        ctx._xlog_head.clear();
        ctx._xcpymk = 0;
        ctx._xtouchmode.clear();
        ctx.reducedStart = true;
    }

    // Written last, so a first start that fails earlier does not get as far as this write.
    if (result.firstStart) {
        QString error;
        if (!writeSettings(&error))
            return fail(QStringLiteral("無法寫入設定檔,無法啟動系統。系統資料夾可能是唯讀的,請確認可寫入後再啟動。\n詳細: ")
                        + error);
    }
    ctx.started = true;
    return result;
}

} // namespace

void setTechnicianConsole(std::function<void()> c)
{
    console() = std::move(c);
}

// Modes 1 and 3 are the full and the reduced start, 2 only refreshes the display settings, help
// file and date, and 0 resets the context but restores the help file remembered by the start.
// Other modes change nothing.
InitResult Init(int mode)
{
    switch (mode) {
    case 1:
        return start(false);
    case 3:
        return start(true);
    case 2:
        applyFormEnvironment(app());
        return {};
    case 0: {
        AppContext &ctx = app();
        const QString help = ctx._xsethelp;
        ctx.reset();
        ctx.helpFile = help;
        return {};
    }
    default:
        return {};
    }
}

} // namespace vm

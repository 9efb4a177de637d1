/*
 * Takes the program from reading its settings to shutdown, stopping at the first step that
 * refuses. runStartup() calls the steps in a fixed order and they share the AppContext: the run
 * variables are set before the version check, and the older program code is converted before the
 * code is checked. The windows come in as callbacks, and one that is not set is skipped. The
 * change log is archived once the data is open, over a connection of its own, and a failed archive
 * does not stop the start. The folder list is built once per start and read by the file search.
 */
#include "common/startup.h"

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/init.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "platform/report/defaults.h"
#include "platform/db/store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

namespace vm {

namespace {

// Empty until buildSearchPath() has run; before that searchPath() gives the program folder alone.
QStringList g_folders; // the application folders of this run

// Quotes a field only when it holds a comma, a quote or a line break, and doubles the quotes
// inside it: a"b,c becomes "a""b,c".
QString csvField(const QString &v)
{
    if (v.contains(QLatin1Char(',')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n'))
        || v.contains(QLatin1Char('\r'))) {
        QString q = v;
        q.replace(QLatin1String("\""), QLatin1String("\"\""));
        return QLatin1Char('"') + q + QLatin1Char('"');
    }
    return v;
}

// SQLite reports busy as 5 and locked as 6. The message text is a second test, for a locked error
// that carries another code.
bool isBusy(const QSqlError &e)
{
    const QString code = e.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6")
           || e.text().contains(QLatin1String("locked"), Qt::CaseInsensitive);
}

// Copies the log to the archive file and empties it, holding the log's write lock throughout so
// no row is written meanwhile. The rows are removed only once the file is safely written.
ArchiveResult copyAndEmpty(const QString &target, QString *failure)
{
    // The random part keeps the name unique, because addDatabase() replaces a connection already
    // registered under the same name.
    const QString conn = QStringLiteral("vmlog-archive-") + QUuid::createUuid().toString(QUuid::Id128);
    ArchiveResult result = ArchiveResult::Failed;
    {
        // The handle and its queries live inside this block because removeDatabase() below needs
        // them destroyed first; Qt otherwise warns that the connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(changeLogPath());
        // Each attempt waits at most 200 ms for the lock, so the clerk is asked soon.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=200"));
        if (!db.open()) {
            *failure = db.lastError().text();
        } else {
            QSqlQuery q(db);
            for (;;) {
                if (q.exec(QStringLiteral("BEGIN EXCLUSIVE")))
                    break;
                // Only a busy log leads to the question below. Any other error ends the loop with
                // its text in failure, which keeps the archive part from running.
                if (!isBusy(q.lastError())) {
                    *failure = q.lastError().text();
                    break;
                }
                // Another station holds the log: archive next time (Yes) or wait (No).
                if (msgbox(QStringLiteral("Y異動記錄檔使用中無法封存,下次封存(是)或要等待(否)")) == BoxYes) {
                    result = ArchiveResult::Postponed;
                    break;
                }
            }
            if (failure->isEmpty() && result != ArchiveResult::Postponed) {
                const QStringList cols = changeLogColumns();
                QStringList quoted;
                for (const QString &c : cols)
                    quoted << db::quoteName(c);
                QString text;
                QFile existing(target);
                // A second archive within the same hour goes after the first one's rows.
                const bool append = existing.exists() && existing.size() > 0;
                // The heading row goes only into a new or empty file, so appended rows follow the
                // old ones without a second heading.
                if (!append)
                    text += cols.join(QLatin1Char(',')) + QLatin1Char('\n');
                QSqlQuery rows(db);
                bool ok = rows.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid")
                                        .arg(quoted.join(QLatin1Char(',')),
                                             db::quoteName(QString::fromLatin1(kChangeLogTable))));
                while (ok && rows.next()) {
                    QStringList line;
                    for (int i = 0; i < cols.size(); ++i)
                        line << csvField(rows.value(i).toString());
                    text += line.join(QLatin1Char(',')) + QLatin1Char('\n');
                }
                if (!ok)
                    *failure = rows.lastError().text();
                if (ok) {
                    QByteArray bytes;
                    if (append) {
                        if (existing.open(QIODevice::ReadOnly))
                            bytes = existing.readAll();
                        existing.close();
                    }
                    bytes += text.toUtf8();
                    // QSaveFile writes to a temporary file and replaces the target on commit(), so
                    // a failed write leaves an earlier archive as it was. It replaces the whole
                    // file, which is why the old content stands in front of the new rows in bytes.
                    QSaveFile out(target);
                    ok = out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()
                         && out.commit();
                    if (!ok)
                        *failure = out.errorString();
                }
                if (ok) {
                    QSqlQuery del(db);
                    // Deleting comes after the file is in place. If the DELETE or the COMMIT
                    // fails, the ROLLBACK below keeps the rows in the log.
                    ok = del.exec(QStringLiteral("DELETE FROM %1")
                                      .arg(db::quoteName(QString::fromLatin1(kChangeLogTable))))
                         && QSqlQuery(db).exec(QStringLiteral("COMMIT"));
                    if (!ok)
                        *failure = del.lastError().text();
                }
                if (ok)
                    result = ArchiveResult::Archived;
                else
                    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return result;
}

} // namespace

QString storedProgramCode()
{
    // The first two characters are not part of the code: 01VM_ORV60 gives VM_ORV60.
    return app()._xprogram.mid(2).trimmed();
}

void declareRunVariables()
{
    // Sets _xverno, which versionCheck() and mainWindowCaption() read, so it has to run before
    // them. The extension number stays blank unless caller ID is switched on.
    AppContext &c = app();
    c._xtelidno.clear();
    c._xtelstatus = 0;
    if (settings::callerIdEnabled.is("1"))
        c._xtelidno = settings::extensionNumber.text().trimmed();
    c.cQtydec.clear();
    c.cPridec.clear();
    c.cAmodec.clear();
    c.cQtypic.clear();
    c.cPripic.clear();
    c.cAmopic.clear();
    c._xverno = QString::fromLatin1(kVersion);
}

bool convertProgramCode()
{
    AppContext &c = app();
    if (storedProgramCode() != QLatin1String(kOldProgramCode))
        return false;
    // Keeps the two characters in front and changes only the code: 01VMERP_ORV60 becomes
    // 01VM_ORV60.
    c._xprogram = c._xprogram.left(2) + QString::fromLatin1(kProgramCode);
    QString error;
    // The result is true even when this write fails, so runStartup() ends the run in both cases
    // instead of going on with a code that only memory holds.
    if (!updateSettings({{QStringLiteral("_xprogram")}}, &error)) {
        msgbox(QStringLiteral("W") + error);
        return true;
    }
    msgbox(QStringLiteral("S版本調整設定完成,請重新進入系統"));
    return true;
}

QStringList defaultApplicationFolders()
{
    return {QStringLiteral("data"), QStringLiteral("jpg"), QString::fromLatin1(kScriptFolder),
            QStringLiteral("rpt"),  QStringLiteral("frm"), QStringLiteral("upt"),
            QStringLiteral("lib")};
}

void buildSearchPath()
{
    const QString stored = app()._xsyspath.trimmed();
    // For example data;jpg has 8 characters and gives the default folders, while data;jpg;rpt has
    // 12 and is split.
    if (stored.size() <= 11) {
        g_folders = defaultApplicationFolders();
        return;
    }
    g_folders.clear();
    for (const QString &f : stored.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString t = f.trimmed();
        if (!t.isEmpty())
            g_folders << t;
    }
}

QStringList applicationFolders()
{
    return g_folders;
}

QStringList searchPath()
{
    // The program folder comes first, so a file there wins over one of the same name in an
    // application folder. An absolute entry stays as it is, because QDir::filePath() returns
    // absolute names unchanged.
    QStringList out{app().programFolder()};
    for (const QString &f : g_folders)
        out << QDir(app().programFolder()).filePath(QDir::fromNativeSeparators(f));
    return out;
}

QString findOnSearchPath(const QString &name)
{
    const QString n = QDir::fromNativeSeparators(name.trimmed());
    if (n.isEmpty())
        return {};
    // A name with a folder is tried against the program folder only, or as it stands when it is
    // absolute; the application folders are not searched.
    if (n.contains(QLatin1Char('/'))) {
        const QFileInfo fi(QDir(app().programFolder()).filePath(n));
        return fi.exists() ? fi.absoluteFilePath() : QString();
    }
    for (const QString &folder : searchPath()) {
        const QDir dir(folder);
        for (const QString &f : dir.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            // Entries are compared one by one because a file system may tell Logo.jpg from
            // logo.jpg. The path returned carries the name as it stands on disk.
            if (f.compare(n, Qt::CaseInsensitive) == 0)
                return dir.filePath(f);
        }
    }
    return {};
}

bool checkProgramCode()
{
    if (storedProgramCode() == QLatin1String(kProgramCode))
        return true;
    msgbox(QStringLiteral("W版本不符,無法使用"));
    return false;
}

bool versionCheck(const std::function<void()> &structureUpdate)
{
    AppContext &c = app();
    // The versions are compared only while this setting is "0"; with another value the start goes
    // on whatever they are.
    if (!settings::skipUpgradeReindex.is("0"))
        return true;
    // The test is for equality, not for order, so a program older than the recorded version asks
    // as well.
    if (c._xoldverno == c._xverno)
        return true;
    if (msgbox(QStringLiteral("Y請確認已先作備份及所有使用者已離線,是否繼續")) != BoxYes) {
        msgbox(QStringLiteral("S請重新確認後再執行本系統!"));
        return false;
    }
    if (structureUpdate)
        structureUpdate();
    // Recorded only after the structure window has returned. A refusal above leaves the old
    // version in place, so the next start asks again.
    c._xoldverno = c._xverno;
    QString error;
    if (!updateSettings({{QStringLiteral("_xoldverno")}}, &error)) {
        // The next start asks again; the run goes on with the updated structure.
        msgbox(QStringLiteral("W") + error);
        return true;
    }
    msgbox(QStringLiteral("S版本已更新為") + c._xverno);
    return true;
}

QString mainWindowCaption()
{
    QString title = app()._xtitle;
    title.remove(QLatin1Char(' '));
    return QString::fromUtf8(kApplicationName) + QStringLiteral("系統 公司名稱:") + title
           + QStringLiteral("   軟體版本:V") + app()._xverno;
}

QString archiveFileName()
{
    // The day is the working date but the hour comes from the computer's clock, in two digits:
    // nine o'clock gives _09. Two archives within one hour share a file, and copyAndEmpty()
    // appends to it.
    return QDir(app().programFolder())
        .filePath(QStringLiteral("%1/vmlog%2_%3.csv")
                      .arg(QString::fromLatin1(kArchiveFolder),
                           app()._xtoday.toString(QStringLiteral("yyyyMMdd")),
                           QStringLiteral("%1").arg(QTime::currentTime().hour(), 2, 10,
                                                    QLatin1Char('0'))));
}

ArchiveResult archiveChangeLog(int threshold, QString *file)
{
    if (!settings::logChanges.is("1"))
        return ArchiveResult::Off;
    QString error;
    if (!changeLogExists() && !Crtvmlog(&error)) {
        msgbox(QStringLiteral("W") + error);
        return ArchiveResult::Failed;
    }
    const int rows = changeLogRowCount(&error);
    // With the default threshold 10000 rows stay in the log and 10001 are archived.
    if (rows <= threshold)
        return ArchiveResult::NotNeeded;
    msgbox(QStringLiteral("C封存異動記錄檔中,請稍後........."));
    const QString target = archiveFileName();
    // QSaveFile does not create folders, so the archive folder has to exist before the copy.
    QDir().mkpath(QFileInfo(target).absolutePath());
    // Filled before the copy starts, so the caller has the name even when the result is Postponed
    // or Failed.
    if (file)
        *file = target;
    QString failure;
    const ArchiveResult r = copyAndEmpty(target, &failure);
    if (r == ArchiveResult::Failed) {
        // The log keeps every row; the next start tries again.
        msgbox(QStringLiteral("W") + failure);
    }
    return r;
}

StartupEnd runStartup(const StartupWindows &w)
{
    const InitResult init = Init(1);
    if (!init.ok)
        return StartupEnd::InitFailed;
    if (init.endRun)
        return StartupEnd::EndedByInit;
    if (w.checkData) {
        const DataCheck data = w.checkData();
        if (data == DataCheck::Refused)
            return StartupEnd::DataUnavailable;
        if (data == DataCheck::SettingsRestored) {
            // The restored settings file is the one this run works with.
            Init(0);
            if (!Init(1).ok)
                return StartupEnd::InitFailed;
        }
    }
    // The operating-system gate of the desktop platform has no meaning here.
    declareRunVariables();
    // Needs _xverno from declareRunVariables(). Making both versions equal lets versionCheck()
    // below pass without a question.
    if (init.firstStart && app()._xoldverno.isEmpty()) {
        // A new site's settings come with the program: its store is built new, so there is no
        // older structure to update.
        app()._xoldverno = app()._xverno;
        writeSettings();
        // ...and its report folder gets the layouts that come with the program.
        QString error;
        if (report::installDefaultLayouts(reportFolder(), &error) < 0)
            msgbox(QStringLiteral("W") + error);
    }
    // Has to come before checkProgramCode(), which would refuse the older code as that of another
    // program.
    if (convertProgramCode())
        return StartupEnd::ProgramConverted;
    buildSearchPath();
    if (!checkProgramCode())
        return StartupEnd::WrongProgram;
    if (!versionCheck(w.structureUpdate))
        return StartupEnd::UpdateRefused;
    if (w.openData && !w.openData())
        return StartupEnd::DataUnavailable;
    if (w.showMainWindow)
        w.showMainWindow(mainWindowCaption());
    archiveChangeLog();
    // Counts as logged in when no login is required or no login window was handed in.
    bool loggedIn = true;
    if (settings::loginRequired.is("1") && w.login)
        loggedIn = w.login();
    // The menu and main form are built even after a refused login; only the event loop depends on
    // it. Init(0) runs in both cases, and the result is Shutdown.
    if (w.buildMenuAndMainForm)
        w.buildMenuAndMainForm();
    if (loggedIn && w.runEventLoop)
        w.runEventLoop();
    Init(0);
    return StartupEnd::Shutdown;
}

} // namespace vm

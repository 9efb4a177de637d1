#include "shell/application.h"

#include "common/appcontext.h"
#include "common/exportscript.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/vmpreview.h"
#include "framework/formfactory.h"
#include "framework/keptdrawing.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "shell/getpass.h"
#include "shell/mainwindow.h"
#include "shell/menuitems.h"
#include "shell/mmenu.h"
#include "shell/shellforms.h"
#include "shell/siterecovery.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMdiArea>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QTranslator>

#include <memory>

namespace vm {

bool chooseTraditionalChineseFont()
{
    const QString family = QString::fromLatin1(kScreenFontFamily);
    if (!QFontDatabase::families().contains(family))
        return false;
    QFont f = QApplication::font();
    f.setFamilies({family});
    QApplication::setFont(f);
    // Names that are not installed here fall to the same face instead of the toolkit's choice.
    for (const char *name : {"新細明體", "細明體", "標楷體", "微軟正黑體", "PMingLiU", "MingLiU", "DFKai-SB",
                             "Microsoft JhengHei", "Sans Serif", "sans-serif", "SimSun", "Arial", "Helvetica"}) {
        const QString n = QString::fromUtf8(name);
        if (!QFontDatabase::families().contains(n))
            QFont::insertSubstitution(n, family);
    }
    return true;
}

bool applyQtTranslations()
{
    static QList<QTranslator *> installed;
    if (englishUi()) {
        for (QTranslator *t : std::as_const(installed)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
        installed.clear();
        return true;
    }
    if (!installed.isEmpty())
        return true;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : {"qtbase_zh_TW", "qtdeclarative_zh_TW"}) {
        auto *t = new QTranslator(qApp);
        if (t->load(QString::fromLatin1(catalogue), folder) && QCoreApplication::installTranslator(t))
            installed << t;
        else
            delete t;
    }
    return !installed.isEmpty();
}

StartupEnd runApplication(const ApplicationHooks &hooks)
{
    chooseTraditionalChineseFont();
    useKeptDrawingStyle();
    applyQtTranslations();
    schema::registerAll();
    registerShellForms();
    if (hooks.registerAreas)
        hooks.registerAreas();
    // Report runs in mode 3 open the preview and conversion window.
    installVmpreview();
    installExportScriptHost();   // ...and in mode 6 the window's export script.
    resetEventLoop();
    // Every window carries the application's icon, the console's included.
    QApplication::setWindowIcon(MainWindow::applicationIcon());

    db::Store store(db::Store::fileIn(QDir(app().programFolder()).filePath(QStringLiteral("data"))));
    db::Store::setCurrent(&store);
    std::unique_ptr<MainWindow> window;

    StartupWindows w;
    w.checkData = [&store] { return checkSiteData(app().programFolder(), store.filePath()); };
    // A changed version opens the maintenance window for the structure update.
    w.structureUpdate = [] { showForm(QStringLiteral("autondx")); };
    w.openData = [&store] {
        QString error;
        if (store.isOpen() || store.open(&error)) {
            // Told now, not at the first save.
            if (store.isReadOnly()) {
                msgbox(QStringLiteral("S") + store.readOnlyNotice());
                markStoreHeld(app().programFolder(), store.filePath());
                return true;
            }
            // An existing store gets the indexes the tables have been given since it was built.
            QStringList skipped;
            db::StoreError failure;
            if (!db::updateIndexes(store.connection(), &skipped, &failure))
                msgbox(failure);
            else if (!skipped.isEmpty())
                msgbox(tr2("S下列資料有重複的編號,唯一索引未建立,請更正後再執行結構更新:",
                           "SThese tables hold duplicate numbers; their unique index was not made. Correct them and "
                           "update the structure again: ")
                       + skipped.join(QLatin1String(", ")));
            // A new store gets the function list (a structure update renews it).
            if (ensureMenuItems(store.connection(), &error)) {
                markStoreHeld(app().programFolder(), store.filePath());
                return true;
            }
        }
        // What is wrong and what to do; the driver's own text as the detail.
        if (error.startsWith(QLatin1Char('W')))
            error.remove(0, 1);
        msgbox(QStringLiteral("W資料庫無法開啟,無法啟動系統。資料檔 %1 可能不是本系統的資料庫或已損壞,"
                              "請由備份資料夾還原資料後再啟動。\n詳細: ")
                   .arg(QDir::toNativeSeparators(store.filePath()))
               + error);
        return false;
    };
    w.showMainWindow = [&window](const QString &caption) {
        // The settings are read by now: the interface's language is known.
        applyQtTranslations();
        window = std::make_unique<MainWindow>();
        window->dress(caption);
        FormFactory::instance().setMainArea(window->area());
        // Maximised. The restored size lies inside the screen's free area with room for the
        // title bar; where no window manager maximises, the window takes the free area itself.
        if (QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect free = screen->availableGeometry();
            const QRect restored = free.adjusted(16, 48, -16, -16);
            window->setMinimumSize(window->minimumSize().boundedTo(restored.size()));
            window->setGeometry(restored);
            window->showMaximized();
            QPointer<MainWindow> w = window.get();
            QTimer::singleShot(300, w, [w, free] {
                if (w && w->frameGeometry().size() != free.size() && w->geometry().size() != free.size())
                    w->setGeometry(free);
            });
        } else {
            window->showMaximized();
        }
    };
    w.login = [] { return showForm(QStringLiteral("getpass")) == QLatin1String(kLoginOk); };
    w.buildMenuAndMainForm = [&window, &hooks] {
        mmenu(window.get());
        showForm(QStringLiteral("funor"));
        if (hooks.built)
            hooks.built(window.get());
    };
    w.runEventLoop = [] { runEventLoop(); };

    const StartupEnd end = runStartup(w);

    // Shutdown: every window closes; nothing is saved.
    FormFactory::instance().setMainArea(nullptr);
    if (window) {
        window->allowClose();
        window->close();
        window.reset();
    }
    store.closeConnections();
    db::Store::setCurrent(nullptr);
    return end;
}

} // namespace vm

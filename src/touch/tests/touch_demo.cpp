// The ordering host on a demo fixture: a temporary site and host file with a few menus, the host
// window with its first fill, outside forms answered in input boxes.
//
//   touch_demo [--english] [--server host:port:database:user:password] [--shot file.png]
//
// With --server the menus are written to the server's ts_tsmenu as well and the host reads
// there. --shot saves the window as a picture and ends the program.

#include "common/appcontext.h"
#include "common/init.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "harnesshost.h"
#include "touch/touch.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QInputDialog>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

using namespace vm;
using namespace vm::touch;

namespace {

// Outside forms: the values typed as "name=value;name=value", Cancel leaves the form.
class DemoHost : public test::HarnessHost
{
public:
    using HarnessHost::HarnessHost;
    // Runs a modal input box with the form's name as title and its arguments as the label, so the
    // calling code waits here until the user answers.
    OutsideAnswer outsideForm(const QString &name, const QVariantMap &arguments) override
    {
        QStringList args;
        for (auto it = arguments.begin(); it != arguments.end(); ++it)
            args << it.key() + QLatin1Char('=') + it.value().toString();
        bool ok = false;
        const QString typed = QInputDialog::getText(this, name, args.join(QStringLiteral("; ")), QLineEdit::Normal,
                                                    QString(), &ok);
        OutsideAnswer a;
        a.accepted = ok;
        // Cancel gives a null string, so the loop adds nothing and the answer holds only accepted
        // = false. Empty pieces are skipped, so a trailing semicolon adds no value. Each piece is
        // cut at its first equals sign: "note=a=b" stores "a=b" under "note", and a bare "staff"
        // stores an empty value under "staff".
        for (const QString &pair : typed.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            a.values.insert(pair.section(QLatin1Char('='), 0, 0).trimmed(), pair.section(QLatin1Char('='), 1).trimmed());
        return a;
    }
};

// Columns stand in the order writeMenus binds them: tsmno, tsmname, tsmcolor, tsmbcolor, tsmfont.
// The two colour columns must hold decimal text, since toLongLong turns anything else into 0.
const char *const kMenus[][5] = {
    {"M01", "飲料 Drinks", "255", "65280", "Noto Sans CJK TC,16,"},
    {"M02", "主餐 Mains", "0", "0", ""},
    {"M03", "甜點 Desserts", "16711680", "16776960", ",20,"},
    {"M04", "小菜 Sides", "0", "13421772", "Noto Serif CJK TC,14,"},
    {"M05", "湯品 Soups", "32768", "0", ""},
    {"M06", "套餐 Sets", "0", "16764057", ""},
    {"M07", "酒類 Wines", "128", "0", ""},
};

// Serves the host file's tsmenu and the server's ts_tsmenu, so both need these five columns. It
// stops at the first failed insert, and no transaction is opened here to take back the rows before
// it.
bool writeMenus(const QSqlDatabase &db, const QString &table)
{
    QSqlQuery q(db);
    for (const auto &m : kMenus) {
        // A placeholder can stand for a value but not for a table name, so the name is put into
        // the text; both callers pass a literal.
        q.prepare(QStringLiteral("INSERT INTO %1 (tsmno, tsmname, tsmcolor, tsmbcolor, tsmfont) VALUES (?, ?, ?, ?, ?)")
                      .arg(table));
        q.addBindValue(QString::fromUtf8(m[0]));
        q.addBindValue(QString::fromUtf8(m[1]));
        q.addBindValue(QString::fromLatin1(m[2]).toLongLong());
        q.addBindValue(QString::fromLatin1(m[3]).toLongLong());
        q.addBindValue(QString::fromUtf8(m[4]));
        if (!q.exec()) {
            qWarning("%s", qPrintable(q.lastError().text()));
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication a(argc, argv);
    QCommandLineParser p;
    p.addOption({QStringLiteral("english"), QStringLiteral("English interface texts")});
    p.addOption({QStringLiteral("server"), QStringLiteral("host:port:database:user:password"), QStringLiteral("server")});
    p.addOption({QStringLiteral("shot"), QStringLiteral("save a picture and end"), QStringLiteral("file")});
    p.process(a);

    // Declared ahead of the host so that the folder, removed by its destructor, outlasts the
    // window that works on the file in it.
    QTemporaryDir site;
    app().setProgramFolder(site.path());
    if (!Init(1).ok)
        return 1;
    // Passed on by address, so it has to live until the end of main.
    GuiMessenger messenger;
    setMessenger(&messenger);
    registerTouch();
    if (p.isSet(QStringLiteral("english")))
        setSetting(QStringLiteral("english_ui"), QStringLiteral("!"));

    QString error;
    const QSqlDatabase local = openHostFile(site.filePath(QStringLiteral("touch.db")), QStringLiteral("demo"), &error);
    if (!local.isOpen() || !writeMenus(local, QStringLiteral("tsmenu"))) {
        msgbox(QLatin1Char('W') + error);
        return 1;
    }
    QSqlDatabase server;
    if (p.isSet(QStringLiteral("server"))) {
        // value() gives an empty string for a part left out, where indexing would be out of range;
        // a missing port becomes 0.
        const QStringList s = p.value(QStringLiteral("server")).split(QLatin1Char(':'));
        server = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("demoserver"));
        server.setHostName(s.value(0));
        server.setPort(s.value(1).toInt());
        server.setDatabaseName(s.value(2));
        server.setUserName(s.value(3));
        server.setPassword(s.value(4));
        // The order matters: the tables must be built before the menus can be inserted. If open()
        // fails, error is still empty and the connection's own error text is shown instead.
        if (!server.open() || !buildServerTables(server, &error) || !writeMenus(server, QStringLiteral("ts_tsmenu"))) {
            msgbox(QLatin1Char('W') + (error.isEmpty() ? server.lastError().text() : error));
            return 1;
        }
    }
    DemoHost host(local, server, 6, 6, 12);
    host.setWindowTitle(tr2("點餐畫面", "Ordering screen"));
    // Without --server the connection is default-constructed and isOpen() is false, so this stays
    // off.
    host.props().psqlquery = server.isOpen();
    host.vars().lcFont_Default_mark = QStringLiteral("1");
    host.vars().lcFont_Default_String = QStringLiteral("Noto Sans CJK TC,12,");
    host.vars().lnTmbtn_default_color = 15132390;
    if (const QString why = checkHost(host); !why.isEmpty()) {
        msgbox(why);
        return 1;
    }
    if (!host.firstFill()) {
        msgbox(host.lastError());
        return 1;
    }
    // Each box shows its own name as filler; stextbox1 is overwritten afterwards, so its caption
    // must follow the loop.
    for (int i = 1; i <= 11; ++i)
        host.setBoxText(QStringLiteral("stextbox%1").arg(i), QStringLiteral("stextbox%1").arg(i));
    host.setBoxText(QStringLiteral("stextbox1"), tr2("品名", "Item"));
    host.resize(900, 640);
    host.show();
    if (p.isSet(QStringLiteral("shot"))) {
        // The delay runs only inside a.exec(), which gives the window time to be painted before
        // the grab. The captured locals stay valid because exec() returns before main does.
        QTimer::singleShot(500, &host, [&] {
            host.grab().save(p.value(QStringLiteral("shot")));
            a.quit();
        });
    }
    // The exit code is kept so that Init(0) can run after the event loop ends and before
    // returning.
    const int rc = a.exec();
    Init(0);
    return rc;
}

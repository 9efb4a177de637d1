// One station of the table-lock test, a process of its own: it touches table A1 of area A with
// the order command, its staff form answering "S01" and its order form staying open for a while,
// and prints "ORDER" when the order form opened and every message it showed, one a line.
//
//   table_station <host file> <machine name> <start file> <hold ms>
//
// It waits for the start file to exist, so that two stations touch at once.

#include "common/settings.h"
#include "promotionfixture.h"
#include "testsupport/tempsite.h"
#include "touch/tablebutton.h"
#include "touch/touch.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

using namespace vm;
using namespace vm::touch;

namespace {

class StationHost : public vm::touch::test::ClockHost
{
public:
    StationHost(const QSqlDatabase &db, QString name, int hold)
        : ClockHost(db, QSqlDatabase(), 3, 3, 3), m_name(std::move(name)), m_hold(hold)
    {
        auto *map = new QFrame(this);
        map->setObjectName("tablectn");
        props().pnowareano = "A";
    }
    QString machineName() const override { return m_name; }
    OutsideAnswer outsideForm(const QString &form, const QVariantMap &arguments) override
    {
        if (form == "output4") {
            opened = true;
            QThread::msleep(m_hold);
        }
        return vm::touch::test::ClockHost::outsideForm(form, arguments);
    }
    bool opened = false;

private:
    QString m_name;
    int m_hold;
};

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 5)
        return 2;
    vm::test::TempSite site;
    registerTouch();
    setSetting("tablebtn_staff_from_login", "0");
    setSetting("tablebtn_lock_by_machine", "!");
    setSetting("pos_customer_display", "0");
    QString error;
    QSqlDatabase db = openHostFile(QString::fromLocal8Bit(argv[1]), "station", &error);
    if (!db.isOpen())
        return 3;
    int code = 0;
    {
        StationHost host(db, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[4]).toInt());
        auto *b = new tablebtn(host, host.container("tablectn"));
        b->setObjectName("Tablebtn1");
        b->ppkno = 1;
        b->pnowtableno = "A1";
        host.queueAnswer({true, {{"staff", "S01"}}});
        QElapsedTimer t;
        t.start();
        while (!QFile::exists(QString::fromLocal8Bit(argv[3])) && t.elapsed() < 20000)
            QThread::msleep(5);
        b->click();
        if (host.opened)
            std::printf("ORDER\n");
        for (const QString &m : site.messenger().texts())
            std::printf("%s\n", m.toUtf8().constData());
        code = 0;
    }
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase("station");
    return code;
}

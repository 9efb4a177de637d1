// The telephony program of the dial tests: a process of its own that appends ring rows ('1') to
// a table under the table's lock while the test appends its dial requests.
//
//   telephony_peer <table.dbf> <rows> <station>

#include "platform/db/dbfappend.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int rows = QByteArray(argv[2]).toInt();
    const QString station = QString::fromLocal8Bit(argv[3]);
    for (int i = 0; i < rows; ++i) {
        vm::db::DbfAppender t;
        QString why;
        if (!t.open(path, {QStringLiteral("callid")}, &why, 20000)
            || !t.append({{QStringLiteral("callid"), QStringLiteral("09%1").arg(i, 8, 10, QLatin1Char('0'))},
                          {QStringLiteral("telidno"), station},
                          {QStringLiteral("wstatus"), QStringLiteral("1")},
                          {QStringLiteral("datem"), QDateTime::currentDateTime()}},
                         &why)) {
            std::fprintf(stderr, "%s\n", qPrintable(why));
            return 1;
        }
        t.close();
        if (i % 10 == 0)
            QThread::usleep(200);
    }
    return 0;
}

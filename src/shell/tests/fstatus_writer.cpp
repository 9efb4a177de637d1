// The telephony program of the poll test: rewrites fstatus.dbf in place, again and again, the
// way such a program does (truncated, then the header and the records written one by one), so
// that a reader meets the table in every state of a write.
//
//   fstatus_writer <path> <rounds>
// Both versions list the same earliest waiting call of station 101: 0912345678.

#include "testsupport/dbfwriter.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

using namespace vm::test;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int rounds = QByteArray(argv[2]).toInt();
    const QDateTime t0(QDate(2026, 12, 26), QTime(10, 0));
    DbfSpec small = fstatusSpec();
    small.rows = {{QStringLiteral("0222222222"), QStringLiteral("101"), QStringLiteral("2"), t0.addSecs(-60)},
                  {QStringLiteral("0912345678"), QStringLiteral("101"), QStringLiteral("1"), t0},
                  {QStringLiteral("0233333333"), QStringLiteral("102"), QStringLiteral("1"), t0.addSecs(-30)}};
    DbfSpec large = small;
    for (int i = 0; i < 40; ++i)
        large.rows.append({QStringLiteral("07%1").arg(i, 8, 10, QLatin1Char('0')), QStringLiteral("101"),
                           QStringLiteral("1"), t0.addSecs(60 + i)});
    for (int r = 0; r < rounds; ++r) {
        const QByteArray bytes = dbfBytes(r % 2 ? large : small);
        QFile f(path);
        if (!f.open(QIODevice::ReadWrite | QIODevice::Truncate))
            return 1;
        // The header, then the records in small pieces.
        f.write(bytes.left(64));
        f.flush();
        for (qsizetype at = 64; at < bytes.size(); at += 50) {
            f.write(bytes.mid(at, 50));
            f.flush();
            QThread::usleep(200);
        }
        f.close();
    }
    return 0;
}

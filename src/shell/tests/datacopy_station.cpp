// A station of its own for the backup and restore tests: it runs one copy on the site given and
// stops at a chosen stage, where the test kills it.
//
//   datacopy_station backup|restore <program folder> <source> <target> <stage>
//   datacopy_station recover <program folder> <stage>
//
// The stage "copy" stops before the first file is copied; any other stops where the copy reports
// that stage (DataCopyRequest::atStep; for recover, the stages of a put-back). There the station
// prints "at <stage>" and waits. A copy that ends prints its message on stderr; a stage that is
// never reached ("none") lets it end.

#include "common/appcontext.h"
#include "platform/db/store.h"
#include "schema/schema.h"
#include "shell/datacopy.h"

#include <QCoreApplication>
#include <QDir>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool recover = args.size() == 4 && args.at(1) == QLatin1String("recover");
    if (args.size() != 6 && !recover)
        return 2;
    vm::schema::registerAll();
    const QString program = args.at(2);
    const QString stage = args.at(recover ? 3 : 5);
    vm::app().setProgramFolder(program);
    if (recover) {
        const vm::CopyRecovery r = vm::recoverInterruptedCopy(program, [&](const QString &at) {
            if (at == stage) {
                std::printf("at %s\n", qPrintable(at));
                std::fflush(stdout);
                for (;;)
                    QThread::sleep(1);
            }
        });
        std::fprintf(stderr, "%s\n", qPrintable(r.message));
        return r.ok ? 0 : 4;
    }
    vm::db::Store store(vm::db::Store::fileIn(QDir(program).filePath(QStringLiteral("data"))));
    QString error;
    if (!store.open(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 3;
    }
    const auto stop = [](const QString &at) {
        std::printf("at %s\n", qPrintable(at));
        std::fflush(stdout);
        for (;;)
            QThread::sleep(1);
    };
    vm::DataCopyRequest rq;
    rq.source = args.at(3);
    rq.target = args.at(4);
    rq.programFolder = program;
    rq.live = &store;
    rq.beforeCopy = [&](const QString &) {
        if (stage == QLatin1String("copy"))
            stop(stage);
        return true;
    };
    rq.atStep = [&](const QString &at) {
        if (at == stage)
            stop(at);
    };
    const vm::DataCopyResult r = args.at(1) == QLatin1String("backup") ? vm::backupData(rq) : vm::restoreData(rq);
    std::fprintf(stderr, "%s %s\n", qPrintable(r.message), qPrintable(r.detail));
    return r.ok ? 0 : 4;
}

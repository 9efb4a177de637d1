// vmerp_or: the front desk and books of a small lodging business.
// The site folder (settings file, data, reports, scripts) is the current folder at start.

#include <QApplication>
#include <QMainWindow>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vmerp_or"));
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("訂房管理系統"));
    w.showMaximized();
    return app.exec();
}

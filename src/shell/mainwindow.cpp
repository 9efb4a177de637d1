/*
 * Provides the main window with its working area, and the event loop that keeps the program
 * running. dress() sets caption, icon and background, and the event filter refits the background
 * whenever the viewport changes size. Unless allowClose() was called, a close event is ignored and
 * turned into the question whether to end the run. g_loop and g_endRequested together make an end
 * request count both during the loop and before it.
 */
#include "shell/mainwindow.h"

#include "common/appcontext.h"
#include "common/init.h"
#include "common/startup.h"
#include "shell/shellhooks.h"

#include <QCloseEvent>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMdiArea>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace vm {

namespace {
// Points at the loop on runEventLoop()'s stack. While it is null, clearEvents() has nothing to
// quit and leaves its request in g_endRequested.
QPointer<QEventLoop> g_loop;
bool g_endRequested = false;

QString sitePicture(const QString &name)
{
    const QString p = QDir(app().programFolder())
                          .filePath(QString::fromLatin1(kPictureFolder) + QLatin1Char('/') + name);
    return QFileInfo::exists(p) ? p : QString();
}
} // namespace

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                              | Qt::WindowMinMaxButtonsHint),
      m_area(new QMdiArea(this))
{
    setObjectName(QStringLiteral("vmerp_main"));
    m_area->setObjectName(QStringLiteral("mainarea"));
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The background fills the viewport, so the viewport's resizes are watched, not the area's.
    m_area->viewport()->installEventFilter(this);
    setCentralWidget(m_area);
    setMinimumSize(800, 600);
}

MainWindow::~MainWindow() = default;

QIcon MainWindow::applicationIcon()
{
    const QString own = sitePicture(QStringLiteral("vmerp.png"));
    return QIcon(own.isEmpty() ? QStringLiteral(":/pictures/vmerp.png") : own);
}

QPixmap MainWindow::backgroundPicture()
{
    const QString own = sitePicture(QStringLiteral("vmbk.jpg"));
    return QPixmap(own.isEmpty() ? QStringLiteral(":/pictures/vmbk.jpg") : own);
}

void MainWindow::dress(const QString &caption)
{
    setWindowTitle(caption);
    setWindowIcon(applicationIcon());
    m_background = backgroundPicture();
    updateBackground();
}

void MainWindow::updateBackground()
{
    if (m_background.isNull())
        return;
    const QSize size = m_area->viewport()->size();
    if (size.isEmpty())
        return;
    m_area->setBackground(
        QBrush(m_background.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        updateBackground();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    // A close box that a window manager shows anyway is the exit bar: it asks first while a
    // window holds typed input, then ends the run.
    event->ignore();
    // Put off until this handler has returned, so the question is not asked in the middle of the
    // close event. With the window as context, the call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, this, [] {
        if (confirmEndOfRun())
            clearEvents();
    });
}

void runEventLoop()
{
    // A request made before the loop started is used up here, so it does not also end the next
    // run.
    if (g_endRequested) {
        g_endRequested = false;
        return;
    }
    QEventLoop loop;
    g_loop = &loop;
    loop.exec();
    g_loop = nullptr;
    g_endRequested = false;
}

void clearEvents()
{
    if (g_loop)
        g_loop->quit();
    else
        g_endRequested = true;
}

void resetEventLoop()
{
    g_endRequested = false;
}

} // namespace vm

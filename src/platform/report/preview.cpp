/*
 * Shows a finished page list in a window with a tool bar for moving, zooming, printing and
 * closing. The preview widget asks for its pages through paintRequested, paint() replays the list
 * onto the printer it is handed, and previewChanged then refreshes the page label. The window
 * keeps only a reference to the pages, so the list must outlive it.
 */
#include "platform/report/preview.h"

#include "platform/report/sinks.h"

#include <QAction>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QToolBar>
#include <QVBoxLayout>

namespace vm::report {

PreviewWindow::PreviewWindow(const PageList &pages, const QString &title, QWidget *parent)
    : QDialog(parent), m_pages(pages), m_printer(std::make_unique<QPrinter>(QPrinter::ScreenResolution))
{
    setObjectName(QStringLiteral("reportPreview"));
    setWindowTitle(title.isEmpty() ? QStringLiteral("報表預覽") : title);
    // Full page puts the painter's origin at the corner of the paper, not of the printable area;
    // paintPage() measures its millimetres from there.
    m_printer->setFullPage(true);
    m_printer->setPageLayout(pageLayoutOf(pages));

    auto *bar = new QToolBar(this);
    m_preview = new QPrintPreviewWidget(m_printer.get(), this);
    m_preview->setObjectName(QStringLiteral("previewWidget"));
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &PreviewWindow::paint);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &PreviewWindow::updatePageLabel);

    QAction *first = bar->addAction(QStringLiteral("第一頁"), this, [this] { m_preview->setCurrentPage(1); updatePageLabel(); });
    // No bounds check here: on page 1 this asks for page 0, which the widget ignores.
    QAction *prev = bar->addAction(QStringLiteral("上一頁"), this, [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); updatePageLabel(); });
    QAction *next = bar->addAction(QStringLiteral("下一頁"), this, [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); updatePageLabel(); });
    QAction *last = bar->addAction(QStringLiteral("最末頁"), this, [this] { m_preview->setCurrentPage(m_preview->pageCount()); updatePageLabel(); });
    first->setObjectName(QStringLiteral("firstPage"));
    prev->setObjectName(QStringLiteral("previousPage"));
    next->setObjectName(QStringLiteral("nextPage"));
    last->setObjectName(QStringLiteral("lastPage"));
    m_pageLabel = new QLabel(this);
    bar->addWidget(m_pageLabel);
    bar->addSeparator();
    bar->addAction(QStringLiteral("放大"), m_preview, [this] { m_preview->zoomIn(); });
    bar->addAction(QStringLiteral("縮小"), m_preview, [this] { m_preview->zoomOut(); });
    bar->addAction(QStringLiteral("整頁"), m_preview, &QPrintPreviewWidget::fitInView);
    bar->addAction(QStringLiteral("頁寬"), m_preview, &QPrintPreviewWidget::fitToWidth);
    bar->addSeparator();
    QAction *print = bar->addAction(QStringLiteral("列印"), this, [this] {
        QString why;
        // Prints from the page list, not from what the preview has painted; 0, 0 stands for all
        // pages.
        const bool ok = printPages(m_pages, currentPrinter(), 0, 0, windowTitle(), &why);
        Q_EMIT printed(ok, why);
    });
    print->setObjectName(QStringLiteral("printAction"));
    QAction *quit = bar->addAction(QStringLiteral("結束"), this, &QDialog::accept);
    quit->setObjectName(QStringLiteral("quitAction"));

    auto *lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(bar);
    lay->addWidget(m_preview, 1);
    resize(900, 700);
    // Paints the pages at once through paint(), so pageCount() holds before the window is shown.
    // The label must exist by now, because previewChanged writes to it.
    m_preview->updatePreview();
    updatePageLabel();
}

// Defined here, where QPrinter is a complete type, as the unique_ptr needs to delete it.
PreviewWindow::~PreviewWindow() = default;

int PreviewWindow::pageCount() const
{
    return m_preview->pageCount();
}

void PreviewWindow::paint(QPrinter *printer)
{
    QPainter painter(printer);
    for (int i = 0; i < m_pages.pageCount(); ++i) {
        // The painter opens the first page itself, so three pages take two newPage() calls.
        if (i > 0)
            printer->newPage();
        m_pages.paintPage(painter, i);
    }
}

void PreviewWindow::updatePageLabel()
{
    m_pageLabel->setText(QStringLiteral(" %1 / %2 ").arg(m_preview->currentPage()).arg(m_preview->pageCount()));
}

void showPreview(const PageList &pages, const QString &title, QWidget *parent)
{
    PreviewWindow w(pages, title, parent);
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    w.exec();
}

} // namespace vm::report

#pragma once
// The report writer's own preview: the pages of a report on screen, with zoom, page moves and a
// print button that prints the whole report to the current printer without a dialog.

#include "platform/report/pagelist.h"

#include <QDialog>

class QPrintPreviewWidget;
class QPrinter;
class QLabel;

namespace vm::report {

class PreviewWindow : public QDialog
{
    Q_OBJECT
public:
    explicit PreviewWindow(const PageList &pages, const QString &title = {}, QWidget *parent = nullptr);
    ~PreviewWindow() override;

    QPrintPreviewWidget *previewWidget() const { return m_preview; }
    int pageCount() const;

Q_SIGNALS:
    // After the print button printed (ok false with the reason when the printer failed).
    void printed(bool ok, const QString &error);

private:
    void paint(QPrinter *printer);
    void updatePageLabel();

    const PageList &m_pages;
    std::unique_ptr<QPrinter> m_printer;
    QPrintPreviewWidget *m_preview = nullptr;
    QLabel *m_pageLabel = nullptr;
};

// Shows the preview modally and returns when the user closes it.
void showPreview(const PageList &pages, const QString &title = {}, QWidget *parent = nullptr);

} // namespace vm::report

#pragma once
// The preview and conversion window: a report run on screen with the toolbar that prints it with
// a page range, converts it into workbook, word-processor, PDF, HTML, plain-text, picture and
// saved-document files, opens a saved report document, and starts a new mail message.

#include "common/frmoptions.h"
#include "platform/report/pagelist.h"

#include <QDialog>
#include <functional>
#include <optional>

class QAction;
class QPrintPreviewWidget;
class QPrinter;
class QToolBar;
class QToolButton;

namespace vm {

// Page text to page range: the number before the first hyphen and the one after it (read as far
// as they go, blanks before them skipped, none = 0); a first page of 0 becomes 1, a last page of
// 0 becomes the first, reversed ends are swapped.
std::pair<int, int> pageTextRange(const QString &text);

class vmpreview : public QDialog
{
    Q_OBJECT
public:
    // layoutName: the report's layout; pages: the run of that layout over the report's rows.
    vmpreview(const QString &layoutName, report::PageList pages, QWidget *parent = nullptr);
    ~vmpreview() override;

    QString preportname() const { return m_layoutName; }
    const report::PageList &reportPages() const { return m_report; }
    // The document opened through the open button, if any.
    const std::optional<report::PageList> &oreport() const { return m_opened; }
    // What the screen shows: the opened document, else the report.
    const report::PageList &shownPages() const { return m_opened ? *m_opened : m_report; }

    QToolBar *toolbar() const { return m_toolbar; }
    QPrintPreviewWidget *container() const { return m_preview; }

    // The toolbar's actions.
    void cmdPrint();
    void openDocument();                         // Command1
    void convert(const QString &target);        // XLS, DOC, PDF, HTML, TXT, XFF
    void convertJpg();                           // Command6
    void mail();                                 // vmmailbtn

    // Replaceable steps for callers that drive the window without a screen (tests): the options
    // dialog (called in place of exec; it presses the dialog's buttons), the page-range answer of
    // the print button, the file chosen by the open button, the printer used.
    static void setOptionsDriver(std::function<void(frmoptions &)> driver);
    static void setPrintRangeAsker(std::function<QString(QWidget *)> asker);
    static void setDocumentChooser(std::function<QString(QWidget *)> chooser);
    static void setPrinterOverride(QPrinter *printer);

private:
    void showPages();
    void find();
    bool runOptions(cusoptions &holder);

    QString m_layoutName;
    report::PageList m_report;
    std::optional<report::PageList> m_opened;
    QToolBar *m_toolbar = nullptr;
    QPrintPreviewWidget *m_preview = nullptr;
    std::unique_ptr<QPrinter> m_screenPrinter;
};

// The window over a run of the layout, modal until the user closes it.
void openVmpreview(const QString &layoutName, const report::PageList &pages, QWidget *parent = nullptr);

// Makes xReport2's mode 3 open this window (the start-up calls it once; until then mode 3 shows
// the report writer's preview). A layout that cannot run is reported and no window opens.
void installVmpreview();

} // namespace vm

#pragma once
// The conversion options dialog of the preview window: format (shown, not chosen here), pages,
// file name and a hint, with the option holder it fills.

#include <QDialog>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vm {

// The option holder of one conversion.
struct cusoptions {
    QString cPagescope;     // empty = all pages, else the page text typed
    QString cTarget;        // "XLS", "HTML", "PDF", "DOC", "XFF", "XML", "TXT", "TIF" or "JPG"
    QString cOutputFile;    // the file name; empty when the user cancelled
};

// The hint shown in the dialog for a target ("XLS", "DOC", "HTML", "PDF", "JPG", "TXT", "XFF").
QString conversionHint(const QString &target, bool english);

class frmoptions : public QDialog
{
    Q_OBJECT
public:
    frmoptions(cusoptions &holder, const QString &hint, QWidget *parent = nullptr);

    QComboBox *formatList() const { return m_format; }
    QRadioButton *allOption() const { return m_all; }
    QRadioButton *pagesOption() const { return m_pages; }
    QLineEdit *pageInput() const { return m_pageInput; }
    QLineEdit *fileInput() const { return m_file; }
    QLabel *hintLabel() const { return m_hint; }
    QPushButton *confirmButton() const { return m_confirm; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The format entries (1-based) of the targets: XLS 1 ... JPG 9; 0 for an unknown target.
    static int formatEntry(const QString &target);

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void confirm();
    void cancel();

    cusoptions &m_holder;
    QComboBox *m_format = nullptr;
    QRadioButton *m_all = nullptr;
    QRadioButton *m_pages = nullptr;
    QLineEdit *m_pageInput = nullptr;
    QLineEdit *m_file = nullptr;
    QLabel *m_hint = nullptr;
    QPushButton *m_confirm = nullptr;
    QPushButton *m_cancel = nullptr;
    bool m_closing = false;
};

} // namespace vm

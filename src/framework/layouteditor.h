#pragma once
// The layout editor of the adjust windows: a layout's JSON text beside a live preview of the
// report's first page. The preview is rendered again when typing pauses; it runs over the rows
// the open report window would print, else over one row that shows each field's name. A text
// that does not load shows the error (with its line and column) in place of the preview, and
// "存檔" refuses it: the file stays as it was and the typed text stays in the editor.

#include "platform/report/layout.h"
#include "platform/report/pagelist.h"
#include "platform/report/rowsource.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace vm {

// The rows a preview runs over: the open report window's, or nothing.
using PreviewRows = std::function<std::unique_ptr<report::RowSource>()>;

// Reads layout text; on failure *error says where (line and column for a JSON fault) and why.
std::optional<report::Layout> parseLayoutText(const QString &text, QString *error);

class LayoutEditor : public QDialog
{
    Q_OBJECT
public:
    LayoutEditor(const QString &layoutName, const QString &file, PreviewRows rows = {},
                 QWidget *parent = nullptr);
    ~LayoutEditor() override;

    QString file() const { return m_file; }
    QPlainTextEdit *textBox() const { return m_text; }
    QLabel *preview() const { return m_preview; }
    QLabel *errorLabel() const { return m_error; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *closeButton() const { return m_close; }
    // Renders the preview now (the pause timer calls this). True when the text loaded and ran.
    bool refresh();
    // Writes the text when it loads; false after a message otherwise (nothing written).
    bool save();
    // How many times the preview was rendered (the timer's work, seen by tests).
    int renderCount() const { return m_renders; }
    // The pages of the last preview that ran (nothing after a failure).
    const std::optional<report::PageList> &lastPages() const { return m_pages; }
    static constexpr int kPauseMs = 400;

private:
    QString m_name;
    QString m_file;
    PreviewRows m_rows;
    QPlainTextEdit *m_text = nullptr;
    QLabel *m_preview = nullptr;
    QLabel *m_error = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
    QTimer *m_pause = nullptr;
    int m_renders = 0;
    std::optional<report::PageList> m_pages;
};

// What runs the editor (tests replace it to drive the editor without its modal loop).
std::function<void(LayoutEditor &)> &layoutEditorRunner();

// Opens the layout of a bare name (found in the report folders) in the editor; a layout file
// that is not found shows the reason and opens nothing.
bool editLayout(const QString &layoutName, PreviewRows rows = {}, QWidget *parent = nullptr);

} // namespace vm

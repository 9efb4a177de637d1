#pragma once
// The editors of the adjust windows.
//
// ScriptEditor: a modal text editor over one site-script file; "存檔" writes the file atomically
// (QSaveFile), "離開" closes the editor. editSiteScript() is the common step of every adjust
// window: an existing file is opened in the editor, then "S請按確定鈕開始編譯程式!" and the
// syntax check; a missing file shows the caller's message with the path and nothing is created.
//
// The check compiles the script as the body of a function that is never called, in a bare
// QJSEngine: nothing of the script runs, a syntax error is reported with its message and line.

#include <QDialog>
#include <QString>

#include <functional>

class QPlainTextEdit;
class QPushButton;

namespace vm {

struct ScriptCheck {
    bool ok = true;
    int line = 0;          // 1-based line of the error in the script
    QString message;       // the engine's text
};
ScriptCheck checkScriptSyntax(const QString &source);

class ScriptEditor : public QDialog
{
    Q_OBJECT
public:
    explicit ScriptEditor(const QString &path, QWidget *parent = nullptr);

    QString path() const { return m_path; }
    QPlainTextEdit *textBox() const { return m_text; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *closeButton() const { return m_close; }
    // Writes the text to the file; false after a message when the file cannot be written.
    bool save();
    bool isModified() const;

private:
    QString m_path;
    QPlainTextEdit *m_text = nullptr;
    QPushButton *m_save = nullptr;
    QPushButton *m_close = nullptr;
};

// What runs the editor (tests replace it to drive the editor without its modal loop).
std::function<void(ScriptEditor &)> &scriptEditorRunner();

// Edits and checks the script file `path`; when it is missing shows `missingPrefix` + path +
// "),不存在" (the prefix carries the box letter and the opening parenthesis). False when the file
// is missing or its check failed.
bool editSiteScript(const QString &path, const QString &missingPrefix, QWidget *parent = nullptr);

// The path a script of that name has in the site's script folder: the existing file (its name
// compared without regard to case), else <script folder>/<name>.js.
QString siteScriptPath(const QString &name);

} // namespace vm

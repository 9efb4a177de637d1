/*
 * Opens a site script in a modal text editor, writes it back and checks its syntax. editSiteScript
 * ties the steps together: it refuses a missing file, hands a ScriptEditor to the exchangeable
 * runner, and then compiles what stands on disk, not what stood in the editor. The disk file is
 * the only thing the editing step and the check share, so a change that was not saved plays no
 * part in the result.
 */
#include "framework/scripteditor.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "platform/script/sitescript.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QJSEngine>
#include <QJSValue>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

namespace vm {

namespace {
} // namespace

ScriptCheck checkScriptSyntax(const QString &source)
{
    // The script becomes the body of a function that is only compiled, never called. The
    // opening line stands alone so the script's lines keep their numbers plus one.
    QJSEngine engine;
    // The closing brace gets a line of its own, so a script ending in a // comment cannot swallow
    // it.
    const QJSValue result = engine.evaluate(QStringLiteral("(function () {\n") + source
                                            + QStringLiteral("\n})"),
                                            QStringLiteral("script"));
    ScriptCheck check;
    if (result.isError()) {
        check.ok = false;
        check.message = result.property(QStringLiteral("message")).toString();
        // An error the engine finds only at the closing line (an unfinished script) is on the
        // script's last line.
        const int lines = int(source.count(QLatin1Char('\n'))) + 1;
        check.line = qBound(1, result.property(QStringLiteral("lineNumber")).toInt() - 1, lines);
    }
    return check;
}

ScriptEditor::ScriptEditor(const QString &path, QWidget *parent)
    : QDialog(parent), m_path(path)
{
    setObjectName(QStringLiteral("scripteditor"));
    setWindowTitle(QDir::toNativeSeparators(path));
    setModal(true);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("text1"));
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        m_text->setPlainText(QString::fromUtf8(f.readAll()));
    m_text->document()->setModified(false);
    m_save = new QPushButton(tr2("存檔", "Save"), this);
    m_save->setObjectName(QStringLiteral("savebtn"));
    m_close = new QPushButton(tr2("離開", "Quit"), this);
    m_close->setObjectName(QStringLiteral("closebtn"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    buttons->addWidget(m_close);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(m_text);
    lay->addLayout(buttons);
    resize(720, 520);
}

bool ScriptEditor::save()
{
    QSaveFile f(m_path);
    // The tests run in this order and stop at the first failure. QSaveFile replaces the target
    // only in commit(), so a failed write leaves the old file as it was and the text still marked
    // as modified.
    if (!f.open(QIODevice::WriteOnly) || f.write(m_text->toPlainText().toUtf8()) < 0 || !f.commit()) {
        msgbox(tr2("W無法寫入檔案:", "WCannot write the file:") + QDir::toNativeSeparators(m_path));
        return false;
    }
    m_text->document()->setModified(false);
    return true;
}

bool ScriptEditor::isModified() const
{
    return m_text->document()->isModified();
}

std::function<void(ScriptEditor &)> &scriptEditorRunner()
{
    // The static lives as long as the program and is returned by reference, so assigning to the
    // result changes the runner for later calls too.
    static std::function<void(ScriptEditor &)> runner = [](ScriptEditor &e) { e.exec(); };
    return runner;
}

QString siteScriptPath(const QString &name)
{
    const QString folder = siteScriptFolder();
    const QString found = script::findSiteScript(folder, name.trimmed());
    // An existing file keeps its own spelling; the name as given is used only for a path that has
    // no file yet.
    return found.isEmpty() ? QDir(folder).filePath(name.trimmed() + QStringLiteral(".js")) : found;
}

bool editSiteScript(const QString &path, const QString &missingPrefix, QWidget *parent)
{
    const QString shown = QDir::toNativeSeparators(path);
    if (!QFileInfo(path).isFile()) {
        msgbox(missingPrefix + shown + QStringLiteral("),不存在"));
        return false;
    }
    {
        // The block destroys the editor before the message and the check. The file is then read
        // again from disk, even when nothing was saved.
        ScriptEditor editor(path, parent);
        scriptEditorRunner()(editor);
    }
    msgbox(QStringLiteral("S請按確定鈕開始編譯程式!"));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        msgbox(tr2("W檔案無法讀取:", "WCannot read the file:") + shown);
        return false;
    }
    const ScriptCheck check = checkScriptSyntax(QString::fromUtf8(f.readAll()));
    if (!check.ok) {
        msgbox(tr2("W調整程式", "WAdjustment program ") + shown + tr2("有誤,請修正", " errors,please modify")
               + QStringLiteral("\r") + tr2("第 %1 行: ", "Line %1: ").arg(check.line) + check.message);
        return false;
    }
    return true;
}

} // namespace vm

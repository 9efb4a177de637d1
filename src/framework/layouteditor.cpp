/*
 * Lets a report layout be edited as text, with a rendering of it kept beside it. Typing restarts a
 * timer whose end runs refresh(), which parses the text, fetches rows, renders the pages and shows
 * either the first page or the error. Saving parses the text once more before the file is
 * replaced. Both go through parseLayoutText(), so what cannot be previewed for a parsing error
 * cannot be saved either. editLayout() finds the file and hands the dialog to a replaceable
 * runner.
 */
#include "framework/layouteditor.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/xreport2.h"
#include "platform/report/renderer.h"
#include "platform/report/sinks.h"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSet>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace vm {

namespace {
// The fields a layout's field items name, in the order they appear.
QStringList layoutFields(const report::Layout &l)
{
    QStringList names;
    // Names are compared without regard to case and the first spelling met is kept: "Amount"
    // followed by "AMOUNT" gives the single entry "Amount".
    QSet<QString> seen;
    auto band = [&](const report::Band &b) {
        for (const report::Item &i : b.items) {
            if (i.kind == report::ItemKind::Field && !i.field.isEmpty() && !seen.contains(i.field.toLower())) {
                seen.insert(i.field.toLower());
                names << i.field;
            }
        }
    };
    band(l.title);
    band(l.pageHeader);
    for (const report::Group &g : l.groups) {
        band(g.header);
        band(g.footer);
    }
    band(l.detail);
    band(l.pageFooter);
    band(l.summary);
    return names;
}
} // namespace

// Parses twice: the first pass serves only to place a JSON fault, and parseLayout() then reads the
// same bytes and reports its own errors. A null error pointer is allowed for a JSON fault.
std::optional<report::Layout> parseLayoutText(const QString &text, QString *error)
{
    const QByteArray json = text.toUtf8();
    QJsonParseError pe;
    QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError) {
        // The offset counts bytes of the UTF-8 text: line and column count characters.
        // Qt's offset stands just past the character that failed.
        const QString before = QString::fromUtf8(json.left(qMax(0, pe.offset - 1)));
        const int line = int(before.count(QLatin1Char('\n'))) + 1;
        const int column = int(before.size() - (before.lastIndexOf(QLatin1Char('\n')) + 1)) + 1;
        if (error)
            *error = tr2("格式錯誤 第 %1 行 第 %2 欄: ", "Error at line %1, column %2: ").arg(line).arg(column)
                     + pe.errorString();
        return std::nullopt;
    }
    return report::parseLayout(json, error);
}

LayoutEditor::LayoutEditor(const QString &layoutName, const QString &file, PreviewRows rows, QWidget *parent)
    : QDialog(parent), m_name(layoutName), m_file(file), m_rows(std::move(rows))
{
    setObjectName(QStringLiteral("layouteditor"));
    setWindowTitle(tr2("報表格式調整:", "Report layout: ") + layoutName);
    setModal(true);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("text1"));
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFile f(file);
    if (f.open(QIODevice::ReadOnly))
        m_text->setPlainText(QString::fromUtf8(f.readAll()));
    m_preview = new QLabel(this);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    auto *scroll = new QScrollArea(this);
    scroll->setWidget(m_preview);
    scroll->setWidgetResizable(true);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error"));
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #b00000"));
    m_error->hide();
    auto *right = new QWidget(this);
    auto *rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(m_error);
    rl->addWidget(scroll, 1);
    auto *split = new QSplitter(this);
    split->addWidget(m_text);
    split->addWidget(right);
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    split->setSizes({460, 640});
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
    lay->addWidget(split, 1);
    lay->addLayout(buttons);
    m_pause = new QTimer(this);
    m_pause->setSingleShot(true);
    m_pause->setInterval(kPauseMs);
    connect(m_pause, &QTimer::timeout, this, [this] { refresh(); });
    // Each change starts the single-shot timer over, so a burst of typing gives one rendering,
    // kPauseMs after its last change. The connection is made after the file's text was put in, so
    // loading does not start the timer; the constructor calls refresh() itself.
    connect(m_text, &QPlainTextEdit::textChanged, m_pause, qOverload<>(&QTimer::start));
    resize(1100, 700);
    refresh();
}

LayoutEditor::~LayoutEditor() = default;

// Rendering can fail at two points, parsing and report::render(). Both leave pages empty and their
// reason in error, so the single check below handles either.
bool LayoutEditor::refresh()
{
    ++m_renders;
    QString error;
    std::optional<report::Layout> layout = parseLayoutText(m_text->toPlainText(), &error);
    std::optional<report::PageList> &pages = m_pages;
    // Dropped before anything can fail, so that lastPages() never gives the pages of an earlier
    // text.
    pages.reset();
    if (layout) {
        // parseLayoutText() sees only the text, so the name and the folder are filled in here from
        // the file being edited, before the layout is rendered.
        layout->name = m_name;
        layout->folder = QFileInfo(m_file).absolutePath();
        std::unique_ptr<report::RowSource> rows = m_rows ? m_rows() : nullptr;
        // No row function, a null source and a source without rows all lead to the substitute row.
        if (!rows || rows->rowCount() == 0) {
            // One row in which every field shows its own name.
            QVariantMap row;
            for (const QString &f : layoutFields(*layout))
                row.insert(f, f);
            rows = std::make_unique<report::ListRowSource>(QList<QVariantMap>{row}, layoutFields(*layout));
        }
        pages = report::render(*layout, *rows, reportOptions(1), &error);
    }
    if (!pages) {
        // The error stands in place of the preview.
        m_preview->clear();
        m_error->setText(error);
        m_error->show();
        return false;
    }
    m_error->clear();
    m_error->hide();
    // A report that ran but gave no pages still counts as a success: the preview is blank and no
    // error is shown.
    if (pages->pageCount() > 0)
        m_preview->setPixmap(QPixmap::fromImage(report::pageImage(*pages, 0, 72)));
    else
        m_preview->clear();
    return true;
}

bool LayoutEditor::save()
{
    QString error;
    // The text is parsed here rather than relying on the last preview, which may be older than the
    // text while the timer is still running.
    if (!parseLayoutText(m_text->toPlainText(), &error)) {
        msgbox(tr2("W報表格式有誤,未存檔:", "WThe layout has errors and was not saved:") + error);
        return false;
    }
    // QSaveFile writes to a temporary file and puts it in place of the real one only in commit(),
    // so a failed open or write leaves the old layout whole.
    QSaveFile f(m_file);
    if (!f.open(QIODevice::WriteOnly) || f.write(m_text->toPlainText().toUtf8()) < 0 || !f.commit()) {
        msgbox(tr2("W無法寫入檔案:", "WCannot write the file:") + QDir::toNativeSeparators(m_file));
        return false;
    }
    return true;
}

std::function<void(LayoutEditor &)> &layoutEditorRunner()
{
    // Returned by reference to one static object, so a runner assigned by a caller stays in force
    // for later calls of editLayout().
    static std::function<void(LayoutEditor &)> runner = [](LayoutEditor &e) { e.exec(); };
    return runner;
}

bool editLayout(const QString &layoutName, PreviewRows rows, QWidget *parent)
{
    const QString file = report::findLayoutFile(layoutName, reportFolders());
    if (file.isEmpty()) {
        msgbox(QStringLiteral("W") + tr2("找不到報表格式檔:", "The report layout is not found:") + layoutName.trimmed());
        return false;
    }
    // The editor lives on the stack, so a runner must be done with it when it returns. The result
    // is true once the editor was run, whether or not anything was saved.
    LayoutEditor editor(layoutName, file, std::move(rows), parent);
    layoutEditorRunner()(editor);
    return true;
}

} // namespace vm

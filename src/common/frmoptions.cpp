/*
 * Asks how a report is to be written to a file: which pages and under what name. The constructor
 * fills the controls from the caller's option holder and already puts the target into its standard
 * spelling there; confirm() writes the pages and file name back, while cancel() only empties the
 * file name. The caller therefore learns the outcome from the holder once the dialog has ended, an
 * empty cOutputFile meaning cancelled. The hint text is built separately by conversionHint() and
 * handed in ready-made.
 */
#include "common/frmoptions.h"

#include "common/settings.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vm {

// The target is compared in upper case, so "xls" and "XLS" give the same hint. XLS, DOC and HTML
// share one sentence that differs only in the leading program or format name.
QString conversionHint(const QString &target, bool english)
{
    const QString t = target.toUpper();
    if (t == QLatin1String("XLS") || t == QLatin1String("DOC") || t == QLatin1String("HTML")) {
        const QString name = t == QLatin1String("XLS") ? QStringLiteral("Excel")
                           : t == QLatin1String("DOC") ? QStringLiteral("WORD")
                                                       : QStringLiteral("HTML");
        return name
            + (english ? QStringLiteral(" Conversion information or system computer environment, such as the size of "
                                        "the memory or statements typesetting, some inaccuracies, you can reduce the "
                                        "number of pages or the amount of data to reduce the occurrence or export data")
                       : QStringLiteral("轉檔會因資料或系統電腦環境不同如記憶體大小或報表排版方式,產生一些不正確性,"
                                        "可以減少頁數或資料量減少發生,或以資料匯出方式進行"));
    }
    if (t == QLatin1String("PDF"))
        return english ? QStringLiteral("This function is a simplified version of PDF supports only English words and "
                                        "English versions of files, optional  PDF file conversion kit")
                       : QStringLiteral("本功能為簡易版,PDF僅支援英文字及英文版文件,可選購PDF轉檔套件");
    if (t == QLatin1String("JPG"))
        return english ? QStringLiteral("This function is a simple version, JPG file conversion computer environment "
                                        "noise interference or lack of memory, will cause the transcoding noise, can "
                                        "be used to the Paint graphics editing software to remove, or buy drawing file "
                                        "conversion kit")
                       : QStringLiteral("本功能為簡易版,JPG轉檔因電腦環境有雜訊干擾或記憶體不足,會造成轉檔雜訊,"
                                        "可利用小畫家等圖形編輯軟體去除,或選購圖檔轉檔套件");
    if (t == QLatin1String("TXT"))
        return english ? QStringLiteral("Turn text file header description field order, and content information of "
                                        "non-aligned bit, data content")
                       : QStringLiteral("轉文字檔之表頭為欄位排列順序說明,與內容資料非對位,資料內容為對齊");
    if (t == QLatin1String("XFF"))
        return english ? QStringLiteral("XFF Action report file to open or print the report preview tool , a "
                                        "substantial increase in the statements of portability and confidentiality")
                       : QStringLiteral("XFF為行動報表檔,可使用報表預覽工具打開或列印,大幅提高報表可攜及保密性");
    // XML, TIF and unknown targets have no hint and give an empty string.
    return QString();
}

// indexOf() gives -1 for a target not in the list, so adding 1 turns that into 0 and the first
// entry into 1: "pdf" is found at index 2 and gives 3. The order must stay that of the items added
// to m_format in the constructor, which selects by this number.
int frmoptions::formatEntry(const QString &target)
{
    static const QStringList order = {QStringLiteral("XLS"), QStringLiteral("HTML"), QStringLiteral("PDF"),
                                      QStringLiteral("DOC"), QStringLiteral("XFF"), QStringLiteral("XML"),
                                      QStringLiteral("TXT"), QStringLiteral("TIF"), QStringLiteral("JPG")};
    return int(order.indexOf(target.toUpper())) + 1;
}

// The holder is kept by reference and written to both here and by the buttons, so it must outlive
// the dialog. With Qt::CustomizeWindowHint only the title is asked for, without a system menu or
// close button.
frmoptions::frmoptions(cusoptions &holder, const QString &hint, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_holder(holder)
{
    setObjectName(QStringLiteral("frmoptions"));
    setModal(true);
    setWindowTitle(tr2("轉檔處理視窗", "File conversion window"));

    m_format = new QComboBox(this);
    m_format->setObjectName(QStringLiteral("cboFormat"));
    m_format->addItems({QStringLiteral("Excel"), QStringLiteral("HTML"), QStringLiteral("PDF"), QStringLiteral("Word"),
                        QStringLiteral("XFF File"), QStringLiteral("XML File"), QStringLiteral("TXT"),
                        QStringLiteral("TIF"), QStringLiteral("JPG")});
    m_format->setEnabled(false);

    m_all = new QRadioButton(QStringLiteral("全部"), this);
    m_all->setObjectName(QStringLiteral("optAll"));
    m_pages = new QRadioButton(QStringLiteral("頁次:"), this);
    m_pages->setObjectName(QStringLiteral("optPages"));
    // The group makes the two options exclusive, so checking one unchecks the other and confirm()
    // needs to look at m_all alone.
    auto *group = new QButtonGroup(this);
    group->addButton(m_all);
    group->addButton(m_pages);
    m_pageInput = new QLineEdit(this);
    m_pageInput->setObjectName(QStringLiteral("txtPages"));
    m_pageInput->setInputMask(QStringLiteral("000-000"));   // up to three digits, a hyphen, up to three
    m_pageInput->setEnabled(false);
    // Connected before the options get their first state below, so that presetting a page range
    // also enables the input. Going back to all pages disables the field but leaves its text.
    connect(m_pages, &QRadioButton::toggled, m_pageInput, &QLineEdit::setEnabled);

    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("txtFile"));
    m_hint = new QLabel(hint, this);
    m_hint->setObjectName(QStringLiteral("lblHint"));
    m_hint->setWordWrap(true);

    m_confirm = new QPushButton(tr2("產生檔案(&G)", "&Generated file"), this);
    m_confirm->setObjectName(QStringLiteral("cmdOk"));
    m_confirm->setDefault(true);
    m_confirm->setAutoDefault(true);
    m_cancel = new QPushButton(tr2("取   消(&C)", "&Canceled"), this);
    m_cancel->setObjectName(QStringLiteral("cmdCancel"));
    connect(m_confirm, &QPushButton::clicked, this, &frmoptions::confirm);
    connect(m_cancel, &QPushButton::clicked, this, &frmoptions::cancel);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(tr2("檔案格式:", "Format:"), this), 0, 0);
    grid->addWidget(m_format, 0, 1, 1, 2);
    grid->addWidget(m_all, 1, 0);
    grid->addWidget(m_pages, 1, 1);
    grid->addWidget(m_pageInput, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("請輸入頁次範圍,且以一分開(如 5-9)"), this), 2, 0, 1, 3);
    grid->addWidget(new QLabel(tr2("檔案名稱:", "File Name:"), this), 3, 0);
    grid->addWidget(m_file, 3, 1, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_confirm);
    buttons->addWidget(m_cancel);
    auto *box = new QVBoxLayout(this);
    box->addLayout(grid);
    box->addWidget(m_hint);
    box->addLayout(buttons);

    // The holder's target chooses the format entry; entries 1 to 6 name the target themselves.
    const int entry = formatEntry(m_holder.cTarget);
    // An unknown target gives 0 and leaves the list on its first entry, with the holder's target
    // unchanged.
    if (entry > 0)
        m_format->setCurrentIndex(entry - 1);
    // The first six names of formatEntry() in the same order, so entry - 1 is the index in both
    // lists. The effect is to settle the letter case: a target "xls" is entry 1 and becomes "XLS".
    // TXT, TIF and JPG keep the spelling the caller gave.
    static const QStringList targets = {QStringLiteral("XLS"), QStringLiteral("HTML"), QStringLiteral("PDF"),
                                        QStringLiteral("DOC"), QStringLiteral("XFF"), QStringLiteral("XML")};
    if (entry >= 1 && entry <= 6)
        m_holder.cTarget = targets[entry - 1];
    // The suggestion drops the folder and the last extension and takes the target as the new one,
    // so "out/sales.v1.tmp" with target XLS becomes "sales.v1.XLS". It must come after the target
    // is settled above, because that spelling ends up in the name.
    m_file->setText(QFileInfo(m_holder.cOutputFile).completeBaseName() + QLatin1Char('.') + m_holder.cTarget);

    if (m_holder.cPagescope.isEmpty()) {
        m_all->setChecked(true);
    } else {
        // Checking the option fires toggled, which enables the input through the connection above.
        m_pages->setChecked(true);
        m_pageInput->setText(m_holder.cPagescope);
    }
}

void frmoptions::confirm()
{
    // text() leaves out the blanks of unfilled mask places, so a 5 and a 9 typed around the hyphen
    // arrive as "5-9". All pages is stored as the empty string, which the constructor reads back
    // as the first option.
    m_holder.cPagescope = m_all->isChecked() ? QString() : m_pageInput->text();
    m_holder.cOutputFile = m_file->text();
    // Set before accept(), so that a close event sent while the dialog ends is let through by
    // closeEvent(). It is not reset afterwards.
    m_closing = true;
    accept();
}

void frmoptions::cancel()
{
    // The empty file name is what marks the cancellation for a caller that reads only the holder;
    // the pages keep the value they came with.
    m_holder.cOutputFile.clear();
    m_closing = true;
    reject();
}

void frmoptions::closeEvent(QCloseEvent *event)
{
    // Not closable from its title bar: only its two buttons close it.
    if (!m_closing)
        event->ignore();
    else
        QDialog::closeEvent(event);
}

void frmoptions::keyPressEvent(QKeyEvent *event)
{
    // Esc has to go through cancel(): the base class would only reject the dialog, leaving the old
    // file name in the holder as if the user had confirmed.
    if (event->key() == Qt::Key_Escape) {
        cancel();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace vm

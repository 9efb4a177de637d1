/*
 * Builds and runs the window that imports customers from a file. The user picks a file kind, an
 * update mode and a file, then names the customer field of each column in up to twenty slots;
 * checkSlot looks each name up and shows the field's type and size beside it. runImport checks the
 * slots again, hands the names in slot order to CustomerImport, and shows its message. The first
 * slot is fixed to the customer code. Slot numbers count from 1 in showSlot and checkSlot, while
 * the box lists, slotShown and slotName count from 0.
 */
#include "ctmimport.h"

#include "customerimport.h"
#include "customers.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "framework/formfactory.h"
#include "platform/db/store.h"

#include <QButtonGroup>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm::customers {

namespace {

// Lets the user pick one existing file of any name and answers its path, or "" when the dialog is
// cancelled. This is the default behind filePicker.
QString chooseFile(QWidget *parent, const QString &prompt, const QString &accept)
{
    QFileDialog dlg(parent, prompt);
    dlg.setFileMode(QFileDialog::ExistingFile);
    dlg.setNameFilter(QStringLiteral("*"));
    dlg.setLabelText(QFileDialog::Accept, accept);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return QString();
    return dlg.selectedFiles().first();
}

// A display-only box about chars + 3 average characters wide, so shownBox(3) has room for six. It
// takes no focus, which keeps the Tab key moving from one field name to the next.
QLineEdit *shownBox(int chars)
{
    auto *e = new QLineEdit;
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFixedWidth(QFontMetrics(e->font()).averageCharWidth() * (chars + 3));
    return e;
}

} // namespace

// Answers a reference to one shared function object, so assigning to it changes the chooser for
// every import window from then on.
std::function<QString(QWidget *, const QString &, const QString &)> &CustomerImportWindow::filePicker()
{
    static std::function<QString(QWidget *, const QString &, const QString &)> picker = chooseFile;
    return picker;
}

CustomerImportWindow::CustomerImportWindow() : stdforms(QStringLiteral("ctmin"))
{
    pentrysteps = false;
}

void CustomerImportWindow::buildControls()
{
    setWindowTitle(QStringLiteral("客戶資料匯入處理"));
    auto *top = new QVBoxLayout(this);

    auto *options = new QHBoxLayout;
    auto *kindBox = new QGroupBox(QStringLiteral("標準型態"));
    kindBox->setObjectName(QStringLiteral("kind"));
    auto *kl = new QHBoxLayout(kindBox);
    m_kind = new QButtonGroup(this);
    const QStringList kinds{QStringLiteral("TXT"), QStringLiteral("CSV"), QStringLiteral("XLS")};
    for (int i = 0; i < kinds.size(); ++i) {
        auto *r = new QRadioButton(kinds.at(i));
        r->setObjectName(QStringLiteral("kind%1").arg(i + 1));
        // The button ids count from 1, in the order of the captions. runImport casts the checked
        // id straight to ImportKind, so reordering the captions would change which format is read.
        m_kind->addButton(r, i + 1);
        kl->addWidget(r);
    }
    m_kind->button(1)->setChecked(true);
    options->addWidget(kindBox);

    auto *modeBox = new QGroupBox(QStringLiteral("重新更新方式"));
    modeBox->setObjectName(QStringLiteral("mode"));
    auto *ml = new QHBoxLayout(modeBox);
    m_mode = new QButtonGroup(this);
    const QStringList modes{QStringLiteral("忽略"), QStringLiteral("取代")};
    for (int i = 0; i < modes.size(); ++i) {
        auto *r = new QRadioButton(modes.at(i));
        r->setObjectName(QStringLiteral("mode%1").arg(i + 1));
        m_mode->addButton(r, i + 1);
        ml->addWidget(r);
    }
    // Replace is the preset. Id 1 stands for skipping and id 2 for replacing, as runImport reads
    // them.
    m_mode->button(2)->setChecked(true);
    options->addWidget(modeBox);
    options->addStretch();
    top->addLayout(options);

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("匯入檔案名稱")));
    m_file = new QLineEdit;
    m_file->setObjectName(QStringLiteral("filename"));
    fileRow->addWidget(m_file, 1);
    auto *browse = new QPushButton(QStringLiteral("瀏覽"));
    browse->setObjectName(QStringLiteral("browse"));
    connect(browse, &QPushButton::clicked, this, [this] {
        m_file->setText(filePicker()(this, QStringLiteral("請選擇欲匯入之資料檔"), QStringLiteral("開啟")));
    });
    fileRow->addWidget(browse);
    top->addLayout(fileRow);

    auto *grid = new QGridLayout;
    const QStringList heads{QStringLiteral("項次"), QStringLiteral("欄位名稱"), QStringLiteral("型別"),
                            QStringLiteral("長度"), QStringLiteral("小數")};
    // The slots stand in two halves of five columns each: 0 to 4 on the left and 6 to 10 on the
    // right, with column 5 as the gap between them.
    for (int half = 0; half < 2; ++half)
        for (int h = 0; h < heads.size(); ++h)
            grid->addWidget(new QLabel(heads.at(h)), 0, half * 6 + h);
    grid->setColumnMinimumWidth(5, 20);
    for (int i = 0; i < kSlots; ++i) {
        // Ten slots to a half, below the heading row. Slot 14 has i = 13, which gives row 1 + 3 =
        // 4 and column 1 * 6 = 6, the fourth line on the right.
        const int row = 1 + i % 10, col = (i / 10) * 6;
        grid->addWidget(new QLabel(QString::number(i + 1)), row, col);
        auto *name = new QLineEdit;
        name->setObjectName(QStringLiteral("slot%1").arg(i + 1));
        name->setFixedWidth(QFontMetrics(name->font()).averageCharWidth() * 14);
        auto *type = shownBox(1), *width = shownBox(3), *dec = shownBox(2);
        type->setObjectName(QStringLiteral("type%1").arg(i + 1));
        width->setObjectName(QStringLiteral("width%1").arg(i + 1));
        dec->setObjectName(QStringLiteral("dec%1").arg(i + 1));
        grid->addWidget(name, row, col + 1);
        grid->addWidget(type, row, col + 2);
        grid->addWidget(width, row, col + 3);
        grid->addWidget(dec, row, col + 4);
        m_names << name;
        m_types << type;
        m_widths << width;
        m_decimals << dec;
        // The first column of the file is the customer code, and the user cannot change that. Its
        // box gets no check on leaving, and checkSlot accepts slot 1 unseen.
        if (i == 0) {
            name->setText(QStringLiteral("ctmno"));
            name->setReadOnly(true);
            name->setFocusPolicy(Qt::NoFocus);
            showSlot(1, QStringLiteral("C"), 10, 0);
        } else {
            showSlot(i + 1, QString(), 0, 0);
            connect(name, &QLineEdit::editingFinished, this, [this, i] { checkSlot(i + 1); });
        }
    }
    top->addLayout(grid);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_import = new QPushButton(QStringLiteral("匯入"));
    m_import->setObjectName(QStringLiteral("importbtn"));
    connect(m_import, &QPushButton::clicked, this, &CustomerImportWindow::runImport);
    buttons->addWidget(m_import);
    auto *quit = new QToolButton;
    quit->setObjectName(QStringLiteral("quitbtn"));
    quit->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    quit->setIconSize(QSize(32, 32));
    quit->setAutoRaise(true);
    // No caption on the picture: its name for the tooltip and for screen readers.
    quit->setToolTip(QStringLiteral("離開"));
    quit->setAccessibleName(QStringLiteral("離開"));
    connect(quit, &QToolButton::clicked, this, &stdforms::release);
    m_quit = quit;
    // The window manager's close goes through the quit button, the window's one way out.
    setCloseStep(quit);
    buttons->addWidget(quit);
    top->addLayout(buttons);
}

void CustomerImportWindow::onInit(const QVariantList &)
{
    setMode(FormMode::Editing);
    // The site's temporary folder stands where the old default named a fixed drive.
    if (m_file->text().isEmpty())
        m_file->setText(app().tempFolder());
}

void CustomerImportWindow::showSlot(int slot, const QString &type, int width, int decimals)
{
    m_types.at(slot - 1)->setText(type);
    m_widths.at(slot - 1)->setText(QString::number(width));
    m_decimals.at(slot - 1)->setText(QString::number(decimals));
}

// Takes a slot counted from 0, unlike showSlot. The first slot reads "C 10 0"; an unnamed one has
// an empty type, so trimming leaves "0 0".
QString CustomerImportWindow::slotShown(int slot) const
{
    return QStringLiteral("%1 %2 %3").arg(m_types.at(slot)->text(), m_widths.at(slot)->text(), m_decimals.at(slot)->text()).trimmed();
}

// An empty name is allowed and clears the slot's type and sizes. A known name fills them in. An
// unknown one shows a message, returns the cursor to the box with its text selected, and answers
// false; the type and sizes shown before stay as they were.
bool CustomerImportWindow::checkSlot(int slot)
{
    if (slot < 2 || m_checking)
        return true;
    QLineEdit *box = m_names.at(slot - 1);
    if (box->text().trimmed().isEmpty()) {
        showSlot(slot, QString(), 0, 0);
        return true;
    }
    const auto f = importField(box->text());
    if (f) {
        showSlot(slot, f->type, f->width, f->decimals);
        return true;
    }
    // The message box takes the focus from the name box, which can make it signal editingFinished
    // again. The flag makes that nested check answer true at once, so the same message does not
    // come up twice.
    m_checking = true;
    msgbox(CustomerImport::noFieldText());
    box->setFocus();
    box->selectAll();
    m_checking = false;
    return false;
}

void CustomerImportWindow::runImport()
{
    // Every slot again: a click here leaves no box.
    for (int s = 2; s <= kSlots; ++s)
        if (!checkSlot(s))
            return;
    // Blank slots stay in the list, because a name's position says which column of the file it
    // describes. Dropping them would shift the later names to the wrong columns.
    QStringList names;
    for (QLineEdit *n : std::as_const(m_names))
        names << n->text();
    if (!db::Store::current())
        return;
    // checkedId answers -1 when no button is checked; max turns that into 0 before the cast. Any
    // mode other than id 1 counts as Replace.
    const ImportResult r = CustomerImport(db::Store::current()->connection())
                               .run(ImportKind(std::max(0, m_kind->checkedId())), m_file->text(), names,
                                    m_mode->checkedId() == 1 ? ImportMode::Skip : ImportMode::Replace);
    msgbox(r.message);
    // badSlot indexes the name boxes from 0, so 3 puts the cursor in the box labelled 4. A value
    // of 0 moves nothing, as the first box is fixed and takes no input.
    if (r.badSlot > 0 && r.badSlot < m_names.size())
        m_names.at(r.badSlot)->setFocus();
}

void registerCustomerImport()
{
    FormFactory::instance().registerForm(QStringLiteral("ctmin"), [] { return new CustomerImportWindow; });
}

} // namespace vm::customers

/*
 * A modal window that collects one mail and passes it on. A table of fields drives the
 * construction: each entry becomes a labelled input, kept under its field name, and the later
 * steps reach the inputs only through that name. The opener's arguments prefill the customer
 * fields, the file dialog or the keyboard supplies the attachment, and send() gathers everything
 * into one message. Depending on a setting, that message goes to the mail client's window or is
 * sent directly. A refused mail leaves the entries in place, so the clerk can correct them and try
 * again.
 */
#include "comms/mailwindow.h"

#include "common/settingentries.h"
#include "comms/commsmail.h"
#include "common/mail.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/getkey.h"
#include "framework/picturebutton.h"
#include "framework/textget.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vm {

namespace {

// One input line of the window. The caption is UTF-8 text, and the width is a limit in Big5 bytes,
// not characters: a width of 50 holds 25 Chinese characters.
struct MailField
{
    const char *field;
    const char *caption;
    int width;
    bool readOnly;
};

// The order here is the order on screen and also numbers the object names, so "ctmno" is "getkey1"
// and "attachment" is "getkey6". The two read-only fields can be filled only by the opener.
const MailField kFields[] = {
    {"ctmno", "代        號", 10, true}, {"kind", "類別", 20, true},        {"name", "名　　稱", 50, false},
    {"email", "EMAIL", 60, false},       {"subject", "主      題", 60, false}, {"attachment", "郵件附件", 60, false},
};

} // namespace

// Returns the one stored function by reference, so assigning to it replaces the dialog for every
// addmail window of the process. A replacement has to keep the rule that an empty text means
// nothing was chosen.
std::function<QString(QWidget *)> &addmail::fileChooser()
{
    static std::function<QString(QWidget *)> f = [](QWidget *parent) {
        QFileDialog dialog(parent, QStringLiteral("請選擇檔案:"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("選擇"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? dialog.selectedFiles().first()
                                                                                       : QString();
    };
    return f;
}

addmail::addmail(QWidget *parent) : stdforms(QStringLiteral("addmail"), parent)
{
    setMode(FormMode::Editing);
}

// An unknown name gives null. The callers in this file use the result unchecked, so the names they
// ask for have to match the field table exactly.
QLineEdit *addmail::box(const QString &field) const
{
    for (const auto &[name, b] : m_boxes)
        if (name == field)
            return b;
    return nullptr;
}

void addmail::buildControls()
{
    setWindowTitle(QStringLiteral("郵件傳送視窗"));
    auto *outer = new QVBoxLayout(this);
    int n = 1;
    for (const MailField &f : kFields) {
        auto *input = new getkey(this);
        input->setObjectName(QStringLiteral("getkey%1").arg(n++));
        input->setCaption(QString::fromUtf8(f.caption));
        QLineEdit *b = input->Text1();
        limitBig5Bytes(b, f.width);
        b->setReadOnly(f.readOnly);
        m_boxes << qMakePair(QString::fromLatin1(f.field), b);
        // Only the attachment line shares its row with a button; every other input takes the full
        // width.
        if (QLatin1String(f.field) == QLatin1String("attachment")) {
            auto *row = new QHBoxLayout;
            row->addWidget(input, 1);
            auto *browse = pictureButton(this, QStringLiteral("attachbtn"), QStringLiteral("vmopen.bmp"),
                                         QStyle::SP_DirOpenIcon, QString());
            browse->setToolTip(QStringLiteral("輸選擇附件檔案"));
            connect(browse, &QPushButton::clicked, this, [this] { chooseAttachment(); });
            row->addWidget(browse);
            outer->addLayout(row);
        } else {
            outer->addWidget(input);
        }
    }
    auto *label = new QLabel(QStringLiteral("內      容"), this);
    outer->addWidget(label);
    m_text = new textget(this);
    m_text->setObjectName(QStringLiteral("textget1"));
    label->setBuddy(m_text);
    outer->addWidget(m_text);
    auto *sendButton = pictureButton(this, QStringLiteral("sendbtn"), QStringLiteral("vmyes.bmp"),
                                     QStyle::SP_DialogYesButton, QStringLiteral("傳郵件"));
    auto *quit = pictureButton(this, QStringLiteral("quitbtn"), QStringLiteral("vmno.bmp"), QStyle::SP_DialogNoButton,
                               QStringLiteral("離開"));
    connect(sendButton, &QPushButton::clicked, this, [this] { send(); });
    connect(quit, &QPushButton::clicked, this, [this] { release(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sendButton);
    buttons->addWidget(quit);
    outer->addLayout(buttons);
    resize(sizeHint().expandedTo(QSize(560, 420)));
}

// The arguments are taken by position: number, kind, name, address. A shorter list leaves the
// remaining boxes blank, and further arguments are ignored. setText() also fills the read-only
// boxes, since read-only stops only the clerk's typing.
void addmail::onInit(const QVariantList &args)
{
    const char *order[] = {"ctmno", "kind", "name", "email"};
    for (int i = 0; i < 4 && i < args.size(); ++i)
        box(QLatin1String(order[i]))->setText(args.at(i).toString());
}

// Cancelling the dialog keeps the path that was already in the box.
void addmail::chooseAttachment()
{
    const QString path = fileChooser()(this);
    if (!path.isEmpty())
        box(QStringLiteral("attachment"))->setText(path);
}

// Checks the attachment first, then the address, and only then hands the mail on, so a refused
// mail has not reached the mail client. Each refusal shows its message and returns false.
bool addmail::send()
{
    desktop::MailMessage m;
    m.recipient = box(QStringLiteral("email"))->text().trimmed();
    m.subject = box(QStringLiteral("subject"))->text().trimmed();
    m.text = m_text->toPlainText();
    m.attachment = box(QStringLiteral("attachment"))->text().trimmed();
    if (!m.attachment.isEmpty()) {
        const QFileInfo file(m.attachment);
        // A folder is refused as well, since isFile() is true only for a file or a link to one. A
        // blank box skips the check and sends without an attachment.
        if (!file.isFile() || !file.isReadable()) {
            msgbox(QStringLiteral("W郵件附件") + m.attachment + QStringLiteral("不存在或無法讀取,郵件未傳送"));
            return false;
        }
        // From here on the path no longer depends on the working directory: "a.pdf" becomes the
        // full path of the file that was just checked.
        m.attachment = file.absoluteFilePath();
    }
    const bool throughWindow = settings::mailShowWindow.is("1");
    // The address is checked only for direct sending. On the way through the mail client's window
    // a blank or unfinished recipient is passed on as it is.
    if (!throughWindow && !singleMailAddress(m.recipient)) {
        msgbox(QStringLiteral("W EMAIL須為一個正確的郵件位址,郵件未傳送"));
        return false;
    }
    const desktop::MailResult r = throughWindow ? mailThroughWindow(m) : sendMailNow(m);
    if (!r.ok) {
        msgbox(QStringLiteral("W電子郵件服務程式未安裝完整,請洽硬體資訊人員"));
        return false;
    }
    return true;
}

} // namespace vm

/*
 * Sends one SMS from a small modal window. The controls are built first, then onInit() fills in
 * the number the window was opened with; the send button calls send(), which checks both inputs,
 * passes them to the gateway client and turns the result into a message. Of the results only Sent
 * closes the window; the others leave the inputs for another try.
 */
#include "comms/smswindow.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/getkey.h"
#include "framework/picturebutton.h"
#include "framework/textget.h"
#include "shell/settingswindows.h"
#include "shell/smsgateway.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace vm {

QString smstexts::notBig5(const QString &input)
{
    return QStringLiteral("S ") + input + QStringLiteral("含有無法傳送的字元(Big5以外),請修改");
}

addmsg2::addmsg2(QWidget *parent) : stdforms(QStringLiteral("addmsg2"), parent)
{
    setMode(FormMode::Editing);
}

void addmsg2::buildControls()
{
    setWindowTitle(QStringLiteral("發送簡訊視窗"));
    auto *outer = new QVBoxLayout(this);
    auto *number = new getkey(this);
    number->setObjectName(QStringLiteral("getkey1"));
    number->setCaption(QStringLiteral("手機號碼"));
    m_number = number->Text1();
    outer->addWidget(number);
    auto *label = new QLabel(QStringLiteral("簡訊內容"), this);
    outer->addWidget(label);
    m_text = new textget(this);
    m_text->setObjectName(QStringLiteral("textget1"));
    m_text->input()->penablephrase = true;
    label->setBuddy(m_text);
    outer->addWidget(m_text);
    auto *sendButton = pictureButton(this, QStringLiteral("sendbtn"), QStringLiteral("vmyes.bmp"),
                                     QStyle::SP_DialogYesButton, QStringLiteral("傳送"));
    auto *quit = pictureButton(this, QStringLiteral("quitbtn"), QStringLiteral("vmno.bmp"), QStyle::SP_DialogNoButton,
                               QStringLiteral("離開"));
    connect(sendButton, &QPushButton::clicked, this, [this] { send(); });
    connect(quit, &QPushButton::clicked, this, [this] { release(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sendButton);
    buttons->addWidget(quit);
    outer->addLayout(buttons);
    resize(sizeHint().expandedTo(QSize(480, 280)));
}

void addmsg2::onInit(const QVariantList &args)
{
    if (!args.isEmpty())
        m_number->setText(args.first().toString());
    // Runs once control is back in the event loop, so focus changes made while the window opens do
    // not override it. The box is the timer's context, so nothing is called if it has been
    // destroyed by then.
    QTimer::singleShot(0, m_number, [box = m_number] { box->setFocus(); });
}

bool addmsg2::send()
{
    const QString number = m_number->text().trimmed();
    const QString text = m_text->toPlainText().trimmed();
    if (number.isEmpty() || text.isEmpty()) {
        msgbox(QString::fromUtf8(smstexts::kBlank));
        return false;
    }
    // Tested before the length, so a text that fails both tests gets the notice about its
    // characters.
    if (!smsTextEncodable(text)) {
        msgbox(smstexts::notBig5(QStringLiteral("簡訊內容")));
        return false;
    }
    if (!smsTextFits(text)) {
        msgbox(QString::fromUtf8(smstexts::kTooLong));
        return false;
    }
    // There is no default case, so a compiler that checks enum switches can report a result added
    // later. Failed leaves the switch for the message below it.
    switch (sendSms(number, text)) {
    case SmsSend::Sent:
        msgbox(QString::fromUtf8(smstexts::kSent));
        // Comes after the message, and no member is used once the window has been released.
        release();
        return true;
    case SmsSend::NoGateway:
        msgbox(QString::fromUtf8(smstexts::kNoGateway));
        return false;
    case SmsSend::BadText:
        msgbox(smstexts::notBig5(QStringLiteral("簡訊內容")));
        return false;
    case SmsSend::NoPassword:   // the reason is shown already
        return false;
    case SmsSend::Failed:
        break;
    }
    msgbox(QString::fromUtf8(smstexts::kFailed));
    return false;
}

} // namespace vm

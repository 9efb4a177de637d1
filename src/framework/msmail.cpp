/*
 * Lays out a single tool button that fills its frame and turns each press into one vmmail call,
 * then reports the result in a message box. The four message strings are read at press time and
 * not cleared afterwards, so a second press hands over the same values again unless the form
 * changes them.
 */
#include "framework/msmail.h"

#include "common/mail.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "framework/fpointer.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace vm {

msmail::msmail(QWidget *parent)
    : QFrame(parent), m_button(new QToolButton(this))
{
    setFrameShape(QFrame::NoFrame);
    m_button->setObjectName(QStringLiteral("SCMDBTN1"));
    m_button->setText(tr2("傳郵件", "Mail"));
    const QString pic = pictureFile(QStringLiteral("vmemail.ico"));
    if (!pic.isEmpty())
        m_button->setIcon(QIcon(pic));
    m_button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    m_button->setFocusPolicy(Qt::StrongFocus);
    auto *l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_button);
    connect(m_button, &QToolButton::clicked, this, [this] { send(); });
}

bool msmail::send()
{
    // The body goes over untrimmed, so its leading blanks and line breaks survive; an attachment
    // path made only of spaces becomes empty.
    const auto r = vmmail(pmailaddr.trimmed(), pmaisub.trimmed(), pmailtext, pmailattach.trimmed());
    if (!r.ok) {
        // The system's own words, then what went wrong, for whoever sets the mail client up.
        QString text = mailFailureText().mid(1).trimmed();
        // The file meant for the message stays where it was written.
        if (!pmailattach.trimmed().isEmpty())
            text += QLatin1Char('\n') + tr2("附件檔案保留於:", "The attachment stays at: ") + pmailattach.trimmed();
        if (!r.error.isEmpty())
            text += QLatin1Char('\n') + r.error;
        // A failed hand-over leaves the message properties as they were, so the button can be
        // pressed again.
        plainBox(text, PlainIcon::Exclamation, {BoxOk}, BoxOk);
        return false;
    }
    plainBox(tr2("傳送完成!", "The transfer is complete!"),
             PlainIcon::Information, {BoxOk}, BoxOk);
    return true;
}

} // namespace vm

#pragma once
// msmail: the mail button. The form fills the four message properties; a press hands the message
// (recipient, subject, text, at most one attached file) to the desktop mail client, whose compose
// window opens for the clerk to send it (see common/mail.h). A successful hand-over reports
// "傳送完成!"; a failure shows why in a warning box and nothing is sent.

#include <QFrame>
#include <QString>

class QToolButton;

namespace vm {

class msmail : public QFrame
{
    Q_OBJECT
public:
    explicit msmail(QWidget *parent = nullptr);

    QToolButton *SCMDBTN1() const { return m_button; }

    QString pmailaddr;     // recipient
    QString pmaisub;       // subject
    QString pmailtext;     // message text
    QString pmailattach;   // one file to attach; blank = none

    // The press. True when the message reached the mail client.
    bool send();

private:
    QToolButton *m_button;
};

} // namespace vm

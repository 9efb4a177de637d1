#pragma once
// The users window's print window `pusermark` "使用者密碼列印視窗": the shown user's rights rows
// through the layout rpumark, the user's own fields as the layout's header values (never the
// password).

#include "framework/reportwindow.h"

namespace vm {

class pusermark : public reportwindow
{
    Q_OBJECT
public:
    pusermark();

    // The header values of the user (logno, logname, deptno, address, tel, logname2-5, rem); the
    // warning in *failure when the user file cannot be read.
    QVariantMap headerValues(QString *failure = nullptr) const;
    void runReport(int mode, int first, int last, const QString &exportScript) override;

protected:
    // Arguments: the user id, the users window's DataSession.
    void onOpened(const QVariantList &args) override;

private:
    QString m_user;
    QPointer<QObject> m_session;
};

void registerUserPrint();

} // namespace vm

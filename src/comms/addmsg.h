#pragma once
// addmsg "留言記錄視窗": the quick message of the customer form (its button 留言), modal, in
// mode 3 from the start and without rights. Arguments: the record kind, the customer code and
// the name as the customer form shows them. 留言 writes an open message for the system date
// (number and row in one transaction) and empties 名稱, 轉交業務, 預計回覆日期 and 留言; 歷史
// lists the customer's messages, newest first, in looksvev1; 傳郵件 and 傳簡訊 open addmail and
// addmsg2 with the stored customer's address and mobile number.

#include "framework/stdforms.h"
#include "platform/db/queryresult.h"

#include <QSqlDatabase>

class QLineEdit;

namespace vm {
class fgetkey;
class textget;
namespace db {
class DataSession;
}
} // namespace vm

namespace vm::comms {

class addmsg : public stdforms
{
    Q_OBJECT
public:
    explicit addmsg(QWidget *parent = nullptr);
    ~addmsg() override;
    bool isModalWindow() const override { return true; }

    QLineEdit *codeBox() const { return m_code; }
    QLineEdit *kindBox() const { return m_kind; }
    QLineEdit *nameBox() const { return m_name; }
    fgetkey *staff() const { return m_staff; }
    QLineEdit *staffName() const { return m_staffName; }
    QLineEdit *replyDate() const { return m_reply; }
    textget *message() const { return m_text; }

    bool leaveMessage();   // 留言: true when written
    void history();        // 歷史
    void sendMail();       // 傳郵件
    void sendSms();        // 傳簡訊

protected:
    void buildControls() override;
    // Arguments: kind, customer code, name.
    void onInit(const QVariantList &args) override;

private:
    QSqlDatabase database() const;
    void showStaffName();
    // A field of the stored customer of the code, as `shown`; not ok when the file cannot be read.
    [[nodiscard]] db::QueryResult stored(const char *field) const;

    db::DataSession *m_session = nullptr;
    QLineEdit *m_code = nullptr;
    QLineEdit *m_kind = nullptr;
    QLineEdit *m_name = nullptr;
    fgetkey *m_staff = nullptr;
    QLineEdit *m_staffName = nullptr;
    QLineEdit *m_reply = nullptr;
    textget *m_text = nullptr;
};

} // namespace vm::comms

#pragma once
// tunknow "未知來電通知視窗": the modal window the caller-ID poll opens for a number that no
// customer has. The clerk adds the number to a customer's phone group (加入電話群組), makes a
// customer of it (新增客戶) or leaves a phone message for a member of staff (留言). The mark
// pstemp (0 at opening, 1 once 查客戶 ran) chooses how the customer inputs count. _xtelstatus is
// 1 while it is open; 離開 and a written message set it back to 0. No rights of its own.

#include "framework/stdforms.h"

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

class tunknow : public stdforms
{
    Q_OBJECT
public:
    explicit tunknow(QWidget *parent = nullptr);
    ~tunknow() override;
    bool isModalWindow() const override { return true; }

    int pstemp = 0;

    QLineEdit *incoming() const { return m_incoming; }
    QLineEdit *customerInput(int n) const { return m_inputs[n]; }   // 0 代號, 1 名稱, 2 電話, 3 公司地址
    fgetkey *staff() const { return m_staff; }
    QLineEdit *replyDate() const { return m_reply; }
    textget *message() const { return m_text; }

    void findCustomer();     // 查客戶
    void clearInputs();      // 清除
    void addToGroup();       // 加入電話群組
    void addCustomer();      // 新增客戶
    void leaveMessage();     // 留言
    void leave();            // 離開

protected:
    void buildControls() override;
    // Arguments: the incoming number.
    void onInit(const QVariantList &args) override;

private:
    QString code() const;
    QSqlDatabase database() const;
    void showStaffName();

    db::DataSession *m_session = nullptr;
    QLineEdit *m_incoming = nullptr;
    QLineEdit *m_inputs[4] = {};
    fgetkey *m_staff = nullptr;
    QLineEdit *m_staffName = nullptr;
    QLineEdit *m_reply = nullptr;
    textget *m_text = nullptr;
};

} // namespace vm::comms

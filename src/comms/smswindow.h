#pragma once
// addmsg2 "發送簡訊視窗": modal; opened with a mobile number (may be blank). "傳送" sends the
// trimmed text to the trimmed number through the module settings' gateway and closes on success;
// a failure, a too long text or one outside Big5 keeps the window and its inputs.

#include "framework/stdforms.h"

class QLineEdit;

namespace vm {

class textget;

// The messages of a send, shared by the single and the bulk window.
namespace smstexts {
inline constexpr const char *kBlank = "S 手機號碼或是簡訊內容未輸入";
inline constexpr const char *kTooLong = "S 簡訊長度不可超過70個中文字或160個英數字";
inline constexpr const char *kSent = "S已成功傳送";
inline constexpr const char *kFailed = "S 傳送有誤,請檢查";
// The text holds a character the gateway's character set (Big5) cannot carry; names the input.
QString notBig5(const QString &input);
// Providers other than '0' have no send interface: nothing is sent.
inline constexpr const char *kNoGateway = "S 此簡訊ISP沒有傳送介面,簡訊未傳送";
} // namespace smstexts

class addmsg2 : public stdforms
{
    Q_OBJECT
public:
    explicit addmsg2(QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    QLineEdit *number() const { return m_number; }
    textget *text() const { return m_text; }
    // "傳送": true when the message went out (the window is then released).
    bool send();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    QLineEdit *m_number = nullptr;
    textget *m_text = nullptr;
};

} // namespace vm

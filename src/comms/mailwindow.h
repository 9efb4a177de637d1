#pragma once
// addmail "郵件傳送視窗": modal; opened with customer number, kind, name and address (each may
// be blank). "傳郵件" hands the mail to the mail client's window when `mail_show_window` is '1',
// otherwise sends it at once (commsmail.h); nothing is shown on success and the window stays open.

#include "framework/stdforms.h"

#include <functional>

class QLineEdit;

namespace vm {

class textget;

class addmail : public stdforms
{
    Q_OBJECT
public:
    explicit addmail(QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    // The inputs by field: "ctmno", "kind", "name", "email", "subject", "attachment".
    QLineEdit *box(const QString &field) const;
    textget *text() const { return m_text; }
    // "傳郵件": true when the mail was handed over or sent.
    bool send();
    // The attachment's file dialog ("請選擇檔案:" / "選擇"); tests replace it. Blank: cancelled.
    static std::function<QString(QWidget *parent)> &fileChooser();
    void chooseAttachment();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    QList<QPair<QString, QLineEdit *>> m_boxes;
    textget *m_text = nullptr;
};

} // namespace vm

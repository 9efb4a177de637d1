#pragma once
// svevent "留言記錄管理系統": the service message form (menu cell 6, 16), a master form over the
// table svevent in number order with a private set of open tables. New proposes the number of
// the numbering (messagenumbering.h): at once for running numbers, on leaving 留言日期 for date
// and year-month numbers; Save takes it inside the save's transaction. Leaving 客戶代號 copies
// the customer's contact data; ticking 已結案 puts the working date into 結案日期.

#include "framework/formdecl.h"
#include "framework/shapes.h"

class QLineEdit;
class QToolButton;

namespace vm::comms {

class SveventForm;
// The form's declaration; its field and button steps are wired when the form is given.
FormDecl sveventDecl(SveventForm *form = nullptr);

class SveventForm : public masterform
{
    Q_OBJECT
public:
    SveventForm();

    // The "....." button beside 客戶代號 (the customer search).
    QAbstractButton *customerSearchButton() const;
    // The staff names beside 建檔人員 and 轉交人員.
    QLineEdit *staffName(const QString &field) const;
    // Copies the customer of the code in 客戶代號 into the six contact boxes.
    void copyCustomer();

protected:
    void onOpened(const QVariantList &args) override;
    void browse() override;

private:
    friend FormDecl sveventDecl(SveventForm *form);
    void afterNew();
    bool leaveDate();
    bool prepareSave();
    QString takeNumber();
    void searchCustomer();
    void refreshStaffNames();
    void setSearchEnabled(bool on);

    QLineEdit *m_tsalesname = nullptr;
    QLineEdit *m_salesname = nullptr;
};

} // namespace vm::comms

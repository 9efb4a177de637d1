#pragma once
// wkmsg "待辦事項建立系統": the to-do form (menu cell 6, 26), modeless and maximised, a master form
// over the table wkmsg in number order with a private set of open tables; opened with a third
// argument "ADD" it is modal and starts a new to-do at once. The numbering is the to-dos' one of
// messagenumbering.h: running numbers proposed at New, date and year-month numbers on leaving
// 建檔日期; every new to-do takes its number afresh at save, an edited one is never renumbered.

#include "framework/formdecl.h"
#include "framework/shapes.h"

class QLineEdit;

namespace vm::comms {

class WkmsgForm;
// The form's declaration; its field steps are wired when the form is given.
FormDecl wkmsgDecl(WkmsgForm *form = nullptr);

class WkmsgForm : public masterform
{
    Q_OBJECT
public:
    WkmsgForm();
    bool isModalFor(const QVariantList &args) const override;

    // The staff name beside a staff input (tsalesno, salesno, chsalesno).
    QLineEdit *staffName(const QString &field) const { return m_names.value(field); }

protected:
    void onOpened(const QVariantList &args) override;
    void browse() override;

private:
    friend FormDecl wkmsgDecl(WkmsgForm *form);
    void afterNew();
    bool leaveDate();
    bool prepareSave();
    QString takeNumber();
    void refreshStaffNames();

    QHash<QString, QLineEdit *> m_names;
    bool m_adding = false;
};

} // namespace vm::comms

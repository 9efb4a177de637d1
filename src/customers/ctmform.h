#pragma once
// The customer form ctm: a document form over ctm_v whose line views are the customer's detail
// rows (items, contacts, talk records, pitched products and the talk header), edited by the
// detail windows it opens by name. Its rules live in customerrules.h.

#include "framework/shapes.h"

namespace vm::customers {

class CustomerForm;
// The form's declaration; its button steps are wired when the form is given.
FormDecl customerDecl(CustomerForm *form = nullptr);

class CustomerForm : public docform
{
    Q_OBJECT
public:
    CustomerForm();

    // Line views in the order the save writes them.
    enum Line { Items = 1, Contacts, Talks, Products, Header };

    // The form's running-number switch as it was read at opening.
    bool runningNumbers() const { return m_running; }

protected:
    void onOpened(const QVariantList &args) override;
    void browse() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    friend FormDecl customerDecl(CustomerForm *form);
    void followMode();
    void copyCaptions();
    void goToCustomer(const QString &code);
    bool beforeSave();
    bool beforeDelete();
    void deleteWithTalkProducts();
    void dial();
    void pickAddress(bool invoice);
    void openDetail(const QString &name);
    void fieldChanged(const QModelIndex &from, const QModelIndex &to);

    bool m_running = false;
    QString m_prefix;
};

} // namespace vm::customers

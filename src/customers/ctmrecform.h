#pragma once
// The talk-record form ctmrec: a document form over the talk headers ctmrec_v whose five line
// views (contacts, talk log, pitched, competing and existing products) are grids on its pages,
// with its lookups: the browse window lookctmrecbrs, the query window recsfmt with its hit list
// lookrec, and the memo window recform. The grids share the customer detail windows' columns
// and rules (ctmdetails.h).

#include "framework/shapes.h"

#include <QSqlDatabase>

namespace vm::customers {

FormDecl talkRecordDecl();

class TalkRecordForm : public docform
{
    Q_OBJECT
public:
    TalkRecordForm();

    // Line views in the order the save writes them.
    enum Line { Contacts = 1, Talks, Products, Competing, Existing };

protected:
    void onOpened(const QVariantList &args) override;
    void browse() override;

private:
    bool mayChange(bool deleting);
    void codeChanged();
    void copyFromCustomer(const QString &code);
    void cutJobTitle();
    void showPartnerName();
    void dropBlankProducts();

    QString m_lastCopied;
};

// The talk-record query: the headers whose search field holds the text, as the hit list's rows
// (ctmno, ctmname, mcontact, tel1, fax1, ctmname2, addressc, salesno) in that field's order.
struct TalkQuery {
    QString code, name, contact, sales, phone, fax, company, address;
};
// The first filled search: "" for none, the code for search 1, else the hit list's view.
struct TalkQueryResult {
    QString code;
    std::unique_ptr<db::BufferedView> hits;
};
TalkQueryResult runTalkQuery(const QSqlDatabase &db, const TalkQuery &q);

void registerTalkRecords();

} // namespace vm::customers

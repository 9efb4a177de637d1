#pragma once
// The search windows of deposits and refunds. Each pair is one DocumentSearchDecl, from which
// registerDocumentSearch() registers the number picker, the search window, its result list and
// the browse window:
//
//   seekorprepay / seekrevoke         pick list over orprepay_sv / revoke_sv: number and date
//   orprepaysfmt / revokesfmt         a typed number at once, else the documents of a date range
//                                     (of one booking when given) with their booking's customer
//   lookorprepay / lookrevoke         the result list of that search
//   lookorprepaybrs / lookrevokebrs   browse of every document with its booking and handler,
//                                     seven sorts, the date sorted by its shown text

#include "framework/searchwindow.h"

class QDateEdit;
class QLineEdit;

namespace vm::payments {

struct DocumentSearchDecl {
    QString table;          // orprepay, revoke
    QString key;            // orpno, rvkno
    QString picker;         // seekorprepay, seekrevoke
    QString pickerView;     // orprepay_sv, revoke_sv
    QString pickerTitle;
    QString search;         // orprepaysfmt, revokesfmt
    QString searchTitle;
    QString keyCaption;     // of the search's number input
    QString rangeCaption;   // the label of the date range
    QString hitList;        // lookorprepay, lookrevoke
    QString hitListTitle;
    QString browse;         // lookorprepaybrs, lookrevokebrs
    QString browseTitle;
    QString numberCaption;  // 預收單號, 取消單號
    QString dateCaption;    // 預收日期, 取消日期
};

DocumentSearchDecl depositSearchDecl();
DocumentSearchDecl refundSearchDecl();
void registerDocumentSearch(const DocumentSearchDecl &d);

class DocumentSearch : public lookupwindow
{
    Q_OBJECT
public:
    explicit DocumentSearch(const DocumentSearchDecl &decl);
    fgetkey *numberInput() const { return m_number; }
    fgetkey *bookingInput() const { return m_booking; }
    QLineEdit *customerBox() const { return m_ctmno; }
    QLineEdit *nameBox() const { return m_name; }
    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    void ok() override;
    void cancel() override;
    void leaveNumber();
    void leaveBooking();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    DocumentSearchDecl m_decl;
    fgetkey *m_number = nullptr;
    fgetkey *m_booking = nullptr;
    QLineEdit *m_ctmno = nullptr;
    QLineEdit *m_name = nullptr;
    QDateEdit *m_from = nullptr;
    QDateEdit *m_to = nullptr;
};

} // namespace vm::payments

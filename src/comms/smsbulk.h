#pragma once
// smsgctm "客戶整批簡訊發送" (menu cell 6,20): modeless. "查詢資料" fills the bulk list with the
// customers in the number range and the filters (category, postal code, address text); the list
// lives in the window only (客戶代號, 行動電話 and 發送 editable; a typed customer number refills its
// row from the customer file). "發送簡訊" keeps the ticked rows with a number and a mobile number
// and sends the text to each in list order through the gateway client (bulksend.h), with
// progress and a stop button; "結束作業" closes the window. mailctm below is its mail twin.

#include "framework/stdforms.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vm {

class pchoice_w;

class BulkRun;
class textget;

class smsgctm : public stdforms
{
    Q_OBJECT
public:
    explicit smsgctm(QWidget *parent = nullptr);

    // "from", "to", "areano", "address".
    QLineEdit *box(const QString &name) const;
    QComboBox *category() const { return m_category; }
    textget *text() const { return m_text; }
    QTableWidget *list() const { return m_list; }
    // "query", "delete", "toggle", "send", "stop", "quit".
    QPushButton *button(const QString &name) const;
    QLabel *status() const { return m_status; }
    bool sending() const;

    void query();
    void deleteRow();
    void toggleAll();
    void send();

    QLineEdit *subject() const { return m_subject; }

protected:
    // mail: the bulk mail window (addresses from `email`, the subject, sent at once).
    smsgctm(bool mail, QWidget *parent);
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    void refillRow(int row);
    void addRow(const QStringList &values);
    void finishRun(int sent, bool stopped);

    bool m_mail = false;
    QLineEdit *m_subject = nullptr;
    pchoice_w *m_range = nullptr;
    QLineEdit *m_from = nullptr, *m_to = nullptr, *m_areano = nullptr, *m_address = nullptr;
    QComboBox *m_category = nullptr;
    textget *m_text = nullptr;
    QTableWidget *m_list = nullptr;
    QLabel *m_status = nullptr;
    QList<QPushButton *> m_buttons;
    BulkRun *m_run = nullptr;
    bool m_filling = false;
};

// mailctm "客戶整批郵件發送" (menu cell 6,23): the same window over `email`, with "主旨"; "E-Mail"
// sends one mail at once to each kept row (commsmail.h), the text's line ends made CR LF.
class mailctm : public smsgctm
{
    Q_OBJECT
public:
    explicit mailctm(QWidget *parent = nullptr) : smsgctm(true, parent) {}
};

} // namespace vm

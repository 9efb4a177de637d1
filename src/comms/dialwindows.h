#pragma once
// The dial windows over the telephony program's tables (telephony.h):
//
//   callout   "電話撥號群組視窗": modal, over the dial list the customer form made (a temporary
//             table of the opener's connection, its alias among the arguments): one row per
//             number with a dial button; the close button.
//   phonecall "電話撥號視窗": modal dial pad: the number "撥出號碼" with its keys, "撥號", the
//             customer search "查客戶" filling the number and the list with the customer's
//             numbers, "清除", the editable list with a dial button per row, "離開" (sets
//             _xtelstatus to 0).
//
// Neither applies rights of its own.

#include "framework/stdforms.h"

#include <QSqlDatabase>

class QLineEdit;
class QTableWidget;
class QAbstractButton;

namespace vm::comms {

class callout : public stdforms
{
    Q_OBJECT
public:
    explicit callout(QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    QTableWidget *list() const { return m_list; }
    // The dial button of row n.
    QAbstractButton *dialButton(int row) const;

protected:
    void buildControls() override;
    // Arguments: the dial list's alias, the opener's data session.
    void onInit(const QVariantList &args) override;

private:
    QTableWidget *m_list = nullptr;
};

class phonecall : public stdforms
{
    Q_OBJECT
public:
    explicit phonecall(QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    QLineEdit *number() const { return m_number; }
    QLineEdit *searchInput(int n) const { return m_search[n]; }   // 0 代號, 1 名稱, 2 電話, 3 公司地址
    QTableWidget *list() const { return m_list; }
    QAbstractButton *dialButton(int row) const;
    // The numbers of the list (blank rows left out).
    QStringList numbers() const;

    void pressKey(const QString &key);   // "0".."9", "*", "#"
    void dial();                          // "撥號"
    void findCustomer();                  // "查客戶"
    void clear();                         // "清除"
    void leave();                         // "離開"
    // The number and list of a chosen customer (the rule of the customer's numbers).
    void takeCustomer(const QString &ctmno);

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    void setRows(const QStringList &numbers);
    void addRow(const QString &number);
    void keepBlankRow();

    QLineEdit *m_number = nullptr;
    QLineEdit *m_search[4] = {};
    QTableWidget *m_list = nullptr;
    QSqlDatabase database() const;
    QObject *m_session = nullptr;
};

void registerDialWindows();

} // namespace vm::comms

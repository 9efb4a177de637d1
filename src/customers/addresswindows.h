#pragma once
// The windows over the address tree:
//   getaddr   "地址輸入法": composes an address text from level picks and word buttons; modal,
//             opened by the address buttons of the customer, staff and booking forms (with the
//             opener's data session, else the store's connection); answers the text, or "" when
//             cancelled.
//   seekcity1 "縣市資料瀏覽": the level pick list over the nodes its opener offers; answers the
//             27-character level pick text, or "NOSHOW".
//   addredit  "全省地址維護處理": loads the children of one node into a working list and saves
//             the ticked rows (menu 7,9; modeless; a private session).
//   addrtran2 "全省地址轉檔處理": converts the postal authority's table into oaddr.dbf.
//   addrtran  "全省地址匯入系統": replaces the tree by a tree file; answers "1" when it did.

#include "customers/addresstree.h"
#include "framework/stdforms.h"

#include <QPointer>
#include <QSqlDatabase>

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace vm::db {
class DataSession;
}

namespace vm::customers {

// Opens seekcity1 over the nodes; answers the level pick text or "NOSHOW".
QString pickAddressNode(const QList<AddressNode> &nodes);

class getaddr : public stdforms
{
    Q_OBJECT
public:
    explicit getaddr(QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    QLineEdit *addressBox() const { return m_text; }
    QAbstractButton *button(const QString &name) const;   // "city", "area", "road", "ok", "cancel", or a word

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    void pickLevel(int level);
    void backToText();

    QSqlDatabase m_db;
    QLineEdit *m_text = nullptr;
    QList<QAbstractButton *> m_buttons;
    QString m_city, m_area;      // the remembered serials
    QString m_roadCode;          // the postal code the last road pick put in front
};

class seekcity1 : public stdforms
{
    Q_OBJECT
public:
    explicit seekcity1(QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }
    QTableWidget *list() const { return m_list; }
    void pick();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableWidget *m_list = nullptr;
    QList<AddressNode> m_nodes;
};

class addredit : public stdforms
{
    Q_OBJECT
public:
    explicit addredit(QWidget *parent = nullptr);
    ~addredit() override;

    enum Column { Serial, Parent, Name, Code, Tick, Remark, Columns };
    QTableWidget *list() const { return m_list; }
    QLineEdit *cityBox() const { return m_cityBox; }
    QLineEdit *areaBox() const { return m_areaBox; }
    QPushButton *button(const QString &name) const;   // load, save, quit, import, convert, insert, delete, copy
    // The picks of the two name boxes (as a double click does).
    void pickCity();
    void pickArea();
    void load();
    void save();
    QString parentSerial() const { return !m_area.isEmpty() ? m_area : m_city; }

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addRow(const AddressNode &node, int at = -1);
    void resetList();
    QList<AddressEditRow> rows() const;

    db::DataSession *m_session = nullptr;
    QLineEdit *m_cityBox = nullptr, *m_areaBox = nullptr;
    QTableWidget *m_list = nullptr;
    QList<QPushButton *> m_buttons;
    QString m_city, m_area;
};

// The conversion (convert true) or the import window.
class addrtranwindow : public stdforms
{
    Q_OBJECT
public:
    addrtranwindow(bool convert, QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    QLineEdit *fileBox() const { return m_file; }
    QPushButton *button(const QString &name) const;   // browse, run, quit
    void run();
    // The file chooser of "瀏覽" (prompt, open-button caption); tests replace it.
    static std::function<QString(QWidget *, const QString &, const QString &)> &filePicker();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    bool m_convert;
    QLineEdit *m_file = nullptr;
    QList<QPushButton *> m_buttons;
};

void registerAddressWindows();

} // namespace vm::customers

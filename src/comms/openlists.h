#pragma once
// The open message and to-do lists and their row editors (one class each, two declarations each):
//
//   registry   "電話留言查詢系統"  the messages not closed (svevent, clsmark <> 1)
//   wkregistry "待辦事項查詢系統"  the to-dos not closed (wkmsg, okmark <> 1)
//     modal, mode 3, no rights; a local copy of the open rows read again at each query, thinned
//     by the staff code, two case-sensitive contains filters and an exact age in days; rows
//     coloured by impmark through prgb0 .. prgb9 (properties a site script may change before the
//     first query); a click in the 結案 column opens the row editor on that row ("EDI"), then the
//     query runs again. 撥電話 (messages) opens phonecall; 程式調整 the adjust window, hidden
//     under hide_adjust_buttons like every adjust button.
//
//   newsvevent "客服記錄單建立系統" / newwkmsg "待辦事項建立系統" (form set newsvevent both)
//     modal, mode 3: the row's inputs (a form declaration, see roweditor); 存檔 writes the fields edited here, and only those, to the
//     stored record found by its row id, in one write transaction ("S 處理完成"; a record gone
//     meanwhile is named and nothing is written); 取消 drops the edits.
//
// The editor gets the row through the list (OpenRow among the opening arguments).

#include "framework/formdecl.h"
#include "framework/stdforms.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QStringList>
#include <QVariantHash>

class QLineEdit;
class QTableWidget;
class QComboBox;
class QAbstractButton;

namespace vm::comms {

// The list's copy of one row, shared with its editor.
class OpenRow : public QObject
{
    Q_OBJECT
public:
    qint64 id = -1;
    QVariantHash values;
};

struct OpenListDecl {
    QString name, title, table, closedField, editor, numberCaption;
    QStringList staffCaption;         // the staff box's label
    QString text1Field, text1Caption, text2Field, text2Caption;
    bool dial = false;
    // Columns: field (or "@name:<staff field>", "@memo:<field>"), header.
    QList<QPair<QString, QString>> columns;
};

class openlist : public stdforms
{
    Q_OBJECT
    Q_PROPERTY(QString prgb0 MEMBER prgb0)
    Q_PROPERTY(QString prgb1 MEMBER prgb1)
    Q_PROPERTY(QString prgb2 MEMBER prgb2)
    Q_PROPERTY(QString prgb3 MEMBER prgb3)
    Q_PROPERTY(QString prgb4 MEMBER prgb4)
    Q_PROPERTY(QString prgb5 MEMBER prgb5)
    Q_PROPERTY(QString prgb6 MEMBER prgb6)
    Q_PROPERTY(QString prgb7 MEMBER prgb7)
    Q_PROPERTY(QString prgb8 MEMBER prgb8)
    Q_PROPERTY(QString prgb9 MEMBER prgb9)
public:
    explicit openlist(const OpenListDecl &decl, QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    QString prgb0 = QStringLiteral("255,255,255"), prgb1 = QStringLiteral("255,255,255"),
            prgb2 = QStringLiteral("255,255,255"), prgb3 = QStringLiteral("255,255,255"),
            prgb4 = QStringLiteral("255,148,40"), prgb5 = QStringLiteral("255,184,113"),
            prgb6 = QStringLiteral("104,255,180"), prgb7 = QStringLiteral("255,255,151"),
            prgb8 = QStringLiteral("255,155,205"), prgb9 = QStringLiteral("255,0,0");

    QLineEdit *days() const { return m_days; }
    QComboBox *staff() const { return m_staff; }
    QLineEdit *text1() const { return m_text1; }
    QLineEdit *text2() const { return m_text2; }
    QTableWidget *list() const { return m_list; }
    QAbstractButton *adjustButton() const { return m_adjust; }
    // The numbers shown, in order.
    QStringList numbers() const;
    // The colour of a row's background.
    QColor rowColour(int row) const;

    void query();             // 查詢資料
    void closeRow(int row);   // a click in the 結案 column

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    QColor colourOf(int impmark) const;
    QSqlDatabase database() const;

    OpenListDecl m_decl;
    QLineEdit *m_today = nullptr;
    QLineEdit *m_days = nullptr;
    QComboBox *m_staff = nullptr;
    QLineEdit *m_text1 = nullptr;
    QLineEdit *m_text2 = nullptr;
    QTableWidget *m_list = nullptr;
    QAbstractButton *m_adjust = nullptr;
    QList<qint64> m_ids;
    QList<QVariantHash> m_rows;
};

// A row editor, declared as every form is (framework/formdecl.h): its fields (FieldDecl, two
// label/input pairs a row, memos across the row; a shown name or a button beside an input) and
// its buttons (ButtonDecl, in the bottom row before 存檔 and 取消, which every row editor has), the
// steps declared with them (a field's enter and exit on its input's focus, a check box's leave
// after each click, a button's onClick), the table typing the values
// and the key (the record's number, never written). It edits the list's copy of the row
// (OpenRow among the opening arguments): each input shows the row's value and what the clerk
// changes goes back into that copy; 存檔 writes the fields changed here.
class roweditor : public stdforms
{
    Q_OBJECT
public:
    explicit roweditor(const FormDecl &decl, QWidget *parent = nullptr);
    ~roweditor() override;
    bool isModalWindow() const override { return true; }

    QWidget *box(const QString &field) const { return m_boxes.value(field); }
    QLineEdit *staffName(const QString &field) const { return m_names.value(field); }
    QAbstractButton *button(const QString &name) const { return m_buttons.value(name); }
    QStringList edited() const;
    QVariant value(const QString &field) const { return m_values.value(field); }
    // The field's value as edited here, shown in its input unless `show` is false (the input
    // itself gave it).
    void set(const QString &field, const QVariant &value, bool show = true);
    bool save();      // 存檔
    void cancel();    // 取消
    void history();   // 留言記錄
    void copyCustomer();
    void pickCustomer();   // the customer query window's answer as the customer code

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showValue(const QString &field);
    QSqlDatabase database() const;
    void refreshName(const QString &field);
    void pickDate(const QString &field);
    void wireInput(const FieldDecl &f, QWidget *w);
    QWidget *withBeside(const FieldDecl &f, QWidget *box);
    QAbstractButton *makeButton(const ButtonDecl &b, QWidget *parent);

    FormDecl m_decl;
    OpenRow *m_row = nullptr;
    QVariantHash m_values;
    QSet<QString> m_edited;
    QHash<QString, QWidget *> m_boxes;
    QHash<QString, QLineEdit *> m_names;
    QHash<QString, QAbstractButton *> m_buttons;
    class QObject *m_session = nullptr;
};

void registerOpenLists();

} // namespace vm::comms

#pragma once
// The search-and-pick window shape: criteria (key inputs with their name boxes, number boxes,
// date ranges, option groups) above a list of results in a detail grid without row buttons,
// and a row of buttons. The window opens in mode 3 with full rights, in the opener's data
// session (the DataSession among the opening arguments, else a private one), and keeps its list
// there under the declaration's alias, so the opener still holds the rows after it closes.
//
//   SearchDecl d;
//   d.name = "avair"; d.title = "查可訂房處理系統";
//   d.keys = {{"hstno", "房型編號", "housetype", "hstno", "seekhousetype", "hstname", {}, "hstname"}};
//   d.numbers = {{"hsqty", "房型人數", 6}};
//   d.ranges = {RangeDecl::dates("查詢範圍 從", "pchoice1")};
//   d.list = "house_tv"; d.listView = [] { return copyView("house_tv", "house", ...); };
//   d.columns = {tickColumn("bedqty", "選"), {"hsno", "客房編號"}, ...};  d.tick = "bedqty";
//   d.buttons = {{"querybtn", "查詢"}, {"okbtn", "選入"}, {"exitbtn", "離開"}};
//   d.buttons[0].onClick = [window] { window->search(); };
//
// A window subclasses searchwindow and declares each button's action with the button
// (ButtonDecl::onClick, run once the focused input's value is taken); "exitbtn" without an action
// releases the window, and a button with neither does nothing. The date ends and number boxes refuse a text that is no date
// or number with the framework's messages (the typed text stays, the focus too); the key input
// refuses a code that is not in its table ("此資料不在檔內").

#include "framework/formdecl.h"
#include "framework/reportwindow.h"
#include "framework/stdforms.h"
#include "framework/xbrowse.h"
#include "platform/db/queryresult.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSqlDatabase>
#include <QVariantHash>

#include <functional>
#include <optional>

class QAbstractButton;
class QBoxLayout;
class QDateEdit;
class QLineEdit;

namespace vm {

namespace db {
class BufferedView;
class DataSession;
}

class fgetkey;
class opkey;
class stextbox;

// A number box of whole numbers (digits only, `digits` wide), starting at 0.
struct NumberDecl {
    QString name;
    Caption caption;
    int digits = 6;
};

struct SearchDecl {
    QString name;               // the form set's name (its per-form script Scr_<name>)
    Caption title;
    QList<KeyDecl> keys = {};
    QList<NumberDecl> numbers = {};
    QList<RangeDecl> ranges = {};       // date ranges (RangeDecl::dates): both ends start on _xtoday
    QList<ChoiceDecl> choices = {};
    // The list: the alias in the session, and the definition opened under it when the session
    // does not hold a view of that alias with the columns the grid shows.
    QString list;
    std::function<db::ViewDef()> listView = {};
    QList<XColumn> columns = {};
    QString tick = {};          // the tick column that takes input (other tick columns only show)
    QList<ButtonDecl> buttons = {};
    QSize size = {};
    // Single date boxes (start on _xtoday) and count boxes (read-only, six digits), by name.
    QList<NumberDecl> dates = {};
    QList<NumberDecl> counts = {};
    bool modal = true;
    SessionKind session = SessionKind::Opener;
    int pxytype = 0;            // the framework's placement kind
};

// A tick column of a search list (a check box over a 0/1 field).
inline XColumn tickColumn(const QString &field, const QString &caption)
{
    XColumn c(field, caption);
    c.tick = true;
    return c;
}

class searchwindow : public stdforms
{
    Q_OBJECT
public:
    explicit searchwindow(const SearchDecl &decl, QWidget *parent = nullptr);

    bool isModalWindow() const override { return m_decl.modal; }
    const SearchDecl &decl() const { return m_decl; }

    db::DataSession *session() const { return m_session; }
    db::BufferedView *list() const { return m_list; }
    xbrowse *grid() const { return m_grid; }

    fgetkey *key(const QString &name) const;
    QLineEdit *nameBox(const QString &keyName) const;
    stextbox *number(const QString &name) const;
    pchoice_x *range(const QString &name) const;
    opkey *choice(const QString &name) const;
    QAbstractButton *button(const QString &name) const { return m_buttons.value(name); }

    stextbox *dateBox(const QString &name) const;
    QDate dateValue(const QString &name) const;
    void setDateValue(const QString &name, const QDate &date);
    QLineEdit *countBox(const QString &name) const;
    void setCount(const QString &name, int count);

    // The trimmed code of a key input; the value of a number box (0 when blank).
    QString keyValue(const QString &name) const;
    int numberValue(const QString &name) const;
    // The ends of a date range as they stand now (invalid: empty or no date).
    QDate dateFrom(const QString &range) const;
    QDate dateTo(const QString &range) const;

    // The list: emptied and filled with the rows (columns by name); the first row current.
    void fillList(const QList<QVariantHash> &rows);
    // The same with each row's values in the order of fields.
    void fillList(const QStringList &fields, const QList<QVariantList> &rows);
    // Every tick set to on; the rows whose tick is set, in list order; the unticked rows dropped.
    void setAllTicks(bool on);
    QList<int> tickedRows() const;
    bool isTicked(int row) const;
    void dropUnticked();
    // The key's name box shown again from its key.
    void refreshName(const QString &keyName);

protected:
    // Escape that no control took (a grid's open editor takes its own) closes the window as its
    // exit button does.
    void keyPressEvent(QKeyEvent *event) override;
    void buildControls() override;
    void onInit(const QVariantList &args) override;
    virtual void onOpened(const QVariantList &args) { Q_UNUSED(args) }
    // The tick of a row was set (by the clerk or a step), and a double click on a cell.
    virtual void ticked(int row) { Q_UNUSED(row) }
    virtual void cellDoubleClicked(int row, const QString &field) { Q_UNUSED(row) Q_UNUSED(field) }

private:
    QString tickField() const;
    void showFirstRow();   // the list on its first row, that row current in the grid

    SearchDecl m_decl;
    db::DataSession *m_session = nullptr;
    db::BufferedView *m_list = nullptr;
    xbrowse *m_grid = nullptr;
    QList<fgetkey *> m_keys;
    QList<stextbox *> m_numbers;
    QList<pchoice_x *> m_ranges;
    QList<opkey *> m_choices;
    QList<stextbox *> m_dates;
    QList<QLineEdit *> m_counts;
    QHash<QString, QAbstractButton *> m_buttons;
};

// Registers a search window subclass under a name: registerShape<Subclass>(name) does the same.

// The first row of `table` whose `key` (right-trimmed) equals `code`: the values of `fields` as
// c0, c1 ... in that order, as stored; not ok, with the store's reason, when it cannot be read.
[[nodiscard]] db::QueryResult readFirstRow(const QSqlDatabase &db, const QString &table, const QString &key, const QString &code,
                             const QStringList &fields);
// Its values in order, empty when there is none or the read failed (for a list cell, which shows
// no message).
QVariantList firstRowOf(const QSqlDatabase &db, const QString &table, const QString &key, const QString &code,
                        const QStringList &fields);
// The same for a window's boxes: a read that failed is shown with its reason and gives none.
QVariantList shownFirstRow(const QSqlDatabase &db, const QString &table, const QString &key, const QString &code,
                           const QStringList &fields);

// One way a lookup window finds rows: the condition `where` over the typed `value` (bound as
// :v) and the order of the rows.
struct LookupFilter {
    QString value;
    QString where;
    QStringList order = {};
};

// The shape of the small search windows that answer a key (the stay, booking, settlement,
// deposit and refund searches): code inputs and text boxes laid by the window, OK and cancel.
// Opened with the opener's preset answer (a text) and optionally its DataSession; modal, the
// inputs take typing. A window builds its inputs with the helpers below in buildControls() and
// declares the steps of leaving them (whenLeft): the shape runs them after the focus left.
class lookupwindow : public stdforms
{
    Q_OBJECT
public:
    using stdforms::stdforms;
    bool isModalWindow() const override { return true; }
    QAbstractButton *okButton() const { return m_ok; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    virtual void ok() = 0;
    // The preset answer again, and the window released.
    virtual void cancel();

    // A text cut or filled with blanks to `width` characters.
    static QString padded(const QString &text, int width);
    // Every widget enabled, or every one disabled.
    static void enableAll(const QList<QWidget *> &widgets, bool on);

protected:
    // args: the opener's preset answer (a text), and optionally its DataSession.
    void onInit(const QVariantList &args) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QSqlDatabase database() const;
    // A code input with its lookup (the order: the table's first tag on the key), `width` wide.
    fgetkey *codeInput(const QString &name, const QString &caption, const QString &picker,
                       const QString &table, const QString &key, int width);
    QLineEdit *textInput(const QString &name, int width);
    // The read-only boxes of a customer's code and name on one line ("客戶代號", "客戶名稱").
    void addCustomerLine(QBoxLayout *into, QLineEdit *&code, QLineEdit *&name);
    // A date range on one line: the caption, "從:" date1, "至:" date2.
    void addDateRange(QBoxLayout *into, const QString &caption, QDateEdit *&from, QDateEdit *&to);
    void addButtons(QBoxLayout *into);
    // After the focus left the code input (queued, so the next input has it): the step.
    void whenLeft(fgetkey *input, const std::function<void()> &step);
    // The boxes show `fields` of the first row of `table` whose `key` is `code` (each empty when
    // the code is blank or no row has it).
    void showRow(const QString &table, const QString &key, const QString &code, const QStringList &fields,
                 const QList<QLineEdit *> &boxes);
    // The rows of `table` that meet `where` (values bound by name), in `order`; the window owns them
    // until it closes.
    db::BufferedView *rows(const QString &table, const QString &where, const QVariantHash &binds,
                           const QStringList &order);
    // The rows of the first filter whose value is not blank (trimmed); null when all are blank.
    db::BufferedView *rowsOfFirstFilled(const QString &table, const QList<LookupFilter> &filters);
    // The hit list over the rows: its pick (not blank, not "NOSHOW") becomes the answer, padded to
    // `width`; otherwise the answer stays.
    void pickFrom(const QString &hitList, db::BufferedView *hits, int width);

    QPointer<db::DataSession> m_session;
    QString m_preset;
    QAbstractButton *m_ok = nullptr;
    QAbstractButton *m_cancel = nullptr;
    QList<db::BufferedView *> m_rows;

private:
    QHash<QObject *, std::function<void()>> m_leaveSteps;
};

// A lookup window over one document table (stays, bookings): a typed document number is the
// answer at once, else the first filled of the customer code (rows in stored order), the name
// (contained, by name) and the phone (tel1 or mobtel beginning with it, while its box is
// enabled) finds the documents, picked in the hit list; the answer padded to keyWidth.
struct CustomerSearchDecl {
    QString formSet; // the form set's name
    Caption title;
    QString table; // the documents: stay, orsalc
    QString key;   // their number: stayno, salcno
    QString keyCaption;
    QString picker;  // the number's pick list
    QString hitList; // the hit list over the rows found
    int keyWidth = 15;
    bool fixedSize = false; // no maximise and minimise buttons
};

class customersearch : public lookupwindow
{
    Q_OBJECT
public:
    explicit customersearch(const CustomerSearchDecl &decl);
    fgetkey *keyInput() const { return m_key; }
    fgetkey *customerInput() const { return m_customer; }
    QLineEdit *phoneInput() const { return m_phone; }
    QLineEdit *nameInput() const { return m_name; }
    void ok() override;

protected:
    // The inputs: number, customer code ("客戶編號"), then "客戶電話" and "客戶名稱".
    void buildControls() override;

private:
    CustomerSearchDecl m_decl;
    fgetkey *m_key = nullptr;
    fgetkey *m_customer = nullptr;
    QLineEdit *m_phone = nullptr;
    QLineEdit *m_name = nullptr;
};

} // namespace vm

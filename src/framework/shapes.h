#pragma once
// The window shapes. Each builds a window from its declaration (framework/formdecl.h): it makes
// and names the controls, lays them out, binds every input to its field and wires the command
// bar, the navigator, the key input, the browse list and the line grids, so a window is its
// declaration and, when it needs more, a subclass that adds its own steps in onOpened() (the
// worked example of docs/architecture.md, compiled in src/app/tests/tst_addwindow.cpp).
//
//   masterform   master-data form: command bar, navigator, key input, fields on pages, browse
//   docform      document form: a masterform whose master has line grids (saved forced, whole)
//   listform     list form: the list bar over one view edited whole in a grid
//   browsewindow browse window over a copy of a view: sort choice, quick find, pick
//   querywindow  query window: a key input and conditions; one row answers its key, several
//                open the hit list
//   hitlist      hit list over the query window's rows
//
// registerShape() makes a declared window openable by its name through the form factory.

#include "framework/cmdmenu.h"
#include "framework/cmdmenu2.h"
#include "framework/controls.h"
#include "framework/formdecl.h"
#include "framework/fpointer.h"
#include "framework/stdforms.h"

#include <QDate>
#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QAbstractItemModel;
class QComboBox;
class QSqlDatabase;
class QGridLayout;
class QLabel;
class QLineEdit;
class QSortFilterProxyModel;
class QTimer;
class QToolButton;

namespace vm {

namespace db {
class BufferedView;
class DataSession;
struct TableDef;
}

// The session a window works in: the DataSession among the opening arguments when the
// declaration takes the opener's, else a private one (Init mode 2) that the window owns.
db::DataSession *shapeSession(SessionKind kind, const QVariantList &args, QObject *owner);

// The input of a declared field with its caption label (kept in `labels` by field), named by its
// field and laid into `grid` at the cursor (row, col) of `columns` label/input pairs a row, which
// it moves on: what the master-data forms and the detail windows build. `pickDate` is the step of
// a date's calendar button; `beside` may wrap a text, code or combo input with widgets of its own.
// An input declared beside another field's or in a block of its own (FieldDecl::besideField,
// ownBlock) gets no caption and no cell: it stays a child of `parent` for the caller to place.
QWidget *makeFieldInput(const FieldDecl &f, QWidget *parent, QGridLayout *grid, int &row, int &col,
                        int columns, QHash<QString, QLabel *> &labels,
                        const std::function<void(const QString &field)> &pickDate,
                        const std::function<QWidget *(QWidget *box)> &beside = {});
// A declared button: a push button, or a tool button as wide as its text (ButtonDecl::toolButton),
// named, captioned and with its tip; a click hands its declaration to `clicked`.
QAbstractButton *makeDeclaredButton(const ButtonDecl &b, QWidget *parent,
                                    const std::function<void(const ButtonDecl &b)> &clicked);
// The text of a read-only input that shows another table's value (FieldDecl::source) for a code:
// `f.field` of the lookup's table (lookup.pshowselect) in its first row whose lookup.pshowkey
// (right-trimmed with trimmedKeys) is the code, in the field's picture (f.decimals places when
// set); the empty value's text for a blank code or no such row, and for a read that failed, whose
// warning goes into *failure when it is still empty. None when the table or field is unknown.
std::optional<QString> sourceText(const QSqlDatabase &db, const FieldDecl &f, const QString &code,
                                  bool trimmedKeys, QString *failure = nullptr);
// A tool button named `name` with the text `zh`, or `en` under english_ui (the OK, cancel and
// close buttons of the query and lookup windows).
QToolButton *textToolButton(QWidget *parent, const QString &name, const QString &zh, const QString &en);
// A code list's items: a blank item first, then the shown columns of each row joined by a blank
// (each part trimmed with trimShown), in the order columns and then stored order; values holds
// the stored value column of each item, the blank first. failure is the warning of a list that
// cannot be read (then only the blank item).
struct CodeList {
    QStringList items;
    QStringList values;
    QString failure;
};
[[nodiscard]] CodeList readCodeList(const QSqlDatabase &db, const QString &table, const QString &valueColumn,
                                    const QStringList &shown, const QStringList &order, bool trimShown);
// A combo's items from the code list of a field (FieldDecl::listTable, read in `db`): listShow
// (else listField) in listOrder (else listField), as readCodeList gives them; the caller keeps
// values and shows failure.
[[nodiscard]] CodeList fillCodeList(QComboBox *box, const QSqlDatabase &db, const db::TableDef &t,
                                    const FieldDecl &f, bool trimShown);

class masterform : public stdforms
{
    Q_OBJECT
public:
    explicit masterform(const FormDecl &decl, QWidget *parent = nullptr);
    ~masterform() override;

    const FormDecl &decl() const { return m_decl; }
    bool isModalWindow() const override { return m_decl.modal; }

    db::DataSession *session() const { return m_session; }
    db::BufferedView *master() const { return m_master; }
    cmdmenu *bar() const { return m_bar; }
    CommandBar *commands() const { return m_bar ? m_bar->bar() : nullptr; }
    fpointer *navigator() const { return m_nav; }
    fgetkey *keyInput() const { return m_key; }
    stdpage *pages() const { return m_pages; }
    fhelp *helpStrip() const { return m_help; }
    // The control of a declared field (its object name), or null.
    QWidget *input(const QString &field) const { return m_inputs.value(field); }
    // The caption beside a declared field's input, or null when it has none.
    QWidget *captionOf(const QString &field) const { return m_labels.value(field); }
    template<class W>
    W *input(const QString &field) const { return qobject_cast<W *>(input(field)); }
    // The caption label of a declared field (null for inputs that carry their own caption).
    QLabel *label(const QString &field) const { return m_labels.value(field); }
    // A declared button by its name, or null.
    QAbstractButton *button(const QString &name) const { return m_buttons.value(name); }
    // Line grid n (1-based) of a document form (null for a line view without a grid), and its view.
    xbrowse *lineGrid(int n) const { return m_grids.value(n - 1); }
    db::BufferedView *lineView(int n) const;

    // What failed to bind when the window opened (empty when every field found its column).
    QStringList bindErrors() const { return m_bindErrors; }

    // Adds a block of the window's own below the fields (above the pages and grids).
    void addBlock(QWidget *block);
    // Shows again the values the read-only inputs look up in another table (FieldDecl::source)
    // or work out from the row (FieldDecl::value).
    void refreshLookups();
    // The calendar button of a date input: the date picked in the calendar window "萬年曆"
    // (invalid when closed without one). Tests replace it so that nothing blocks.
    static std::function<QDate(QWidget *parent, const QDate &shown)> &calendarPicker();
    // The calendar button's step: in modes 1 and 3 the picked date goes into the field, and the
    // focus into its input.
    void pickDate(const QString &field);
    // After a pick window that a button without focus opened: the focus goes to the input the
    // pick was for, when it takes the focus.
    static void focusAfterPick(QWidget *box);

    // The first declared input that takes the focus while adding or editing (the key input when
    // it is open); the framework's choice otherwise.
    QWidget *firstInput() const override;
    // After New under a declared key input policy (FormDecl::keyEntry): the focus in the key input
    // when it is enabled, else in the input of keyEntry.otherwise, else in the first input. The
    // shape does it after the form's own steps of New; a form that fills the new document further
    // afterwards calls it again.
    void focusNewEntry();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;
    // Tab and Backtab from a declared input go to the next declared input that takes the focus,
    // in the order of the declaration, showing its page when it lies on another.
    bool focusNextPrevChild(bool next) override;
    // After the shape wired the window: the window's own steps.
    virtual void onOpened(const QVariantList &args) { Q_UNUSED(args) }
    // The browse button: the browse window (or the picker), then the master positioned on the
    // answered key.
    virtual void browse();
    // The query button: the query window, then the master on the answered key.
    virtual void query();
    // Goes to the row whose key is `key` (trailing blanks ignored), else to the first row.
    void goToKey(const QString &key);

private:
    QWidget *makeInput(const FieldDecl &f, QWidget *parent, QGridLayout *grid, int &row, int &col);
    void bindInputs();
    void linkLines();
    void fillLists();
    QAbstractButton *makeButton(const ButtonDecl &b, QWidget *parent);
    // A declared button was clicked: its action (ButtonDecl::onClick), else the window it names
    // opens (no arguments).
    void buttonClicked(const ButtonDecl &b);

    FormDecl m_decl;
    db::DataSession *m_session = nullptr;
    QPointer<db::BufferedView> m_master;
    QList<QPointer<db::BufferedView>> m_lineViews;
    cmdmenu *m_bar = nullptr;
    fpointer *m_nav = nullptr;
    fgetkey *m_key = nullptr;
    stdpage *m_pages = nullptr;
    fhelp *m_help = nullptr;
    QHash<QString, QWidget *> m_inputs;
    QHash<QString, QLabel *> m_labels;
    QHash<QString, QAbstractButton *> m_buttons;
    QHash<QString, QStringList> m_listValues;   // stored values of combos filled from a table
    QList<xbrowse *> m_grids;
    int m_blockIndex = -1;
    QStringList m_bindErrors;
    void wireDeclaredSteps();
    // The key input enabled or not as the declared policy has it in the present mode.
    void applyKeyEntry();
    void collectTabOrder();
    QWidget *pageOf(const QWidget *w) const;
    QList<QWidget *> pageControls(QWidget *page) const;
    // Ctrl+Tab and Ctrl+Shift+Tab: the next (previous) page of the page frame comes to the front
    // with the focus on its first control.
    void turnPage(int step);
    QWidget *firstOnPage(QWidget *page) const;
    QList<QPointer<QWidget>> m_tabOrder;   // the key input, then the declared inputs
    bool m_pageFocusPending = false;       // the page coming to the front takes the focus
};

// A document form is a master form with line grids; the declaration's lines make it one.
using docform = masterform;

class listform : public stdforms
{
    Q_OBJECT
public:
    explicit listform(const ListDecl &decl, QWidget *parent = nullptr);

    const ListDecl &decl() const { return m_decl; }
    bool isModalWindow() const override { return m_decl.modal; }

    db::DataSession *session() const { return m_session; }
    db::BufferedView *view() const { return m_view; }
    cmdmenu2 *listBar() const { return m_bar; }
    xbrowse *grid() const { return m_grid; }

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;
    virtual void onOpened(const QVariantList &args) { Q_UNUSED(args) }

private:
    ListDecl m_decl;
    db::DataSession *m_session = nullptr;
    QPointer<db::BufferedView> m_view;
    cmdmenu2 *m_bar = nullptr;
    xbrowse *m_grid = nullptr;
};

class browsewindow : public stdforms
{
    Q_OBJECT
public:
    explicit browsewindow(const BrowseDecl &decl, QWidget *parent = nullptr);
    ~browsewindow() override;

    bool isModalWindow() const override { return true; }
    const BrowseDecl &decl() const { return m_decl; }
    showgrid *grid() const { return m_grid; }
    combo *sortChoice() const { return m_sort; }
    QLineEdit *findBox() const { return m_find; }
    db::BufferedView *rows() const { return m_rows; }

    // Rows shown, and the key of row n of the present order.
    int rowCount() const;
    QString keyAt(int row) const;
    // Orders the rows by sort choice n (0-based) and highlights its column.
    void sortBy(int n);
    // A text of the sort choice (chosen or typed): the highlight goes; a caption of an option or
    // of the typed sorts orders by its field and highlights it; the first row in every case.
    void sortByCaption(const QString &caption);
    // The grid column highlighted as the sort column (-1: none, or highlightSort is off).
    int highlightedColumn() const;
    // Goes to the first row whose sort field is at or after the text (trimmed; blank: the first
    // row); past the end (no row chosen) when there is none. Text columns compare in Big5 order,
    // others by their type.
    void quickFind(const QString &text);

protected:
    void buildControls() override;
    // Arguments: the start key (the row shown first), top, left; with rowsFromOpener the
    // BufferedView whose rows are shown (a QObject among the arguments).
    void onInit(const QVariantList &args) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BrowseDecl m_decl;
    std::unique_ptr<db::BufferedView> m_view;
    QPointer<db::BufferedView> m_rows;
    showgrid *m_grid = nullptr;
    combo *m_sort = nullptr;
    QLineEdit *m_find = nullptr;
    QSortFilterProxyModel *m_sorted = nullptr;
    QAbstractItemModel *m_paged = nullptr;   // BrowseDecl::pagedTable: the rows read in pages
    QTimer *m_placing = nullptr;             // the paged rows placed once the window is idle
    QString m_snapshotName;
    bool m_snapshot = false;
    static int s_openSnapshots;
    void openPaged();
    void closeSnapshot();
    // Paged rows shown at an estimated place after a seek moved to their true place, the grid
    // scrolled with them (it shows the same rows).
    void placeRows();
    // followAnswer: the rows positioned on the answer so far (the first row when none has it);
    // a click makes a row's key the answer.
    void goToAnswer();
    void wireFollowAnswer();
    QAbstractItemModel *shownRows() const;
    // Orders the rows by the sort (none: the order stays) and marks its column; the first row.
    void applySort(const BrowseSort *sort);
};

class querywindow : public stdforms
{
    Q_OBJECT
public:
    explicit querywindow(const QueryDecl &decl, QWidget *parent = nullptr);
    ~querywindow() override;

    bool isModalWindow() const override { return true; }
    const QueryDecl &decl() const { return m_decl; }
    fgetkey *keyInput() const { return m_key; }
    QLineEdit *condition(int n) const { return m_conditions.value(n); }   // 0-based
    QAbstractButton *okButton() const { return m_ok; }
    QAbstractButton *cancelButton() const { return m_cancel; }

    // The answer of OK (also the window's result): the padded key, or what the query found.
    void ok();
    void cancel();

protected:
    void buildControls() override;
    // Arguments: the opener's data session, optionally.
    void onInit(const QVariantList &args) override;

private:
    void updateEnabled();

    QueryDecl m_decl;
    db::DataSession *m_session = nullptr;
    fgetkey *m_key = nullptr;
    QList<QLineEdit *> m_conditions;
    QSet<const QLineEdit *> m_typed;   // the inputs whose text was typed (not filled by a picker)
    QAbstractButton *m_ok = nullptr;
    QAbstractButton *m_cancel = nullptr;
};

class hitlist : public stdforms
{
    Q_OBJECT
public:
    explicit hitlist(const HitListDecl &decl, QWidget *parent = nullptr);

    bool isModalWindow() const override { return true; }
    const HitListDecl &decl() const { return m_decl; }
    showgrid *grid() const { return m_grid; }

protected:
    void buildControls() override;
    // Arguments: the rows to show (a db::BufferedView as a QObject).
    void onInit(const QVariantList &args) override;

private:
    HitListDecl m_decl;
    showgrid *m_grid = nullptr;
};

// Registration of declared windows with the form factory under the declaration's name.
void registerShape(const FormDecl &decl);
void registerShape(const QueryDecl &decl);
void registerShape(const HitListDecl &decl);
void registerShape(const ListDecl &decl);
void registerShape(const BrowseDecl &decl);
// A subclass of a shape: registerShape<RoomForm>("house").
template<class Form>
void registerShape(const QString &name);

} // namespace vm

#include "framework/formfactory.h"

template<class Form>
void vm::registerShape(const QString &name)
{
    FormFactory::instance().registerForm(name, [] { return new Form; });
}

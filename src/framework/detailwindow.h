#pragma once
// detailwindow: a small modal window that edits part of the current record of the form that
// opened it (detail grids, memo editors, user-defined values). It has no open tables of its own:
// its inputs and its grid are bound to views of the opener's data session, so what it changes
// stays in the opener's buffers until the opener saves it, and the opener's undo throws it away.
//
// Opening arguments: the opener's mode as its number (pcondflag) and the opener's DataSession.
// The mode is fixed at opening: only adding (1) and editing (3) take input; in any other mode the
// window only shows. One close button closes it; a window declared with confirm and cancel
// (a memo editor) has those two instead and runs confirmed() on confirm.
//
//   DetailDecl d;
//   d.name = "ctmcitem";  d.formSet = "ctmitem";  d.title = "聯絡資料建立處理";
//   d.gridView = "ctmcitem_uv";  d.gridColumns = {...};
//   registerShape(d);

#include "framework/formdecl.h"
#include "framework/stdforms.h"

#include <QHash>
#include <QPointer>

class QAbstractButton;
class QGridLayout;
class QLabel;

namespace vm {

namespace db {
class BufferedView;
class DataSession;
}
class xbrowse;

struct DetailDecl {
    QString name;               // registered under it
    QString formSet = {};       // the form set's name (per-form script, entry line); name when empty
    Caption title;
    // The inputs: fields of the current row of `view` (an alias of the opener's session).
    QString view = {};
    QList<FieldDecl> fields = {};
    int columns = 2;            // label/input pairs per row
    // A line grid over this view of the session, below the inputs (none when empty).
    QString gridView = {};
    QList<XColumn> gridColumns = {};
    // Inputs under the grid, bound to the current row of belowView.
    QString belowView = {};
    QList<FieldDecl> belowFields = {};
    Caption note = {};          // a line of text under the grid
    bool confirmCancel = false; // confirm and cancel buttons instead of one close button
    QSize size = {};
};

class detailwindow : public stdforms
{
    Q_OBJECT
public:
    explicit detailwindow(const DetailDecl &decl, QWidget *parent = nullptr);

    bool isModalWindow() const override { return true; }
    const DetailDecl &decl() const { return m_decl; }
    db::DataSession *session() const { return m_session; }
    db::BufferedView *view() const { return m_view; }
    db::BufferedView *belowView() const { return m_below; }
    xbrowse *grid() const { return m_grid; }
    QWidget *input(const QString &field) const { return m_inputs.value(field); }
    template<class W>
    W *input(const QString &field) const { return qobject_cast<W *>(input(field)); }
    QLabel *label(const QString &field) const { return m_labels.value(field); }
    QAbstractButton *closeButton() const { return m_close; }
    QAbstractButton *confirmButton() const { return m_confirm; }
    QAbstractButton *cancelButton() const { return m_cancel; }
    // Whether the window takes input (fixed at opening).
    bool takesInput() const;
    // Shows again the values read-only inputs look up in another table (FieldDecl::source).
    void refreshLookups();
    // The calendar button of a date input: in modes 1 and 3 the picked date goes into the field.
    void pickDate(db::BufferedView *view, const QString &field);

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;
    // After the shape bound the window: the window's own steps.
    virtual void onOpened(const QVariantList &args) { Q_UNUSED(args) }
    // The confirm button (windows declared with confirm and cancel); closes by default.
    virtual void confirmed() { release(); }

private:
    QWidget *makeInput(const FieldDecl &f, QWidget *parent, QGridLayout *grid, int &row, int &col, bool below);
    void fillList(const FieldDecl &f);
    void bindFields(const QList<FieldDecl> &fields, db::BufferedView *view);

    DetailDecl m_decl;
    db::DataSession *m_session = nullptr;
    QPointer<db::BufferedView> m_view;
    QPointer<db::BufferedView> m_below;
    xbrowse *m_grid = nullptr;
    QHash<QString, QWidget *> m_inputs;
    QHash<QString, QLabel *> m_labels;
    QHash<QString, QStringList> m_listValues;
    QAbstractButton *m_close = nullptr;
    QAbstractButton *m_confirm = nullptr;
    QAbstractButton *m_cancel = nullptr;
};

void registerShape(const DetailDecl &decl);
// A subclass of the shape: registerDetail<RecMemo>("recform_uv").
template<class Form>
void registerDetail(const QString &name);

} // namespace vm

#include "framework/formfactory.h"

template<class Form>
void vm::registerDetail(const QString &name)
{
    FormFactory::instance().registerForm(name, [] { return new Form; });
}

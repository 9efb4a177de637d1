#pragma once
// The adjust windows: one data-driven family of small modal standard forms, one declaration per
// window, named scr_ + the form's name. Each has the option group of adjust items under the label
// "調  整  項  目", an OK and a close button, and starts in mode 3.
//
//   Screen shape ("調整視窗"): both options edit and check the form's per-form script (the
//     window's own pscrprg, or its own name: scr_goods is the script Scr_goods).
//   Report shape ("調整處理視窗"), argument the report form set's name (kept in pfuture2):
//     1 "報表格式調整(Report)" the layout (fixed, chosen by a second option group, or the invoice
//       layout of a typed invoice range's seller company) in the layout editor;
//     2 "欄位名稱調整(Screen)" as the screen shape;
//     3 "匯出程式調整(Export)" the export script ex_ + the report's name.
//   scr_stdadj: the generic window of a form without its own, given the script name
//     (Scr_ + the form set's name).
//
// registerAdjustWindows() registers every window of the family with the form factory.

#include "framework/formdecl.h"
#include "framework/stdforms.h"

#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QPushButton;

namespace vm {

class fgetkey;
class opkey;

struct AdjustDecl {
    enum Shape { Screen, Report };
    QString name;                   // scr_ + the form's name
    Shape shape = Screen;
    Caption caption = {};           // empty: the shape's caption
    QStringList options = {};       // empty: the shape's options
    QList<int> hiddenOptions = {};  // 1-based options hidden and disabled
    QString layout = {};            // the report's fixed layout
    Caption layoutCaption = {};     // the label of the layout choice
    QStringList layoutChoices = {}; // the layout choice's items, one layout each
    QStringList layouts = {};
    bool invoiceLayout = false;     // the layout of the typed invoice range's company
    bool layoutOnly = false;        // only option 1 acts
    bool generic = false;           // scr_stdadj: the script name is the argument

    // The report's form set name the window stands for (name without "scr_").
    QString reportName() const;
};

// The declarations of every adjust window of the application, scr_stdadj last.
QList<AdjustDecl> adjustDecls();

class adjustwindow : public stdforms
{
    Q_OBJECT
public:
    explicit adjustwindow(const AdjustDecl &decl, QWidget *parent = nullptr);

    const AdjustDecl &decl() const { return m_decl; }
    bool isModalWindow() const override { return true; }

    opkey *options() const { return m_options; }
    opkey *layoutChoice() const { return m_layouts; }
    fgetkey *rangeInput() const { return m_range; }
    QPushButton *okButton() const { return m_ok; }
    QPushButton *closeButton() const { return m_close; }

    // The files the options work on.
    QString screenScriptPath() const;
    QString exportScriptPath() const;
    // The layout of option 1 now; empty after the invoice message when there is none.
    QString layoutName(bool showMessage = true) const;
    // OK: the chosen option's work.
    void confirm();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    AdjustDecl m_decl;
    QString m_script;               // scr_stdadj: the script it was given
    opkey *m_options = nullptr;
    opkey *m_layouts = nullptr;
    fgetkey *m_range = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_close = nullptr;
};

// The invoice layout of a seller company's invoice form (1 rprecp1 ... 10 rprecps); empty for
// a form without one.
QString invoiceLayoutOf(int recpform);

void registerAdjustWindows();

} // namespace vm

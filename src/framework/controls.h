#pragma once
// The simple base controls of the framework: label, button, page frame, combo box, check box,
// option group, spinner and the help strip with calculator, help and calendar.
//
// The inputs among them (combo, chkbox, opkey, spin) follow the form's mode: they take the focus
// and can be changed only while the form adds or edits (vm::modeTakesInput). The same gate serves any other
// input of the framework: vm::followMode(widget).

#include "framework/formmode.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <functional>

class QButtonGroup;
class QRadioButton;
class QToolButton;

namespace vm {

class stdforms;

// The standard form the widget stands on (the nearest stdforms among its parents), or null.
stdforms *formOf(const QObject *widget);


// Whether the input may take the focus and be changed now: true while its form adds or edits;
// a widget that stands on no form is always open.
bool inputOpen(const QWidget *widget);

// Makes an input follow its form's mode: in the other modes it ignores the mouse, the wheel,
// its context menu, drops and typing, and hands the focus on when it would take it. Function
// keys still reach the form.
// The widget's children (an option group's buttons) are gated with it.
QObject *followMode(QWidget *widget);   // returns the gate (an event filter)

// Lays out a labelled input box as the key and text inputs have it: the caption `Label1` left
// of the text box `Text1`, which takes the rest of the width.
void layoutLabelledBox(QFrame *frame, QLabel *label, QWidget *text);

// A picture of the framework by file name (vmadd.bmp...): from the site's picture folder when
// present there, else from the built-in resources; an empty path when neither has it.
QString pictureFile(const QString &name);

class slabel : public QLabel
{
    Q_OBJECT
public:
    explicit slabel(QWidget *parent = nullptr);
};

class scmdbtn : public QPushButton
{
    Q_OBJECT
public:
    explicit scmdbtn(QWidget *parent = nullptr);
};

// A page's rows in a scroll area: as wide as its rows need, and scrolling up and down when the
// window is lower than the page (a window's buttons below its pages stay in sight).
class ScrollPage : public QScrollArea
{
    Q_OBJECT
public:
    // The rows are `contents`, which the scroll area takes.
    explicit ScrollPage(QWidget *contents, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// The page frame: two pages "Page1" and "Page2" by default; every page, and the pages of page
// frames inside it, takes the form colour; showing a page repaints its controls.
class stdpage : public QTabWidget
{
    Q_OBJECT
public:
    explicit stdpage(QWidget *parent = nullptr);
    // Sets the number of pages, adding "PageN" pages or removing pages from the end.
    void setPageCount(int count);
    QWidget *page(int n) const { return widget(n - 1); }   // 1-based, as the forms number them

protected:
    void showEvent(QShowEvent *event) override;

private:
    void colourPages();
};

class combo : public QComboBox
{
    Q_OBJECT
public:
    explicit combo(QWidget *parent = nullptr);
};

class chkbox : public QCheckBox
{
    Q_OBJECT
public:
    explicit chkbox(QWidget *parent = nullptr);
};

// The option group: buttons "Option1" and "Option2", value 1 (the 1-based number of the
// checked button, 0 when none).
class opkey : public QFrame
{
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged USER true)
public:
    explicit opkey(QWidget *parent = nullptr);
    void setButtonCount(int count);
    int buttonCount() const;
    QRadioButton *button(int n) const;   // 1-based
    int value() const;
    void setValue(int v);

Q_SIGNALS:
    void valueChanged(int value);

private:
    QButtonGroup *m_group;
    QObject *m_gate = nullptr;
};

class spin : public QSpinBox
{
    Q_OBJECT
public:
    explicit spin(QWidget *parent = nullptr);
};

// The plain modal calendar window of the help strip: it only shows dates.
class CalendarWindow : public QDialog
{
    Q_OBJECT
public:
    explicit CalendarWindow(QWidget *opener = nullptr);
};

// The help strip: calculator, help at the topic `ptopic`, calendar.
class fhelp : public QFrame
{
    Q_OBJECT
public:
    explicit fhelp(QWidget *parent = nullptr);

    QString ptopic;

    void runCalculator();   // starts the desktop calculator, does not wait for it
    void showHelp();        // the application's help at ptopic; nothing when ptopic is blank
    void showCalendar();    // the modal calendar window; the form is refreshed afterwards

    // What starts the calculator and what opens the help (tests replace them).
    static std::function<bool()> &calculatorLauncher();
    static std::function<void(const QString &topic)> &helpOpener();
    // What runs the calendar window (tests replace it so that nothing blocks).
    static std::function<void(CalendarWindow &)> &calendarRunner();

private:
    QToolButton *addImage(const QString &name, const QString &picture);
};

} // namespace vm

#pragma once
// The page-range pickers.
//
// getppage: a panel placed on a small modal window (getppageWindow). Its answer is "ALL" (the
// first option confirmed), the range input's text without surrounding blanks (the second
// option), "NOPRT" (cancel, or Esc in its window), or empty when the window was closed from its
// title bar.
//
// getpageno: the older one-line window with a first and a last page; a reversed range is put
// right after a message.

#include <QDialog>
#include <QString>
#include <QWidget>

#include <optional>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace vm {

class getppage : public QWidget
{
    Q_OBJECT
public:
    explicit getppage(QWidget *parent = nullptr);

    // Set by the buttons; empty until one of them is pressed.
    QString answer() const { return m_answer; }
    // The panel's own property; not part of the answer.
    QString cpagescope;

    QRadioButton *allOption() const { return m_all; }
    QRadioButton *rangeOption() const { return m_range; }
    QLineEdit *rangeInput() const { return m_input; }
    QPushButton *confirmButton() const { return m_ok; }
    QPushButton *cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void answered(const QString &answer);

private:
    void confirm();
    void cancel();

    QString m_answer;
    QRadioButton *m_all = nullptr;
    QRadioButton *m_range = nullptr;
    QLineEdit *m_input = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_cancel = nullptr;
};

// The caption of the picker's window: the report output bar's, or (forPreview) the preview
// toolbar's, in the language of english_ui.
QString getppageCaption(bool forPreview = false);

// The window hosting the panel (centred, fixed border, modal, sized to the panel).
class GetppageWindow : public QDialog
{
    Q_OBJECT
public:
    explicit GetppageWindow(const QString &caption, QWidget *parent = nullptr);
    getppage *panel() const { return m_panel; }
    QString answer() const { return m_panel->answer(); }

protected:
    // Esc is the cancel button; closing from the title bar still leaves with no answer.
    void keyPressEvent(QKeyEvent *event) override;

private:
    getppage *m_panel;
};

// Shows the picker modally and returns its answer.
QString getppageWindow(const QString &caption = getppageCaption(), QWidget *parent = nullptr);

// A range answer read as the report output bar reads it: "NOPRT" gives nothing (no print);
// a text with a hyphen gives the numbers before and after the first hyphen (a missing or bad
// number is 0, and 0 prints all pages); anything else gives 0, 0 (all pages).
struct PageNumbers {
    int first = 0;
    int last = 0;
    friend bool operator==(const PageNumbers &, const PageNumbers &) = default;
};
std::optional<PageNumbers> pageScopeRange(const QString &answer);

// ---- getpageno ----

class GetPageNoWindow : public QDialog
{
    Q_OBJECT
public:
    // total: the caller's page count; none gives 100.
    explicit GetPageNoWindow(std::optional<int> total, QWidget *parent = nullptr);
    QLineEdit *firstInput() const { return m_first; }
    QLineEdit *lastInput() const { return m_last; }
    QLabel *totalLabel() const { return m_total; }
    // The entered numbers, a reversed range swapped after the correction message.
    PageNumbers result();

private:
    QLineEdit *m_first;
    QLineEdit *m_last;
    QLabel *m_total;
};

// Shows the window until the user leaves the inputs; returns the first and last page.
PageNumbers getpageno(std::optional<int> total = std::nullopt, QWidget *parent = nullptr);

} // namespace vm

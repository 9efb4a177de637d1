#pragma once
// pchoice_p: the output-device chooser. Label1 "輸出方式", the option group devset (1 printer,
// 2 screen, 3 file; the screen chosen at start; the form reads value()), goprnbtn "確 定" (no
// action of its own: the form connects the output), prnsetbtn "設 定" (page_setup_dialog "1":
// the page set-up procedure setprinter, otherwise the printer set-up dialog), exitbtn "結 束"
// (closes the form).

#include <QFrame>

#include <functional>

class QLabel;

namespace vm {

class opkey;
class scmdbtn;

class pchoice_p : public QFrame
{
    Q_OBJECT
public:
    explicit pchoice_p(QWidget *parent = nullptr);

    QLabel *Label1() const { return m_label; }
    opkey *devset() const { return m_devset; }
    scmdbtn *goprnbtn() const { return m_go; }
    scmdbtn *prnsetbtn() const { return m_set; }
    scmdbtn *exitbtn() const { return m_exit; }
    // 1 printer, 2 screen, 3 file.
    int device() const;

    // The two set-up dialogs (tests replace them): the page set-up procedure and the printer
    // set-up dialog of the report printer.
    static std::function<void(QWidget *parent)> &pageSetupRunner();
    static std::function<void(QWidget *parent)> &printerSetupRunner();

    void printerSetup();
    void exit();

private:
    QLabel *m_label;
    opkey *m_devset;
    scmdbtn *m_go;
    scmdbtn *m_set;
    scmdbtn *m_exit;
};

} // namespace vm

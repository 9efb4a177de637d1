#pragma once
// prtseter: the report output bar of every report window. Its buttons turn the clerk's choice of
// output into one call of the window's run hook (mode, first page, last page, export script):
//
//   prvbtn    "螢幕預視"  hook (2, 0, 0)                         right 3
//   trsbtn    "報表轉檔"  hook (3, 0, 0)                         right 4
//   prtbtn    "印表列印"  hook (1, 0, 0); right click: the page window "列印頁數選擇視窗",
//                        "NOPRT" nothing, "3-7" hook (1, 3, 7), anything else (1, 0, 0)   right 2
//   exitbtn   "結束離開"  change-log row "離開列印", then the window closes
//   runbtn    hidden: the hook itself ("執行程序")
//   prtsetbtn "印表機設定" page_setup_dialog '1': setprinter, else the printer set-up dialog;
//                        right click: the choice of the current printer             right 5
//   prgsetbtn "程式調整"  the adjust window (pscrprg, or Scr_ + the form set's name) with the
//                        form set's name as argument; hidden under hide_adjust_buttons '1'  right 7
//   exportbtn "資料匯出"  hook (6, 0, 0, "ex_" + the form set's name); hidden under
//                        hide_export_button "!"                                    right 6
//   runboy    the running indicator, shown while a clicked hook call runs; pmark a hidden label
//
// The rights are applied by the window (stdforms::applyRights walks a bar named prtseter1 or
// prtseter2). The bar itself reports nothing: producing the output is the hook's.

#include <QFrame>
#include <QString>

#include <functional>

class QLabel;
class QPrinter;
class QPushButton;

namespace vm {

class prtseter : public QFrame
{
    Q_OBJECT
public:
    enum Button { prvbtn, trsbtn, prtbtn, exitbtn, runbtn, prtsetbtn, prgsetbtn, exportbtn };
    static constexpr int Count = 8;
    static QString objectName(Button b);

    explicit prtseter(QWidget *parent = nullptr);

    QPushButton *button(Button b) const { return m_buttons[b]; }
    QLabel *runboy() const { return m_runboy; }
    QLabel *pmark() const { return m_pmark; }

    // The window's report routine: mode 1 printer, 2 preview, 3 conversion window, 6 export;
    // pages 0 = all; the export script only with mode 6. Empty: every button does nothing.
    using RunHook = std::function<void(int mode, int first, int last, const QString &exportScript)>;
    void setRunHook(RunHook hook) { m_hook = std::move(hook); }
    bool running() const { return m_running; }

    // The button operations.
    void run(int mode, int first, int last, const QString &exportScript = QString());
    void print();
    void printPages();
    void preview();
    void convert();
    void exportData();
    void printerSetup();
    void choosePrinter();
    void adjust();
    void exit();

    // The form set's name the export script and the adjust window are built from.
    QString formSetName() const;

    // What asks the page range (default: getppageWindow with the bar's caption) and the printer
    // dialogs (default: the desktop's dialogs on the report printer); tests replace them.
    static std::function<QString(QWidget *parent)> &pageChooser();
    static std::function<void(QWidget *parent)> &pageSetupDialog();      // page_setup_dialog '1'
    static std::function<void(QPrinter &, QWidget *parent)> &printerSetupDialog();
    static std::function<void(QPrinter &, QWidget *parent)> &printerChoiceDialog();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runShown(int mode, const QString &exportScript = QString());

    QPushButton *m_buttons[Count] = {};
    QLabel *m_runboy = nullptr;
    QLabel *m_pmark = nullptr;
    RunHook m_hook;
    bool m_running = false;
};

} // namespace vm

#pragma once
// vmtablebtn: the table button of simpler hosts. A table's state lives in its area's one record
// (ttime<n>, tmqty<n>, tamo<n>, tabcolor<n> for table number n); two states, vacant and dining;
// the commands order (no staff form, lock or second screen), clear and change.

#include "touch/host.h"
#include "touch/tablebutton.h"

#include <QFrame>

class QLabel;

namespace vm {
class stextbox;
}

namespace vm::touch {

// The dining state's text: 用餐中, or "Dine In" under english_ui.
QString simpleDiningText();

class vmtablebtn : public QFrame
{
    Q_OBJECT
public:
    vmtablebtn(TouchHost &host, QWidget *parent = nullptr);

    QString ptableno, pnowcond, pnowtableno;
    int prunmode = 0, pusetime = 0, ppkno = 0;

    TableShape *tableform() const { return m_tableform; }
    TableShape *execbtn() const { return m_execbtn; }
    QLabel *tbname() const { return m_tbname; }
    stextbox *tbintime() const { return m_tbintime; }
    stextbox *tbinpno() const { return m_tbinpno; }
    stextbox *tbnowcond() const { return m_tbnowcond; }
    QFrame *timebar() const { return m_timebar; }

    void click();
    // The table's columns of its area's record (fields by lower-case name) as shown.
    void showArea(const QVariantMap &areaRecord);

protected:
    void mousePressEvent(QMouseEvent *e) override;

private:
    bool checkedNumber(int n) const;
    void order();
    void clear();
    void change();
    void endA();
    void endB();
    vmtablebtn *sibling(int pkno) const;

    TouchHost &m_host;
    QLabel *m_image1, *m_image2;
    TableShape *m_tableform, *m_execbtn;
    QLabel *m_tbname;
    stextbox *m_tbintime, *m_tbinpno, *m_tbnowcond;
    QFrame *m_timebar;
};

} // namespace vm::touch

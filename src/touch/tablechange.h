#pragma once
// The steps of a table change (the host's command 3) that both table buttons take: the table
// map's tablebtn and the simpler hosts' vmtablebtn.

#include "touch/host.h"

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;

namespace vm {
class stextbox;
}

namespace vm::touch {

class TableShape;

// The parts both table buttons show, made on the button in this order: the frame tableform
// (120 x 90), the name tbname, the time box tbintime ("NOSHOW"), the amount box tbinpno
// ("NT$10000") and the state box tbnowcond.
struct TableFace
{
    TableShape *tableform;
    QLabel *tbname;
    stextbox *tbintime, *tbinpno, *tbnowcond;
};
TableFace makeTableFace(QWidget *button);
// A box of a table button: shows its text, takes no input and no focus.
stextbox *tableBox(const QString &text, QWidget *parent, const char *name);

// The button of type B whose name is "Tablebtn" + pkno (any case) in the host's table map
// tablectn (null: none).
template <class B>
B *tableButtonOf(TouchHost &host, int pkno)
{
    QWidget *c = host.container(QStringLiteral("tablectn"));
    if (!c)
        return nullptr;
    for (B *b : c->findChildren<B *>())
        if (b->objectName().compare(QStringLiteral("Tablebtn%1").arg(pkno), Qt::CaseInsensitive) == 0)
            return b;
    return nullptr;
}

// A change ended before a first touch was kept: the command back to ordering, the timer on.
void endTableChange(TouchHost &host);
// A change ended after its first touch: that touch's table forgotten too (poldpkno, poldtableno,
// poldtradeno, poldareano), the command back to ordering, the timer on.
void endTableMove(TouchHost &host);
// The first touch of a change on table `table` (button pkno): the table's open order (toutp by
// its desk number) is kept as the one to move (poldpkno, poldtradeno, poldtableno) and the button
// framed in blue. A table without an order tells `noOrderText` and ends the change; a failed
// read says so and leaves the change as it stood. True: the touch was kept.
bool keepFirstTouch(TouchHost &host, TableShape *frame, int pkno, const QString &table,
                    const QString &noOrderText);
// The button of the first touch once its order moved: no frame, an empty time bar.
void showMovedAway(TableShape *frame, QFrame *timebar);

} // namespace vm::touch

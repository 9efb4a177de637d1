#pragma once
// Goods-rental status tiles: gobj over the local tables, gobjs over the remote database.
//
// Refresh shows the goods number (Stextbox1), the name (Stextbox2), the member number and name
// joined by "/" (Stextbox3) and the valid-until date (Stextbox4) in the colour prgb. A free tile
// (pgstatus true) is opaque and shows only number and name; a lent tile is transparent and shows
// all four. A display-only tile (pshow) is transparent without member and date, and without
// number and name too when the goods number is blank.
//
// A click on Shape3 (nothing while the goods number is blank) opens the borrow window borrowadd
// (goods number, member number) on a free tile, or the return window retboradd (goods number,
// member number, loan document) on a lent one, by name through the form factory. The window's
// result is the item's new status: "1"/"T"/"true" free, "0"/"F"/"false" lent; any other result
// (a cancelled or missing window) leaves the status as it was.
//   After lending: gobjs reads the loan from the remote st_goods row (member, loan document,
//   valid-until date, name) and the member's name from me_meb. gobj would read the same from the
//   local goods table, which holds no rental fields: it keeps what it shows.
//   After the return: member, name and loan document are cleared; gobj clears the goods name,
//   gobjs reads it again from st_goods.

#include <QDate>
#include <QFrame>
#include <QList>

class QLineEdit;

namespace vm {

class slabel;

class gobj : public QFrame
{
    Q_OBJECT
public:
    explicit gobj(QWidget *parent = nullptr);

    QString pgoodno, pgoodname, pctmno, pctmname, ptradeno;
    QDate pbedate;
    QString prgb = QStringLiteral("255,255,255");
    bool pgstatus = false;
    bool pshow = false;

    QLineEdit *Stextbox(int n) const { return m_boxes.value(n - 1); }   // 1-based
    slabel *Slabel(int n) const { return m_labels.value(n - 1); }
    QFrame *Shape3() const { return m_shape; }

    void refresh();
    void click();

protected:
    // What a tile reads after its window answered (the goods row of pgoodno); false stops the
    // click (the row could not be read, the message was shown).
    virtual bool afterLending();
    virtual bool afterReturn();
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QList<QLineEdit *> m_boxes;
    QList<slabel *> m_labels;
    QFrame *m_shape;
};

class gobjs : public gobj
{
    Q_OBJECT
public:
    explicit gobjs(QWidget *parent = nullptr);

protected:
    bool afterLending() override;
    bool afterReturn() override;

private:
    // The st_goods row of the goods number; false (with the message shown) when the query fails.
    bool readGoods(QString *name, QString *ctmno, QString *tradeno, QDate *bedate);
};

} // namespace vm

#pragma once
// Layout shells that group inputs and labels; they have no behaviour of their own: forms set
// the captions, sources and positions of their members.
//   dbgetkey   (no border)  Stextbox1, Stextbox2, Slabel1, Slabel2 ("說明")
//   db3getkey  (border)     Stextbox1..3, Slabel1..3 ("說明")
//   dbfgetkey  (no border)  Slabel1, Slabel2 ("說明"), Bgetkey1, Bgetkey2
//   dbwgetkey  (no border)  Scmdbtn1..4 (no caption), Stextbox1..7 (the third hidden), Slabel1

#include <QFrame>
#include <QList>

namespace vm {

class bgetkey;
class scmdbtn;
class slabel;
class stextbox;

// The caption of the shells' labels ("說明", or "Note" in English).
QString shellLabelCaption();

class dbgetkey : public QFrame
{
    Q_OBJECT
public:
    explicit dbgetkey(QWidget *parent = nullptr);
    stextbox *Stextbox(int n) const { return m_boxes.value(n - 1); }   // 1-based
    slabel *Slabel(int n) const { return m_labels.value(n - 1); }

protected:
    dbgetkey(int count, bool border, QWidget *parent);
    QList<stextbox *> m_boxes;
    QList<slabel *> m_labels;
};

class db3getkey : public dbgetkey
{
    Q_OBJECT
public:
    explicit db3getkey(QWidget *parent = nullptr);
};

class dbfgetkey : public QFrame
{
    Q_OBJECT
public:
    explicit dbfgetkey(QWidget *parent = nullptr);
    slabel *Slabel(int n) const { return m_labels.value(n - 1); }
    bgetkey *Bgetkey(int n) const { return m_keys.value(n - 1); }

private:
    QList<slabel *> m_labels;
    QList<bgetkey *> m_keys;
};

class dbwgetkey : public QFrame
{
    Q_OBJECT
public:
    explicit dbwgetkey(QWidget *parent = nullptr);
    scmdbtn *Scmdbtn(int n) const { return m_buttons.value(n - 1); }
    stextbox *Stextbox(int n) const { return m_boxes.value(n - 1); }
    slabel *Slabel1() const { return m_label; }

private:
    QList<scmdbtn *> m_buttons;
    QList<stextbox *> m_boxes;
    slabel *m_label;
};

} // namespace vm

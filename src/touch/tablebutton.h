#pragma once
// tablebtn: one restaurant table on the table map. The host builds one for each table record of
// the area it shows, inside its container tablectn, named "Tablebtn" + pkno; a touch runs the
// host's current command (pcmdtype): order, clear, reserve, change, merge or merged checkout, or
// in layout mode marks the table for editing.

#include "touch/host.h"
#include "touch/tablerules.h"

#include <QFrame>
#include <QVariantMap>

class QLabel;

namespace vm {
class stextbox;
}

namespace vm::touch {

// A shape without border whose corners are rounded by a curvature from 0 (square) to 99 (an
// ellipse), filled with a colour (none: not filled); with a border colour and width when set.
class TableShape : public QWidget
{
public:
    explicit TableShape(QWidget *parent = nullptr);
    void setFill(const QColor &c);
    QColor fill() const { return m_fill; }
    void setCurvature(int curvature);
    int curvature() const { return m_curvature; }
    void setBorder(const QColor &c, int width);
    QColor borderColour() const { return m_border; }
    int borderWidth() const { return m_borderWidth; }

protected:
    void paintEvent(QPaintEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;

public:
    std::function<void()> onClick;

private:
    QColor m_fill, m_border;
    int m_curvature = 0, m_borderWidth = 0;
};

class tablebtn : public QFrame
{
    Q_OBJECT
public:
    tablebtn(TouchHost &host, QWidget *parent = nullptr);

    int ppkno = 0;
    int prunmode = 0;
    QString pnowtableno;
    int pusetime = 0;
    QString pbtableno;
    int ptablebind = 0;
    QString pnowcond;

    TableShape *tableform() const { return m_tableform; }
    QLabel *tbname() const { return m_tbname; }
    stextbox *tbintime() const { return m_tbintime; }
    stextbox *tbinpno() const { return m_tbinpno; }
    stextbox *tbnowcond() const { return m_tbnowcond; }
    stextbox *tbnowlock() const { return m_tbnowlock; }
    TableShape *execbtn() const { return m_execbtn; }
    QLabel *notelight() const { return m_notelight; }
    QLabel *notelight2() const { return m_notelight2; }
    QLabel *prnlight() const { return m_prnlight; }
    QFrame *timebar() const { return m_timebar; }

    // The touch (execbtn's click).
    void click();
    // A table record (fields by lower-case name, as readRecords gives them) as this button shows it.
    void showRecord(const QVariantMap &record);
    // The record's looks: curvature tbtype, name font tbfont, colour tbcolor.
    void setLooks(const QVariantMap &record);

private:
    void layoutClick();
    bool order();
    void clear();
    void reserve();
    void change();
    void merge(bool checkout);
    void split();
    void restore(const QVariantMap &master);
    void divide(const QVariantMap &master);
    void endC();
    // A split part's button (this one for the master) set up at its place, in the master's looks.
    void setUpPart(const QVariantMap &master, const TablePart &place, const QVariantMap &record);
    // The button of a pkno in the host's tablectn (nullptr: none).
    tablebtn *sibling(int pkno) const;
    void showMember(const QVariantMap &record, const TableShow &master);
    void endA();
    void endB();
    bool readFailed(const QString &error);

    TouchHost &m_host;
    TableShape *m_tableform, *m_execbtn;
    QLabel *m_tbname;
    stextbox *m_tbintime, *m_tbinpno, *m_tbnowcond, *m_tbnowlock;
    QLabel *m_notelight, *m_notelight2, *m_prnlight;
    QFrame *m_timebar;
    qint64 m_tbcolor = 0;
};

// Whether a pkno is in a selection list (",3,12"): ",n," inside the list with a comma at each end.
bool inSelection(const QString &list, int pkno);

} // namespace vm::touch

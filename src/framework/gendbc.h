#pragma once
// gendbc: the panel of the window that maintains the data folder. A warning that the work needs
// the data alone, the input box whose text chooses what the buttons do, the percentage box with
// the progress bar drawn over it, and the buttons maintain, structure update and leave.
//
// The panel works through its table list (a database name and its tables in order), which
// ptablelist fills. Its own maintain packs and rebuilds the tables of the list, with the options
// typed in the box; its own structure update needs the database's schema program, which this
// system does not have (its maintenance window brings its own update). A window replaces either
// operation with replaceMaintain / replaceUpdate and can use maintainList / updateList, which run
// the store's maintenance and structure update over any list with this panel's box, progress and
// messages.

#include "platform/db/maintenance.h"
#include "platform/db/structureupdate.h"

#include <QFrame>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;

namespace vm {

class getkey;
class scmdbtn;
class slabel;
class stdforms;

class gendbc : public QFrame
{
    Q_OBJECT
public:
    explicit gendbc(QWidget *parent = nullptr);

    // The table list: filled by ptablelist, emptied by leave.
    int ptablecount = 0;
    QString cDbcname;
    QStringList tables;
    std::function<void(gendbc &)> ptablelist;

    // "1" when another window of this program has data open, else "0"; windowsWithData() counts
    // them (the panel's own window is not counted).
    QString pcheckdbf() const;
    int windowsWithData() const;

    // The box's text without blanks around it.
    QString boxText() const;
    // After the n-th of count tables: the bar is the whole part of W x n / count wide (W the
    // percentage box's width), the box shows n x 100 / count right-aligned in 4 and "%".
    void setProgress(int n, int count);
    QString percentText() const;
    int barWidth() const;

    using Action = std::function<void()>;
    void replaceMaintain(Action action) { m_maintain = std::move(action); }
    void replaceUpdate(Action action) { m_update = std::move(action); }

    // The buttons (the replacement when there is one, else the panel's own).
    void maintain();
    void structureUpdate();
    void leave();

    // The maintain run over list with this panel: the box's words, the in-use refusal, the
    // progress. english chooses the English twins of the messages; keepOnZap are tables "ZAP"
    // leaves alone. True when the run went through (the caller closes the window then).
    bool maintainList(const db::MaintenanceList &list, bool english, const QStringList &keepOnZap);
    // The structure update over list with this panel's box, status lines and progress; shows the
    // result. True when the window should close (done, or the data is in use).
    bool updateList(const db::MaintenanceList &list);

    getkey *Getkey1() const { return m_getkey; }
    scmdbtn *Scmdbtn1() const { return m_maintainButton; }
    scmdbtn *Scmdbtn3() const { return m_updateButton; }
    scmdbtn *Scmdbtn4() const { return m_leaveButton; }
    QLineEdit *Stextbox1() const { return m_percent; }
    QWidget *Shape2() const { return m_bar; }

private:
    void ownMaintain();
    void ownUpdate();
    void closeWindow();
    void focusBox();
    bool inUse(const db::MaintenanceList &list, bool english, QString *message);

    getkey *m_getkey = nullptr;
    scmdbtn *m_maintainButton = nullptr;
    scmdbtn *m_updateButton = nullptr;
    scmdbtn *m_leaveButton = nullptr;
    QLineEdit *m_percent = nullptr;
    QWidget *m_bar = nullptr;
    Action m_maintain;
    Action m_update;
};

} // namespace vm

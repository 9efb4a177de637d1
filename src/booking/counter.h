#pragma once
// The front-desk form counter: a month calendar of free rooms per day, the booking lines and the
// free rooms of a chosen day, the working date and a clock, and shortcuts to the booking form and
// today's lists. Modeless, a private session, mode 3 for life; it writes nothing.

#include "framework/stdforms.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QSqlDatabase>
#include <QTime>

#include <functional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vm {
class fgetkey;
class stextbox;
class xbrowse;
namespace db {
class BufferedView;
class DataSession;
}
}

namespace vm::booking {

// The rest-day notes of a month's days (the first stored row of each date; "星期六" and "星期日"
// give no note), by day of month (index 0 = day 1).
QStringList restNotes(const QSqlDatabase &db, const QDate &first, int days);

class CounterForm : public stdforms
{
    Q_OBJECT
public:
    CounterForm();

    // The clock's time source (tests replace it).
    static std::function<QTime()> &clock();

    QLineEdit *input(int n) const { return m_getkey.value(n - 1); }   // Getkey1..5
    fgetkey *roomType() const { return m_type; }
    stextbox *lineDate() const { return m_lineDate; }
    stextbox *freeDate() const { return m_freeDate; }
    QFrame *cell(int n) const { return m_cells.value(n - 1); }   // Container1..49
    QString cellText(int n, int label) const;                        // Slabel1..3 of a day cell
    xbrowse *lines() const { return m_lines; }
    xbrowse *freeRooms() const { return m_free; }
    db::BufferedView *lineList() const { return m_lineView; }
    db::BufferedView *freeList() const { return m_freeView; }
    QPushButton *button(int n) const;                                // Scmdbtn n
    QTimer *timer() const { return m_timer; }

    // "更新": the month of the year and month inputs drawn, both lists filled.
    void refresh();
    // "上月" / "下月".
    void moveMonth(int months);
    // A click on day cell n (1..42).
    void clickCell(int n);
    void fillLines();
    void fillFree();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDate monthShown(bool *ok) const;
    int yearInput() const;
    QDate listDate(stextbox *box) const;
    void shortcut(const QString &form, int pad, int bar, bool modal);
    void ticked(db::BufferedView *view, int row);
    void clearTicks();
    void tick();

    db::DataSession *m_session = nullptr;
    QList<QLineEdit *> m_getkey;
    fgetkey *m_type = nullptr;
    stextbox *m_lineDate = nullptr;
    stextbox *m_freeDate = nullptr;
    QList<QFrame *> m_cells;
    xbrowse *m_lines = nullptr;
    xbrowse *m_free = nullptr;
    QPointer<db::BufferedView> m_lineView;
    QPointer<db::BufferedView> m_freeView;
    QList<QPushButton *> m_buttons;
    QTimer *m_timer = nullptr;
    bool m_filling = false;
};

void registerCounter();

} // namespace vm::booking

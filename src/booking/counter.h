#pragma once
// The front-desk form counter: a month calendar of free rooms per day, the booking lines and the
// free rooms of a chosen day, the working date and a clock, and shortcuts to the booking form and
// today's lists. Modeless, a private session, mode 3 for life; it writes nothing.

#include "framework/stdforms.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QSqlDatabase>
#include <QTime>
#include <QWidget>

#include <array>
#include <functional>
#include <memory>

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

class Occupancy;

// One day cell of the calendar: the day of the month, the free-room text and the rest-day note
// (the cell's texts 1 to 3, blank outside the month) and whether it is the working date.
struct DayCell {
    QString day;
    QString free;
    QString note;
    bool full = false;
    bool today = false;

    QString text(int label) const { return label == 1 ? day : label == 2 ? free : label == 3 ? note : QString(); }
    QColor background() const;
    // The background as a style rule ("QFrame { background: rgb(r,g,b); }"), the form in which
    // site scripts and checks read a day cell's look.
    QString styleSheet() const;
};

// The month grid of the front-desk calendar: the seven weekday heads over six rows of seven day
// cells (Sunday to Saturday), all drawn by the one widget; a press on a day cell is reported by
// its number 1..42.
class MonthGrid : public QWidget
{
    Q_OBJECT
public:
    explicit MonthGrid(QWidget *parent = nullptr);

    const DayCell *cell(int n) const { return n >= 1 && n <= 42 ? &m_cells[std::size_t(n - 1)] : nullptr; }
    // Takes the 42 cells and repaints what changed.
    void setCells(const std::array<DayCell, 42> &cells);
    // The day cell (1..42) under a point of the widget, 0 for none (a head or a gap), and the
    // place of day cell n.
    int cellAt(const QPoint &pos) const;
    QRect dayRect(int n) const { return cellRect(1 + (n - 1) / 7, (n - 1) % 7); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    void cellPressed(int n);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QRect cellRect(int row, int column) const;   // row 0: the weekday heads
    int headHeight() const;

    std::array<DayCell, 42> m_cells;
};

// The rest-day notes of a month's days (the first stored row of each date; "星期六" and "星期日"
// give no note), by day of month (index 0 = day 1); failure is the warning when the rest days
// cannot be read (no note then).
struct RestNotes {
    QStringList notes;
    QString failure;
};
[[nodiscard]] RestNotes restNotes(const QSqlDatabase &db, const QDate &first, int days);

class CounterForm : public stdforms
{
    Q_OBJECT
public:
    CounterForm();
    ~CounterForm() override;

    // The clock's time source (tests replace it).
    static std::function<QTime()> &clock();

    QLineEdit *input(int n) const { return m_getkey.value(n - 1); }   // Getkey1..5
    fgetkey *roomType() const { return m_type; }
    stextbox *lineDate() const { return m_lineDate; }
    stextbox *freeDate() const { return m_freeDate; }
    MonthGrid *month() const { return m_month; }
    const DayCell *cell(int n) const { return m_month->cell(n); }   // day cells 1..42
    QString cellText(int n, int label) const;                       // texts 1..3 of a day cell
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
    MonthGrid *m_month = nullptr;
    std::unique_ptr<Occupancy> m_occupancy;   // over the session's connection, its statements kept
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

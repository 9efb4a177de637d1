#pragma once
// The rest-day calendar window: one month per schedule, its number the month text, its lines
// the rest days of the month.

#include "framework/shapes.h"

#include <QList>

class QToolButton;

namespace vm::masterdata {

struct RestLine;

FormDecl restDayDecl();

class RestDayForm : public masterform
{
    Q_OBJECT
public:
    RestDayForm();

    QToolButton *weeklyButton() const { return m_weekly; }   // "週休複製"
    QToolButton *copyButton() const { return m_copy; }       // "單號複製"

    // The buttons' steps (they act only while adding or editing).
    void copyWeekends();
    void copyMonth();

protected:
    void onOpened(const QVariantList &args) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString monthText() const;    // the first six characters of the month box, blank padded
    bool checkMonth();
    bool prepareSave();
    int lineCount() const;
    int workingDays(int lines) const;
    void fillLines(const QList<RestLine> &lines);

    QToolButton *m_weekly = nullptr;
    QToolButton *m_copy = nullptr;
};

void registerRestDayWindows();

} // namespace vm::masterdata

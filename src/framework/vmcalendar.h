#pragma once
// The calendar window "萬年曆" that date inputs open (the form named by a text input's
// pcalenform, "vmcalendar"): a modal window holding a month calendar on the input's date. Picking
// a day (double click, Enter or OK) answers it as text in the current date format; cancel
// answers "NOSHOW".

#include "framework/stdforms.h"

class QCalendarWidget;

namespace vm {

class vmcalendar : public stdforms
{
    Q_OBJECT
public:
    vmcalendar();
    bool isModalWindow() const override { return true; }
    QCalendarWidget *calendar() const { return m_calendar; }
    void ok();
    void cancel();

protected:
    void buildControls() override;
    // Arguments: the input's text (the date shown first; today when it holds none).
    void onInit(const QVariantList &args) override;

private:
    QCalendarWidget *m_calendar = nullptr;
};

// Registers vmcalendar with the form factory (again is harmless).
void registerCalendarForm();

} // namespace vm

/*
 * A picked date leaves this modal form as text in pkeyvalue: onInit() presets the cancelled answer
 * and selects the starting day, then ok() or cancel() sets the final answer and calls release().
 */
#include "framework/vmcalendar.h"

#include "common/appcontext.h"
#include "framework/formfactory.h"
#include "platform/text/datefmt.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

vmcalendar::vmcalendar() : stdforms(QStringLiteral("vmcalendar"))
{
    setWindowTitle(QStringLiteral("萬年曆"));
}

void vmcalendar::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    m_calendar = new QCalendarWidget(this);
    m_calendar->setObjectName(QStringLiteral("Olecontrol1"));
    lay->addWidget(m_calendar);
    auto *buttons = new QHBoxLayout;
    auto *okButton = new QToolButton(this);
    okButton->setObjectName(QStringLiteral("Command1"));
    okButton->setIcon(style()->standardIcon(QStyle::SP_DialogOkButton));
    auto *cancelButton = new QToolButton(this);
    cancelButton->setObjectName(QStringLiteral("Command2"));
    cancelButton->setIcon(style()->standardIcon(QStyle::SP_DialogCancelButton));
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    lay->addLayout(buttons);
    connect(okButton, &QToolButton::clicked, this, &vmcalendar::ok);
    connect(cancelButton, &QToolButton::clicked, this, &vmcalendar::cancel);
    // Double click or Enter on a day emits activated, while a single click only moves the
    // selection; the signal's date is dropped because ok() reads selectedDate() itself.
    connect(m_calendar, &QCalendarWidget::activated, this, [this] { ok(); });
}

void vmcalendar::onInit(const QVariantList &args)
{
    // Until ok() replaces it, the answer already reads as cancelled.
    pkeyvalue = QStringLiteral("NOSHOW");
    bool parsed = false;
    // value(0) yields an empty variant when no argument came, where at(0) would be out of range.
    const QDate d = text::parseDate(args.value(0).toString(), app().dateFormatCode, &parsed);
    // Falls back from the input's date to _xtoday, then to the system date.
    m_calendar->setSelectedDate(parsed && d.isValid() ? d : (app()._xtoday.isValid() ? app()._xtoday : QDate::currentDate()));
    m_calendar->setFocus();
}

void vmcalendar::ok()
{
    // Uses the same format code onInit() parses with.
    pkeyvalue = text::formatDate(m_calendar->selectedDate(), app().dateFormatCode);
    release();
}

void vmcalendar::cancel()
{
    pkeyvalue = QStringLiteral("NOSHOW");
    release();
}

void registerCalendarForm()
{
    FormFactory::instance().registerForm(QStringLiteral("vmcalendar"), [] { return new vmcalendar; });
}

} // namespace vm

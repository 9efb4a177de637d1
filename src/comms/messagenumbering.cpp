/*
 * Adds the form steps around the common numbering for messages and to-dos. An object holds nothing
 * but its document kind, and each call looks up the numbering for that kind. Leaving the date only
 * proposes a number for display; saving first runs the refusals and then takes the real number
 * into the row. All three steps act only while a record is being added, so the number of an
 * existing record is never changed here.
 */
#include "comms/messagenumbering.h"

#include "common/msgbox.h"
#include "common/numbering.h"
#include "common/settings.h"
#include "common/tablehelpers.h"
#include "framework/fgetkey.h"
#include "framework/shapes.h"
#include "platform/db/bufferedview.h"

namespace vm::comms {

MessageNumbering MessageNumbering::messages()
{
    return MessageNumbering(DocumentKind::Message);
}

MessageNumbering MessageNumbering::todos()
{
    return MessageNumbering(DocumentKind::Todo);
}

NumberScheme MessageNumbering::messageScheme(const QString &code)
{
    return DocNumbering::schemeOf(NumberingCodes::Message, code);
}

NumberScheme MessageNumbering::todoScheme(const QString &code)
{
    return DocNumbering::schemeOf(NumberingCodes::Todo, code);
}

NumberScheme MessageNumbering::scheme() const
{
    return numbering().scheme();
}

QString MessageNumbering::prefix() const
{
    return numbering().prefix();
}

bool MessageNumbering::dateBased() const
{
    return numbering().dateBased();
}

QString MessageNumbering::propose(const QSqlDatabase &db, const QDate &date) const
{
    return numbering().propose(db, date);
}

QString MessageNumbering::take(const QSqlDatabase &db, const QDate &date) const
{
    return numbering().take(db, date);
}

// The number written here is only a proposal and reserves nothing. Two clerks adding at the same
// time can be shown the same one.
bool MessageNumbering::leaveDate(db::BufferedView &row, FormMode mode, const QString &missingDate) const
{
    if (mode != FormMode::Adding || !dateBased())
        return true;
    const QDate date = row.value(QStringLiteral("tradedate")).toDate();
    // The result is the answer turned round: OK returns false and keeps the clerk in the date, any
    // other answer lets the date be left blank.
    if (!date.isValid())
        return msgbox(missingDate) != BoxOk;
    const QString number = propose(row.database(), date);
    if (!number.isEmpty())
        row.setValue(QStringLiteral("tradeno"), number);
    return true;
}

// Overwrites whatever leaveDate() proposed with the number actually taken, which can be a later
// one if another station saved in between. On a refusal tradeno keeps its old content, and the
// caller has to stop the save.
MessageNumbering::SaveNumber MessageNumbering::takeInto(db::BufferedView &row, FormMode mode) const
{
    if (mode != FormMode::Adding || scheme() == NumberScheme::Typed)
        return SaveNumber::None;
    const QString number = take(row.database(), row.value(QStringLiteral("tradedate")).toDate());
    if (number.isEmpty())
        return SaveNumber::Refused;
    row.setValue(QStringLiteral("tradeno"), number);
    return SaveNumber::Taken;
}

// Changes neither the row nor the counter, so a refusal here uses up no number.
bool MessageNumbering::checkSave(masterform &form, const QString &noDate, const QString &noNumber) const
{
    if (form.mode() != FormMode::Adding)
        return true;
    if (dateBased() && !form.master()->value(QStringLiteral("tradedate")).toDate().isValid()) {
        // No date, no number: the save is refused with the question's own text.
        msgbox(noDate);
        // A form may have no input for the date; the refusal then stands without moving the focus.
        if (QWidget *w = form.input(QStringLiteral("tradedate")))
            w->setFocus();
        return false;
    }
    // A form using the typed scheme with a `noNumber` text must have a key input, because the
    // focus goes there without a check.
    if (scheme() == NumberScheme::Typed && !noNumber.isEmpty()
        && form.master()->value(QStringLiteral("tradeno")).toString().trimmed().isEmpty()) {
        msgbox(noNumber);
        form.keyInput()->Text1()->setFocus();
        return false;
    }
    return true;
}

} // namespace vm::comms

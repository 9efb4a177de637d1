// The search windows of deposits and refunds.

#include "payments/docsearch.h"

#include "common/appcontext.h"
#include "common/shorthand.h"
#include "framework/fgetkey.h"
#include "framework/shapes.h"
#include "framework/showgrid.h"
#include "platform/db/bufferedview.h"

#include <QBoxLayout>
#include <QDateEdit>
#include <QLineEdit>

namespace vm::payments {

namespace {

// The customer name of a document's booking (empty when the booking is missing).
QVariant bookingName(const db::BufferedView &v, int row)
{
    // The lookup runs on the view's own connection, once for each cell drawn, and value(0,
    // QString()) turns an empty result into an empty text instead of an invalid value.
    return firstRowOf(v.database(), L("orsalc"), L("salcno"), v.value(row, L("salcno")).toString().trimmed(),
                      {L("ctmname")})
        .value(0, QString());
}

} // namespace

DocumentSearchDecl depositSearchDecl()
{
    // The values are matched by position to the members of DocumentSearchDecl. They are all
    // QString, so two swapped lines would still compile and show up as a wrong table or caption.
    return {L("orprepay"),
            L("orpno"),
            L("seekorprepay"),
            L("orprepay_sv"),
            QStringLiteral("預收單選擇視窗"),
            L("orprepaysfmt"),
            QStringLiteral("預收訂金單據查詢"),
            QStringLiteral("收款單號"),
            QStringLiteral("查詢預款日期範圍"),
            L("lookorprepay"),
            QStringLiteral("預收訂金單據流覽"),
            L("lookorprepaybrs"),
            QStringLiteral("預收資料瀏覽"),
            QStringLiteral("預收單號"),
            QStringLiteral("預收日期")};
}

DocumentSearchDecl refundSearchDecl()
{
    // Same order as in depositSearchDecl(); a new member of DocumentSearchDecl needs its value at
    // the same place in both.
    return {L("revoke"),
            L("rvkno"),
            L("seekrevoke"),
            L("revoke_sv"),
            QStringLiteral("取消單選擇視窗"),
            L("revokesfmt"),
            QStringLiteral("取消退款單據查詢"),
            QStringLiteral("取消單號"),
            QStringLiteral("查詢取消日期範圍"),
            L("lookrevoke"),
            QStringLiteral("取消退款單據流覽"),
            L("lookrevokebrs"),
            QStringLiteral("取消資料瀏覽"),
            QStringLiteral("取消單號"),
            QStringLiteral("取消日期")};
}

DocumentSearch::DocumentSearch(const DocumentSearchDecl &decl) : lookupwindow(L("stdforms")), m_decl(decl)
{
    setWindowTitle(decl.searchTitle);
}

void DocumentSearch::buildControls()
{
    // Creates the boxes the other methods use without a null test, so it has to run before
    // onInit(), ok() or either leave step.
    auto *lay = new QVBoxLayout(this);
    m_number = codeInput(m_decl.key, m_decl.keyCaption, m_decl.picker, m_decl.table, m_decl.key, 15);
    m_booking = codeInput(L("salcno"), QStringLiteral("訂單單號"), L("seekorsalc"), L("orsalc"), L("salcno"), 15);
    for (fgetkey *k : {m_number, m_booking})
        lay->addWidget(k);
    whenLeft(m_number, [this] { leaveNumber(); });
    whenLeft(m_booking, [this] { leaveBooking(); });
    addCustomerLine(lay, m_ctmno, m_name);
    addDateRange(lay, m_decl.rangeCaption, m_from, m_to);
    addButtons(lay);
}

void DocumentSearch::onInit(const QVariantList &args)
{
    // An untouched search covers one day, since both ends of the range start at today's date.
    lookupwindow::onInit(args);
    m_from->setDate(app()._xtoday);
    m_to->setDate(app()._xtoday);
    m_number->Text1()->setFocus();
}

// A typed number decides the search alone, so the booking and the dates are locked while it stands
// and opened again when it is cleared.
void DocumentSearch::leaveNumber()
{
    const QString no = m_number->value().trimmed();
    const bool typed = !no.isEmpty();
    enableAll({m_booking->Text1(), m_from, m_to}, !typed);
    if (!typed)
        return;
    const QVariantList row =
        shownFirstRow(database(), m_decl.table, m_decl.key, no, {L("salcno"), L("datadate")});
    // An unknown number leaves the locked boxes with what they held; ok() still answers with the
    // number as typed.
    if (row.isEmpty())
        return;
    m_booking->Text1()->setText(row.at(0).toString());
    const QDate date = QDate::fromString(row.at(1).toString(), Qt::ISODate);
    // A blank or unreadable date keeps the range as it was, otherwise the range shrinks to the
    // document's own day.
    if (date.isValid()) {
        m_from->setDate(date);
        m_to->setDate(date);
    }
    // The booking was set by code, not left by the user, so its customer is looked up by hand
    // here.
    leaveBooking();
}

void DocumentSearch::leaveBooking()
{
    showRow(L("orsalc"), L("salcno"), m_booking->value().trimmed(), {L("ctmno"), L("ctmname")},
            {m_ctmno, m_name});
}

void DocumentSearch::ok()
{
    // The number goes back without a check that such a document exists. Both ways out give 15
    // characters, the short ones filled up with blanks.
    const QString number = m_number->value();
    if (!number.trimmed().isEmpty()) {
        pkeyvalue = padded(number, 15);
        release();
        return;
    }
    // Both days belong to the range; a start after the end finds nothing.
    QString where = L("datadate >= :d1 AND datadate <= :d2");
    QVariantHash binds{{L("d1"), m_from->date().toString(Qt::ISODate)}, {L("d2"), m_to->date().toString(Qt::ISODate)}};
    const QString booking = m_booking->value().trimmed();
    // The stored booking number may carry trailing blanks, so it is trimmed in the query to match
    // the trimmed input.
    if (!booking.isEmpty()) {
        where += L(" AND rtrim(salcno) = :b");
        binds.insert(L("b"), booking);
    }
    db::BufferedView *hits = rows(m_decl.table, where, binds, {m_decl.key});
    const QString picked = showForm(m_decl.hitList, {QVariant::fromValue<QObject *>(hits)});
    // Leaving the result list without a pick answers 15 blanks, which differs from the NOSHOW that
    // cancel() gives.
    pkeyvalue = picked == QLatin1String("NOSHOW") || picked.trimmed().isEmpty()
        ? QString(15, QLatin1Char(' '))
        : padded(picked, 15);
    release();
}

void DocumentSearch::cancel()
{
    // NOSHOW plus four blanks makes ten characters; callers have to trim it or compare with the
    // padded text.
    pkeyvalue = L("NOSHOW") + QString(4, QLatin1Char(' '));
    release();
}

void registerDocumentSearch(const DocumentSearchDecl &d)
{
    registerSeekWindow({d.picker, d.pickerTitle, d.pickerView, {{d.key, d.numberCaption}, {L("datadate"), d.dateCaption}}});
    // The lambda holds its own copy of the declaration, because it creates windows long after the
    // caller's reference may be gone.
    FormFactory::instance().registerForm(d.search, [d] { return new DocumentSearch(d); });

    HitListDecl pick{d.hitList,
                     Caption(d.hitListTitle),
                     d.key,
                     {{d.key, d.numberCaption}, {L("datadate"), d.dateCaption}, {L("salcno"), QStringLiteral("訂房單號")}},
                     QString(15, QLatin1Char(' ')),
                     {560, 400},
                     true};
    // A second column over salcno: the first shows the booking number, this one passes the row to
    // bookingName() and shows the customer instead.
    pick.columns << SeekColumn{L("salcno"), QStringLiteral("客戶名稱"), &bookingName};
    registerShape(pick);

    BrowseDecl b;
    b.name = d.browse;
    b.title = Caption(d.browseTitle);
    b.table = d.table;
    // The customer, phone and handler columns below are not fields of the document; they come from
    // these two joins and need their names listed here.
    b.joins = {JoinDecl{L("orsalc"), L("salcno"), L("salcno"), {L("ctmname"), L("tel1"), L("mobtel")}},
               JoinDecl{L("sales"), L("salesno"), L("salesno"), {L("salesname")}}};
    b.key = d.key;
    b.columns = {{d.key, d.numberCaption},          {L("datadate"), d.dateCaption},
                 {L("salcno"), QStringLiteral("訂房單號")}, {L("ctmname"), QStringLiteral("客戶名稱")},
                 {L("tel1"), QStringLiteral("電話")},      {L("mobtel"), QStringLiteral("行動電話")},
                 {L("salesname"), QStringLiteral("經辦人")}};
    BrowseSort date{Caption(d.dateCaption), L("datadate")};
    date.displayText = true;
    b.sorts = {{Caption(d.numberCaption), d.key}, date, {"訂房代號", L("salcno")}, {"客戶名稱", L("ctmname")},
               {"電話", L("tel1")}, {"行動電話", L("mobtel")}, {"經辦人", L("salesname")}};
    b.highlightColor = QColor(128, 255, 128);
    b.findCaption = "速        查";
    // Fifteen blanks, the same blank number that ok() gives when nothing was picked.
    b.cancelValue = QString(15, QLatin1Char(' '));
    b.size = {860, 460};
    registerShape(b);
}

} // namespace vm::payments

// The numbering of every document kind as one table: the scheme each code of its setting gives,
// the number it proposes and takes from its own counter, and the refusals of a save without a
// number or a date.

#include "common/docnumbering.h"
#include "common/settings.h"
#include "testsupport/storesite.h"
#include "testsupport/tempsite.h"

#include <QtTest>

using namespace vm;

// QTest columns and QFETCH carry values as meta types. These declarations must stand at global
// scope, ahead of the first use of the enums in a column.
Q_DECLARE_METATYPE(vm::DocumentKind)
Q_DECLARE_METATYPE(vm::NumberScheme)
Q_DECLARE_METATYPE(vm::NumberingCodes)

namespace {

// The expected numbers spell this day out: 2026 less 1911 is 115, so the date scheme begins with
// 0115 12 21 and the year-month scheme has 115 12 after the prefix.
const QDate kDay(2026, 12, 21);

} // namespace

class tst_docnumbering : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each code map over the codes a setting may hold.
    void schemes_data()
    {
        QTest::addColumn<NumberingCodes>("codes");
        QTest::addColumn<QString>("code");
        QTest::addColumn<NumberScheme>("scheme");
        using C = NumberingCodes;
        using S = NumberScheme;
        const struct {
            C codes;
            const char *name;
            S blank, zero, one, two, three, nine;
        } maps[] = {
            {C::Document, "document", S::Typed, S::Typed, S::Running, S::Date, S::YearMonth, S::Typed},
            {C::Message, "message", S::Running, S::Running, S::Typed, S::Date, S::YearMonth, S::YearMonth},
            {C::Todo, "to-do", S::Typed, S::Running, S::Typed, S::Date, S::YearMonth, S::YearMonth},
            {C::RunningOnOne, "running on 1", S::Typed, S::Typed, S::Running, S::Typed, S::Typed, S::Typed},
            {C::RunningOnZero, "running on 0", S::Typed, S::Running, S::Typed, S::Typed, S::Typed, S::Typed},
            {C::TypedOnOne, "typed on 1", S::Running, S::Running, S::Typed, S::Running, S::Running, S::Running},
        };
        for (const auto &m : maps) {
            const std::pair<const char *, S> codes[] = {{" ", m.blank}, {"0", m.zero}, {"1", m.one},
                                                        {"2", m.two},   {"3", m.three}, {"9", m.nine}};
            // Six maps by six codes give 36 rows, with names such as "document, '2'". The quotes
            // make the blank code visible in a report.
            for (const auto &[code, scheme] : codes)
                QTest::addRow("%s, '%s'", m.name, code) << m.codes << QString::fromLatin1(code) << scheme;
        }
    }
    void schemes()
    {
        QFETCH(NumberingCodes, codes);
        QFETCH(QString, code);
        QFETCH(NumberScheme, scheme);
        QCOMPARE(DocNumbering::schemeOf(codes, code), scheme);
    }

    // Every kind, under a code of each of its schemes: the proposal stores nothing, the take
    // gives the same number and advances its own counter, the next proposal follows it.
    void numbers_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");   // the first number; empty: none (typed)
        using K = DocumentKind;
        // The prefix P is set for every row, but the date scheme leaves it out: 0115122101 is the
        // day and a two-digit counter. Running numbers are P with five digits, year-month ones P,
        // 115, 12 and four digits.
        QTest::newRow("booking, typed") << K::Booking << "0" << "";
        QTest::newRow("booking, running") << K::Booking << "1" << "P00001";
        QTest::newRow("booking, date") << K::Booking << "2" << "0115122101";
        QTest::newRow("booking, year-month") << K::Booking << "3" << "P115120001";
        QTest::newRow("stay, running") << K::Stay << "1" << "P00001";
        QTest::newRow("stay, date") << K::Stay << "2" << "0115122101";
        QTest::newRow("deposit, running") << K::Deposit << "1" << "P00001";
        QTest::newRow("deposit, typed") << K::Deposit << "0" << "";
        QTest::newRow("refund, running") << K::Refund << "1" << "P00001";
        QTest::newRow("settlement, running") << K::Settlement << "1" << "P00001";
        QTest::newRow("customer, running") << K::Customer << "1" << "P00001";
        // From here on the running code is 0 instead of 1, so a kind moved to another code map
        // would fail its row.
        QTest::newRow("voucher, running") << K::Voucher << "0" << "P00001";
        QTest::newRow("voucher, typed") << K::Voucher << "1" << "";
        QTest::newRow("invoice range, running") << K::InvoiceRange << "0" << "P00001";
        QTest::newRow("message, running") << K::Message << "0" << "P00001";
        QTest::newRow("message, year-month") << K::Message << "3" << "P115120001";
        QTest::newRow("to-do, running") << K::Todo << "0" << "P00001";
        QTest::newRow("to-do, date") << K::Todo << "2" << "0115122101";
    }
    void numbers()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(QString, code);
        QFETCH(QString, number);
        // A new store for each row, since every expected number is the first of its counter.
        test::StoreSite s;
        QVERIFY(s.isValid());
        setSetting(QStringLiteral("date_format"), QStringLiteral("0"));
        const DocNumbering &n = numberingOf(kind);
        n.decl().code->set(code);
        n.decl().prefix->set(QStringLiteral("P"));
        QCOMPARE(n.propose(s.db(), kDay), number);
        // Asked twice on purpose: if a proposal advanced the counter, the second would already
        // differ, and take below would not give the first number.
        QCOMPARE(n.propose(s.db(), kDay), number);
        QCOMPARE(n.take(s.db(), kDay), number);
        // A typed kind proposes and takes an empty string and has no following number to check.
        if (number.isEmpty())
            return;
        QString next = number;
        // Every first number ends in 1, so changing the last character gives the second in all
        // schemes: P00001 to P00002, 0115122101 to 0115122102.
        next.back() = QLatin1Char('2');
        QCOMPARE(n.propose(s.db(), kDay), next);
        // Another kind's counter is its own.
        const DocumentKind other = kind == DocumentKind::Booking ? DocumentKind::Stay : DocumentKind::Booking;
        // Kinds that share a counter field are passed over: take has already advanced it, so the
        // other kind would not start at 1.
        if (numberingOf(other).decl().counterField != n.decl().counterField) {
            // Booking and Stay both run on code 1; the check of running() makes sure of it before
            // the number is compared.
            numberingOf(other).decl().code->set(QStringLiteral("1"));
            QVERIFY(numberingOf(other).running());
            numberingOf(other).decl().prefix->set(QStringLiteral("P"));
            // No day is passed, as a running number does not depend on one.
            QCOMPARE(numberingOf(other).propose(s.db()), QStringLiteral("P00001"));
        }
    }

    // The refusals of saving a new document, before anything is taken.
    void saveRefusals_data()
    {
        QTest::addColumn<DocumentKind>("kind");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<QString>("refusal");
        using K = DocumentKind;
        // An empty refusal means the save may go on. A number of one blank counts as missing, and
        // the wording depends on the kind.
        QTest::newRow("typed, blank") << K::Booking << "0" << " " << kDay << "S 訂房編號無法為空白,故不可存檔";
        QTest::newRow("typed, given") << K::Booking << "0" << "B1" << kDay << "";
        QTest::newRow("date, no date") << K::Booking << "2" << "" << QDate() << "S 訂房日期尚未輸入,故不可存檔";
        // Under the date scheme the number may be blank, because it is taken later; what must be
        // there is the day it is built from. A running kind needs neither, as the next row shows.
        QTest::newRow("date, dated") << K::Stay << "2" << "" << kDay << "";
        QTest::newRow("running, blank") << K::Deposit << "1" << "" << QDate() << "";
        QTest::newRow("deposit typed, blank") << K::Deposit << "0" << "" << kDay << "S 預收單號不可為空白";
        QTest::newRow("to-do, no date") << K::Todo << "2" << "" << QDate() << "S\u3000建檔日期未輸入";
        QTest::newRow("message typed, blank") << K::Message << "1" << "" << kDay << "S 留言單號無法為空白,故不可存檔";
    }
    void saveRefusals()
    {
        QFETCH(DocumentKind, kind);
        QFETCH(QString, code);
        QFETCH(QString, number);
        QFETCH(QDate, date);
        QFETCH(QString, refusal);
        // No store is opened here: saveRefusal decides from the code, the number and the date
        // alone, so it cannot take a number.
        test::TempSite s;
        const DocNumbering &n = numberingOf(kind);
        n.decl().code->set(code);
        QCOMPARE(n.saveRefusal(number, date), refusal);
    }
};

QTEST_MAIN(tst_docnumbering)
#include "tst_docnumbering.moc"

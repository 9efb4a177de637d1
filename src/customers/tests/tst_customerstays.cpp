// The customer form's "歷史住宿" opens the stay history of the customer shown.

#include "booking/booking.h"
#include "booking/staysearch.h"
#include "common/appcontext.h"
#include "customers/ctmform.h"
#include "customers/customers.h"
#include "framework/formfactory.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

using namespace vm;

// One slot drives the whole path: a customer and three stays are stored, the customer form opens
// on them, and its history button must list that customer's stays and no others.
class TstCustomerStays : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void historyFromTheCustomerForm();
};

void TstCustomerStays::historyFromTheCustomerForm()
{
    // The site comes first because the forms read its store; the two registrations follow so that
    // the factory can create the windows by name.
    test::StoreSite site;
    QVERIFY(site.ok);
    registerBooking();
    registerCustomers();
    site.add(QStringLiteral("ctm"), {{QStringLiteral("ctmno"), QStringLiteral("C1")},
                                     {QStringLiteral("ctmname"), QStringLiteral("王大明")}});
    // S2 is stored before S1 on purpose: a list sorted by stay number would give S1 first and fail
    // the comparison at the end.
    for (const char *no : {"S2", "S1"})
        site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QString::fromLatin1(no)},
                                          {QStringLiteral("ctmno"), QStringLiteral("C1")}});
    // S3 carries no customer code, so it must not appear in the history of C1.
    site.add(QStringLiteral("stay"), {{QStringLiteral("stayno"), QStringLiteral("S3")}});
    stdforms *f = FormFactory::instance().create(QStringLiteral("ctm"));
    QVERIFY(f);
    f->open({1, 5}, QStringLiteral("ctm"));
    f->show();
    QVERIFY(QTest::qWaitForWindowExposed(f));
    auto *form = qobject_cast<customers::CustomerForm *>(f);
    QVERIFY(form);
    QAbstractButton *history = form->button(QStringLiteral("cmdstay"));
    QVERIFY(history && history->isEnabled());
    QStringList seen;
    // The handler has to be in place before the click, since it reads the modal window while that
    // is open and then releases it so that the click can return.
    test::onNextModal<booking::CustomerStays>([&](booking::CustomerStays *w) {
        seen << w->numberBox()->text().trimmed() << w->nameBox()->text();
        for (int r = 0; r < w->grid()->model()->rowCount(); ++r)
            seen << w->grid()->model()->index(r, 0).data().toString().trimmed();
        w->release();
    });
    test::click(history);
    QCOMPARE(seen, (QStringList{"C1", "王大明", "S2", "S1"})); // stored order
    f->release();
    delete f;
}

QTEST_MAIN(TstCustomerStays)
#include "tst_customerstays.moc"

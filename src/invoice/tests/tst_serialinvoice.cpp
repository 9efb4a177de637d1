// The serial invoice printer's streams, byte for byte, at the far end of a socat pty pair.

#include "common/libsettings.h"
#include "common/settings.h"
#include "invoice/serialinvoice.h"
#include "platform/text/big5.h"
#include "testsupport/tempsite.h"

#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace vm;
using namespace vm::invoice;
using vm::text::Decimal;

namespace {

QByteArray b5(const char *utf8)
{
    return text::toBig5(QString::fromUtf8(utf8));
}

// Padding counts Big5 bytes, where a Chinese character takes two, so b must already be encoded and
// be at most 24 bytes long. For example, "住宿費" is 6 bytes and gets 18 blanks.
QByteArray pad(const QByteArray &b)
{
    return b + QByteArray(24 - b.size(), ' ');
}

SerialInvoice sample(SerialInvoice::Stream stream, int printerType, int taxKind)
{
    SerialInvoice inv;
    inv.stream = stream;
    inv.printerType = printerType;
    // The trailing blank is deliberate input: seller() expects the name without it, so the
    // comparison also covers the trimming.
    inv.sellerName = "示範民宿 ";
    inv.sellerTaxNo = "87654321";
    inv.sellerAddress = "台北市";
    inv.sellerPhone = "02-1234";
    inv.date = QDate(2026, 3, 5);
    inv.buyerTaxNo = "12345678";
    inv.staff = "S01";
    inv.documentNo = "C000000001";
    inv.itemText = "住宿費";
    inv.unitPrice = 1050;
    inv.amountMark = stream == SerialInvoice::Stream::Payment ? "TX" : "T";
    inv.taxKind = taxKind;
    // Both kinds end at the same total of 1050: kind 1 splits it into 1000 plus 50 tax, the other
    // kind carries 1050 with no separate tax.
    inv.amount = taxKind == 1 ? 1000 : 1050;
    inv.tax = taxKind == 1 ? 50 : 0;
    return inv;
}

// The rows of the sample, written out by hand.
QList<QByteArray> sampleRows(bool taxAdded, const char *mark)
{
    QList<QByteArray> r{pad("20260305"), b5("統編:") + "12345678 " + b5("人員:") + "S01  ",
                        pad(b5("序:") + "C000000001 " + b5("頁:") + "1/1"), pad(b5("住宿費"))};
    // The blanks fill whatever the mark leaves free: "$1050*1" takes 7 bytes and "1050" takes 4,
    // so "TX" leaves 11 blanks and "T" leaves 12.
    r << "$1050*1" + QByteArray(24 - 7 - 4 - int(qstrlen(mark)), ' ') + "1050" + mark;
    if (taxAdded) {
        r << b5("小計:") + QByteArray(14, ' ') + "$1000";
        r << b5("稅金:") + QByteArray(16, ' ') + "$50";
    }
    r << b5("合計:") + QByteArray(14, ' ') + "$1050";
    return r;
}

QByteArray seller()
{
    return b5("示範民宿") + "\n87654321\n" + b5("台北市") + "\n02-1234\n";
}

} // namespace

class tst_serialinvoice : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs the two slots by name: streams_data fills the table, then streams runs once
    // for each row of it.
    void streams_data();
    void streams();
    void rowEdges();
    void missingPortSendsNothing();
};

// The expected bytes are put together from literals and the helpers above, not from
// serialInvoiceRows, so a change in the printer code cannot shift both sides of the comparison at
// once.
void tst_serialinvoice::streams_data()
{
    QTest::addColumn<int>("stream");
    QTest::addColumn<int>("printerType");
    QTest::addColumn<int>("taxKind");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray init("\x1b\x40", 2), pulse("\x1b\x70\x30\x32\xfa", 5);
    {
        QByteArray e = init + pulse + seller();
        for (const QByteArray &r : sampleRows(true, "TX"))
            e += r + '\n';
        // With tax added there are eight rows and the third trailer byte is 0x18 (24). The
        // tax-included case below has six rows and 0x1a (26), so rows and byte add up to 32 in
        // both.
        QTest::newRow("payment, type 1, tax added")
            << int(SerialInvoice::Stream::Payment) << 1 << 1 << e + QByteArray("\x1b\x64\x18\x1b\x6f\x0c", 6);
    }
    {
        QByteArray e = init + pulse + seller();
        for (const QByteArray &r : sampleRows(false, "TX"))
            e += r + '\n';
        QTest::newRow("payment, type 1, tax included")
            << int(SerialInvoice::Stream::Payment) << 1 << 2 << e + QByteArray("\x1b\x64\x1a\x1b\x6f\x0c", 6);
    }
    {
        // Type 0 joins the 24-byte rows without line feeds and closes with a shorter trailer.
        QByteArray e = init + pulse + seller();
        for (const QByteArray &r : sampleRows(true, "TX"))
            e += r;
        QTest::newRow("payment, type 0") << int(SerialInvoice::Stream::Payment) << 0 << 1
                                         << e + QByteArray("\x1b\x0c", 2);
    }
    {
        // A deposit sends the pulse before the init bytes, has no seller block, and ends its rows
        // with the one-letter mark.
        QByteArray e = pulse + init + QByteArray("\x1b\x7a\x01\x1b\x64\x04", 6);
        for (const QByteArray &r : sampleRows(true, "T"))
            e += r + '\n';
        QTest::newRow("deposit, tax added") << int(SerialInvoice::Stream::Deposit) << 1 << 1 << e + '\f';
    }
}

void tst_serialinvoice::streams()
{
    QFETCH(int, stream);
    QFETCH(int, printerType);
    QFETCH(int, taxKind);
    QFETCH(QByteArray, expected);
    const SerialInvoice inv = sample(SerialInvoice::Stream(stream), printerType, taxKind);
    for (const QByteArray &r : serialInvoiceRows(inv))
        QCOMPARE(r.size(), 24);
    QCOMPARE(serialInvoiceStream(inv), expected);

    // The bytes arrive as built at the far end of a pty pair.
    const QString socat = QStandardPaths::findExecutable("socat");
    // A machine without socat fails the test rather than skipping it.
    QVERIFY2(!socat.isEmpty(), "socat comes from scripts/deps.sh");
    test::TempSite site;
    QTemporaryDir dir;
    const QString a = dir.filePath("printer"), b = dir.filePath("reader");
    QProcess pair;
    pair.start(socat, {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    QVERIFY(pair.waitForStarted(5000));
    // A started process has not necessarily made its links yet, so the test waits for both before
    // resolving them to the real devices.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(a) && QFile::exists(b), 10000);
    QSerialPort reader(QFileInfo(b).canonicalFilePath());
    // The reader is open before anything is sent, so it is already listening when the bytes come
    // through.
    QVERIFY(reader.open(QIODevice::ReadOnly));
    registerSerialSettings();
    QVERIFY(setSetting("invoice_printer_ports", "3=" + QFileInfo(a).canonicalFilePath() + ",9600,8,N,1"));
    QCOMPARE(serialLine(3).baud, 9600);
    QVERIFY(testSerialPort(3));
    QCOMPARE(serialPortCheck(3), QString());
    QString error;
    QVERIFY2(sendSerial(3, serialInvoiceStream(inv), &error), qPrintable(error));
    QByteArray got;
    // Bytes may arrive in several pieces, so each poll appends what is there. The wait ends on at
    // least the expected length; surplus bytes already read then fail the exact comparison below.
    QTRY_VERIFY_WITH_TIMEOUT((got += reader.readAll(), got.size() >= expected.size()), 5000);
    QCOMPARE(got, expected);
    pair.terminate();
    pair.waitForFinished(3000);
}

void tst_serialinvoice::rowEdges()
{
    SerialInvoice inv = sample(SerialInvoice::Stream::Payment, 1, 1);
    inv.itemText = "合計";   // an ordinary row 4: the page still ends after the total row
    // Ten digits go in and the row is expected to keep the first eight, so the staff part stays in
    // its place.
    inv.buyerTaxNo = "1234567890";
    // Seven digits are too wide for the price: the row must open with a dollar sign, seven stars
    // and 1, where a price of 1050 gives "$1050*1".
    inv.unitPrice = 1000000;
    const QList<QByteArray> rows = serialInvoiceRows(inv);
    QCOMPARE(rows.size(), 8);
    QCOMPARE(rows.at(1), b5("統編:") + "12345678 " + b5("人員:") + "S01  ");
    QVERIFY2(rows.at(4).startsWith("$*******1"), rows.at(4).constData());
    QVERIFY(serialInvoiceStream(inv).endsWith(rows.at(7) + '\n' + QByteArray("\x1b\x64\x18\x1b\x6f\x0c", 6)));
    // A short number must be filled up, not shift the row below 24 bytes.
    inv.buyerTaxNo = "12";
    QCOMPARE(serialInvoiceRows(inv).at(1).size(), 24);
    // Text outside Big5 is refused before anything is taken, naming the field.
    inv.itemText = QStringLiteral("住宿 \U0001F600");
    QVERIFY(serialInvoiceRefusal(inv).contains(QStringLiteral("品名")));
}

void tst_serialinvoice::missingPortSendsNothing()
{
    test::TempSite site;
    registerSerialSettings();
    QVERIFY(setSetting("invoice_printer_ports", "4=/nonexistent/tty"));
    // Starts as true so that the check below proves sendSerial itself set it to false.
    bool opened = true;
    QString error;
    QVERIFY(!sendSerial(4, "x", &error, &opened));
    QVERIFY(!opened);
    QVERIFY(error.contains("/nonexistent/tty"));
    QVERIFY(!testSerialPort(4));
    QCOMPARE(serialPortCheck(4), QStringLiteral("W硬體未安裝通訊套件,請洽電腦硬體人員"));
}

QTEST_MAIN(tst_serialinvoice)
#include "tst_serialinvoice.moc"

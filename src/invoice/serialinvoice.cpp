/*
 * Builds the text and control bytes of one serial printer invoice and sends a finished stream
 * through a numbered port. A SerialInvoice is checked by serialInvoiceRefusal, laid out by
 * serialInvoiceRows, and wrapped in the payment or deposit framing by serialInvoiceStream; none of
 * these steps touches a port. The sending half turns a port number into a SerialLine from the
 * settings, opens the port and writes until all bytes are out. The layout counts in Big5 bytes,
 * where a Chinese character takes two columns, so widths must be taken after encoding. The refusal
 * check is a separate call: building the stream doesn't repeat it.
 */
#include "invoice/serialinvoice.h"

#include "common/libsettings.h"
#include "common/settings.h"
#include "platform/text/big5.h"

#include <QSerialPort>
#include <QStringEncoder>

namespace vm::invoice {

using text::Decimal;

namespace {

constexpr int kRow = 24;

QByteArray big5(const QString &s)
{
    return text::toBig5(s);
}

// The text cut to width bytes (never half a character) and blank-filled to it.
QByteArray field(const QString &s, int width)
{
    return big5(text::big5PadRight(s, width));
}

// Cuts before it pads, so the fill count can't go negative. The cut is by bytes and could split a
// two-byte character, which is why variable text goes through field first.
QByteArray row(const QByteArray &bytes)
{
    QByteArray r = bytes.left(kRow);
    return r + QByteArray(kRow - r.size(), ' ');
}

// label, blanks, "$" and the whole number in at most 8 columns, ending at column 24.
QByteArray sumRow(const char *label, const Decimal &value)
{
    // With 小計: (5 bytes) and 1050 the number is "$1050", so 14 blanks stand between them. The
    // number has at most 9 bytes, which keeps the blank count positive for the short labels used
    // here.
    const QByteArray head = big5(QString::fromUtf8(label));
    const QByteArray number = "$" + fitNumber(value, 8, 0).trimmed();
    return head + QByteArray(kRow - head.size() - number.size(), ' ') + number;
}

} // namespace

// Gives up decimals one at a time until the text fits: 1234.5 in width 6 with two decimals is
// first "1234.50" (7 characters), then "1234.5". When even the whole number is too long the field
// is filled with asterisks, so a cut amount never prints.
QByteArray fitNumber(const Decimal &value, int width, int decimals)
{
    for (int d = qBound(0, decimals, 4); d >= 0; --d) {
        const QByteArray t = value.toString(d).toLatin1();
        if (t.size() <= width)
            return QByteArray(width - t.size(), ' ') + t;
    }
    return QByteArray(width, '*');
}

QString serialInvoiceRefusal(const SerialInvoice &inv)
{
    const QList<QPair<const char *, QString>> texts{
        {"公司名稱", inv.sellerName}, {"統一編號", inv.sellerTaxNo}, {"地址", inv.sellerAddress},
        {"電話", inv.sellerPhone},    {"買方統編", inv.buyerTaxNo}, {"人員", inv.staff},
        {"單號", inv.documentNo},     {"品名", inv.itemText}};
    // Stops at the first text that fails. The seller's fields are checked for deposits too,
    // although the deposit stream doesn't print them.
    for (const auto &t : texts) {
        // A new encoder for each text, because the error state stays set in an encoder and would
        // blame the following fields.
        QStringEncoder enc("Big5");
        const QByteArray b = enc.encode(t.second);
        Q_UNUSED(b)
        if (enc.hasError())
            return QStringLiteral("W%1含有發票機無法列印的文字,未取號:%2")
                .arg(QString::fromUtf8(t.first), t.second.trimmed());
    }
    return QString();
}

QList<QByteArray> serialInvoiceRows(const SerialInvoice &inv)
{
    QList<QByteArray> rows;
    rows << row(inv.date.isValid() ? inv.date.toString(QStringLiteral("yyyyMMdd")).toLatin1() : QByteArray());
    // Fills the row exactly: 5 label bytes, 8, a blank, 5 label bytes, 5. Widening a part pushes
    // the end of the staff code off the row.
    rows << row(big5(QStringLiteral("統編:")) + field(inv.buyerTaxNo.left(8), 8) + " " + big5(QStringLiteral("人員:"))
                + field(inv.staff.left(5), 5));
    rows << row(big5(QStringLiteral("序:")) + field(inv.documentNo.left(10), 10) + " " + big5(QStringLiteral("頁:"))
                + "1/1");
    rows << field(inv.itemText.trimmed(), kRow);
    // A price of 1050 without decimals gives "$1050*1" on the left and "1050TX" on the right, with
    // 11 blanks between. The quantity is fixed at 1.
    const QByteArray price = "$" + fitNumber(inv.unitPrice, 6, inv.priceDecimals).trimmed() + "*"
                             + fitNumber(Decimal(1), 3, inv.qtyDecimals).trimmed();
    const QByteArray line = fitNumber(inv.unitPrice.round(0), 7, 0).trimmed() + inv.amountMark.toLatin1();
    rows << price + QByteArray(qMax(0, kRow - price.size() - line.size()), ' ') + line;
    if (inv.taxKind == 1) {
        rows << sumRow("小計:", inv.amount);
        rows << sumRow("稅金:", inv.tax);
    }
    rows << sumRow("合計:", inv.amount + inv.tax);
    // Last pass that brings each row to 24 bytes, including the price row, whose length depends on
    // the amount mark.
    for (QByteArray &r : rows)
        r = row(r);
    return rows;
}

QByteArray serialInvoiceStream(const SerialInvoice &inv)
{
    const QByteArray pulse("\x1b\x70\x30\x32\xfa", 5);
    const QByteArray init("\x1b\x40", 2);
    const QList<QByteArray> rows = serialInvoiceRows(inv);
    QByteArray out;
    // Deposits send the pulse before the init bytes, carry no seller lines, end each row with a
    // line end and close with a form feed.
    if (inv.stream == SerialInvoice::Stream::Deposit) {
        out += pulse + init + QByteArray("\x1b\x7a\x01\x1b\x64\x04", 6);
        for (const QByteArray &r : rows)
            out += r + '\n';
        out += '\f';
        return out;
    }
    out += init + pulse;
    for (const QString &s : {inv.sellerName, inv.sellerTaxNo, inv.sellerAddress, inv.sellerPhone})
        out += big5(s.trimmed()) + '\n';
    const int k = int(rows.size());   // the total row is the last
    for (int i = 0; i < rows.size(); ++i) {
        out += rows.at(i);
        if (inv.printerType == 1)
            out += '\n';
        if (i + 1 == k) {
            // The count byte depends on the number of rows: 8 rows give 25 - 8 + 7 = 24, and 6
            // rows give 26. It changes with every row added to the layout.
            if (inv.printerType == 1)
                out += QByteArray("\x1b\x64", 2) + char(25 - (k % 25) + 7) + QByteArray("\x1b\x6f\x0c", 3);
            else
                out += QByteArray("\x1b\x0c", 2);
        }
    }
    return out;
}

void registerSerialSettings()
{
    registerLibrarySettings();
    settings::registerEntries(settings::serialPortSettings);
}

// Starts from the default device, so port 2 without an entry is /dev/ttyS1, then lets matching
// entries override it. The loop doesn't stop at a match: with two entries for one port the later
// device wins.
SerialLine serialLine(int port)
{
    registerSerialSettings();
    SerialLine l;
    l.device = QStringLiteral("/dev/ttyS%1").arg(qMax(0, port - 1));
    const QString map = librarySetting(settings::invoicePrinterPorts);
    for (const QString &entry : map.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const int eq = entry.indexOf(QLatin1Char('='));
        if (eq < 0 || entry.left(eq).trimmed().toInt() != port)
            continue;
        const QStringList parts = entry.mid(eq + 1).split(QLatin1Char(','));
        l.device = parts.value(0).trimmed();
        if (parts.size() > 1)
            l.baud = parts.at(1).trimmed().toInt() > 0 ? parts.at(1).trimmed().toInt() : 9600;
        if (parts.size() > 2)
            l.dataBits = qBound(5, parts.at(2).trimmed().toInt(), 8);
        if (parts.size() > 3 && !parts.at(3).trimmed().isEmpty())
            l.parity = parts.at(3).trimmed().at(0).toUpper().toLatin1();
        if (parts.size() > 4)
            l.stopBits = parts.at(4).trimmed() == QLatin1String("2") ? 2 : 1;
    }
    return l;
}

namespace {

// The line settings are applied after the open succeeds. A parity letter other than E or O means
// no parity.
bool openPort(QSerialPort &p, const SerialLine &l, QString *error)
{
    p.setPortName(l.device);
    if (!p.open(QIODevice::WriteOnly)) {
        if (error)
            *error = l.device + QStringLiteral(": ") + p.errorString();
        return false;
    }
    p.setBaudRate(l.baud);
    p.setDataBits(QSerialPort::DataBits(l.dataBits));
    p.setParity(l.parity == 'E' ? QSerialPort::EvenParity : l.parity == 'O' ? QSerialPort::OddParity
                                                                            : QSerialPort::NoParity);
    p.setStopBits(l.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop);
    p.setFlowControl(QSerialPort::NoFlowControl);
    return true;
}

} // namespace

bool testSerialPort(int port, QString *error)
{
    QSerialPort p;
    const bool ok = openPort(p, serialLine(port), error);
    p.close();
    return ok;
}

QString serialPortCheck(int port)
{
    return testSerialPort(port) ? QString() : QStringLiteral("W硬體未安裝通訊套件,請洽電腦硬體人員");
}

// A false result with *opened true means that some bytes may already have reached the printer, so
// the caller must not treat the number as unused.
bool sendSerial(int port, const QByteArray &bytes, QString *error, bool *opened)
{
    QSerialPort p;
    const SerialLine l = serialLine(port);
    const bool open = openPort(p, l, error);
    if (opened)
        *opened = open;
    if (!open)
        return false;
    qint64 written = 0;
    // A write may take fewer bytes than offered, so the loop goes on from the count accepted. The
    // five-second limit holds for each round, not for the whole stream.
    while (written < bytes.size()) {
        const qint64 n = p.write(bytes.constData() + written, bytes.size() - written);
        if (n < 0 || !p.waitForBytesWritten(5000)) {
            if (error)
                *error = l.device + QStringLiteral(": ") + p.errorString();
            p.close();
            return false;
        }
        written += n;
    }
    p.flush();
    p.close();
    return true;
}

} // namespace vm::invoice

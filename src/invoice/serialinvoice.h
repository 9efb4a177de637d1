#pragma once
// The serial invoice printer: the invoice text of one invoice (rows of 24 Big5 bytes) and the two
// byte streams (payments, deposits), built without widgets or ports; and the port that sends a
// stream (QtSerialPort), named by its number through the setting invoice_printer_ports.
//
//   invoice_printer_ports  string h 421-520: "1=/dev/ttyUSB0;2=/dev/ttyS1,19200,8,E,1": the device
//                          of each port number, optionally with speed, data bits, parity (N, E, O)
//                          and stop bits (default 9600,8,N,1). A port without an entry is
//                          /dev/ttyS<n-1>.

#include "platform/text/decimal.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

namespace vm::invoice {

struct SerialInvoice
{
    enum class Stream { Payment, Deposit };
    Stream stream = Stream::Payment;
    int printerType = 1;            // pmachtype (payments): 1 line ends and a page-end sequence, 0 none
    QString sellerName, sellerTaxNo, sellerAddress, sellerPhone;   // payments only
    QDate date;
    QString buyerTaxNo;
    QString staff;
    QString documentNo;
    QString itemText;
    text::Decimal unitPrice;
    QString amountMark;             // "TX" payments, "T" deposits
    int taxKind = 1;                // 1 tax added: subtotal and tax rows
    text::Decimal amount;
    text::Decimal tax;
    int priceDecimals = 0;
    int qtyDecimals = 0;
};

// Empty when every text can be written in Big5, else the refusal naming the field.
QString serialInvoiceRefusal(const SerialInvoice &inv);
// The invoice text: 6 rows, or 8 with the subtotal and tax rows (tax kind 1), each 24 bytes.
QList<QByteArray> serialInvoiceRows(const SerialInvoice &inv);
// The whole stream sent to the printer.
QByteArray serialInvoiceStream(const SerialInvoice &inv);

// A number right-aligned in at most width columns: the decimals that fit, else asterisks.
QByteArray fitNumber(const text::Decimal &value, int width, int decimals);

struct SerialLine
{
    QString device;
    int baud = 9600;
    int dataBits = 8;
    char parity = 'N';
    int stopBits = 1;
};
// The device and line settings of port number n.
SerialLine serialLine(int port);
// Registers invoice_printer_ports (idempotent).
void registerSerialSettings();

// Whether the port opens (the control test of the settings icon); *error names the port.
bool testSerialPort(int port, QString *error = nullptr);
// The settings icon "註冊通訊元件mscomm32": nothing is registered; the port is tested and, when
// it does not open, the message "W硬體未安裝通訊套件,請洽電腦硬體人員" is given (empty when it opens).
QString serialPortCheck(int port);
// Sends the bytes: false with *error naming the port when it cannot be opened or written.
// opened (optional) tells whether the port opened at all (nothing was sent otherwise).
bool sendSerial(int port, const QByteArray &bytes, QString *error = nullptr, bool *opened = nullptr);

} // namespace vm::invoice

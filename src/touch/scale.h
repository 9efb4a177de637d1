#pragma once
// Weighing on a serial scale.
//
// The scale's protocol: the program sends the request "W" followed by CR LF; the scale answers
// with one line (ended by LF or CR) holding the weight as a decimal number in the goods'
// quantity unit, blanks before it and a unit or status text after it allowed ("  1.250 kg").
// The port runs at 9600 baud, 8 data bits, no parity, one stop bit, no flow control.

#include "platform/text/decimal.h"

#include <QByteArray>

#include <functional>

class QSerialPort;

namespace vm::touch {

// The weight of an answer line: its first number, to 3 decimals; 0 for a line that holds no
// number or a negative one.
text::Decimal parseWeight(const QByteArray &line);

// Reads one weight from the scale on vmmscomqty. The port is opened for the reading when the
// caller has not opened it (and closed again); waitTenths is the wait for the answer in tenths
// of a second (the setting scale_reader_arg; 0 waits one second). 0 when no weight was read: the
// port cannot be opened, the scale does not answer in time, or the answer is no weight.
text::Decimal readweight(QSerialPort &vmmscomqty, int waitTenths);

struct Weighing
{
    bool ok = false;          // a reading other than 0 was taken
    text::Decimal weight;
    int calls = 0;            // readings asked for
};

// Asks read() up to `attempts` times (1 when it is 0 or less), one right after the other, and
// takes the first answer that is not 0.
Weighing weighRepeated(const std::function<text::Decimal()> &read, int attempts);

// The weighing of the goods tiles and buttons: readweight(vmmscomqty, scale_reader_arg) repeated
// scale_retries times, both settings read now.
Weighing weigh(QSerialPort &vmmscomqty);

} // namespace vm::touch

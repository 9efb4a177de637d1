/*
 * Asks a serial scale for a weight and repeats the question while the answer is 0. Each reading
 * sends the request, gathers bytes until a line end arrives and turns that line into a number.
 * Failures travel as 0 instead of an error, so an empty scale and a silent one look alike to the
 * caller.
 */
#include "touch/scale.h"

#include "common/touchsettingentries.h"
#include "touch/touchsettings.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSerialPort>

namespace vm::touch {

using text::Decimal;

Decimal parseWeight(const QByteArray &line)
{
    // The number must open the line, with only blanks and a sign before it: "  1.250 kg" gives
    // 1.250, while text in front gives 0.
    static const QRegularExpression number(QStringLiteral("^\\s*([+-]?)(\\d+(?:\\.\\d*)?|\\.\\d+)"));
    const QRegularExpressionMatch m = number.match(QString::fromLatin1(line));
    if (!m.hasMatch() || m.captured(1) == QLatin1String("-"))
        return {};
    const Decimal w = Decimal::fromString(m.captured(2));
    return Decimal::fromString(w.toString(3));
}

Decimal readweight(QSerialPort &port, int waitTenths)
{
    const bool wasOpen = port.isOpen();
    if (!wasOpen) {
        port.setBaudRate(QSerialPort::Baud9600);
        port.setDataBits(QSerialPort::Data8);
        port.setParity(QSerialPort::NoParity);
        port.setStopBits(QSerialPort::OneStop);
        port.setFlowControl(QSerialPort::NoFlowControl);
        if (!port.open(QIODevice::ReadWrite))
            return {};
    }
    const int waitMs = (waitTenths > 0 ? waitTenths : 10) * 100;
    // Input from before the request is dropped, so an earlier weight is not taken for this answer.
    port.clear(QSerialPort::Input);
    port.readAll();
    QByteArray answer;
    bool complete = false;
    if (port.write("W\r\n") == 3 && port.waitForBytesWritten(waitMs)) {
        QElapsedTimer t;
        t.start();
        while (!complete && t.elapsed() < waitMs) {
            // The wait is at least 1 ms, because the time may run out between the two checks and a
            // timeout of -1 would wait without end.
            if (port.bytesAvailable() || port.waitForReadyRead(int(std::max<qint64>(1, waitMs - t.elapsed()))))
                answer += port.readAll();
            // Line ends before any text are left over from an earlier answer.
            while (!answer.isEmpty() && (answer.front() == '\r' || answer.front() == '\n'))
                answer.remove(0, 1);
            complete = answer.contains('\n') || answer.contains('\r');
        }
    }
    if (!wasOpen)
        port.close();
    if (!complete)
        return {};
    // Cuts at whichever line end comes first: in "1.250" followed by CR LF, CR is at 5 and LF at
    // 6, so five characters remain.
    const qsizetype end = std::min(answer.indexOf('\n') < 0 ? answer.size() : answer.indexOf('\n'),
                                   answer.indexOf('\r') < 0 ? answer.size() : answer.indexOf('\r'));
    return parseWeight(answer.left(end));
}

Weighing weighRepeated(const std::function<Decimal()> &read, int attempts)
{
    Weighing w;
    const int n = attempts > 0 ? attempts : 1;
    while (w.calls < n) {
        ++w.calls;
        const Decimal got = read();
        if (!got.isZero()) {
            w.ok = true;
            w.weight = got;
            break;
        }
    }
    return w;
}

Weighing weigh(QSerialPort &vmmscomqty)
{
    registerTouchSettings();
    const int wait = settingCount(settings::scaleReaderArg);
    return weighRepeated([&] { return readweight(vmmscomqty, wait); },
                         settingCount(settings::scaleRetries));
}

} // namespace vm::touch

/*
 * Sends a document by running two command-line programs and reading their exit code and output.
 * MSFaxon must succeed first, then MSFaxSetdoc, then MSFaxsend: the later steps test the session's
 * connection and document, not npassokmark, which just reports the latest outcome. The calls block
 * while a program runs. MSFaxoff leaves npassokmark and njobno alone, so both can still be read
 * afterwards.
 */
#include "common/fax.h"

#include "common/libsettings.h"
#include "common/msgbox.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>

namespace vm {

namespace {

// Limit for a program that has started; starting it has a separate limit of 10 seconds.
constexpr int kProgramWaitMs = 60000;

struct Run
{
    bool ok = false;          // started and ended with exit code 0
    QString out, err;
};

// A program that cannot start or overruns its time gives ok = false with both texts empty. One
// that ends with an error code keeps its output.
Run runProgram(const QString &program, const QStringList &args)
{
    Run r;
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    // Reading from the null device gives the program an immediate end of input instead of leaving
    // it to wait for typing.
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    if (!p.waitForStarted(10000))
        return r;
    if (!p.waitForFinished(kProgramWaitMs)) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    r.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return r;
}

// A number the fax server can dial: digits with the usual dial marks.
bool dialable(const QString &number)
{
    // Needs at least one digit: "(02) 123-456" passes, "()-" and the empty text do not.
    static const QRegularExpression re(QStringLiteral("^[0-9+*#(),. -]*[0-9][0-9+*#(),. -]*$"));
    return re.match(number).hasMatch();
}

} // namespace

void MSFaxon(FaxSession &fax, const QString &server)
{
    const QString given = server.trimmed();
    fax.server = given.isEmpty() ? QSysInfo::machineHostName()
                                 : given.section(QLatin1Char(' '), 0, 0, QString::SectionSkipEmpty);
    fax.connected = false;
    // faxstat ends with code 0 even when it cannot reach the server; it says so on its error output.
    const Run r = runProgram(librarySetting(settings::faxFaxstatProgram, QStringLiteral("faxstat")),
                             {QStringLiteral("-h"), fax.server});
    // Any text on the error output counts as not connected, even with exit code 0.
    fax.connected = r.ok && r.err.trimmed().isEmpty();
    fax.npassokmark = fax.connected ? 1 : -1;
}

// An empty name keeps a document set earlier; a missing connection or an unreadable file clears
// it.
void MSFaxSetdoc(FaxSession &fax, const QString &file)
{
    if (file.trimmed().isEmpty()) {
        msgbox(QStringLiteral("W未設定傳真文件檔!"));
        fax.npassokmark = -2;
        return;
    }
    const QFileInfo fi(file.trimmed());
    if (!fax.connected || !fi.isFile() || !fi.isReadable()) {
        fax.document.clear();
        fax.npassokmark = -2;
        return;
    }
    fax.document = fi.absoluteFilePath();
    fax.npassokmark = 2;
}

void MSFaxsend(FaxSession &fax, const QString &recipientName, const QString &faxNumber,
               const QString &senderName, const QString &senderFax)
{
    Q_UNUSED(senderFax)
    const QString number = faxNumber.trimmed();
    if (number.isEmpty()) {
        msgbox(QStringLiteral("W未設定傳真號碼!"));
        fax.npassokmark = -3;
        return;
    }
    if (!fax.connected || fax.document.isEmpty() || !dialable(number)) {
        fax.npassokmark = -3;
        return;
    }
    // "@" parts the recipient from the number in the destination: it cannot stand in the name.
    QString name = recipientName.trimmed();
    name.replace(QLatin1Char('@'), QLatin1Char(' '));
    QStringList args{QStringLiteral("-n"), QStringLiteral("-h"), fax.server};
    if (!senderName.trimmed().isEmpty())
        args << QStringLiteral("-f") << senderName.trimmed();
    // With a name the destination reads "Stores@021234567", without one it is just the number.
    args << QStringLiteral("-d") << (name.isEmpty() ? number : name + QLatin1Char('@') + number)
         << fax.document;
    const Run r = runProgram(librarySetting(settings::faxSendfaxProgram, QStringLiteral("sendfax")), args);
    static const QRegularExpression idLine(QStringLiteral("request id is (\\d+)"));
    const QRegularExpressionMatch m = idLine.match(r.out);
    // Success needs both exit code 0 and a job number in the output: "request id is 42" gives 42.
    // On failure njobno keeps its earlier value.
    if (!r.ok || !m.hasMatch()) {
        fax.npassokmark = -3;
        return;
    }
    fax.njobno = m.captured(1).toInt();
    fax.npassokmark = 3;
}

void MSFaxoff(FaxSession &fax)
{
    fax.document.clear();
    fax.server.clear();
    fax.connected = false;
}

} // namespace vm

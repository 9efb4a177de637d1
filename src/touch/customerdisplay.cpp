/*
 * Shows the customer the line being ordered, on serial displays when posCustomerDisplay is "1" or
 * on a second screen when it is "2". displayedLine() gathers the values from opitem_v;
 * showOnPoleDisplay() turns them into bytes with poleDisplayRows() or priceDisplayCommands() and
 * sends them. SecondScreen changes the local tables scr2_data and scr2_datai, commits, and then
 * writes the whole table as a dBase file for the second-screen program. That program leaves its
 * Autoexit flag in the header file, so takeProgramFlag() has to read the file before it is written
 * again.
 */
#include "touch/customerdisplay.h"

#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "platform/db/bufferedview.h"
#include "platform/db/dbfreader.h"
#include "platform/db/dbfwriter.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "schema/tabledsl.h"
#include "touch/conventions.h"

#include <QDir>
#include <QFileInfo>
#include <QSerialPort>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>

namespace vm::touch {

namespace {

using schema::C;
using schema::D;
using schema::I;
using schema::N;

// The longest wait, in milliseconds, for a port to take the bytes; the calling thread is blocked
// meanwhile.
constexpr int kWriteWaitMs = 2000;

// Leading and trailing blanks (half-width ones only: a full-width blank is part of a row).
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b) == QLatin1Char(' '))
        ++b;
    while (e > b && s.at(e - 1) == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

// A number's text right-aligned in `share` characters; asterisks of the share when it is longer;
// nothing for a share of 0 or less.
QString rightPart(const QString &number, int share)
{
    if (share <= 0)
        return {};
    // Asterisks instead of a cut number: "1234" in a share of 3 gives "***", since "234" would
    // pass for a real amount.
    if (number.size() > share)
        return QString(share, QLatin1Char('*'));
    return number.rightJustified(share, QLatin1Char(' '));
}

// A text row: its blanks at either end removed, then cut or padded to its length.
QString textRow(const QString &text, int bytes)
{
    return fitBytes(trimBlanks(text), bytes);
}

// big5Safe() comes first, so that characters without a Big5 code arrive as a two-byte question
// mark and the columns keep their places.
QByteArray bytesOf(const QString &text)
{
    return text::toBig5(big5Safe(text));
}

// Built once and handed out by reference. The same definition makes the local table and the
// columns of the dBase file, so a change here changes the file the second-screen program reads,
// while build() leaves an existing table as it is.
const db::TableDef &headerDef()
{
    static const db::TableDef t = schema::table(
        "TS", "scr2_data",
        {D("DATADATE"), C("scr_line1", 100), C("scr_line2", 100), C("scr_line3", 100), I("ItemCount"),
         N("Tamount", 14, 4), N("Cashpay", 14, 4), N("Retcash", 14, 4), I("Autoexit")},
        {});
    return t;
}

// prtmark, pkno and bpkno are numbers without decimals; rewriteLine() and removeLine() find their
// rows by pkno.
const db::TableDef &linesDef()
{
    static const db::TableDef t = schema::table(
        "TS", "scr2_datai",
        {C("goodname2", 60), C("okind", 10), C("gnote2", 40), C("rem", 60), N("tradeqty", 13, 3),
         N("saleprice", 14, 4), N("prtmark", 1, 0), N("pkno", 5, 0), N("bpkno", 5, 0)},
        {});
    return t;
}

// The field must be one of the table's, since the pointer from field() is used unchecked.
QVariant stored(const db::TableDef &t, const QString &field, const QVariant &value)
{
    return db::toStorage(*t.field(field), value);
}

// A second-screen table's rows as the second-screen program's dBase file holds them: the table's
// fields in their order, with the table's own types and widths.
bool writeTableFile(const QSqlDatabase &db, const db::TableDef &t, const QString &path)
{
    QList<db::DbfColumn> columns;
    QStringList names;
    for (const db::FieldDef &f : t.fields) {
        // Types other than date, integer and numeric are written as character columns.
        const char type = f.type == db::FieldType::Date ? 'D' : f.type == db::FieldType::Integer ? 'I'
                        : f.type == db::FieldType::Numeric ? 'N' : 'C';
        columns.append(db::DbfColumn{f.name, type, f.width, f.decimals});
        names << db::quoteName(f.name);
    }
    QSqlQuery q(db);
    // Rows go out in rowid order, which is the order they were added, so the second screen lists
    // lines as they were ordered.
    if (!q.exec(QStringLiteral("SELECT %1 FROM %2 ORDER BY rowid").arg(names.join(QStringLiteral(", ")), db::quoteName(t.name))))
        return false;
    QList<QVariantList> rows;
    while (q.next()) {
        QVariantList row;
        for (int i = 0; i < t.fields.size(); ++i)
            row << db::fromStorage(t.fields.at(i), q.value(i));
        rows << row;
    }
    QString error;
    if (!db::writeDbf(path, columns, rows, &error)) {
        qWarning("second-screen file %s: %s", qPrintable(path), qPrintable(error));
        return false;
    }
    return true;
}

bool writeHeaderFile(const QSqlDatabase &db, const QString &path)
{
    return writeTableFile(db, headerDef(), path);
}

// The start and exit flag the second-screen program left in its file (it writes Autoexit there
// when it ends), taken into the header; nothing when the file cannot be read.
void takeProgramFlag(const QSqlDatabase &db, const QString &path)
{
    db::DbfTable file;
    if (!file.read(path))
        return;
    // A file without the field gives an index below 0, and the loop then does not run.
    const int at = file.fieldIndex(QStringLiteral("Autoexit"));
    // Takes the flag from the first readable record that is not marked deleted, and stops there,
    // as the header is one row.
    for (int r = 0; at >= 0 && r < file.recordCount(); ++r) {
        if (!file.isValid(r) || file.isDeleted(r))
            continue;
        // Joins the caller's transaction when one is open, as in startSecondScreen(); from
        // writeHeader() it runs after the commit, on its own.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("UPDATE %1 SET Autoexit = ?").arg(db::quoteName(headerDef().name)));
        q.bindValue(0, file.value(r, at).toInt());
        q.exec();
        return;
    }
}

} // namespace

const db::TableDef &secondScreenHeaderDef()
{
    return headerDef();
}

const db::TableDef &secondScreenLinesDef()
{
    return linesDef();
}

// 3.5 in width 5 with 1 decimal gives "  3.5"; 123456.7 does not fit and gives "*****". The result
// is thus exactly width characters long.
QString fixedNumber(Decimal value, int width, int decimals)
{
    const QString s = value.round(decimals).toString(decimals);
    if (s.size() > width)
        return QString(width, QLatin1Char('*'));
    return s.rightJustified(width, QLatin1Char(' '));
}

// The width still limits the number: one that is too long stays a row of asterisks, as there are
// no blanks to trim.
QString trimmedNumber(Decimal value, int width, int decimals)
{
    return fixedNumber(value, width, decimals).trimmed();
}

// Printable ASCII has full-width twins 0xfee0 higher: "A" (0x41) becomes U+FF21. The blank lies
// outside that range and becomes U+3000. Each such character then takes two bytes in Big5, so n /
// 2 of them fill a row of n.
QString fullWidth(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const ushort u = c.unicode();
        if (u == ' ')
            out += QChar(0x3000);
        else if (u >= 0x21 && u <= 0x7e)
            out += QChar(ushort(u + 0xfee0));
        else
            out += c;
    }
    return out;
}

QString big5Safe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is taken as one character, so it gives one question mark and not two.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString c = text.mid(i, len);
        i += len - 1;
        if (c.at(0).unicode() < 0x80) {
            out += c;
            continue;
        }
        // A new encoder per character, so that an error on one does not carry over to the next.
        QStringEncoder enc("Big5");
        const QByteArray b = enc.encode(c);
        // Kept only when it encodes to two bytes that decode to the same character again; a mere
        // encoding success could still show another character.
        out += !enc.hasError() && b.size() == 2 && text::fromBig5(b) == c ? c : QStringLiteral("？");
    }
    return out;
}

// Widths count Big5 bytes, two for a Chinese character: "小計" padded to 6 gets two blanks.
QString fitBytes(const QString &text, int bytes)
{
    if (bytes <= 0)
        return {};
    return text::big5PadRight(text::big5Left(text, bytes), bytes);
}

// Empty text, text that is no number, and 0 or less give 30 columns.
int poleDisplayWidth(const QString &widthSetting)
{
    bool ok = false;
    const int n = widthSetting.trimmed().toInt(&ok);
    return ok && n > 0 ? n : 30;
}

// Builds the rows as one run of bytes without line breaks; the display wraps by width, so each row
// has to fill its n bytes exactly. A mode or model not handled here gives an empty result, which
// showOnPoleDisplay() takes as nothing sent.
QByteArray poleDisplayRows(const QString &mode, const QString &model, int n, const DisplayedLine &l)
{
    const QString name = big5Safe(trimBlanks(l.name));
    const QString total14 = trimmedNumber(l.total, 14, l.amountDecimals);
    if (mode == QLatin1String("0")) {
        if (model == QLatin1String("0")) {
            // The parts add up to n: the name gets n - 14, then "X", 5 for the quantity, a blank
            // and 7 for the amount. With n = 30 that is 16 + 1 + 5 + 1 + 7.
            const QString first = fitBytes(name, n - 14) + QLatin1Char('X') + fixedNumber(l.qty, 5, l.qtyDecimals)
                                  + QLatin1Char(' ') + fixedNumber(l.amount, 7, l.amountDecimals);
            // "小計:" takes 5 bytes (two Chinese characters and a half-width colon), which leaves n
            // - 5 for the total.
            const QString second = QStringLiteral("小計:") + rightPart(total14, n - 5);
            return bytesOf(textRow(first, n) + textRow(second, n));
        }
        if (model == QLatin1String("1") || model == QLatin1String("2")) {
            // Rows of these models are full-width, so they hold half as many characters as bytes.
            const int half = n / 2;
            QString first = textRow(fullWidth(name), n);
            // The name row is padded to twice its length, which puts a blank row under the name.
            if (model == QLatin1String("2"))
                first = fitBytes(first, 2 * n);
            // "X", 5 and 7 characters make 13, and the blanks between fill the half row: with n =
            // 30, half is 15 and 2 blanks go in. A half below 13 gets no blanks, and textRow()
            // cuts the end.
            const QString second = fullWidth(QLatin1Char('X') + fixedNumber(l.qty, 5, l.qtyDecimals)
                                             + QString(std::max(0, half - 13), QLatin1Char(' '))
                                             + fixedNumber(l.amount, 7, l.amountDecimals));
            // The label is three full-width characters, so half - 3 remain for the total: 12 of
            // them with n = 30.
            const QString third = QStringLiteral("小計：")
                                  + fullWidth(rightPart(trimmedNumber(l.total, 7, l.amountDecimals), half - 3));
            return bytesOf(first + textRow(second, n) + textRow(third, n));
        }
        return {};
    }
    if (mode == QLatin1String("1")) {
        const QString price = QStringLiteral("PRICE:") + rightPart(trimmedNumber(l.amount, 7, l.amountDecimals), n - 6);
        // Model "1" has half a row for the total: with n = 30 that is 15 bytes, 6 for the label
        // and 9 for the number; a longer total shows as asterisks.
        const int totalLength = model == QLatin1String("1") ? n / 2 : n;
        QString total = fitBytes(QStringLiteral("TOTAL:") + rightPart(total14, totalLength - 6), totalLength);
        // Two blank rows follow the total for this model.
        if (model == QLatin1String("2"))
            total += QString(2 * n, QLatin1Char(' '));
        return bytesOf(fitBytes(price, n) + total);
    }
    return {};
}

// The number goes out unpadded and ends with a carriage return; ESC s then carries 2 for a total
// or 1 for a price. A total of 120 without decimals gives ESC Q A, "120", the return, and ESC s 2.
QByteArray priceDisplayCommands(bool showTotal, const DisplayedLine &l)
{
    const QByteArray number = showTotal ? l.total.round(l.amountDecimals).toString(l.amountDecimals).toLatin1()
                                        : l.price.round(l.priceDecimals).toString(l.priceDecimals).toLatin1();
    return QByteArray("\x1bQA") + number + '\r' + (showTotal ? QByteArray("\x1bs2") : QByteArray("\x1bs1"));
}

// Opens the port for this one message and closes it again, so a port left open by other code is
// closed first and stays closed afterwards.
bool writePoleDisplay(TouchHost &host, const QByteArray &rows)
{
    QSerialPort &pole = host.vmmscom();
    if (pole.isOpen())
        pole.close();
    const QString device = serialDevice(host.props().pdispport);
    if (device.isEmpty())
        return false;
    pole.setPortName(device);
    // The port belongs to the host, so its flow control is remembered and put back after the
    // write, whether or not it could be opened.
    const QSerialPort::FlowControl flow = pole.flowControl();
    pole.setFlowControl(QSerialPort::NoFlowControl);
    bool sent = false;
    if (pole.open(QIODevice::WriteOnly)) {
        // A form feed goes ahead of the rows.
        const QByteArray bytes = QByteArray(1, '\x0c') + rows;
        // Sent means that the whole message was accepted and bytes went out within the wait; a
        // short write or a timeout gives false.
        sent = pole.write(bytes) == bytes.size() && pole.waitForBytesWritten(kWriteWaitMs);
    }
    pole.setFlowControl(flow);
    pole.close();
    return sent;
}

// False covers a switched-off display as well as a failed write, so a caller cannot tell the two
// apart from the result.
bool showOnPoleDisplay(TouchHost &host, const DisplayedLine &line)
{
    if (!settings::posCustomerDisplay.is("1"))
        return false;
    const QString mode = settings::gmenubtnPoleDisplayMode.text();
    const QString model = settings::gmenubtnPoleDisplayModel.text();
    const int n = poleDisplayWidth(settings::gmenubtnPoleDisplayWidth.text());
    QSerialPort &pole = host.vmmscom();
    const QString device = serialDevice(host.props().pdispport);
    // Except in mode "2", the pole's port is tried first by opening and closing it, and a port
    // that does not open ends the call here. writePoleDisplay() later opens it again for the real
    // message.
    if (mode != QLatin1String("2")) {
        if (pole.isOpen())
            pole.close();
        if (device.isEmpty())
            return false;
        pole.setPortName(device);
        if (!pole.open(QIODevice::WriteOnly))
            return false;
        pole.close();
    }
    if (mode == QLatin1String("0") || mode == QLatin1String("1")) {
        const QByteArray rows = poleDisplayRows(mode, model, n, line);
        return !rows.isEmpty() && writePoleDisplay(host, rows);
    }
    // Reached in mode "2" and in modes other than "0" and "1". This port is expected to be open
    // already; it is neither opened nor closed here.
    QSerialPort &price = host.vmmscom2();
    if (!price.isOpen())
        return false;
    // A setting other than "0" shows the total; "0" shows the line's price.
    const QByteArray bytes = priceDisplayCommands(!settings::poleDisplayShowTotal.is("0"), line);
    return price.write(bytes) == bytes.size() && price.waitForBytesWritten(kWriteWaitMs);
}

SecondScreen::SecondScreen(TouchHost &host) : m_host(host)
{
}

bool SecondScreen::on() const
{
    return settings::posCustomerDisplay.is("2");
}

bool SecondScreen::linesOn() const
{
    return on() && settings::gmenubtnSecondScreenLines.is("1");
}

// Makes whichever of the two tables is missing and returns at once when both are there, so the
// other methods can call it before each change.
bool SecondScreen::build(const QSqlDatabase &db, QString *error)
{
    const QStringList existing = db.tables();
    const bool header = existing.contains(headerDef().name, Qt::CaseInsensitive);
    const bool lines = existing.contains(linesDef().name, Qt::CaseInsensitive);
    if (header && lines)
        return true;
    // Both tables and the header row are made in one transaction, so a header table is not
    // committed without the row that later updates need.
    db::WriteTransaction tx(db);
    QSqlQuery q(db);
    bool ok = tx.isActive();
    if (ok && !header) {
        ok = q.exec(db::createTableSql(headerDef()));
        // The one row the second-screen program reads; the ordering controls only update it.
        if (ok) {
            QStringList names, marks;
            QVariantList values;
            for (const db::FieldDef &f : headerDef().fields) {
                names << db::quoteName(f.name);
                marks << QStringLiteral("?");
                // Autoexit starts at -1, the negative value that makes startSecondScreen() launch
                // the program; the other fields start empty.
                values << (f.name == QLatin1String("Autoexit") ? QVariant(-1) : db::toStorage(f, db::emptyValue(f)));
            }
            ok = q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(db::quoteName(headerDef().name), names.join(QLatin1Char(',')),
                                    marks.join(QLatin1Char(','))));
            for (int i = 0; ok && i < values.size(); ++i)
                q.bindValue(i, values.at(i));
            ok = ok && q.exec();
        }
    }
    if (ok && !lines)
        ok = q.exec(db::createTableSql(linesDef()));
    if (ok)
        ok = tx.commit();
    if (!ok && error)
        *error = tx.isActive() ? q.lastError().text() : tx.error().text();
    return ok;
}

// Fields missing from values get their empty value, so the row is complete whatever the caller
// passes.
bool SecondScreen::insertRow(const QVariantMap &values)
{
    const QSqlDatabase db = m_host.localData();
    if (!build(db))
        return false;
    QStringList names, marks;
    QVariantList bound;
    for (const db::FieldDef &f : linesDef().fields) {
        names << db::quoteName(f.name);
        marks << QStringLiteral("?");
        bound << db::toStorage(f, values.value(f.name, db::emptyValue(f)));
    }
    db::WriteTransaction tx(db);
    if (!tx.isActive())
        return false;
    QSqlQuery q(db);
    bool ok = q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                            .arg(db::quoteName(linesDef().name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
    for (int i = 0; ok && i < bound.size(); ++i)
        q.bindValue(i, bound.at(i));
    // The file is written after the commit, so it holds committed rows only. When just the file
    // fails the result is false, though the row stays in the table.
    return ok && q.exec() && tx.commit() && writeLinesFile();
}

bool SecondScreen::writeLinesFile()
{
    return writeTableFile(m_host.localData(), linesDef(), secondScreenLinesFile(m_host));
}

// Returns true when there is nothing to do: lines switched off, no opitem_v, or a row outside it.
// False means that a table or the file could not be written.
bool SecondScreen::appendLine(int row, bool promotion)
{
    if (!linesOn())
        return true;
    const db::BufferedView *v = m_host.cursor(QStringLiteral("opitem_v"));
    if (!v || row < 0 || row >= v->rowCount())
        return true;
    QVariantMap values;
    // Copies the fields that opitem_v has under the same name; the rest are left to insertRow().
    for (const db::FieldDef &f : linesDef().fields)
        if (v->columnIndex(f.name) >= 0)
            values.insert(f.name, v->value(row, f.name));
    // A promotion line is shown without its okind and gnote2, which then go in empty.
    if (promotion) {
        values.remove(QStringLiteral("okind"));
        values.remove(QStringLiteral("gnote2"));
    }
    return insertRow(values);
}

// Finds the stored line by the pkno of the cursor row, so that number must not have changed since
// appendLine(). When no stored line has it, nothing is updated and the result is still true.
bool SecondScreen::rewriteLine(int row)
{
    if (!linesOn())
        return true;
    const db::BufferedView *v = m_host.cursor(QStringLiteral("opitem_v"));
    if (!v || row < 0 || row >= v->rowCount())
        return true;
    const QSqlDatabase db = m_host.localData();
    if (!build(db))
        return false;
    // The order here sets the order of the placeholders, so the same list is used for the SQL text
    // and for binding. pkno and bpkno are not rewritten.
    const QStringList fields{QStringLiteral("goodname2"), QStringLiteral("okind"), QStringLiteral("gnote2"),
                             QStringLiteral("rem"), QStringLiteral("tradeqty"), QStringLiteral("saleprice"),
                             QStringLiteral("prtmark")};
    QStringList sets;
    for (const QString &f : fields)
        sets << db::quoteName(f) + QStringLiteral(" = ?");
    db::WriteTransaction tx(db);
    if (!tx.isActive())
        return false;
    QSqlQuery q(db);
    bool ok = q.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE pkno = ?")
                            .arg(db::quoteName(linesDef().name), sets.join(QStringLiteral(", "))));
    int i = 0;
    for (const QString &f : fields)
        q.bindValue(i++, stored(linesDef(), f, v->value(row, f)));
    // i now stands just past the last field, at the placeholder of the WHERE clause.
    q.bindValue(i, stored(linesDef(), QStringLiteral("pkno"), v->value(row, QStringLiteral("pkno"))));
    return ok && q.exec() && tx.commit() && writeLinesFile();
}

// Deletes by pkno alone; lines that name it in bpkno stay until they are removed by their own
// number. The file is written again even when no row matched.
bool SecondScreen::removeLine(int pkno)
{
    if (!linesOn())
        return true;
    const QSqlDatabase db = m_host.localData();
    if (!build(db))
        return false;
    db::WriteTransaction tx(db);
    if (!tx.isActive())
        return false;
    QSqlQuery q(db);
    bool ok = q.prepare(QStringLiteral("DELETE FROM %1 WHERE pkno = ?").arg(db::quoteName(linesDef().name)));
    q.bindValue(0, stored(linesDef(), QStringLiteral("pkno"), QVariant::fromValue(Decimal(pkno))));
    return ok && q.exec() && tx.commit() && writeLinesFile();
}

// Updates the one header row in the table, then brings the file in line with it. Tamount gets the
// order's total, while both cash fields and the third line are cleared.
bool SecondScreen::writeHeader(const DisplayedLine &l)
{
    if (!on())
        return true;
    const QSqlDatabase db = m_host.localData();
    if (!build(db))
        return false;
    // Characters are made fit for Big5 before the cut, because the 100 is the field's width in
    // bytes.
    const QString first = text::big5Left(big5Safe(l.name.trimmed() + l.rem.trimmed()), 100);
    // A quantity of 2 at 35 without decimals gives "2 X 35=70".
    const QString second = text::big5Left(trimmedNumber(l.qty, 13, l.qtyDecimals) + QStringLiteral(" X ")
                                              + trimmedNumber(l.price, 14, l.priceDecimals) + QLatin1Char('=')
                                              + trimmedNumber(l.amount, 14, l.amountDecimals),
                                          100);
    // Text that is no whole number counts as 0.
    const int count = m_host.boxText(QStringLiteral("stextbox8")).trimmed().toInt();
    const db::TableDef &t = headerDef();
    db::WriteTransaction tx(db);
    if (!tx.isActive())
        return false;
    QSqlQuery q(db);
    // Autoexit is left out on purpose of this update, since the program's own value is taken from
    // its file below. No WHERE is needed, as the table holds one row.
    bool ok = q.prepare(QStringLiteral("UPDATE %1 SET scr_line1 = ?, scr_line2 = ?, scr_line3 = ?, ItemCount = ?, "
                                       "Tamount = ?, Cashpay = ?, Retcash = ?")
                            .arg(db::quoteName(t.name)));
    q.bindValue(0, stored(t, QStringLiteral("scr_line1"), first));
    q.bindValue(1, stored(t, QStringLiteral("scr_line2"), second));
    q.bindValue(2, stored(t, QStringLiteral("scr_line3"), QString()));
    q.bindValue(3, count);
    q.bindValue(4, stored(t, QStringLiteral("Tamount"), QVariant::fromValue(l.total.round(l.amountDecimals))));
    q.bindValue(5, stored(t, QStringLiteral("Cashpay"), QVariant::fromValue(Decimal())));
    q.bindValue(6, stored(t, QStringLiteral("Retcash"), QVariant::fromValue(Decimal())));
    if (!ok || !q.exec() || !tx.commit())
        return false;
    const QString file = secondScreenFile(m_host);
    // Must run before the file is written: if the program has ended since the last touch, its flag
    // is only in the file, and writing first would replace it with the old one.
    takeProgramFlag(db, file);
    return writeHeaderFile(db, file);
}

// True when the program was launched now. False also covers the case in which the flag says that
// it has already been started.
bool startSecondScreen(TouchHost &host)
{
    const QSqlDatabase db = host.localData();
    if (!SecondScreen::build(db))
        return false;
    const QString file = secondScreenFile(host);
    bool start = false;
    {
        // The block ends the transaction before the file is written and the program launched.
        db::WriteTransaction tx(db);
        if (!tx.isActive())
            return false;
        QSqlQuery q(db);
        if (!QFileInfo::exists(file)) {
            // No file yet: it starts as one blank row whose Autoexit says the program has not run.
            if (!q.exec(QStringLiteral("DELETE FROM scr2_data"))
                || !q.exec(QStringLiteral("INSERT INTO scr2_data (DATADATE, scr_line1, scr_line2, scr_line3, ItemCount, "
                                          "Tamount, Cashpay, Retcash, Autoexit) VALUES ('', '', '', '', 0, 0, 0, 0, -1)")))
                return false;
        } else {
            takeProgramFlag(db, file);
        }
        if (!q.exec(QStringLiteral("SELECT Autoexit FROM scr2_data ORDER BY rowid LIMIT 1")) || !q.next())
            return false;
        // Negative means not running: either the -1 of a new row or a negative flag read from the
        // file.
        start = q.value(0).toInt() < 0;
        // The flag is set to 1 along with the clearing, so a second call finds it positive and
        // does not launch the program again.
        if (start && !q.exec(QStringLiteral("UPDATE scr2_data SET Autoexit = 1, scr_line1 = '', scr_line2 = '', scr_line3 = '', "
                                            "ItemCount = 0, Tamount = 0, Cashpay = 0, Retcash = 0")))
            return false;
        if (!tx.commit())
            return false;
    }
    // Comes before the launch, so that the program finds the cleared row and the new flag when it
    // opens the file.
    writeHeaderFile(db, file);
    return start && host.startProgram(host.vars().secondScreenProgram, {});
}

namespace {

// Without a configured folder the files go to the current directory of the process.
QString inSecondScreenFolder(TouchHost &host, const QString &name)
{
    const QString folder = host.vars().secondScreenFolder;
    return QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(name);
}

} // namespace

QString secondScreenFile(TouchHost &host)
{
    return inSecondScreenFolder(host, QStringLiteral("Scr2_data.DBF"));
}

QString secondScreenLinesFile(TouchHost &host)
{
    return inSecondScreenFolder(host, QStringLiteral("Scr2_datai.DBF"));
}

// The decimals and the total are filled in even when the row is not there; the line's own texts
// and numbers then stay as a new DisplayedLine has them.
DisplayedLine displayedLine(const TouchHost &constHost, int row, Decimal total)
{
    auto &host = const_cast<TouchHost &>(constHost);
    DisplayedLine l;
    l.qtyDecimals = host.qtyDecimals();
    l.priceDecimals = host.priceDecimals();
    l.amountDecimals = host.amountDecimals();
    l.total = total;
    const db::BufferedView *v = host.cursor(QStringLiteral("opitem_v"));
    if (!v || row < 0 || row >= v->rowCount())
        return l;
    l.name = v->value(row, QStringLiteral("goodname2")).toString();
    l.rem = v->value(row, QStringLiteral("rem")).toString();
    l.qty = decimalOf(v->value(row, QStringLiteral("tradeqty")));
    l.price = decimalOf(v->value(row, QStringLiteral("saleprice")));
    // Rounded after multiplying, not before: 3 at 12.35 is 37.05, shown as 37 when amounts have no
    // decimals.
    l.amount = (l.qty * l.price).round(l.amountDecimals);
    return l;
}

} // namespace vm::touch

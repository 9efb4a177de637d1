#pragma once
// What the customer sees of a touch: the pole display on a serial port (text rows, or the price
// display's commands) and the second screen, a separate program that shows two tables of the
// host's file which the ordering controls fill.
//
// The row layouts are pure functions giving the bytes (Big5) a display receives; the goods
// button, the simpler goods button and the tiles all build their rows with them. Every row keeps
// its byte length whatever the width: a share that would be negative is empty, a cut never splits
// a character (a blank fills its place), a number wider than its field shows as asterisks of that
// width, and a character the Big5 code page lacks shows as a full-width "？".

#include "platform/db/schema.h"
#include "platform/text/decimal.h"
#include "touch/host.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>

namespace vm::touch {

using text::Decimal;

// The values a display row shows of the current order line.
struct DisplayedLine
{
    QString name;           // goodname2
    QString rem;            // rem (the size, for the second screen's first line)
    Decimal qty, price, amount, total;
    int qtyDecimals = 0, priceDecimals = 0, amountDecimals = 0;
};

// A number right-aligned in `width` characters with `decimals` places; asterisks of that width
// when it does not fit.
QString fixedNumber(Decimal value, int width, int decimals);
// The same number without its leading blanks.
QString trimmedNumber(Decimal value, int width, int decimals);
// The text with every half-width character (letters, digits, signs, the blank) in its two-byte
// full-width form.
QString fullWidth(const QString &text);
// The text with every character that Big5 cannot hold replaced by a full-width "？".
QString big5Safe(const QString &text);
// The text cut to `bytes` Big5 bytes without splitting a character and padded with blanks to them.
QString fitBytes(const QString &text, int bytes);

// The pole display's width n: the setting's number, 30 for 0 or blank.
int poleDisplayWidth(const QString &widthSetting);

// The text rows of the pole display (after the clear byte), in Big5. Mode "0" with model "0"
// (half-width), "1" (full-width) or "2" (wide full-width); mode "1" the price and total rows, the
// model giving the total row's length. Empty for a model that mode "0" does not know, and for
// any mode other than "0" and "1" (the price display's commands are below).
QByteArray poleDisplayRows(const QString &mode, const QString &model, int width, const DisplayedLine &line);
// The price display's commands: the unit price and ESC s 1, or the order total and ESC s 2.
QByteArray priceDisplayCommands(bool showTotal, const DisplayedLine &line);

// The pole display's output of one touch on the host's vmmscom: the port number pdispport as the
// port, its flow control noted and switched off, the port opened, the clear byte 12 and the rows
// sent, the flow control restored and the port closed. A port that cannot be opened or written
// takes nothing more and shows no message. True when every byte was written. Every control that
// writes text rows to the pole display writes them through this.
bool writePoleDisplay(TouchHost &host, const QByteArray &rows);

// The pole display of one touch under pos_customer_display "1", by the gmenubtn_pole_display_*
// settings: the port test on vmmscom (unless mode "2"), then the rows on vmmscom with flow
// control off (restored afterwards), or the commands on the open vmmscom2. A port that cannot be
// opened or written takes nothing more; the order stays as it is and no message is shown. True
// when bytes were sent.
bool showOnPoleDisplay(TouchHost &host, const DisplayedLine &line);

// The second screen's two tables in the host's file: the header scr2_data (one row) and the line
// table scr2_datai. Each write is one transaction, so the second-screen program never reads half
// of one. After each change the table is also written whole as the dBase file that the
// second-screen program reads: the header as Scr2_data.DBF (secondScreenFile; the program's own
// Autoexit in that file is taken into the header first), the lines as Scr2_datai.DBF
// (secondScreenLinesFile), each in its table's layout.
class SecondScreen
{
public:
    explicit SecondScreen(TouchHost &host);

    // pos_customer_display "2".
    bool on() const;
    // The line table is written too: gmenubtn_second_screen_lines "1" (and on()).
    bool linesOn() const;

    // Makes both tables when missing, the header with its one row (Autoexit -1: the program has
    // not been started). False when the file refuses.
    static bool build(const QSqlDatabase &db, QString *error = nullptr);

    // The order line `row` of opitem_v as a new row of the line table, with every field the line
    // table shares with it; a promotion line (`promotion`) shows its okind and gnote2 empty. Only
    // when linesOn(); false when a write failed.
    bool appendLine(int row, bool promotion = false);
    // Rewrites the row of the line's pkno with the line's present values (nothing when no row has
    // that pkno).
    bool rewriteLine(int row);
    // Takes out the row of the pkno (a refused goods' line).
    bool removeLine(int pkno);
    // The header after the totals: the shown line, the host's line count (stextbox8) and the
    // order total; DATADATE and Autoexit are left as they are. Only when on().
    bool writeHeader(const DisplayedLine &line);

private:
    bool insertRow(const QVariantMap &values);
    bool writeLinesFile();

    TouchHost &m_host;
};

// The second-screen program's start by the table map's order touch: without the file
// Scr2_data.DBF the header becomes one blank row with Autoexit -1; then the header's Autoexit
// below 0 clears the header, sets Autoexit 1 and starts the host's second-screen program without
// waiting. The file is written afterwards either way. True when the program was started.
bool startSecondScreen(TouchHost &host);
// Where the second-screen program's file is: Scr2_data.DBF in the host's secondScreenFolder, or
// in the working folder when that is empty.
QString secondScreenFile(TouchHost &host);
// The line table's file beside it: Scr2_datai.DBF.
QString secondScreenLinesFile(TouchHost &host);

// The definitions of the two second-screen tables.
const db::TableDef &secondScreenHeaderDef();
const db::TableDef &secondScreenLinesDef();

// The shown line of opitem_v's row `row` with the host's decimals; total is the amount and tax
// the caller passes.
DisplayedLine displayedLine(const TouchHost &host, int row, Decimal total);

} // namespace vm::touch

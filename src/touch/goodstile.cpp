/*
 * Puts a touched goods on the order and refreshes what depends on it, and draws the tile that
 * starts this. A touch goes from the tile's top frame through click() into TileClick::run, which
 * resolves the code, prices the goods, grows or appends a line of opitem_v, applies promotions and
 * then recomputes totals, boxes and customer display. The steps share m_key, the pkno of the
 * touched line (0 when there is none), and m_failed, set by a failed read of a source that is not
 * local. Promotions need the line with its price in place, and the totals need both.
 */
#include "touch/goodstile.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/remotedb.h"
#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "framework/controls.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/report/renderer.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/text/trim.h"
#include "touch/conventions.h"
#include "touch/promotions.h"
#include "touch/records.h"
#include "touch/scale.h"
#include "touch/tilerules.h"
#include "touch/touchsettings.h"

#include <QEvent>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSerialPort>
#include <QSqlQuery>
#include <QTableView>

namespace vm::touch {

namespace {

// The cursor of the order's lines. The click finds its own line there by pkno, as row numbers
// shift when lines are deleted.
const QString kOpitem = QStringLiteral("opitem_v");
// The okind of a component line: it takes no accumulation of its own and does not count towards an
// add-on, but is scaled with its assembled goods.
const QString kAttached = QStringLiteral("附");
// The okind of a line sold at a promotion price; such a line does not count towards a quantity
// promotion.
const QString kPromoted = QStringLiteral("促");
// An okind that is read here just to leave such lines out of the quantity promotion's count.
const QString kDiscount = QStringLiteral("折");

// Turns a percentage into a factor: a price of 50 at 80 percent is 50 x 80 x 0.01 = 40.
Decimal hundredth()
{
    return Decimal::fromString(QStringLiteral("0.01"));
}

// A value of a second-screen field in its stored form.
QVariant stored(const db::TableDef &def, const QString &field, const QVariant &value)
{
    // A field that the table definition lacks passes through unchanged instead of being converted.
    const db::FieldDef *f = def.field(field);
    return f ? db::toStorage(*f, value) : value;
}

// One statement on the second-screen tables in its own transaction, so the second-screen program
// never reads half of it.
bool writeScreen(const QSqlDatabase &db, const QString &statement, const QVariantList &values)
{
    // The tables may still be missing, so they are made before the statement; when that fails
    // nothing is written.
    if (!SecondScreen::build(db))
        return false;
    db::WriteTransaction tx(db);
    if (!tx.isActive())
        return false;
    QSqlQuery q(db);
    // Values are bound by position, so they must come in the order of the question marks. A failed
    // prepare skips the binding, the execution and the commit.
    bool ok = q.prepare(statement);
    for (int i = 0; ok && i < values.size(); ++i)
        q.bindValue(i, values.at(i));
    // The callers below drop this result: a second screen that cannot be written does not stop the
    // touch.
    return ok && q.exec() && tx.commit();
}

// A Big5 piece of `text` from byte `from` (1 ..), `length` bytes, padded with blanks.
QString piece(const QString &text, int from, int length)
{
    // A piece has its full length even where the text has already ended, so the rows after it keep
    // their place on the display.
    return text::big5PadRight(text::big5Mid(text, from, length), length);
}

} // namespace

QString tileStoppedText(const QDate &from, const QDate &to)
{
    return QStringLiteral("S 此商品目前於") + text::formatDate(from, app().dateFormatCode) + QStringLiteral("~")
           + text::formatDate(to, app().dateFormatCode) + QStringLiteral("停賣狀態,請選擇其它商品");
}
QString tileUnknownGoodsText() { return QStringLiteral("S 無此貨品,請重新輸入"); }
QString tileNoWeightText() { return QStringLiteral("S 讀取重量為0,請重試!"); }
QString tileTimedPromotionText() { return QStringLiteral("S 此商品為限時促銷"); }
QString tileSafetyStockText(Decimal left, int qtyDecimals)
{
    return QStringLiteral("S注意!銷售後庫存量: ") + trimmedNumber(left, 13, qtyDecimals) + QStringLiteral(" 將小於安全庫存");
}

// A goods name as the goods file holds it: blank-padded to the field's width, so that the
// full-width layouts turn those blanks into full-width ones too.
static QString storedGoodsName(const QString &name)
{
    // The width comes from the goods table's definition, with 40 bytes when the table or the field
    // is not found there.
    const db::TableDef *goods = touchTableDef(QStringLiteral("goods"));
    const db::FieldDef *f = goods ? goods->field(QStringLiteral("goodname")) : nullptr;
    return text::big5PadRight(name, f ? f->width : 40);
}

// The full-width layout at a fixed 30 bytes a row, whatever the display settings say: name and
// numbers take 60 bytes and the total row 30, so 90 are sent.
QByteArray fullWidthPoleBytes(const DisplayedLine &line)
{
    DisplayedLine padded = line;
    padded.name = storedGoodsName(line.name);
    return tilePoleBytes(QStringLiteral("0"), QStringLiteral("1"), 30, padded);
}

void showGridRow(TouchHost &host, int row)
{
    // The grid is looked up on the host by name; a host without it, or with another kind of widget
    // under that name, is left alone.
    auto *grid = qobject_cast<xbrowse *>(host.member(QStringLiteral("xbrowse1")));
    QTableView *t = grid ? grid->Grid1() : nullptr;
    if (!t)
        return;
    // A negative row stands for an empty order: the current cell stays and the grid is merely
    // repainted.
    if (t->model() && row >= 0)
        t->setCurrentIndex(t->model()->index(row, 0));
    t->viewport()->update();
}

QString tileNameCut(const QString &name, int bytes)
{
    return text::big5Left(name, bytes);
}

QStringList tilePoleTexts(const QString &mode, const QString &model, int n, const DisplayedLine &l)
{
    // Half the row's bytes, which is the number of full-width characters that fit in it: 15 for n
    // = 30.
    const int h = n / 2;
    // A negative count gives no blanks, so a number too long for its row lengthens the text here
    // and is cut by tilePoleBytes.
    auto blanks = [](int count) { return QString(std::max(0, count), QLatin1Char(' ')); };
    const QString q = fixedNumber(l.qty, 5, l.qtyDecimals);
    const QString a = fixedNumber(l.amount, 7, l.amountDecimals);
    // The total is made in two widths: 14 characters for half-width rows, and 7 for the full-width
    // rows, where each character takes two bytes.
    const QString t14 = trimmedNumber(l.total, 14, l.amountDecimals);
    const QString t7 = trimmedNumber(l.total, 7, l.amountDecimals);
    // Done before any cutting, so that the widths below are counted on the characters the display
    // will receive.
    const QString name = big5Safe(l.name);
    if (mode == QLatin1String("0")) {
        // Half-width layout: for n = 30 the name gets 16 bytes, then come the X, 5 for the
        // quantity, a blank and 7 for the amount, which makes 30.
        if (model == QLatin1String("0"))
            return {text::big5PadRight(text::big5Left(name, n - 14), std::max(0, n - 14)) + QStringLiteral("X") + q
                        + QStringLiteral(" ") + a,
                    QStringLiteral("小計:") + blanks(n - 5 - text::big5Width(t14)) + t14};
        if (model == QLatin1String("1") || model == QLatin1String("2")) {
            // The name fills one display row in model 1 and two in model 2.
            const int nameBytes = model == QLatin1String("1") ? n : 2 * n;
            const QString wideName = fullWidth(name);
            // X, quantity and amount take 13 characters and h - 13 blanks fill the row: for n = 30
            // that is 2 blanks and 15 characters, or 30 bytes.
            return {text::big5PadRight(text::big5Left(wideName, nameBytes), nameBytes)
                        + fullWidth(QStringLiteral("X") + q + blanks(h - 13) + a),
                    QStringLiteral("小計：") + fullWidth(blanks(h - 3 - text::big5Width(t7)) + t7)};
        }
        // No texts for an unknown model, which tilePoleBytes passes on as no bytes.
        return {};
    }
    const QString ta = a.trimmed();
    // The label's 6 bytes, the blanks and the number together fill n bytes: for n = 20 and the
    // number 150 that is 6 + 11 + 3.
    const QString first = QStringLiteral("PRICE:") + blanks(n - 6 - text::big5Width(ta)) + ta;
    // In this model the total row is half as long as the row above it.
    if (model == QLatin1String("1"))
        return {first, QStringLiteral("TOTAL:") + blanks(h - 6 - text::big5Width(t14)) + t14};
    const QString total = QStringLiteral("TOTAL:") + blanks(n - 6 - text::big5Width(t14)) + t14;
    if (model == QLatin1String("2"))
        return {first, total + blanks(2 * n)};
    return {first, total};
}

QByteArray tilePoleBytes(const QString &mode, const QString &model, int n, const DisplayedLine &line)
{
    // Both texts are trimmed and then cut afresh into display rows; the padding in piece()
    // restores the blanks taken from the right end.
    const QStringList texts = tilePoleTexts(mode, model, n, line);
    if (texts.size() != 2)
        return {};
    const QString first = texts.at(0).trimmed(), second = texts.at(1).trimmed();
    // For n = 30, model 0 sends 60 bytes, model 1 sends 90 in mode "0" and 45 in other modes, and
    // model 2 sends 120.
    QString out;
    if (model == QLatin1String("0"))
        out = piece(first, 1, n) + piece(second, 1, n);
    else if (model == QLatin1String("1") && mode == QLatin1String("0"))
        out = piece(first, 1, n) + piece(first, n + 1, n) + piece(second, 1, n);
    else if (model == QLatin1String("1"))
        out = piece(first, 1, n) + piece(second, 1, n / 2);
    else if (model == QLatin1String("2"))
        out = piece(first, 1, 2 * n) + piece(first, 2 * n + 1, n) + piece(second, 1, n);
    else
        return {};
    return text::toBig5(out);
}

// ---------------------------------------------------------------------------------------------
// The click.

struct TileClick::Goods
{
    // The row as read, holding the fields that goodsFields() asked for; level prices, tiers and
    // marks are taken from it later.
    QVariantMap row;
    QString goodno, name;
    // wgw is the tare that weighOnce takes off, limitprice the floor for a preset price, and
    // quantity and safeqty serve the safety-stock warning.
    Decimal quantity, safeqty, cost, limitprice, wgw, listprice;
    // True when a touch takes its quantity from the scale instead of counting as 1.
    bool weighed = false;
};

TileClick::TileClick(TouchHost &host, const QString &code) : TileClick(host, code, TileSteps{}) {}

TileClick::TileClick(TouchHost &host, const QString &code, const TileSteps &steps) : m_host(host), m_code(code), m_steps(steps)
{
}

// A read of the click's source. A failed read of a source that can fail marks the click failed;
// the local tables are read as they are (a failed local read reads nothing).
ReadResult TileClick::read(const QString &statement, const QVariantList &values)
{
    ReadResult r = readRecords(m_host, statement, values, m_steps.source);
    // The mark stays set until the next run(), so a caller may make several reads and test it
    // once.
    if (!r.ok && m_steps.source != Source::Local)
        m_failed = true;
    return r;
}

LookupBounds serverNameLookupBounds()
{
    return LookupBounds{5, 5000};
}

bool TileClick::readsServer() const
{
    // Source::Host leaves the choice to the host's psqlquery switch; the other sources are fixed.
    return m_steps.source == Source::Host ? m_host.props().psqlquery : m_steps.source == Source::Server;
}

// A goods name by goods number; a read that fails gives a single blank and the click goes on.
// On the server it is the remote lookup with its status window and repeated attempts; a touch
// screen has no Tab key to stop them, so where the setting puts no limit on them they are
// bounded (serverNameLookupBounds); a limit the setting gives is kept.
QString TileClick::nameOf(const QString &goodno)
{
    if (readsServer())
        return getsqlnameOn(m_host.serverData(), keyText(goodno), sourceName(QStringLiteral("goods"), true),
                            QStringLiteral("goodno"), QStringLiteral("goodname"), QStringLiteral("goodname"),
                            serverNameLookupBounds())
            .toString();
    // Here a goods number without a row gives an empty text, while a failed read gives one blank.
    const ReadResult r = readRecords(m_host, QStringLiteral("SELECT goodname FROM {goods} WHERE goodno = ? LIMIT 1"),
                                     {keyText(goodno)}, m_steps.source);
    if (!r.ok)
        return QStringLiteral(" ");
    return r.rows.value(0).value(QStringLiteral("goodname")).toString();
}

// "ORDER BY" the fields before, then the table's own order: rowid in the host's file, the row
// serial "_id" on the server.
QString TileClick::tableOrder(const QString &before) const
{
    // tableOrder("line_no") on the host's file gives ORDER BY line_no, rowid. The table's own
    // order settles ties, so a LIMIT 1 keeps picking the same row while the table is unchanged.
    const QString own = m_steps.source == Source::Local ? QStringLiteral("rowid") : QStringLiteral("\"_id\"");
    return QStringLiteral(" ORDER BY ") + (before.isEmpty() ? own : before + QStringLiteral(", ") + own);
}

// The fields of the goods row that the steps read.
QString TileClick::goodsFields() const
{
    // run() takes values from the goods row by these names. A field used there must be listed here
    // under the same condition, or the row that was read does not hold it.
    QStringList f{QStringLiteral("goodno"), QStringLiteral("goodname"), QStringLiteral("listprice")};
    for (int i = 1; i <= std::min(9, m_steps.levelPrices); ++i)
        f << QStringLiteral("listprice%1").arg(i);
    f << QStringLiteral("discrate") << QStringLiteral("cost") << QStringLiteral("scost") << QStringLiteral("quantity")
      << QStringLiteral("safeqty") << QStringLiteral("limitprice") << QStringLiteral("photopath") << QStringLiteral("cobmk")
      << QStringLiteral("stax");
    if (m_steps.discountGoods)
        f << QStringLiteral("kindno");
    if (m_steps.weighing)
        f << QStringLiteral("weightmk") << QStringLiteral("wgw");
    // A variant with its own tier table takes maxqty and mprice from there, so they are not asked
    // of the goods table.
    if (m_steps.tierTable.isEmpty())
        for (int k = 1; k <= 10; ++k)
            f << QStringLiteral("maxqty%1").arg(k) << QStringLiteral("mprice%1").arg(k);
    return f.join(QStringLiteral(", "));
}

// A failed read in steps 3 to 14: its message, and the order as it was before the touch.
TileClick::End TileClick::failAll()
{
    if (m_run)
        m_run->fail(m_steps.failureText);
    else
        msgbox(m_steps.failureText);
    // The click has no line any more, so pickRow() finds none.
    m_key = 0;
    return m_end = End::Failed;
}

bool TileClick::resolve(const QString &code, QString *goodno, QString *remark, bool *composite, Decimal *barcodePrice)
{
    // Tries the goods number before the barcode, so a code that could be either means the goods
    // number. A blank key is refused without a read. A failed read also ends as not found, and
    // run() tells the two apart by m_failed.
    auto seek = [&](const QString &key, QString *found) {
        if (key.trimmed().isEmpty())
            return false;
        for (const char *field : {"goodno", "gbarcode"}) {
            const ReadResult r = read(QStringLiteral("SELECT goodno FROM {goods} WHERE %1 = ? LIMIT 1").arg(QString::fromLatin1(field)),
                                      {keyText(key)});
            if (m_failed)
                return false;
            if (!r.rows.isEmpty()) {
                *found = keyText(r.rows.first().value(QStringLiteral("goodno")).toString());
                return true;
            }
        }
        return false;
    };
    // 6.1 The composite barcode's pieces.
    if (m_steps.compositeBarcode && settings::thobjSplitBarcode.is("1")) {
        // The code counts as composite, with a price of its own, only when its goods piece is
        // known. Otherwise the whole code is tried as an ordinary number.
        const BarcodePieces p = splitBarcode(code);
        *remark = p.remark;
        if (seek(p.goods, goodno)) {
            *composite = true;
            *barcodePrice = p.priceValue;
            return true;
        }
    }
    // 6.2 The whole code.
    *goodno = code;
    // Without a hit *goodno keeps the code as it came in, and the stop-sale read then looks for
    // that.
    return seek(code, goodno);
}

bool TileClick::stoppedNow(const QString &goodno)
{
    // The first row in table order decides, even when the goods has several.
    const ReadResult r = read(QStringLiteral("SELECT gmark, besdate, eesdate FROM {endsales} WHERE goodno = ?") + tableOrder()
                                  + QStringLiteral(" LIMIT 1"),
                              {keyText(goodno)});
    if (r.rows.isEmpty())
        return false;
    const QVariantMap row = r.rows.first();
    const QDate from = row.value(QStringLiteral("besdate")).toDate(), to = row.value(QStringLiteral("eesdate")).toDate();
    // A valid date set in the application goes before the host's clock.
    const QDate today = app()._xtoday.isValid() ? app()._xtoday : m_host.now().date();
    // An empty end date never stops; an empty begin date stops from the first day on where the
    // variant says so (an empty date lies before every date).
    const bool begun = from.isValid() ? today >= from : m_steps.openBeginDate;
    // A gmark other than 0 switches the stop off. Both dates belong to the stop: one from the 3rd
    // to the 5th holds on the 3rd and still holds on the 5th.
    if (wholeOf(row.value(QStringLiteral("gmark"))) != 0 || !begun || !to.isValid() || today > to)
        return false;
    msgbox(tileStoppedText(from, to));
    return true;
}

// The weighing procedure: the first reading that is not 0, less the tare. A reading not above the
// tare is no weight.
Decimal TileClick::weighOnce(const Goods &g, bool *ok)
{
    const Weighing w = weigh(m_host.vmmscomqty());
    // A reading of 0.350 with a tare of 0.050 leaves 0.300.
    const Decimal net = w.weight - g.wgw;
    *ok = w.ok && net > Decimal();
    // Callers have to look at *ok: a failed weighing still returns a number, which is 0.
    return *ok ? net.round(m_host.qtyDecimals()) : Decimal();
}

void TileClick::safetyWarning(const Goods &g, Decimal lineQty)
{
    if (!m_steps.stockWarning || !settings::thobjSafetyStockWarning.is("1"))
        return;
    // With a stock of 10 and a safety stock of 6, a line of 4 leaves 6 and passes quietly, while a
    // line of 5 leaves 5 and warns. The line stays on the order either way.
    const Decimal left = g.quantity - lineQty;
    if (left < g.safeqty)
        msgbox(tileSafetyStockText(left, m_host.qtyDecimals()));
}

int TileClick::pickRow() const
{
    // A key of 0 means that the click has no line; that gives -1, as does a key that is no longer
    // on the order.
    const db::BufferedView *lines = m_host.cursor(kOpitem);
    if (!lines || m_key <= 0)
        return -1;
    const int column = lines->columnIndex(QStringLiteral("pkno"));
    for (int r = 0; r < lines->rowCount(); ++r)
        if (wholeOf(lines->value(r, column)) == m_key)
            return r;
    return -1;
}

void TileClick::secondScreenRow(const QString &name, const QString &okind, Decimal qty, Decimal price, int pkno)
{
    const db::TableDef &t = secondScreenLinesDef();
    // The names must be spelled as in the table definition, because the map lookup below is
    // case-sensitive. A field without a value here gets the empty value for its definition.
    const QVariantMap values{{QStringLiteral("goodname2"), name}, {QStringLiteral("okind"), okind},
                             {QStringLiteral("tradeqty"), dec(qty)}, {QStringLiteral("saleprice"), dec(price)},
                             {QStringLiteral("pkno"), pkno}};
    QStringList names, marks;
    QVariantList bound;
    // Names, marks and values grow in the same pass, so each value lands in its own column.
    for (const db::FieldDef &f : t.fields) {
        names << db::quoteName(f.name);
        marks << QStringLiteral("?");
        bound << db::toStorage(f, values.value(f.name, db::emptyValue(f)));
    }
    writeScreen(m_host.localData(),
                QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                    .arg(db::quoteName(t.name), names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                bound);
}

void TileClick::secondScreenRewrite(int row)
{
    const db::BufferedView *lines = m_host.cursor(kOpitem);
    if (!lines || row < 0 || row >= lines->rowCount())
        return;
    const db::TableDef &t = secondScreenLinesDef();
    // The name shown is read afresh by goods number, so each rewritten row costs a goods read.
    const QString goodno = lines->value(row, QStringLiteral("goodno")).toString();
    // The row is found by pkno; when the table has no such row, the update changes nothing.
    writeScreen(m_host.localData(),
                QStringLiteral("UPDATE %1 SET goodname2 = ?, okind = ?, tradeqty = ?, saleprice = ? WHERE pkno = ?")
                    .arg(db::quoteName(t.name)),
                {stored(t, QStringLiteral("goodname2"), nameOf(goodno).trimmed()),
                 stored(t, QStringLiteral("okind"), lines->value(row, QStringLiteral("okind")).toString()),
                 stored(t, QStringLiteral("tradeqty"), lines->value(row, QStringLiteral("tradeqty"))),
                 stored(t, QStringLiteral("saleprice"), lines->value(row, QStringLiteral("saleprice"))),
                 stored(t, QStringLiteral("pkno"), lines->value(row, QStringLiteral("pkno")))});
}

TileClick::End TileClick::run()
{
    registerTouchSettings();
    db::BufferedView *lines = m_host.cursor(kOpitem);
    db::BufferedView *head = m_host.cursor(QStringLiteral("outp_v"));
    const int qd = m_host.qtyDecimals(), pd = m_host.priceDecimals(), ad = m_host.amountDecimals();
    // A variant with its own pole display switch has no second screen, so the second-screen
    // settings do not count for it.
    const bool secondScreenOn = !m_steps.poleDisplaySwitch;
    m_linesOn = secondScreenOn && settings::thobjSecondScreen.is("1") && settings::thobjSecondScreenLines.is("1");
    m_failed = false;

    // 1. Inputs.
    const QString code = m_code.trimmed();
    const QString customer = m_host.boxText(QStringLiteral("fgetkey2")).trimmed();
    // The key for the customer's terms, price list and latest sale; some variants use it padded
    // with blanks to 10 bytes.
    m_customer = m_steps.padCustomer ? text::big5PadRight(customer, 10) : customer;
    m_key = 0;
    // Ends before anything is read or shown, so totals and displays stay as they were.
    if (code.isEmpty() || !lines || !head)
        return m_end = End::Blank;
    // Opened before the first read, so that failAll() can hand it the failure. Local reads do not
    // set m_failed and go without it.
    if (m_steps.source != Source::Local)
        m_run.emplace(m_host);

    // 6. The goods number, resolved before the goods hook flag and the stop-sale test read it,
    // so a barcode pick meets its goods' stop.
    QString goodno, remark;
    bool composite = false;
    Decimal barcodePrice;
    // known is false both for an unknown code and for a failed read; the test of m_failed right
    // after it separates them. An unknown code runs on to step 7, which reports it.
    const bool known = resolve(code, &goodno, &remark, &composite, &barcodePrice);
    if (m_failed)
        return failAll();

    // 2. The goods hook flag.
    int pgmark = 0;
    if (m_steps.goodsHook) {
        // A failed read here is caught by the test of m_failed that follows the stop-sale read.
        const ReadResult flag = read(QStringLiteral("SELECT pgmark FROM {goods} WHERE goodno = ? LIMIT 1"), {keyText(goodno)});
        pgmark = wholeOf(flag.rows.value(0).value(QStringLiteral("pgmark")));
    }

    // 3. Stop sale.
    const bool stopped = stoppedNow(goodno);
    if (m_failed)
        return failAll();
    if (stopped) {
        // A stopped goods ends the click at this point: no line is added, and totals and displays
        // are not run.
        head->first();
        return m_end = End::Stopped;
    }

    // 4. The next line number.
    int lastLine = 0;
    for (int r = 0; r < lines->rowCount(); ++r)
        lastLine = std::max(lastLine, wholeOf(lines->value(r, QStringLiteral("line_no"))));

    // 5. Customer terms.
    int level = 0;
    // Without a customer row the level stays 0 and the factor 1.
    Decimal customerFactor(1);
    {
        const ReadResult c = read(QStringLiteral("SELECT outside, discrate FROM {ctm} WHERE ctmno = ? LIMIT 1"), {keyText(m_customer)});
        if (m_failed)
            return failAll();
        if (!c.rows.isEmpty()) {
            level = wholeOf(c.rows.first().value(QStringLiteral("outside")));
            customerFactor = factorOf(c.rows.first().value(QStringLiteral("discrate")));
        }
        // This setting takes away the dealer level but leaves the customer's discount factor in
        // force.
        if (settings::tileDealerPrices.is("0"))
            level = 0;
    }

    // 7. Goods and price.
    Goods g;
    // Set by promotions() when the goods may not be sold today; the touched line has been taken
    // out again by then.
    bool stop = false;
    // An unknown code is not read again; its empty result takes the same branch as a goods without
    // a row.
    const ReadResult goods = known ? read(QStringLiteral("SELECT %1 FROM {goods} WHERE goodno = ? LIMIT 1").arg(goodsFields()),
                                          {keyText(goodno)})
                                   : ReadResult{};
    if (m_failed)
        return failAll();
    if (goods.rows.isEmpty()) {
        msgbox(tileUnknownGoodsText());
        m_end = End::Unknown;
    } else {
        g.row = goods.rows.first();
        g.goodno = keyText(goodno);
        g.name = g.row.value(QStringLiteral("goodname")).toString();
        // Number and name are kept so that showCurrent() can name the line without a second read.
        m_pickGoods = g.goodno;
        m_pickName = g.name;
        auto field = [&](const char *f) { return decimalOf(g.row.value(QString::fromLatin1(f))); };
        g.quantity = field("quantity");
        g.safeqty = field("safeqty");
        // The same setting picks the cost field of the component lines in step 14.
        g.cost = settings::tileCostFromStandard.is("0") ? field("scost") : field("cost");
        g.limitprice = field("limitprice");
        g.listprice = field("listprice");
        // Three conditions must meet before the scale is read: scaleEnabled "1", scaleManual "0"
        // and weightmk 1 on the goods.
        if (m_steps.weighing && settings::scaleEnabled.is("1")) {
            g.weighed = wholeOf(g.row.value(QStringLiteral("weightmk"))) == 1 && settings::scaleManual.is("0");
            g.wgw = field("wgw");
        }
        PriceInputs in;
        in.compositePick = composite;
        in.barcodePrice = barcodePrice;
        in.listprice = g.listprice;
        // Level 1 lies at index 0 and level 9 at index 8.
        for (int i = 0; i < m_steps.levelPrices && i < 9; ++i)
            in.levelPrices[size_t(i)] = decimalOf(g.row.value(QStringLiteral("listprice%1").arg(i + 1)));
        if (m_steps.discountGoods)
            in.kindno = g.row.value(QStringLiteral("kindno")).toString();
        in.rule = m_steps.priceRule->text();
        // With 5 level prices a level of 7 becomes 6, an entry that the loop above leaves
        // unfilled; level 0 and levels 1 to 5 pass as they are.
        in.dealerLevel = level;
        // Fewer level prices: every other level but 0 has the level price 0 (the list price after
        // the zero rule).
        if (m_steps.levelPrices < 9 && level != 0 && (level < 1 || level > m_steps.levelPrices))
            in.dealerLevel = m_steps.levelPrices + 1;
        in.goodsFactor = factorOf(g.row.value(QStringLiteral("discrate")));
        in.customerFactor = customerFactor;
        in.priceDecimals = pd;
        // The customer's own price for this goods, taken from the first matching row in table
        // order.
        if (in.rule == QLatin1String("4")) {
            const ReadResult p = read(QStringLiteral("SELECT saleprice, edate FROM {cgitem} WHERE goodno = ? AND ctmno = ?") + tableOrder()
                                          + QStringLiteral(" LIMIT 1"),
                                      {g.goodno, keyText(m_customer)});
            if (m_failed)
                return failAll();
            if (!p.rows.isEmpty()) {
                // An empty end date (a null one reads empty) is no end.
                const QDate until = p.rows.first().value(QStringLiteral("edate")).toDate();
                // A price whose end date is today still counts.
                if (!until.isValid() || until >= m_host.now().date()) {
                    in.hasPriceList = true;
                    in.priceListPrice = decimalOf(p.rows.first().value(QStringLiteral("saleprice")));
                }
            }
        } else if (in.rule == QLatin1String("5") && m_steps.latestPrice) {
            // The newest sale of this goods to this customer by tradedate. Without one, hasLatest
            // is not set and tilePrice decides without a latest price.
            const ReadResult p = read(QStringLiteral("SELECT saleprice FROM {opitem} WHERE goodno = ? AND ctmno = ? "
                                                     "ORDER BY tradedate DESC LIMIT 1"),
                                      {g.goodno, keyText(m_customer)});
            if (!p.rows.isEmpty()) {
                in.hasLatest = true;
                in.latestPrice = decimalOf(p.rows.first().value(QStringLiteral("saleprice")));
            }
        }
        const TilePrice price = tilePrice(in);
        // A variant without promotions does not count its price as preset. With the mark set,
        // promotions() weighs a timed price against the price so far and against limitprice
        // instead of simply taking it.
        m_preset = m_steps.promotions && price.preset;

        // 8. The picture on the host.
        if (m_host.vars().nPshowipicx == 1)
            if (QWidget *photo = m_host.member(QStringLiteral("gphoto")))
                if (auto *image = photo->findChild<QLabel *>(QStringLiteral("image3"))) {
                    QString path = g.row.value(QStringLiteral("photopath")).toString().trimmed();
                    // An empty path or a file that is gone falls back to emplogo.bmp.
                    if (path.isEmpty() || !QFileInfo::exists(path))
                        path = pictureFile(QStringLiteral("emplogo.bmp"));
                    image->setPixmap(QPixmap::fromImage(report::readPictureFile(path)));
                    image->setProperty("picture", path);
                }

        // 9. Accumulation.
        int row = -1;
        // Records that an existing line took the touch, so that step 14 does not append its
        // components a second time.
        bool grown = false;
        if (m_steps.accumulation && settings::thobjAccumulateQuantity.is("1"))
            for (int r = 0; r < lines->rowCount(); ++r)
                if (sameText(lines->value(r, QStringLiteral("goodno")).toString(), g.goodno)
                    && lines->value(r, QStringLiteral("okind")).toString().trimmed() != kAttached) {
                    // The first matching line takes the quantity. Component lines are passed over,
                    // as their quantity follows their assembled goods.
                    row = r;
                    break;
                }
        if (row >= 0) {
            grown = true;
            Decimal add(1);
            bool weighedOk = true;
            if (g.weighed) {
                // The new reading is added to the line's quantity and does not replace it: 0.300
                // on the line and 0.200 now make 0.500.
                add = weighOnce(g, &weighedOk);
                if (!weighedOk)
                    msgbox(tileNoWeightText());
            }
            if (!weighedOk) {
                // A failed weighing leaves the line and the key alone: only totals and displays run.
                m_end = End::NoWeight;
            } else {
                // From here on the grown line is the click's line, and the tier, promotion and
                // display steps treat it like a new one.
                m_key = wholeOf(lines->value(row, QStringLiteral("pkno")));
                const Decimal qty = decimalOf(lines->value(row, QStringLiteral("tradeqty"))) + add;
                lines->setValue(row, QStringLiteral("tradeqty"), dec(qty));
                // The warning looks at the line's whole new quantity, not at what this touch
                // added.
                safetyWarning(g, qty);
                // gnote15 holds the quantity for one assembled unit, so a component is computed
                // from that and not from its present quantity: 2 per unit and 3 units make 6.
                for (int r = 0; r < lines->rowCount(); ++r)
                    if (sameText(lines->value(r, QStringLiteral("prodno")).toString(), g.goodno)
                        && lines->value(r, QStringLiteral("okind")).toString().trimmed() == kAttached)
                        lines->setValue(r, QStringLiteral("tradeqty"),
                                        dec((decimalOf(lines->value(r, QStringLiteral("gnote15"))) * qty).round(qd)));
                // Every row is rewritten, because component lines may have changed together with
                // the grown one.
                if (m_linesOn)
                    for (int r = 0; r < lines->rowCount(); ++r)
                        secondScreenRewrite(r);
                m_end = End::Grown;
            }
        } else {
            // 10. The pick quantity.
            Decimal qty(1);
            bool weighedOk = true;
            if (g.weighed)
                qty = weighOnce(g, &weighedOk);
            if (!weighedOk) {
                // 11. No weight: no line, and the key stays 0.
                msgbox(tileNoWeightText());
                m_end = End::NoWeight;
            } else {
                // The header's imaxno holds the last key given out and is advanced before the line
                // is added, so that later lines go on from it: with imaxno at 7 the touched line
                // gets 8 and its first component 9.
                m_key = wholeOf(head->value(QStringLiteral("imaxno"))) + 1;
                head->setValue(QStringLiteral("imaxno"), dec(Decimal(m_key)));
                // saleprice and saleprice2 start equal, and the later steps of the click that
                // change one change the other with it.
                QVariantHash values{
                    {QStringLiteral("tradeno"), head->value(QStringLiteral("tradeno"))},
                    {QStringLiteral("line_no"), dec(Decimal(lastLine + 1))},
                    {QStringLiteral("goodno"), g.goodno},
                    {QStringLiteral("tradeqty"), dec(qty)},
                    {QStringLiteral("saleprice"), dec(price.price)},
                    {QStringLiteral("saleprice2"), dec(price.price)},
                    {QStringLiteral("pkno"), dec(Decimal(m_key))},
                    {QStringLiteral("rem"), remark},
                    {QStringLiteral("cost"), dec(g.cost)},
                    {QStringLiteral("stax"), g.row.value(QStringLiteral("stax"))},
                };
                // Only variants that keep gamount store it; in those, totals() sums this field
                // instead of quantity x price.
                if (m_steps.lineAmounts)
                    values.insert(QStringLiteral("gamount"), dec((qty * price.price).round(ad)));
                row = lines->appendValues(values);
                // The screen row carries the order line's pkno, the key by which later rewrites
                // and deletions find it.
                if (m_linesOn)
                    secondScreenRow(g.name.trimmed(), QString(), qty, price.price, m_key);
                safetyWarning(g, qty);
                m_end = End::Added;
            }
        }

        // Step 9 can find a row and still leave the key at 0 after a failed weighing, so both are
        // tested.
        if (m_key > 0 && row >= 0) {
            // 12. Quantity tiers: the goods row's, or the row of the variant's tier table (none:
            // the price stays).
            Decimal base = price.price;
            // A tier price replaces the price from step 7, and base carries it on as the starting
            // point of a timed promotion.
            if (m_steps.quantityPrice->is("1")) {
                QVariantMap tiers = g.row;
                bool hasTiers = true;
                if (!m_steps.tierTable.isEmpty()) {
                    const ReadResult t = read(QStringLiteral("SELECT * FROM {%1} WHERE goodno = ? LIMIT 1").arg(m_steps.tierTable),
                                              {g.goodno});
                    if (m_failed)
                        return failAll();
                    hasTiers = !t.rows.isEmpty();
                    tiers = t.rows.value(0);
                }
                if (hasTiers) {
                    std::array<Decimal, 10> bounds{}, prices{};
                    for (int k = 0; k < 10; ++k) {
                        bounds[size_t(k)] = decimalOf(tiers.value(QStringLiteral("maxqty%1").arg(k + 1)));
                        prices[size_t(k)] = decimalOf(tiers.value(QStringLiteral("mprice%1").arg(k + 1)));
                    }
                    // The line's whole quantity decides the tier, so a line that has grown can
                    // move into another one.
                    const Decimal qty = decimalOf(lines->value(row, QStringLiteral("tradeqty")));
                    base = tierPrice(qty, bounds, prices, g.listprice);
                    lines->setValue(row, QStringLiteral("saleprice"), dec(base));
                    lines->setValue(row, QStringLiteral("saleprice2"), dec(base));
                    lines->setValue(row, QStringLiteral("discrate"), dec(Decimal(100)));
                    if (m_steps.lineAmounts)
                        lines->setValue(row, QStringLiteral("gamount"), dec((qty * base).round(ad)));
                }
            }

            // 13. The goods hook.
            if (m_steps.goodsHook && pgmark == 1) {
                // Made the current line first, because the touch of the shape passes no row.
                lines->goTo(row);
                m_host.touchShape(QStringLiteral("shape48"));
            }

            // 14. Components of assembled goods, numbered after the pick's line.
            const bool assemblyOn = !m_steps.assemblyCheck
                                    || (m_host.publics()._xSoftverno == QLatin1String("001") && settings::thobjAssemblyCheck.is("1"));
            // A grown line is left out, or its components would stand on the order twice. The mark
            // cobmk alone is not enough: without a row in bom no components are read.
            if (!grown && assemblyOn && wholeOf(g.row.value(QStringLiteral("cobmk"))) == 1) {
                const ReadResult bom = read(QStringLiteral("SELECT prodno FROM {bom} WHERE prodno = ? LIMIT 1"), {g.goodno});
                if (m_failed)
                    return failAll();
                const ReadResult parts = bom.rows.isEmpty()
                                             ? ReadResult{}
                                             : read(QStringLiteral("SELECT goodno, bomqty FROM {bitem} WHERE prodno = ?")
                                                        + tableOrder(QStringLiteral("line_no")),
                                                    {g.goodno});
                if (m_failed)
                    return failAll();
                // Raised before each use: a touched line numbered 4 is followed by components 5
                // and 6.
                int lineNo = lastLine + 1;
                for (const QVariantMap &p : parts.rows) {
                    const QString part = keyText(p.value(QStringLiteral("goodno")).toString());
                    const Decimal bomqty = decimalOf(p.value(QStringLiteral("bomqty")));
                    // A failure here comes after the touched line and perhaps some components were
                    // appended, so the order has to be put back and not merely left.
                    const ReadResult pc = read(QStringLiteral("SELECT cost, scost FROM {goods} WHERE goodno = ? LIMIT 1"), {part});
                    if (m_failed)
                        return failAll();
                    const Decimal cost = decimalOf(pc.rows.value(0).value(
                        settings::tileCostFromStandard.is("0") ? QStringLiteral("scost") : QStringLiteral("cost")));
                    const int key = wholeOf(head->value(QStringLiteral("imaxno"))) + 1;
                    head->setValue(QStringLiteral("imaxno"), dec(Decimal(key)));
                    // A component has the price 0 and its own cost, so the price of the assembled
                    // goods is not counted twice.
                    QVariantHash values{
                        {QStringLiteral("tradeno"), head->value(QStringLiteral("tradeno"))},
                        {QStringLiteral("line_no"), dec(Decimal(++lineNo))},
                        {QStringLiteral("goodno"), part},
                        {QStringLiteral("tradeqty"), dec(bomqty)},
                        {QStringLiteral("saleprice"), dec(Decimal())},
                        {QStringLiteral("pkno"), dec(Decimal(key))},
                        {QStringLiteral("cost"), dec(cost)},
                        {QStringLiteral("okind"), kAttached},
                    };
                    // prodno ties the component to its assembled goods and gnote15 keeps the
                    // quantity per unit. Step 9 needs both to scale it, and the stop in
                    // promotions() needs prodno to take it out.
                    if (m_steps.componentMarks) {
                        values.insert(QStringLiteral("prodno"), g.goodno);
                        values.insert(QStringLiteral("gnote15"), fixedNumber(bomqty, 13, qd));
                    }
                    if (m_steps.lineAmounts)
                        values.insert(QStringLiteral("gamount"), dec(Decimal()));
                    lines->appendValues(values);
                    if (m_linesOn)
                        secondScreenRow(g.name.trimmed(), kAttached, bomqty, Decimal(), key);
                }
            }

            // 15 to 18. Promotions, from the line's price before any promotion.
            if (m_steps.promotions)
                promotions(g, base, &stop);
        }
    }

    // 19 to 23 run whether or not the goods was found.
    if (!totals()) {
        // What fails here is the read of the tax marks. The boxes for count, quantity and amount
        // are already written by then; the tax box and the customer display are not.
        msgbox(m_steps.taxFailureText);
        m_key = 0;
        return m_end = End::Failed;
    }
    showCurrent();
    // Replaces Added or Grown, since the line they stand for has been taken out again.
    if (stop)
        m_end = End::TimedOut;
    if (m_steps.editAfterPick->is("1"))
        m_host.touchShape(QStringLiteral("shape9"));
    return m_end;
}

// Needs the touched line in the cursor, which run() ensures by asking for a key above 0 and a row.
// base is the price before any promotion. When *stop comes back true, the line is gone and m_key
// is 0.
void TileClick::promotions(const Goods &g, Decimal base, bool *stop)
{
    db::BufferedView *lines = m_host.cursor(kOpitem);
    const int pd = m_host.priceDecimals();
    const bool timedOn = settings::thobjTimedPromotion.is("1");
    const bool qtyOn = settings::thobjQuantityPromotion.is("1");
    // Taken once, so that the date, weekday and hour tested below belong to the same moment.
    const QDateTime now = m_host.now();
    // 15. Lowest price and timed promotion.
    if (settings::thobjPresetPricePriority.is("0"))
        m_preset = false;
    int row = pickRow();
    // Both price fields move together: lowest() tests saleprice2, while the amounts are built from
    // saleprice.
    auto setBoth = [&](Decimal p) {
        lines->setValue(row, QStringLiteral("saleprice"), dec(p));
        lines->setValue(row, QStringLiteral("saleprice2"), dec(p));
    };
    // Raises a price below limitprice to that limit and leaves a higher one alone.
    auto lowest = [&] {
        if (decimalOf(lines->value(row, QStringLiteral("saleprice2"))) < g.limitprice)
            setBoth(g.limitprice);
    };
    // With both promotions switched off, a preset price is still held at its floor.
    if (!timedOn && !qtyOn && m_preset)
        lowest();
    if (timedOn) {
        // Rows are tried in table order, and the first whose dates and hours hold is taken, even
        // if its weekday then rules it out.
        const ReadResult rows = read(QStringLiteral("SELECT * FROM {promotion1} WHERE goodno = ?") + tableOrder(), {g.goodno});
        std::optional<QVariantMap> hit;
        for (const QVariantMap &p : rows.rows)
            if (dateHolds(now.date(), p.value(QStringLiteral("begdate")).toDate(), p.value(QStringLiteral("enddate")).toDate())
                && timeHolds(now.time(), wholeOf(p.value(QStringLiteral("beghour"))), wholeOf(p.value(QStringLiteral("begmin"))),
                             wholeOf(p.value(QStringLiteral("endhour"))), wholeOf(p.value(QStringLiteral("endmin"))))) {
                hit = p;
                break;
            }
        if (!hit) {
            if (m_preset)
                lowest();
        } else {
            const QVariantMap &p = *hit;
            // A promotion price goes before the percentage: with promprice 0, promdis 80 and a
            // base of 50 the price becomes 40.
            Decimal promo = decimalOf(p.value(QStringLiteral("promprice")));
            const Decimal percent = decimalOf(p.value(QStringLiteral("promdis")));
            if (promo.isZero() && !percent.isZero())
                promo = (base * percent * hundredth()).round(pd);
            // With no mark set, the weekday does not matter.
            bool anyDay = wholeOf(p.value(QStringLiteral("day10"))) != 0;
            for (int d = 1; d <= 7; ++d)
                anyDay = anyDay || wholeOf(p.value(QStringLiteral("day%1").arg(d))) != 0;
            // day1 to day7 run from Monday to Sunday, as QDate numbers the days.
            const bool today = wholeOf(p.value(QStringLiteral("day%1").arg(now.date().dayOfWeek()))) == 1;
            bool applies = !promo.isZero();
            // Outside its weekdays the promotion gives no price, and with day10 at 1 the goods may
            // not be sold that day.
            if (anyDay && !today) {
                applies = false;
                if (wholeOf(p.value(QStringLiteral("day10"))) == 1)
                    *stop = true;
            }
            // Without a preset price the promotion is taken as it stands. With one, take a base of
            // 80 and a limitprice of 60: a promotion of 50 ends at 60 without the mark, one of 70
            // gives 70 with the mark, and one of 90 leaves 80.
            if (applies) {
                if (!m_preset) {
                    setBoth(promo);
                    lines->setValue(row, QStringLiteral("okind"), kPromoted);
                } else if (promo < base) {
                    if (promo < g.limitprice) {
                        setBoth(g.limitprice);
                    } else {
                        setBoth(promo);
                        lines->setValue(row, QStringLiteral("okind"), kPromoted);
                    }
                } else {
                    setBoth(base < g.limitprice ? g.limitprice : base);
                }
            }
        }
    }
    // 16. The pick's second-screen row.
    if (m_linesOn)
        secondScreenRewrite(row);
    // 17. Quantity promotion.
    if (qtyOn && !*stop && !m_preset)
        quantityPromotion(g);
    // 18. The stop mark takes out the pick's line with its component lines and their
    // second-screen rows.
    if (*stop) {
        msgbox(tileTimedPromotionText());
        row = pickRow();
        // Collected before the deletion, because the second screen's rows are found by these keys
        // after the order lines are gone.
        QList<int> keys{m_key};
        // Components stand directly behind their line, so the search ends at the first row that is
        // not one of them.
        int last = row + 1;
        while (last < lines->rowCount() && lines->value(last, QStringLiteral("okind")).toString().trimmed() == kAttached
               && sameText(lines->value(last, QStringLiteral("prodno")).toString(), g.goodno))
            keys << wholeOf(lines->value(last++, QStringLiteral("pkno")));
        // Goes from the last row back, so that the row numbers still to be deleted stay valid: a
        // line at 3 with two components goes as 5, 4, 3.
        for (int r = last - 1; r >= row; --r)
            lines->deleteRowAt(r);
        if (m_linesOn)
            for (int k : std::as_const(keys))
                writeScreen(m_host.localData(),
                            QStringLiteral("DELETE FROM %1 WHERE pkno = ?").arg(db::quoteName(secondScreenLinesDef().name)),
                            {stored(secondScreenLinesDef(), QStringLiteral("pkno"), k)});
        // Without a key, showCurrent() falls back to the order's last line.
        m_key = 0;
    }
}

// Offers an add-on once enough of the goods is on the order. The order is not changed before the
// form's answer is accepted, so a refused offer can come again at the next touch.
void TileClick::quantityPromotion(const Goods &g)
{
    db::BufferedView *lines = m_host.cursor(kOpitem);
    db::BufferedView *head = m_host.cursor(QStringLiteral("outp_v"));
    const int qd = m_host.qtyDecimals(), pd = m_host.priceDecimals();
    const QDateTime now = m_host.now();
    const ReadResult rows = read(QStringLiteral("SELECT * FROM {promotion2} WHERE goodno = ?") + tableOrder(), {g.goodno});
    std::optional<QVariantMap> hit;
    for (const QVariantMap &p : rows.rows)
        if (dateHolds(now.date(), p.value(QStringLiteral("begdate")).toDate(), p.value(QStringLiteral("enddate")).toDate())
            && timeHolds(now.time(), wholeOf(p.value(QStringLiteral("beghour"))), wholeOf(p.value(QStringLiteral("begmin"))),
                         wholeOf(p.value(QStringLiteral("endhour"))), wholeOf(p.value(QStringLiteral("endmin"))))) {
            hit = p;
            break;
        }
    if (!hit)
        return;
    const QVariantMap &p = *hit;
    // Without weekday marks the weekday does not matter. day10 plays no part here, unlike in the
    // timed promotion.
    bool anyDay = false;
    for (int d = 1; d <= 7; ++d)
        anyDay = anyDay || wholeOf(p.value(QStringLiteral("day%1").arg(d))) != 0;
    if (anyDay && wholeOf(p.value(QStringLiteral("day%1").arg(now.date().dayOfWeek()))) != 1)
        return;
    const QString addOn = keyText(p.value(QStringLiteral("goodno2")).toString());
    const ReadResult ag = read(QStringLiteral("SELECT goodname, cost, listprice FROM {goods} WHERE goodno = ? LIMIT 1"), {addOn});
    const QVariantMap a = ag.rows.value(0);
    const Decimal required = decimalOf(p.value(QStringLiteral("tradeqty")));
    const Decimal perRequired = decimalOf(p.value(QStringLiteral("tradeqty2")));
    Decimal eligible;
    // Adds up the goods over its lines, leaving out component, discount and promotion lines and
    // those marked Y, which have already earned an add-on.
    for (int r = 0; r < lines->rowCount(); ++r) {
        const QString kind = lines->value(r, QStringLiteral("okind")).toString().trimmed();
        if (sameText(lines->value(r, QStringLiteral("goodno")).toString(), g.goodno) && kind != kAttached && kind != kDiscount
            && kind != kPromoted && lines->value(r, QStringLiteral("gnote15")).toString().trimmed() != QLatin1String("Y"))
            eligible += decimalOf(lines->value(r, QStringLiteral("tradeqty"))).round(qd);
    }
    // With 3 required, 2 on the order make no offer and 3 do. A required quantity of 0 or less
    // makes none.
    if (!(required > Decimal()) || required > eligible)
        return;
    // back() reads the answer under these same names, so a name must be changed in both places.
    // lnNow_recno counts from 1, and lnRet_ok starts at 0, so an answer without it counts as a
    // refusal.
    const QVariantMap offer{
        {QStringLiteral("lcMgoodname"), g.name},
        {QStringLiteral("lcRet_goodno"), addOn},
        {QStringLiteral("lcRet_goodname"), a.value(QStringLiteral("goodname")).toString()},
        {QStringLiteral("lnRet_gcost"), dec(decimalOf(a.value(QStringLiteral("cost"))))},
        {QStringLiteral("lnRet_listprice"), dec(decimalOf(a.value(QStringLiteral("listprice"))))},
        {QStringLiteral("lnTot_tsqty"), dec(eligible)},
        {QStringLiteral("lnMaxqty"), dec(largestAddOn(eligible, required, perRequired))},
        {QStringLiteral("lnNow_recno"), lines->currentRow() + 1},
        {QStringLiteral("lnRet_gqty"), 1},
        {QStringLiteral("lnRet_ok"), 0},
    };
    const OutsideAnswer answer = m_host.outsideForm(QStringLiteral("getitemg"), offer);
    // A value that the form did not hand back falls back to the one offered.
    auto back = [&](const QString &name) { return answer.values.contains(name) ? answer.values.value(name) : offer.value(name); };
    const Decimal qty = decimalOf(back(QStringLiteral("lnRet_gqty")));
    if (!answer.accepted || wholeOf(back(QStringLiteral("lnRet_ok"))) != 1 || !(qty > Decimal()))
        return;
    // The key is taken after the answer was accepted, so a refused offer uses up no number.
    const int key = wholeOf(head->value(QStringLiteral("imaxno"))) + 1;
    head->setValue(QStringLiteral("imaxno"), dec(Decimal(key)));
    // Marks the lines of this goods, so that the same quantity does not earn a second add-on.
    for (int r = 0; r < lines->rowCount(); ++r)
        if (sameText(lines->value(r, QStringLiteral("goodno")).toString(), g.goodno))
            lines->setValue(r, QStringLiteral("gnote15"), QStringLiteral("Y"));
    const Decimal promprice = decimalOf(p.value(QStringLiteral("promprice")));
    // A promprice above 0 goes first. Otherwise promdis 80 on a list price of 25 gives 80 x 0.01 x
    // 25 = 20.
    const Decimal price = promprice > Decimal() ? promprice
                                                : (decimalOf(p.value(QStringLiteral("promdis"))) * hundredth()
                                                   * decimalOf(back(QStringLiteral("lnRet_listprice"))))
                                                      .round(pd);
    // Follows the number of the order's last row, which by now may be a component of the touched
    // goods.
    const int lastLine = lines->rowCount() > 0 ? wholeOf(lines->value(lines->rowCount() - 1, QStringLiteral("line_no"))) : 0;
    const QString goodno = keyText(back(QStringLiteral("lcRet_goodno")).toString());
    // The promotion kind and the Y mark keep this line out of the count above, which matters when
    // the add-on is the same goods as the touched one.
    lines->appendValues({
        {QStringLiteral("tradeno"), head->value(QStringLiteral("tradeno"))},
        {QStringLiteral("line_no"), dec(Decimal(lastLine + 1))},
        {QStringLiteral("goodno"), goodno},
        {QStringLiteral("tradeqty"), dec(qty)},
        {QStringLiteral("saleprice"), dec(price)},
        {QStringLiteral("saleprice2"), dec(price)},
        {QStringLiteral("cost"), dec(decimalOf(back(QStringLiteral("lnRet_gcost"))))},
        {QStringLiteral("okind"), kPromoted},
        {QStringLiteral("gnote15"), QStringLiteral("Y")},
        {QStringLiteral("pkno"), dec(Decimal(key))},
    });
    if (m_linesOn)
        secondScreenRow(nameOf(goodno), kPromoted, qty, price, key);
}

// Sums the whole order afresh, so lines changed or deleted earlier in the click need no
// correction. It leaves m_amount and m_tax for showCurrent() and customerDisplay(), and returns
// false when the tax marks cannot be read.
bool TileClick::totals()
{
    db::BufferedView *lines = m_host.cursor(kOpitem);
    db::BufferedView *head = m_host.cursor(QStringLiteral("outp_v"));
    const int qd = m_host.qtyDecimals(), ad = m_host.amountDecimals();
    // Looked up once, since the loops below read these columns for each line.
    const int qtyColumn = lines->columnIndex(QStringLiteral("tradeqty")), priceColumn = lines->columnIndex(QStringLiteral("saleprice")),
              amountColumn = lines->columnIndex(QStringLiteral("gamount")), goodsColumn = lines->columnIndex(QStringLiteral("goodno"));
    // 19. Line count, quantity and amount (the lines' amounts gamount, or quantity x price).
    Decimal qty, amount;
    const int count = lines->rowCount();
    // Each line is rounded before it is added, so the amount equals the sum of the rounded lines:
    // with no decimals, two lines of 1.4 give 2 and not 3.
    for (int r = 0; r < count; ++r) {
        const Decimal q = decimalOf(lines->value(r, qtyColumn));
        qty += q;
        if (m_steps.lineAmounts)
            amount += decimalOf(lines->value(r, amountColumn)).round(ad);
        else
            amount += (q * decimalOf(lines->value(r, priceColumn))).round(ad);
    }
    m_host.setBoxText(QStringLiteral("stextbox8"), QString::number(lines->rowCount()));
    m_host.setBoxText(QStringLiteral("stextbox9"), qty.round(qd).toString(qd));
    // Step 20 reads m_amount back from this box, so the tax is worked out on the amount as shown.
    m_host.setBoxText(QStringLiteral("getkey6"), amount.toString(ad));
    // 20. Tax at the fixed 5 %.
    m_amount = decimalOf(m_host.boxText(QStringLiteral("getkey6")));
    // The tax box as it stood before this touch; showCurrent() overwrites it later.
    const Decimal shown = decimalOf(m_host.boxText(QStringLiteral("getkey7")));
    const bool overTaxable = m_steps.taxOnTaxableLines->is("!");
    // Without the taxable-lines setting the whole amount is the base and zero stays 0.
    Decimal invoice = m_amount, zero;
    if (overTaxable) {
        invoice = Decimal();
        // The tax marks of the order's goods, read in a few statements rather than one per line
        // (the first row of each goods number, as a read per line would give).
        QStringList goodsOfOrder, lineGoods;
        // Repeated goods are dropped here, so each number is asked for once, while lineGoods keeps
        // one entry per line for the second pass.
        QSet<QString> seen;
        for (int r = 0; r < count; ++r) {
            const QString g = keyText(lines->value(r, goodsColumn).toString());
            lineGoods << g;
            if (!seen.contains(g)) {
                seen.insert(g);
                goodsOfOrder << g;
            }
        }
        QHash<QString, QVariantMap> marks;
        const bool onServer = m_steps.source != Source::Local;
        // Locally a few statements of at most 400 keys; on the server one statement whatever the
        // order's size, the goods numbers in one array value.
        const qsizetype chunk = onServer ? std::max<qsizetype>(1, goodsOfOrder.size()) : 400;
        // An empty order runs no statement. 900 different goods take three local statements, for
        // 400, 400 and 100 of them.
        for (qsizetype from = 0; from < goodsOfOrder.size(); from += chunk) {
            const QStringList part = goodsOfOrder.mid(from, chunk);
            QVariantList keys;
            QString statement;
            if (onServer) {
                QStringList quoted;
                // Backslashes are doubled first; in the other order the ones put before the quotes
                // would be doubled too. A code 12"A goes into the array as "12\"A".
                for (QString g : part)
                    quoted << QLatin1Char('"') + g.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('"'), QStringLiteral("\\\""))
                                  + QLatin1Char('"');
                // One bound value, such as {"A1","B2"}, which ANY(?) takes as an array.
                keys << QLatin1Char('{') + quoted.join(QLatin1Char(',')) + QLatin1Char('}');
                // The server answers only the first row (in table order) of each goods number, and
                // of those only the rows whose marks change the sums: any other reads as all 0, as
                // a goods without a row does.
                statement = QStringLiteral("SELECT goodno, notaxmk, staxmk, stax, shmark, zmark FROM (SELECT DISTINCT ON (goodno) goodno, "
                                           "notaxmk, staxmk, stax, shmark, zmark FROM {goods} WHERE goodno = ANY(?) ORDER BY goodno, \"_id\") "
                                           "AS m WHERE COALESCE(notaxmk, 0) <> 0 OR COALESCE(zmark, 0) = 1 "
                                           "OR (COALESCE(staxmk, 0) = 1 AND COALESCE(shmark, 0) = 0)");
            } else {
                // The keys fill a list of a fixed length (8, 16 .. 256, or 400), the last key
                // repeated, so that the host's file keeps a few statements prepared rather than one
                // per order size. Only the first row of each goods number is answered, and of those
                // only the rows with a mark set: a row whose marks are all 0 reads as a goods
                // without a row does.
                qsizetype length = 8;
                // 5 goods give a list of 8, 9 give 16, and 300 pass 256 and end at 400.
                while (length < part.size())
                    length = std::min<qsizetype>(length * 2, 400);
                // With 5 goods, places 6 to 8 repeat the fifth; a repeated key in an IN list does
                // not change the result.
                for (qsizetype i = 0; i < length; ++i)
                    keys << part.at(std::min(i, part.size() - 1));
                statement = QStringLiteral("SELECT goodno, notaxmk, staxmk, stax, shmark, zmark FROM {goods} WHERE rowid IN "
                                           "(SELECT min(rowid) FROM {goods} WHERE goodno IN (%1) GROUP BY goodno) "
                                           "AND (notaxmk <> 0 OR staxmk <> 0 OR zmark <> 0)")
                                .arg(QStringList(length, QStringLiteral("?")).join(QLatin1Char(',')));
            }
            const ReadResult gr = read(statement, keys);
            // Leaves before the header's tax fields are written, so they keep their values.
            if (m_failed)
                return false;
            for (const QVariantMap &x : gr.rows) {
                const QString g = keyText(x.value(QStringLiteral("goodno")).toString());
                if (!marks.contains(g))
                    marks.insert(g, x);
            }
        }
        // The second pass goes line by line, because the marks belong to the goods but quantity
        // and price to the line.
        for (int r = 0; r < count; ++r) {
            const Decimal q = decimalOf(lines->value(r, qtyColumn));
            const Decimal lineAmount = (q * decimalOf(lines->value(r, priceColumn))).round(ad);
            const auto found = marks.constFind(lineGoods.at(r));
            if (found == marks.cend()) {
                // No marks: a taxable line without a special tax.
                invoice += lineAmount;
                continue;
            }
            const QVariantMap &x = *found;
            // A line whose goods has notaxmk set adds nothing to the taxable base.
            if (wholeOf(x.value(QStringLiteral("notaxmk"))) == 0)
                invoice += lineAmount;
            // stax is an amount per unit: 2 units at 3 take 6 off the base. A shmark other than 0
            // prevents this.
            if (wholeOf(x.value(QStringLiteral("staxmk"))) == 1 && wholeOf(x.value(QStringLiteral("shmark"))) == 0)
                invoice -= (q * decimalOf(x.value(QStringLiteral("stax")))).round(ad);
            // Tested apart from notaxmk, so a line can count in both sums.
            if (wholeOf(x.value(QStringLiteral("zmark"))) == 1)
                zero += lineAmount;
        }
    }
    // Without a header row the two sums are not stored, but the tax is still worked out from them.
    if (head && !head->eof()) {
        head->setValue(QStringLiteral("taxamount"), dec(invoice));
        head->setValue(QStringLiteral("taxamount0"), dec(zero));
    }
    m_tax = tileTax(addsTax(m_host.boxText(QStringLiteral("getkey11")), false), m_amount, shown, overTaxable, invoice, zero, ad);
    return true;
}

// Makes the click's line current and shows it. When the click has no line, as after an unknown
// goods or a stop, the order's last line takes its place; an empty order gives row -1.
void TileClick::showCurrent()
{
    db::BufferedView *lines = m_host.cursor(kOpitem);
    const int qd = m_host.qtyDecimals(), ad = m_host.amountDecimals();
    // 21. The current line and the host's boxes.
    const int pick = pickRow();
    int row = pick;
    if (row < 0)
        row = lines->rowCount() - 1;
    if (row >= 0)
        lines->goTo(row);
    // Tax and total are written before the test for a row, so an order that has become empty still
    // shows its new sums.
    m_host.setBoxText(QStringLiteral("getkey7"), m_tax.toString(ad));
    m_host.setBoxText(QStringLiteral("stextbox3"), (m_tax + m_amount).toString(ad));
    showGridRow(m_host, row);
    // With an empty order the boxes of the line and the customer display keep what they showed.
    if (row < 0)
        return;
    // The pick's own line has the name this click read with its goods; any other is read, and
    // on the server every one is read through the remote lookup.
    const QString goodno = lines->value(row, QStringLiteral("goodno")).toString();
    const bool known = row == pick && !m_pickGoods.isEmpty() && sameText(goodno, m_pickGoods) && !readsServer();
    const QString name = known ? m_pickName : nameOf(goodno);
    // 12 bytes hold six Chinese characters, which take two bytes each in Big5.
    m_host.setBoxText(QStringLiteral("stextbox1"), tileNameCut(name, 12));
    m_host.setBoxText(QStringLiteral("stextbox2"), QString::number(wholeOf(lines->value(row, QStringLiteral("line_no")))));
    m_host.setBoxText(QStringLiteral("stextbox10"), decimalOf(lines->value(row, QStringLiteral("tradeqty"))).toString(qd));
    // 22. The customer display.
    customerDisplay(row, name);
}

// Feeds one display per call: the pole display when the variant has its own switch or the second
// screen is off, and otherwise the second screen's header row.
void TileClick::customerDisplay(int row, const QString &name)
{
    const db::BufferedView *lines = m_host.cursor(kOpitem);
    DisplayedLine l;
    l.qtyDecimals = m_host.qtyDecimals();
    l.priceDecimals = m_host.priceDecimals();
    l.amountDecimals = m_host.amountDecimals();
    l.name = storedGoodsName(name);   // the current line's goods name, as step 21 read it
    l.qty = decimalOf(lines->value(row, QStringLiteral("tradeqty")));
    l.price = decimalOf(lines->value(row, QStringLiteral("saleprice")));
    // Worked out from the line's present price, so a promotion set earlier in this click is
    // included.
    l.amount = (l.qty * l.price).round(l.amountDecimals);
    l.total = m_tax + m_amount;
    const QString mode = m_steps.poleDisplayMode->text();
    // A variant whose only display is the pole display, under its own switch.
    if (m_steps.poleDisplaySwitch) {
        if (m_steps.poleDisplaySwitch->is("1"))
            poleDisplay(l, mode);
        return;
    }
    if (settings::thobjSecondScreen.is("0") || settings::thobjSecondScreen.text().trimmed().isEmpty()) {
        // Compared as text: blank and "0" sort before "1" and switch the display off, while "1"
        // and "2" pass.
        if (settings::posCustomerDisplay.text() < QLatin1String("1"))
            return;
        poleDisplay(l, mode);
        return;
    }
    const db::TableDef &t = secondScreenHeaderDef();
    // No WHERE is needed, as the header has one row. Without decimals the second text reads like 2
    // X 50=100. ItemCount takes the summed quantity from stextbox9, not the number of lines, and
    // Cashpay and Retcash go back to 0.
    writeScreen(m_host.localData(),
                QStringLiteral("UPDATE %1 SET scr_line1 = ?, scr_line2 = ?, scr_line3 = ?, ItemCount = ?, Tamount = ?, Cashpay = ?, "
                               "Retcash = ?")
                    .arg(db::quoteName(t.name)),
                {stored(t, QStringLiteral("scr_line1"), l.name.trimmed()),
                 stored(t, QStringLiteral("scr_line2"),
                        trimmedNumber(l.qty, 13, l.qtyDecimals) + QStringLiteral(" X ")
                            + trimmedNumber(l.price, 14, l.priceDecimals) + QStringLiteral("=")
                            + trimmedNumber(l.amount, 14, l.amountDecimals)),
                 stored(t, QStringLiteral("scr_line3"), QString()),
                 stored(t, QStringLiteral("ItemCount"), dec(decimalOf(m_host.boxText(QStringLiteral("stextbox9"))))),
                 stored(t, QStringLiteral("Tamount"), dec(l.total.round(l.amountDecimals))),
                 stored(t, QStringLiteral("Cashpay"), dec(Decimal())), stored(t, QStringLiteral("Retcash"), dec(Decimal()))});
}

void TileClick::poleDisplay(const DisplayedLine &l, const QString &mode)
{
    if (mode == QLatin1String("2")) {
        // The price display has a port of its own that is not opened here; while it is closed,
        // nothing is sent.
        QSerialPort &price = m_host.vmmscom2();
        const QByteArray commands = priceDisplayCommands(!settings::poleDisplayShowTotal.is("0"), l);
        // Waits at most 2 seconds, and only when the port accepted the whole command.
        if (price.isOpen() && price.write(commands) == commands.size())
            price.waitForBytesWritten(2000);
        return;
    }
    const int n = poleDisplayWidth(m_steps.poleDisplayWidth->text());
    const QByteArray bytes = tilePoleBytes(mode, m_steps.poleDisplayModel->text(), n, l);
    // An unknown model gives no bytes, and the port is then not opened at all.
    if (bytes.isEmpty())
        return;
    // A port that cannot be opened takes nothing; the order stays as it is.
    writePoleDisplay(m_host, bytes);
}

// ---------------------------------------------------------------------------------------------
// The widget.

thobj::thobj(TouchHost *host, QWidget *parent) : QFrame(parent), m_host(host)
{
    setFrameShape(QFrame::NoFrame);
    // The parts are children of the tile, so Qt deletes them together with it.
    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("Image1"));
    m_image->setScaledContents(true);
    m_label = new slabel(this);
    m_label->setObjectName(QStringLiteral("Slabel1"));
    m_label->setWordWrap(true);
    m_label->setAlignment(Qt::AlignCenter);
    m_shape1 = new QFrame(this);
    m_shape1->setObjectName(QStringLiteral("Shape1"));
    m_price = new QLineEdit(this);
    m_price->setObjectName(QStringLiteral("Stextbox1"));
    m_price->setEnabled(false);
    m_price->setAlignment(Qt::AlignRight);
    // A tile can be made without a host; its price then has no mask, and click() ends as Blank.
    if (host && !host->pricePicture().isEmpty())
        m_price->setInputMask(host->pricePicture());
    m_price->setText(QStringLiteral("0"));
    m_shape2 = new QFrame(this);
    m_shape2->setObjectName(QStringLiteral("Shape2"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("Stextbox2"));
    m_name->setEnabled(false);
    // Lies over the whole tile and takes the touches. Without it a touch would land on whichever
    // part is under the finger, and the event filter watches this frame alone.
    m_shape3 = new QFrame(this);
    m_shape3->setObjectName(QStringLiteral("Shape3"));
    m_shape3->installEventFilter(this);
    m_shape3->raise();
    setMinimumSize(90, 70);
}

void thobj::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    // A height of 100 gives a band of 20: the picture takes the top 60, the name band reaches to
    // 80 and the price band to 100. Under a height of 90 the minimum of 18 takes over.
    const int w = width(), h = height(), band = std::max(18, h / 5);
    m_image->setGeometry(0, 0, w, h - 2 * band);
    // The label runs down over the name band, which is hidden whenever Refresh() shows the label.
    m_label->setGeometry(0, 0, w, h - band);
    m_shape1->setGeometry(0, h - band, w, band);
    m_price->setGeometry(0, h - band, w, band);
    m_shape2->setGeometry(0, h - 2 * band, w, band);
    m_name->setGeometry(0, h - 2 * band, w, band);
    m_shape3->setGeometry(0, 0, w, h);
}

void thobj::Refresh()
{
    // 1, 2. Values and switches.
    m_label->setText(pgoodname);
    m_name->setText(pgoodname);
    m_price->setText(m_host ? pprice.toString(m_host->priceDecimals()) : pprice.toString());
    // Read from the host at each refresh; without a host pictures, prices and name band are off.
    pshowpic = m_host && m_host->props().pshowpic;
    pshowpri = m_host && m_host->props().pshowpri;
    // The name band goes with the pictures; without them the label shows the name.
    pshowname = pshowpic;
    const bool filled = !pgoodno.trimmed().isEmpty();
    // Runs before the hiding below, since it would otherwise bring parts of an empty slot back
    // into view.
    showParts(filled);
    // 6. An empty slot keeps only the touch surface.
    if (!filled)
        for (QWidget *w : {static_cast<QWidget *>(m_shape1), static_cast<QWidget *>(m_shape2), static_cast<QWidget *>(m_price),
                           static_cast<QWidget *>(m_name), static_cast<QWidget *>(m_image), static_cast<QWidget *>(m_label)})
            w->hide();
    m_shape3->show();
    // Kept on top in every state, so that it is the part a touch reaches.
    m_shape3->raise();
}

void thobj::showParts(bool filled)
{
    // 3. The picture or the name.
    const QString path = ppath.trimmed();
    if (pshowpic && !path.isEmpty() && QFileInfo::exists(path)) {
        m_label->hide();
        m_image->setPixmap(QPixmap::fromImage(report::readPictureFile(path)));
        m_image->show();
    } else {
        // With pictures on but no file, both label and picture are hidden and the name band
        // carries the name.
        m_label->setVisible(!pshowpic);
        m_image->hide();
        // Drops the old pixmap, so that showing the widget later cannot bring up another goods'
        // picture.
        m_image->clear();
    }
    // 4, 5. The price and the name bands.
    m_shape1->setVisible(pshowpri);
    // A price of 0 is shown only on a tile that holds a goods.
    m_price->setVisible(pshowpri && (!pprice.isZero() || filled));
    m_shape2->setVisible(pshowname);
    m_name->setVisible(pshowname);
}

TileClick::End thobj::click()
{
    if (!m_host)
        return TileClick::End::Blank;
    // A new object for each touch, so no key or failure mark is left over from the one before. An
    // empty slot passes a blank code, which run() ends as Blank.
    TileClick c(*m_host, pgoodno);
    return c.run();
}

bool thobj::eventFilter(QObject *watched, QEvent *event)
{
    // Acts on the release and not on the press. Returning true ends the event here; other events
    // take their usual way.
    if (watched == m_shape3 && event->type() == QEvent::MouseButtonRelease) {
        click();
        return true;
    }
    return QFrame::eventFilter(watched, event);
}

} // namespace vm::touch

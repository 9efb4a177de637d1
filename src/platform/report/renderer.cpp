/*
 * Turns a layout and a row source into pages of drawing operations, or only counts the pages.
 * prepare() resolves the items to field columns, compiled expressions or images; execute() then
 * walks the rows, breaks groups and pages, and places bands at a running height on the page.
 * Rendering and counting share that walk, but a count skips drawing, totals and pictures.
 * Expressions read the current row and page number as variables, so setRow() and startPage() must
 * come before the bands that show them. An expression stopped for running too long discards the
 * whole result.
 */
#include "platform/report/renderer.h"

#include "platform/script/reportexpr.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>

#include <algorithm>
#include <cmath>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vm::report {

using vm::text::Decimal;

namespace {

// Brings a value of any type to a Decimal for totals and number formatting. Whole numbers convert
// directly, true counts as 1 and false as 0, and a type not listed goes through its text.
Decimal toDecimal(const QVariant &v)
{
    const QMetaType t = v.metaType();
    if (t == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    if (t == QMetaType::fromType<int>() || t == QMetaType::fromType<qlonglong>()
        || t == QMetaType::fromType<uint>())
        return Decimal(v.toLongLong());
    if (t == QMetaType::fromType<double>() || t == QMetaType::fromType<float>()) {
        const double d = v.toDouble();
        // Infinity and NaN have no decimal form and give a default Decimal. A finite double is
        // written out in fixed notation first, so no exponent reaches fromString().
        if (!std::isfinite(d))
            return {};
        return Decimal::fromString(QString::number(d, 'f', Decimal::kPlaces));
    }
    if (t == QMetaType::fromType<bool>())
        return Decimal(v.toBool() ? 1 : 0);
    return Decimal::fromString(v.toString());
}

// Expects plain digits with an optional leading minus and a decimal point. The sign and the
// fraction are set aside so that commas go only into the whole part.
QString groupThousands(const QString &number)
{
    const bool neg = number.startsWith(QLatin1Char('-'));
    QString digits = neg ? number.mid(1) : number;
    const qsizetype dot = digits.indexOf(QLatin1Char('.'));
    QString intPart = dot < 0 ? digits : digits.left(dot);
    const QString frac = dot < 0 ? QString() : digits.mid(dot);
    // Works from the right, so an insertion does not shift the places still to come: 1234567 gets
    // a comma at 4 (1234,567), then at 1 (1,234,567). Stopping at i > 0 keeps 123 from becoming
    // ,123.
    for (qsizetype i = intPart.size() - 3; i > 0; i -= 3)
        intPart.insert(i, QLatin1Char(','));
    return (neg ? QStringLiteral("-") : QString()) + intPart + frac;
}

// The text by which group keys are compared: a new group starts when this text differs from the
// previous row's. Dates use the ISO form, so the report's date format has no influence on
// grouping.
QString keyText(const QVariant &v)
{
    const QMetaType t = v.metaType();
    if (t == QMetaType::fromType<Decimal>())
        return v.value<Decimal>().toString();
    if (t == QMetaType::fromType<QDate>())
        return vm::text::toIso(v.toDate());
    return v.toString();
}

} // namespace

// An invalid value gives an empty text, which drawBand() leaves out altogether. Negative decimals
// mean the number keeps the places it has, and thousands applies to numbers only.
QString formatValue(const QVariant &value, int decimals, bool thousands, const QString &dateFormat)
{
    if (!value.isValid())
        return {};
    const QMetaType t = value.metaType();
    QString s;
    if (t == QMetaType::fromType<QDate>()) {
        return vm::text::formatDate(value.toDate(), dateFormat);
    } else if (t == QMetaType::fromType<bool>()) {
        return value.toBool() ? QStringLiteral("Y") : QStringLiteral("N");
    } else if (t == QMetaType::fromType<Decimal>() || t == QMetaType::fromType<double>()
               || t == QMetaType::fromType<float>() || t == QMetaType::fromType<int>()
               || t == QMetaType::fromType<qlonglong>() || t == QMetaType::fromType<uint>()) {
        // Doubles this large are printed straight from the double and do not pass through Decimal;
        // negative decimals then mean no places at all.
        if (t == QMetaType::fromType<double>() && std::fabs(value.toDouble()) >= 1e14)
            s = QString::number(value.toDouble(), 'f', std::max(decimals, 0));
        else {
            const Decimal d = toDecimal(value);
            s = decimals >= 0 ? d.toString(decimals) : d.toString();
        }
        return thousands ? groupThousands(s) : s;
    }
    return value.toString();
}

// Returns a null image on every failure. *refusal is set only for a file that was opened but
// turned down for its kind or size; a missing, unopenable or undecodable file leaves it untouched,
// and callers use that to choose their message.
QImage readPictureFile(const QString &file, QString *refusal)
{
    if (file.isEmpty())
        return QImage();
    // Opened without waiting (a pipe would hold the run until something writes to it), then
    // taken only when it is a regular file within the bound.
    const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QImage();
    // Checks the open descriptor and not the path, so the file examined here is the very one read
    // below.
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMaxPictureBytes) {
        const bool regular = S_ISREG(st.st_mode);
        ::close(fd);
        if (refusal)
            *refusal = regular ? QStringLiteral("圖片檔 %1 超過 %2 MB,未讀取").arg(file).arg(kMaxPictureBytes >> 20)
                               : QStringLiteral("圖片檔 %1 不是一般檔案,未讀取").arg(file);
        return QImage();
    }
    QFile f;
    // AutoCloseHandle hands the descriptor to the QFile, which closes it on every later return;
    // only when this open fails does it still have to be closed by hand.
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QImage();
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char chunk[65536];
    qint64 n = 0;
    // The size is bounded again while reading, since the file can grow after fstat(). The loop
    // stops as soon as the bytes pass the bound, so at most one chunk too many is held.
    while (bytes.size() <= kMaxPictureBytes && (n = f.read(chunk, sizeof chunk)) > 0)
        bytes.append(chunk, qsizetype(n));
    if (bytes.size() > kMaxPictureBytes) {
        if (refusal)
            *refusal = QStringLiteral("圖片檔 %1 超過 %2 MB,未讀取").arg(file).arg(kMaxPictureBytes >> 20);
        return QImage();
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Applies the orientation stored in the picture, so a photo taken with the camera turned comes
    // out upright.
    reader.setAutoTransform(true);
    return reader.read();
}

namespace {

// Whether an expression does not compile (*why says how), remembered by its text: a count
// checks the expressions of a layout without an engine of its own after the first time.
bool syntaxError(const QString &expression, QString *why)
{
    static QMutex lock;
    // Shared by all runs in the process and not emptied here, hence the mutex around each access.
    static QHash<QString, QString> verdicts;   // expression -> "" or the compile error
    {
        QMutexLocker locked(&lock);
        const auto it = verdicts.constFind(expression);
        if (it != verdicts.constEnd()) {
            *why = *it;
            return !it->isEmpty();
        }
    }
    // Compiled outside the lock so that other threads need not wait. Two threads may compile the
    // same text at once; the later insert just replaces the earlier verdict.
    vm::script::ReportExpr engine;
    QString error;
    // An empty text in the table means the expression compiles, so a failure without a message
    // needs some text of its own.
    if (engine.compile(expression, &error) < 0 && error.isEmpty())
        error = QStringLiteral("?");
    QMutexLocker locked(&lock);
    verdicts.insert(expression, error);
    *why = error;
    return !error.isEmpty();
}

// The running totals of one aggregate item, kept for all kinds at once; accValue() picks the one
// wanted. The first value after a reset sets both min and max, so a default of zero never takes
// part in the comparison.
struct Acc {
    Decimal sum;
    qint64 count = 0;
    Decimal min, max;
    void reset() { *this = Acc{}; }
    void add(const Decimal &d)
    {
        if (count == 0 || d < min)
            min = d;
        if (count == 0 || d > max)
            max = d;
        sum += d;
        ++count;
    }
};

// A layout item with its lookups done once for the run; -1 means the item has none of that kind.
// It points into the layout, which must therefore outlive the run.
struct PItem {
    const Item *item = nullptr;
    int expr = -1;      // compiled expression
    int column = -1;    // field column
    int acc = -1;       // accumulator
    int font = 0;
    int image = -1;
};

// A layout band with its prepared items. A band without height counts as not present and is not
// placed, though accumulate() still feeds its aggregates.
struct PBand {
    BandKind kind = BandKind::Detail;
    const Band *band = nullptr;
    QList<PItem> items;
    double height() const { return band ? band->height : 0; }
    bool present() const { return band && band->height > 0; }
};

// One pass over the rows for one layout, called as prepare() and then, if that succeeded,
// execute() once. It holds references to the layout, the rows and the options, so all three must
// outlive it.
class Run
{
public:
    Run(const Layout &l, const RowSource &s, const RenderOptions &o) : L(l), S(s), O(o) {}

    bool prepare(QString *error);
    void execute();
    int pages() const { return pageNo; }
    PageList out;
    // The expression that was stopped for running too long; the run ends there.
    QString stoppedAt;

private:
    const Layout &L;
    const RowSource &S;
    const RenderOptions &O;
    // The expression engine; a count whose group keys are all fields runs without one (see
    // prepare), by the band heights alone.
    std::optional<vm::script::ReportExpr> js;

    PBand title, pageHeader, detail, pageFooter, summary;
    QList<PBand> groupHeaders, groupFooters;
    struct PGroup { int expr = -1; int column = -1; };
    QList<PGroup> groups;
    QList<Acc> accs;
    // Runs parallel to accs: entry i says when accumulator i starts over, by the levels
    // resetAccs() uses.
    QList<int> accReset;
    QList<QPair<int, QString>> exprFields;  // (column, name) the expressions read
    QHash<QString, int> pathImages;         // a row picture's path -> its image, -1 unreadable

    // Points at the last page in out and is taken anew by startPage(), since adding a page can
    // move the earlier ones. It stays null in a count.
    Page *page = nullptr;
    int pageNo = 0;
    double y = 0;
    double bodyBottom = 0;
    int row = -1;            // the row fields are taken from
    int rowSet = -2;         // the row last handed to the expressions
    bool rowVars = true;     // rows are handed to the expressions (a count needs them only for
                             // group keys that are expressions)
    bool bodyEmpty = true;   // nothing but the page header on this page yet

    bool prepareBand(const Band &b, BandKind kind, PBand &pb, QString *error);
    int compile(const QString &e, const QString &where, QString *error);
    void setRow(int r);
    QVariant evalExpr(int handle, const QString &source);
    QVariant itemValue(const PItem &pi);
    int rowImage(const QString &path);
    void drawBand(const PBand &b, double x0, double y0);
    Decimal accValue(const PItem &pi) const;
    void startPage();
    void endPage();
    void ensureRoom(double h);
    void placeBand(const PBand &b);
    void accumulate();
    void resetAccs(int level);   // level >= 1 group, -1 page, 0 report
    void runLabels();
};

int Run::compile(const QString &e, const QString &where, QString *error)
{
    QString why;
    const int h = js ? js->compile(e, &why) : (syntaxError(e, &why) ? -1 : 0);
    if (h < 0 && error)
        *error = QStringLiteral("%1 運算式錯誤「%2」: %3").arg(where, e, why);
    return h;
}

// Resolves each item of a band and gives every aggregate an accumulator. An unknown field or a
// faulty expression fails the whole run, while a fixed picture that cannot be read only adds a
// line to out.errors and leaves its image at -1.
bool Run::prepareBand(const Band &b, BandKind kind, PBand &pb, QString *error)
{
    pb.kind = kind;
    pb.band = &b;
    // Indexed by the band kind, so the order must follow the values of BandKind.
    static const char *names[] = {"title", "pageHeader", "groupHeader", "detail",
                                  "groupFooter", "pageFooter", "summary"};
    const QString where = QString::fromLatin1(names[int(kind)]);
    for (const Item &it : b.items) {
        PItem pi;
        pi.item = &it;
        pi.font = out.fontIndex(it.font);
        if (it.kind == ItemKind::Field) {
            pi.column = S.fieldIndex(it.field);
            if (pi.column < 0) {
                if (error)
                    *error = QStringLiteral("%1 找不到欄位「%2」").arg(where, it.field);
                return false;
            }
        } else if (it.kind == ItemKind::Expression) {
            pi.expr = compile(it.expression, where, error);
            if (pi.expr < 0)
                return false;
        } else if (it.kind == ItemKind::Picture && !it.field.isEmpty()) {
            pi.column = S.fieldIndex(it.field);
            if (pi.column < 0) {
                if (error)
                    *error = QStringLiteral("%1 找不到欄位「%2」").arg(where, it.field);
                return false;
            }
        } else if (it.kind == ItemKind::Picture && !O.countOnly) {
            // A count draws nothing: its pictures are not read.
            QStringList folders{L.folder};
            folders += O.pictureFolders;
            QString path;
            if (QFileInfo(it.file).isAbsolute())
                path = it.file;
            // The layout's own folder comes first, then the picture folders in order; the first
            // that holds the file wins. If none does, path stays empty and the read below returns
            // a null image without a refusal, which is reported as not found.
            for (const QString &f : folders) {
                if (!path.isEmpty())
                    break;
                if (!f.isEmpty() && QFileInfo::exists(QDir(f).filePath(it.file)))
                    path = QDir(f).filePath(it.file);
            }
            QString refusal;
            const QImage img = readPictureFile(path, &refusal);
            if (!refusal.isEmpty())
                out.errors.append(refusal);
            else if (img.isNull())
                out.errors.append(QStringLiteral("找不到圖片:") + it.file);
            else
                pi.image = out.addImage(img);
        }
        // The accumulator's index is its place in accs, so both lists must grow together.
        if (it.aggregate != Aggregate::None) {
            pi.acc = int(accs.size());
            accs.append(Acc{});
            accReset.append(it.reset);
        }
        pb.items.append(pi);
    }
    return true;
}

bool Run::prepare(QString *error)
{
    out.setPageSize(QSizeF(L.page.width, L.page.height), L.page.landscape);
    // A count evaluates nothing but group keys: when every key is a field it needs no engine,
    // only the verdict on each expression's syntax.
    const bool fieldKeys = std::all_of(L.groups.cbegin(), L.groups.cend(), [this](const Group &g) {
        const QString e = g.expression.trimmed();
        return vm::script::ReportExpr::isIdentifier(e) && S.fieldIndex(e) >= 0;
    });
    if (!O.countOnly || !fieldKeys) {
        js.emplace();
        js->setDateFormat(O.dateFormat);
        js->setVariables(O.variables);
        // The total comes from the options, because this pass learns the number of pages only at
        // its end.
        js->setVariable(QStringLiteral("nTotpage"), O.totalPages);
        js->setVariable(QStringLiteral("_pageno"), 0);
    }
    if (!prepareBand(L.title, BandKind::Title, title, error)
        || !prepareBand(L.pageHeader, BandKind::PageHeader, pageHeader, error)
        || !prepareBand(L.detail, BandKind::Detail, detail, error)
        || !prepareBand(L.pageFooter, BandKind::PageFooter, pageFooter, error)
        || !prepareBand(L.summary, BandKind::Summary, summary, error))
        return false;
    groupHeaders.resize(L.groups.size());
    groupFooters.resize(L.groups.size());
    for (int g = 0; g < L.groups.size(); ++g) {
        const Group &grp = L.groups.at(g);
        PGroup pg;
        const QString e = grp.expression.trimmed();
        // A key that is just a field name is read straight from the row; anything else is
        // compiled. The test must stay the same as the one for fieldKeys above, or a key could
        // need an engine that was not made.
        pg.column = vm::script::ReportExpr::isIdentifier(e) ? S.fieldIndex(e) : -1;
        if (pg.column < 0) {
            pg.expr = compile(e, QStringLiteral("group"), error);
            if (pg.expr < 0)
                return false;
        }
        groups.append(pg);
        if (!prepareBand(grp.header, BandKind::GroupHeader, groupHeaders[g], error)
            || !prepareBand(grp.footer, BandKind::GroupFooter, groupFooters[g], error))
            return false;
    }
    // A count places bands by their heights alone: it reads a row only for the group keys.
    if (O.countOnly)
        rowVars = std::any_of(groups.cbegin(), groups.cend(), [](const PGroup &g) { return g.expr >= 0; });
    if (!js)
        return true;
    // The fields the expressions read are handed over per row; the others never are.
    QSet<QString> used;
    // Runs after every band and group has been compiled, so that no expression's identifiers are
    // missed.
    for (int h = 0; h < js->compiledCount(); ++h)
        used.unite(js->identifiers(h));
    // Field names match without regard to case, as they do for field items.
    for (const QString &id : std::as_const(used)) {
        const int c = S.fieldIndex(id);
        // Kept under the spelling the expression uses: if two expressions write the same field in
        // different case, each spelling becomes a variable of its own with the same value.
        if (c >= 0 && vm::script::ReportExpr::isIdentifier(id))
            exprFields.append({c, id});
    }
    return true;
}

// Makes r the current row for field items and, when it differs from the row last handed over, for
// expressions too. A negative r means no row: field items then come out empty and the variables
// stay as they were.
void Run::setRow(int r)
{
    row = r;
    // The rowVars test also guards the engine, which may be absent when no group key is an
    // expression.
    if (r == rowSet || r < 0 || !rowVars)
        return;
    rowSet = r;
    for (const auto &f : exprFields)
        js->setVariable(f.second, S.value(r, f.first));
}

// Evaluates for the current row. Once one expression has been stopped, later calls return at once
// with nothing, so the run winds down without waiting for each of them in turn.
QVariant Run::evalExpr(int handle, const QString &source)
{
    if (!stoppedAt.isEmpty())
        return {};
    QString err;
    QVariant v = js->evaluate(handle, &err);
    if (js->stopped()) {
        stoppedAt = source;
        return {};
    }
    // The same mistake usually repeats on every row, so a line is kept once, and none is added
    // when the list already holds 20.
    if (!err.isEmpty() && out.errors.size() < 20) {
        const QString line = QStringLiteral("運算式「%1」: %2").arg(source, err);
        if (!out.errors.contains(line))
            out.errors.append(line);
    }
    return v;
}

QVariant Run::itemValue(const PItem &pi)
{
    const Item &it = *pi.item;
    if (pi.column >= 0)
        return row >= 0 ? S.value(row, pi.column) : QVariant();
    if (pi.expr >= 0)
        return evalExpr(pi.expr, it.expression);
    return {};
}

// The picture a row's field names: the path as stored when it is absolute or found from the
// working folder, else looked up in the layout's folder and the picture folders. Each path is
// read once per run; one that names no readable picture gives -1 (an empty box).
int Run::rowImage(const QString &stored)
{
    const QString path = stored.trimmed();
    if (path.isEmpty())
        return -1;
    const auto known = pathImages.constFind(path);
    if (known != pathImages.constEnd())
        return *known;
    QString file = path;
    if (!QFileInfo(path).isAbsolute() && !QFileInfo::exists(path)) {
        QStringList folders{L.folder};
        folders += O.pictureFolders;
        for (const QString &f : std::as_const(folders)) {
            if (!f.isEmpty() && QFileInfo::exists(QDir(f).filePath(path))) {
                file = QDir(f).filePath(path);
                break;
            }
        }
    }
    QString refusal;
    QImage img = readPictureFile(file, &refusal);
    if (!refusal.isEmpty() && out.errors.size() < 20 && !out.errors.contains(refusal))
        out.errors.append(refusal);
    // A camera's photo is far finer than any printed box needs.
    if (img.width() > 1600 || img.height() > 1600)
        img = img.scaled(1600, 1600, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    const int image = img.isNull() ? -1 : out.addImage(img);
    // Failures are remembered as well, so a missing picture named on many rows is looked for only
    // once.
    pathImages.insert(path, image);
    return image;
}

// Adds the current row to the accumulators of all bands, whichever band shows them: a total in a
// group footer grows with each detail row. A blank value still raises the count.
void Run::accumulate()
{
    if (O.countOnly)
        return;
    for (const PBand *b : {&title, &pageHeader, &detail, &pageFooter, &summary})
        for (const PItem &pi : b->items)
            if (pi.acc >= 0)
                accs[pi.acc].add(toDecimal(itemValue(pi)));
    for (const QList<PBand> *list : {&groupHeaders, &groupFooters})
        for (const PBand &b : *list)
            for (const PItem &pi : b.items)
                if (pi.acc >= 0)
                    accs[pi.acc].add(toDecimal(itemValue(pi)));
}

// Group levels count from 1 at the outermost, and a reset takes the inner ones along. Level 2
// clears the accumulators marked 2, 3 and deeper but leaves 1; -1 and 0 clear only the page and
// the report totals.
void Run::resetAccs(int level)
{
    for (int i = 0; i < accs.size(); ++i) {
        const int r = accReset.at(i);
        if ((level == -1 && r == -1) || (level >= 1 && r >= level) || (level == 0 && r == 0))
            accs[i].reset();
    }
}

Decimal Run::accValue(const PItem &pi) const
{
    const Acc &a = accs.at(pi.acc);
    switch (pi.item->aggregate) {
    case Aggregate::Sum: return a.sum;
    case Aggregate::Count: return Decimal(static_cast<long long>(a.count));
    // With no rows added yet the average is a default Decimal, which avoids a division by zero.
    case Aggregate::Avg: return a.count ? a.sum / Decimal(static_cast<long long>(a.count)) : Decimal();
    case Aggregate::Min: return a.min;
    case Aggregate::Max: return a.max;
    case Aggregate::None: break;
    }
    return {};
}

// Appends the band's items to the current page, shifted from band to page coordinates. A count
// leaves at once, so past that point the engine is certain to exist.
void Run::drawBand(const PBand &b, double x0, double y0)
{
    if (O.countOnly || !page)
        return;
    // Named totals are set before any item is drawn, so an expression can use a total that stands
    // after it in the same band.
    for (const PItem &pi : b.items)
        if (pi.acc >= 0 && !pi.item->name.isEmpty())
            js->setVariable(pi.item->name, QVariant::fromValue(accValue(pi)));
    for (const PItem &pi : b.items) {
        const Item &it = *pi.item;
        PageOp op;
        op.band = b.kind;
        op.rect = it.rect.translated(x0, y0);
        switch (it.kind) {
        case ItemKind::Text:
        case ItemKind::Field:
        case ItemKind::Expression: {
            op.kind = PageOp::Text;
            if (it.kind == ItemKind::Text) {
                op.text = it.text;
            } else {
                int places = it.decimals;
                // The places come from a variable of the options, held to 0 to 4: a value of 7
                // gives 4. If the options lack the variable, -1 leaves the number's own places.
                if (!it.decimalsFrom.isEmpty())
                    places = O.variables.contains(it.decimalsFrom)
                                 ? qBound(0, O.variables.value(it.decimalsFrom).toInt(), 4)
                                 : -1;
                const QVariant value = pi.acc >= 0 ? QVariant::fromValue(accValue(pi)) : itemValue(pi);
                op.text = formatValue(value, places, it.thousands, O.dateFormat);
            }
            if (op.text.isEmpty())
                continue;
            op.font = pi.font;
            op.align = it.align;
            op.wrap = it.wrap;
            break;
        }
        case ItemKind::Line:
            op.kind = PageOp::Line;
            op.pen = it.pen;
            break;
        case ItemKind::Box:
            op.kind = PageOp::Box;
            op.pen = it.pen;
            op.fill = it.fill;
            break;
        case ItemKind::Picture: {
            const int image = pi.column >= 0 ? rowImage(itemValue(pi).toString()) : pi.image;
            if (image < 0)
                continue;
            op.kind = PageOp::Picture;
            op.image = image;
            break;
        }
        }
        page->ops.append(op);
    }
}

// Opens a page and draws its fixed top. The previous page must have gone through endPage() first,
// because the page totals its footer shows are cleared here.
void Run::startPage()
{
    ++pageNo;
    page = O.countOnly ? nullptr : &out.addPage();
    if (js)
        js->setVariable(QStringLiteral("_pageno"), pageNo);
    resetAccs(-1);
    y = L.page.marginTop;
    // The footer's space is held back from the start: on a page 297 high with a bottom margin of
    // 10 and a footer of 8, the body ends at 279.
    bodyBottom = L.page.height - L.page.marginBottom - pageFooter.height();
    if (pageNo == 1 && title.present()) {
        drawBand(title, L.page.marginLeft, y);
        y += title.height();
    }
    if (pageHeader.present()) {
        drawBand(pageHeader, L.page.marginLeft, y);
        y += pageHeader.height();
    }
    // The title and page header do not count as body, so a band too tall for the room below them
    // is still placed here and does not start page after page.
    bodyEmpty = true;
}

void Run::endPage()
{
    if (pageFooter.present())
        drawBand(pageFooter, L.page.marginLeft, L.page.height - L.page.marginBottom - pageFooter.height());
}

void Run::ensureRoom(double h)
{
    // The small tolerance keeps rounding in the summed heights from pushing out a band that fits
    // exactly.
    if (y + h > bodyBottom + 1e-6 && !bodyEmpty) {
        endPage();
        startPage();
    }
}

void Run::placeBand(const PBand &b)
{
    if (!b.present())
        return;
    ensureRoom(b.height());
    drawBand(b, L.page.marginLeft, y);
    y += b.height();
    bodyEmpty = false;
}

// Fills each page with a grid of labels, left to right and then down, one per row. Positions are
// computed from the grid and not from y, so the bands' usual page breaking plays no part.
void Run::runLabels()
{
    const LabelSetup &ls = *L.label;
    const double bodyTop = L.page.marginTop + pageHeader.height();
    const double room = L.page.height - L.page.marginBottom - pageFooter.height() - bodyTop;
    // Seven labels have only six gaps between them, so one gap is added to the room before
    // dividing. With a room of 277, height 35 and gap 3, 280 / 38 gives 7 rows. The layout's own
    // number is the upper limit, and at least one row is used.
    const int down = std::max(1, std::min(ls.down, int((room + ls.vgap + 1e-6) / (ls.height + ls.vgap))));
    const int perPage = ls.across * down;
    const int n = S.rowCount();
    for (int r = 0; r < n; ++r) {
        const int k = r % perPage;
        if (k == 0) {
            if (r > 0)
                endPage();
            // Set after the old page's footer and before the new page's header, so the footer
            // shows the last row of its page and the header the first of the next.
            setRow(r);
            startPage();
        }
        setRow(r);
        accumulate();
        // With three labels across, k = 4 falls in the second column (4 % 3 = 1) of the second row
        // (4 / 3 = 1).
        const double x0 = L.page.marginLeft + (k % ls.across) * (ls.width + ls.hgap);
        const double y0 = bodyTop + (k / ls.across) * (ls.height + ls.vgap);
        drawBand(detail, x0, y0);
    }
    if (pageNo > 0)
        endPage();
}

void Run::execute()
{
    resetAccs(0);
    const int n = S.rowCount();
    if (L.label) {
        pageNo = 0;
        // A label run skips the title band: startPage() prints it only on page 1, so hide it.
        title.band = nullptr;
        runLabels();
        if (pageNo == 0) {   // no rows: one empty page, as a report with nothing in it
            startPage();
            endPage();
        }
        return;
    }

    // The first row is set before the first page opens, so the title and page header can show its
    // fields.
    setRow(n > 0 ? 0 : -1);
    startPage();
    const int levels = int(groups.size());
    QStringList keys(levels);
    auto groupKey = [&](int g) {
        const PGroup &pg = groups.at(g);
        if (pg.column >= 0)
            return keyText(S.value(row, pg.column));
        return keyText(evalExpr(pg.expr, L.groups.at(g).expression));
    };
    QStringList now(levels);   // the keys of the row at hand
    for (int r = 0; r < n; ++r) {
        setRow(r);
        // The outermost changed level decides, and all levels inside it break too, even if their
        // own keys are equal. If the keys go from (A, x) to (B, x), changed is 0 and both groups
        // end and start again. All keys are still read, since the swap below needs a full set.
        int changed = levels;   // first level (0-based) whose key changed; levels = none
        for (int g = 0; g < levels; ++g) {
            now[g] = groupKey(g);
            if (changed == levels && (r == 0 || now[g] != keys[g]))
                changed = g;
        }
        if (changed < levels) {
            if (r > 0) {
                setRow(r - 1);   // footers show the group that ends
                // Closes the innermost group first. The totals are cleared only after these
                // footers have shown them.
                for (int g = levels - 1; g >= changed; --g)
                    placeBand(groupFooters[g]);
                setRow(r);
            }
            // Levels here count from 0 but resets from 1, hence the + 1.
            resetAccs(changed + 1);
            double need = detail.height();
            for (int g = changed; g < levels; ++g)
                need += groupHeaders[g].height();
            for (int g = changed; g < levels; ++g) {
                if (L.groups.at(g).newPage && !bodyEmpty) {
                    endPage();
                    startPage();
                }
                // Keep the headers with the first row of the group.
                if (g == changed)
                    ensureRoom(need);
                placeBand(groupHeaders[g]);
            }
            keys.swap(now);   // the old keys are written over by the next row's
        }
        // Any page break must come before accumulate(): the old page's footer then leaves this row
        // out, and the new page's totals, cleared by startPage(), include it.
        ensureRoom(detail.height());
        accumulate();
        placeBand(detail);
        // The remaining footers and the summary can be skipped, since stoppedRun() makes the
        // caller drop the pages.
        if (!stoppedAt.isEmpty())
            return;
    }
    if (n > 0) {
        // The loop may have ended on any row; the last one is set again for the closing footers
        // and the summary.
        setRow(n - 1);
        for (int g = levels - 1; g >= 0; --g)
            placeBand(groupFooters[g]);
    }
    placeBand(summary);
    endPage();
}

// A run whose expression was stopped prints nothing: the message names the layout and the item.
bool stoppedRun(const Run &run, const Layout &layout, QString *error)
{
    if (run.stoppedAt.isEmpty())
        return false;
    if (error)
        *error = QStringLiteral("報表格式「%1」的運算式「%2」執行過久,已停止,報表未產生")
                     .arg(layout.name, run.stoppedAt);
    return true;
}

} // namespace

std::optional<PageList> render(const Layout &layout, const RowSource &rows,
                               const RenderOptions &options, QString *error)
{
    Run run(layout, rows, options);
    if (!run.prepare(error))
        return std::nullopt;
    run.execute();
    if (stoppedRun(run, layout, error))
        return std::nullopt;
    // Moved explicitly, because a member of a local object would otherwise be copied.
    return std::move(run.out);
}

int countPages(const Layout &layout, const RowSource &rows, const RenderOptions &options,
               QString *error)
{
    // The run keeps a reference to its options, so the changed copy has to live until the count is
    // done.
    RenderOptions o = options;
    o.countOnly = true;
    Run run(layout, rows, o);
    if (!run.prepare(error))
        return -1;
    run.execute();
    if (stoppedRun(run, layout, error))
        return -1;
    return run.pages();
}

} // namespace vm::report

/*
 * Turns the JSON text of a report layout into a checked Layout, finds layout files by bare name,
 * and reads or rewrites the printer settings stored in them. loadLayout goes through
 * findLayoutFile and parseLayout, then fills in what only the path tells. Inside parseLayout one
 * Reader carries the first error, the fonts and the group count through all steps, so fonts and
 * groups must be known before the first band is read. The printer functions work on the raw JSON
 * object instead and do no layout checks.
 */
#include "platform/report/layout.h"

#include "platform/script/reportexpr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace vm::report {

QString defaultFontFamily()
{
    return QStringLiteral("Noto Sans CJK TC");
}

namespace {

// The largest size anything on a page can have, in millimetres (and font sizes in points): 200
// inches, the largest page a PDF holds.
constexpr double kLargest = 5080;

// Reads typed members out of JSON objects and remembers the first problem found. Several methods
// return a usable value even after an error, so a caller must look at `error` before it trusts the
// result.
struct Reader {
    QString error;

    // Always returns false, so a check can record its message and leave in one statement. Later
    // messages are dropped: the first one is nearest to the cause.
    bool fail(const QString &where, const QString &why)
    {
        if (error.isEmpty())
            error = where.isEmpty() ? why : where + QStringLiteral(": ") + why;
        return false;
    }

    // An absent key is no error and leaves `out` as it was, which is how the defaults of the
    // structs in layout.h stay in force. On a refused value `out` is unchanged too.
    bool number(const QJsonObject &o, const char *key, double &out, const QString &where,
                bool nonNegative = true)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return true;
        if (!v.isDouble())
            return fail(where, QStringLiteral("\"%1\" 應為數字").arg(QLatin1String(key)));
        if (nonNegative && v.toDouble() < 0)
            return fail(where, QStringLiteral("\"%1\" 不可為負數").arg(QLatin1String(key)));
        // The limit itself is allowed: 5080 passes, 5080.5 is refused.
        if (!std::isfinite(v.toDouble()) || std::abs(v.toDouble()) > kLargest)
            return fail(where, QStringLiteral("\"%1\" 超過紙張可有的大小(%2)").arg(QLatin1String(key)).arg(kLargest));
        out = v.toDouble();
        return true;
    }

    // The members of other kinds: absent gives the default, a value of another type is refused.
    QJsonObject object(const QJsonObject &o, const char *key, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isObject())
            fail(where, QStringLiteral("\"%1\" 應為物件").arg(QLatin1String(key)));
        // A value of another type becomes an empty object here, so the caller can read on with
        // defaults while the recorded error makes the parse fail in the end.
        return v.toObject();
    }

    QJsonArray array(const QJsonObject &o, const char *key, const QString &where)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isArray())
            fail(where, QStringLiteral("\"%1\" 應為陣列").arg(QLatin1String(key)));
        return v.toArray();
    }

    QString text(const QJsonObject &o, const char *key, const QString &where, const QString &fallback = QString())
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        if (!v.isString())
            fail(where, QStringLiteral("\"%1\" 應為文字").arg(QLatin1String(key)));
        return v.toString(fallback);
    }

    bool flag(const QJsonObject &o, const char *key, const QString &where, bool fallback)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (!v.isUndefined() && !v.isBool())
            fail(where, QStringLiteral("\"%1\" 應為 true 或 false").arg(QLatin1String(key)));
        return v.toBool(fallback);
    }

    // Accepts whole numbers from -10000 to 10000: 3.0 gives 3, while 2.5 and 10001 record an error
    // and give the fallback. Callers check narrower limits themselves.
    int whole(const QJsonObject &o, const char *key, const QString &where, int fallback)
    {
        const QJsonValue v = o.value(QLatin1String(key));
        if (v.isUndefined())
            return fallback;
        const double d = v.toDouble(0.5);
        if (!v.isDouble() || d != std::floor(d) || std::abs(d) > 10000) {
            fail(where, QStringLiteral("\"%1\" 應為整數").arg(QLatin1String(key)));
            return fallback;
        }
        return int(d);
    }

    // Starts from a copy of `base` and replaces only the members given: {"bold": true} over a 10
    // point base gives the same family at 10 points, bold. The result is false also when an
    // earlier error is already recorded.
    bool font(const QJsonValue &v, const FontSpec &base, FontSpec &out, const QString &where)
    {
        out = base;
        if (v.isUndefined())
            return true;
        if (!v.isObject())
            return fail(where, QStringLiteral("字型應為物件"));
        const QJsonObject o = v.toObject();
        out.family = text(o, "family", where, out.family);
        if (!number(o, "size", out.size, where))
            return false;
        if (out.size <= 0)
            return fail(where, QStringLiteral("字型大小應大於 0"));
        out.bold = flag(o, "bold", where, out.bold);
        out.italic = flag(o, "italic", where, out.italic);
        out.underline = flag(o, "underline", where, out.underline);
        return error.isEmpty();
    }

    // The named fonts, the default font and the group count come from parseLayout. item() looks
    // things up in them, so they must be complete before any band is read.
    QHash<QString, FontSpec> fonts;
    FontSpec defaultFont;
    int groupCount = 0;

    // Reads one item and checks the members against each other. `groupLevel` is 0 outside groups
    // and counts from 1 for the outermost group; it matters only for the default of "reset".
    bool item(const QJsonObject &o, BandKind band, int groupLevel, Item &it, const QString &where)
    {
        static const QHash<QString, ItemKind> kinds = {
            {"text", ItemKind::Text},   {"field", ItemKind::Field}, {"expression", ItemKind::Expression},
            {"line", ItemKind::Line},   {"box", ItemKind::Box},     {"picture", ItemKind::Picture}};
        const QString type = text(o, "type", where);
        if (!kinds.contains(type))
            return fail(where, QStringLiteral("不明的項目種類 \"%1\"").arg(type));
        it.kind = kinds.value(type);
        double x = 0, y = 0, w = 0, h = 0;
        if (!number(o, "x", x, where) || !number(o, "y", y, where)
            || !number(o, "width", w, where) || !number(o, "height", h, where))
            return false;
        it.rect = QRectF(x, y, w, h);
        it.text = text(o, "text", where);
        it.field = text(o, "field", where);
        it.expression = text(o, "expression", where);
        it.file = text(o, "file", where);
        // text() reports a wrong type only through `error`, so the four reads above are checked
        // together here, before their emptiness is judged. Otherwise a wrong type could be taken
        // for a missing member.
        if (!error.isEmpty())
            return false;
        if (it.kind == ItemKind::Field && it.field.isEmpty())
            return fail(where, QStringLiteral("欄位項目缺少 \"field\""));
        if (it.kind == ItemKind::Expression && it.expression.trimmed().isEmpty())
            return fail(where, QStringLiteral("運算式項目缺少 \"expression\""));
        if (it.kind == ItemKind::Picture && it.file.isEmpty() && it.field.isEmpty())
            return fail(where, QStringLiteral("圖片項目缺少 \"file\" 或 \"field\""));
        // A string names an entry of "fonts", which must exist. An object is laid over the
        // layout's default font, and an absent member gives that default unchanged.
        const QJsonValue f = o.value(QLatin1String("font"));
        if (f.isString()) {
            if (!fonts.contains(f.toString()))
                return fail(where, QStringLiteral("未定義的字型 \"%1\"").arg(f.toString()));
            it.font = fonts.value(f.toString());
        } else if (!font(f, defaultFont, it.font, where)) {
            return false;
        }
        const QString align = text(o, "align", where, QStringLiteral("left"));
        if (align == QLatin1String("left"))
            it.align = Qt::AlignLeft;
        else if (align == QLatin1String("center"))
            it.align = Qt::AlignHCenter;
        else if (align == QLatin1String("right"))
            it.align = Qt::AlignRight;
        else
            return fail(where, QStringLiteral("不明的對齊方式 \"%1\"").arg(align));
        it.wrap = flag(o, "wrap", where, false);
        // A number of places, or the name of the run's variable that holds them (a decimals
        // setting such as "amount_decimals").
        if (o.value(QLatin1String("decimals")).isString())
            it.decimalsFrom = o.value(QLatin1String("decimals")).toString();
        else
            it.decimals = whole(o, "decimals", where, -1);
        // When a variable name was given, `decimals` keeps its -1 and passes. A literal 4 is
        // accepted, 5 is refused.
        if (it.decimals > 4)
            return fail(where, QStringLiteral("小數位數最多 4 位"));
        it.thousands = flag(o, "thousands", where, false);
        if (!error.isEmpty())
            return false;
        // The empty key stands for an absent "aggregate", since text() then gives an empty string.
        static const QHash<QString, Aggregate> aggs = {
            {"", Aggregate::None},   {"sum", Aggregate::Sum}, {"count", Aggregate::Count},
            {"avg", Aggregate::Avg}, {"min", Aggregate::Min}, {"max", Aggregate::Max}};
        const QString agg = text(o, "aggregate", where);
        if (!aggs.contains(agg))
            return fail(where, QStringLiteral("不明的統計方式 \"%1\"").arg(agg));
        it.aggregate = aggs.value(agg);
        if (it.aggregate != Aggregate::None && it.kind != ItemKind::Field
            && it.kind != ItemKind::Expression)
            return fail(where, QStringLiteral("只有欄位與運算式可以統計"));
        // Where a total starts again: by default the group whose footer holds it, the page for
        // the page footer, else the whole report.
        const QJsonValue reset = o.value(QLatin1String("reset"));
        // With two groups, a total in the footer of groups[1] has level 2 and restarts with that
        // group; in the page footer it gets -1, in the summary 0.
        if (reset.isUndefined()) {
            it.reset = band == BandKind::GroupFooter || band == BandKind::GroupHeader ? groupLevel
                       : band == BandKind::PageFooter                               ? -1
                                                                                    : 0;
        } else if (reset.toString() == QLatin1String("report")) {
            it.reset = 0;
        } else if (reset.toString() == QLatin1String("page")) {
            it.reset = -1;
        } else if (reset.isDouble() && reset.toInt() >= 1 && reset.toInt() <= groupCount) {
            // Only levels of existing groups get here: with two groups 1 and 2 pass and 3 is
            // refused. A fraction such as 1.5 is refused as well, because toInt() gives 0 for it.
            it.reset = reset.toInt();
        } else {
            return fail(where, QStringLiteral("\"reset\" 應為 report、page 或群組層次"));
        }
        it.name = text(o, "name", where);
        // The name becomes a variable in the band's expressions, hence it must be a valid
        // identifier and belong to a total.
        if (!it.name.isEmpty() && (it.aggregate == Aggregate::None || !vm::script::ReportExpr::isIdentifier(it.name)))
            return fail(where, QStringLiteral("\"name\" 只用於統計項目,且應為合法名稱"));
        if (!number(o, "pen", it.pen, where))
            return false;
        // Once the key is present it must hold a colour. A null or a number reads as an empty
        // string, gives an invalid colour and is refused; only leaving the key out means no fill.
        if (o.contains(QLatin1String("fill"))) {
            it.fill = QColor(o.value(QLatin1String("fill")).toString());
            if (!it.fill.isValid())
                return fail(where, QStringLiteral("不明的顏色 \"%1\"")
                                       .arg(o.value(QLatin1String("fill")).toString()));
        }
        return true;
    }

    // An absent or null band is fine and leaves `b` at height 0, which Band::isEmpty() reports as
    // absent. The first bad item ends the reading of the band.
    bool band(const QJsonValue &v, BandKind kind, int groupLevel, Band &b, const QString &where)
    {
        if (v.isUndefined() || v.isNull())
            return true;
        if (!v.isObject())
            return fail(where, QStringLiteral("區段應為物件"));
        const QJsonObject o = v.toObject();
        if (!number(o, "height", b.height, where))
            return false;
        // Every row takes a detail band: one without height could never be placed.
        if (kind == BandKind::Detail && b.height <= 0)
            return fail(where, QStringLiteral("明細區段的高度應大於 0"));
        const QJsonValue items = o.value(QLatin1String("items"));
        if (!items.isUndefined() && !items.isArray())
            return fail(where, QStringLiteral("\"items\" 應為陣列"));
        const QJsonArray a = items.toArray();
        for (int i = 0; i < a.size(); ++i) {
            // Builds the path shown in the message, for example "bands.detail.items[2]" for the
            // third item.
            const QString w = QStringLiteral("%1.items[%2]").arg(where).arg(i);
            if (!a.at(i).isObject())
                return fail(w, QStringLiteral("項目應為物件"));
            Item it;
            if (!item(a.at(i).toObject(), kind, groupLevel, it, w))
                return false;
            b.items.append(it);
        }
        return true;
    }
};

} // namespace

// Most Reader results are ignored on purpose of the flow: the first error stays in `r.error`,
// reading goes on, and the check near the end turns it into a failure. No partly read layout is
// returned.
std::optional<Layout> parseLayout(const QByteArray &json, QString *error)
{
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = pe.error != QJsonParseError::NoError
                         ? QStringLiteral("JSON 格式錯誤(位置 %1): %2").arg(pe.offset).arg(pe.errorString())
                         : QStringLiteral("內容應為 JSON 物件");
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    Reader r;
    Layout l;
    l.name = r.text(root, "name", QString());

    const QJsonObject page = r.object(root, "page", QString());
    r.number(page, "width", l.page.width, QStringLiteral("page"));
    r.number(page, "height", l.page.height, QStringLiteral("page"));
    const QString orient = r.text(page, "orientation", QStringLiteral("page"), QStringLiteral("portrait"));
    if (orient != QLatin1String("portrait") && orient != QLatin1String("landscape"))
        r.fail(QStringLiteral("page"), QStringLiteral("\"orientation\" 應為 portrait 或 landscape"));
    // Only the flag is set; width and height are not swapped. A landscape A4 page therefore has to
    // be written as 297 by 210.
    l.page.landscape = orient == QLatin1String("landscape");
    const QJsonObject margins = r.object(page, "margins", QStringLiteral("page"));
    r.number(margins, "left", l.page.marginLeft, QStringLiteral("page.margins"));
    r.number(margins, "top", l.page.marginTop, QStringLiteral("page.margins"));
    r.number(margins, "right", l.page.marginRight, QStringLiteral("page.margins"));
    r.number(margins, "bottom", l.page.marginBottom, QStringLiteral("page.margins"));
    // Compared only while no error stands, as the sizes may otherwise be leftovers of defaults.
    // Equality is refused too: margins of 105 and 105 on a width of 210 leave nothing to print on.
    if (r.error.isEmpty()
        && (l.page.width <= l.page.marginLeft + l.page.marginRight
            || l.page.height <= l.page.marginTop + l.page.marginBottom))
        r.fail(QStringLiteral("page"), QStringLiteral("邊界大於紙張"));

    FontSpec base;
    base.family = defaultFontFamily();
    r.font(root.value(QLatin1String("font")), base, l.font, QStringLiteral("font"));
    // Must follow the reading of "font" and precede the bands, since items without a font of their
    // own take this one.
    r.defaultFont = l.font;
    const QJsonObject fonts = r.object(root, "fonts", QString());
    // Named fonts build on the layout's font, not on each other, so their order does not matter.
    for (auto it = fonts.begin(); it != fonts.end(); ++it) {
        FontSpec f;
        r.font(it.value(), l.font, f, QStringLiteral("fonts.") + it.key());
        r.fonts.insert(it.key(), f);
    }
    l.printerSettings = r.text(root, "printer", QString());
    l.driverData = r.text(root, "driverData", QString());

    const QJsonArray groups = r.array(root, "groups", QString());
    // Set before any band is read, because a title or summary item may name a group level in
    // "reset" although the groups themselves are read last.
    r.groupCount = int(groups.size());
    const QJsonObject bands = r.object(root, "bands", QString());
    // A misspelt band name would otherwise be ignored and its band would silently be missing from
    // the report.
    for (auto it = bands.begin(); it != bands.end(); ++it) {
        static const QStringList known = {"title", "pageHeader", "detail", "pageFooter", "summary"};
        if (!known.contains(it.key()))
            r.fail(QStringLiteral("bands"), QStringLiteral("不明的區段 \"%1\"").arg(it.key()));
    }
    r.band(bands.value(QLatin1String("title")), BandKind::Title, 0, l.title, QStringLiteral("bands.title"));
    r.band(bands.value(QLatin1String("pageHeader")), BandKind::PageHeader, 0, l.pageHeader, QStringLiteral("bands.pageHeader"));
    r.band(bands.value(QLatin1String("detail")), BandKind::Detail, 0, l.detail, QStringLiteral("bands.detail"));
    r.band(bands.value(QLatin1String("pageFooter")), BandKind::PageFooter, 0, l.pageFooter, QStringLiteral("bands.pageFooter"));
    r.band(bands.value(QLatin1String("summary")), BandKind::Summary, 0, l.summary, QStringLiteral("bands.summary"));
    for (int i = 0; i < groups.size(); ++i) {
        const QString w = QStringLiteral("groups[%1]").arg(i);
        if (!groups.at(i).isObject())
            r.fail(w, QStringLiteral("群組應為物件"));
        const QJsonObject g = groups.at(i).toObject();
        Group grp;
        grp.expression = r.text(g, "expression", w);
        if (grp.expression.trimmed().isEmpty())
            r.fail(w, QStringLiteral("群組缺少 \"expression\""));
        grp.newPage = r.flag(g, "newPage", w, false);
        // Levels count from 1 because 0 already means the whole report in Item::reset: groups[0],
        // the outermost, has level 1.
        r.band(g.value(QLatin1String("header")), BandKind::GroupHeader, i + 1, grp.header, w + QStringLiteral(".header"));
        r.band(g.value(QLatin1String("footer")), BandKind::GroupFooter, i + 1, grp.footer, w + QStringLiteral(".footer"));
        l.groups.append(grp);
    }

    // The mere presence of "label" makes this a label layout. Across and down default to 1, but
    // width and height start at 0, so a file must give both to pass the check below.
    if (root.contains(QLatin1String("label"))) {
        const QJsonObject lo = r.object(root, "label", QString());
        LabelSetup ls;
        ls.across = r.whole(lo, "across", QStringLiteral("label"), 1);
        ls.down = r.whole(lo, "down", QStringLiteral("label"), 1);
        r.number(lo, "width", ls.width, QStringLiteral("label"));
        r.number(lo, "height", ls.height, QStringLiteral("label"));
        r.number(lo, "hgap", ls.hgap, QStringLiteral("label"));
        r.number(lo, "vgap", ls.vgap, QStringLiteral("label"));
        if (ls.across < 1 || ls.down < 1 || ls.width <= 0 || ls.height <= 0)
            r.fail(QStringLiteral("label"), QStringLiteral("標籤的欄數、列數、寬與高應大於 0"));
        l.label = ls;
    }

    if (r.error.isEmpty()) {
        // Every band must fit on a page, else the renderer could never place it.
        const double room = l.page.height - l.page.marginTop - l.page.marginBottom
                            - l.pageHeader.height - l.pageFooter.height;
        // With a height of 297, margins of 10 and 10, a page header of 20 and a footer of 10, the
        // room is 247. A detail band of 247 still fits, one of 248 is refused. Each band is
        // measured alone, not their sum.
        double biggest = std::max({l.title.height, l.detail.height, l.summary.height,
                                   l.label ? l.label->height : 0.0});
        for (const Group &g : l.groups)
            biggest = std::max({biggest, g.header.height, g.footer.height});
        if (biggest > room)
            r.fail(QStringLiteral("bands"), QStringLiteral("區段高度超過一頁"));
    }

    if (!r.error.isEmpty()) {
        if (error)
            *error = r.error;
        return std::nullopt;
    }
    return l;
}

// Turns a bare name into the path of an existing file, or into an empty string when the name is
// refused or nothing matches.
QString findLayoutFile(const QString &name, const QStringList &folders)
{
    const QString bare = name.trimmed();
    // A separator or a dot-dot could lead out of the given folders, so such names are refused
    // before any folder is looked at.
    if (bare.isEmpty() || bare.contains(QLatin1Char('/')) || bare.contains(QLatin1Char('\\'))
        || bare.contains(QLatin1String("..")))
        return {};
    QString file = bare;
    // "invoice" becomes "invoice.json", while "INVOICE.JSON" is kept as it is.
    if (!file.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        file += QStringLiteral(".json");
    // The order of the folders decides: a match that differs in case in an earlier folder wins
    // over an exact one in a later folder.
    for (const QString &folder : folders) {
        const QDir dir(folder);
        if (!dir.exists())
            continue;
        if (QFileInfo::exists(dir.filePath(file)))
            return dir.filePath(file);
        // Site files come from stations that do not mind the case of a name.
        const QStringList entries = dir.entryList(QDir::Files);
        for (const QString &e : entries)
            if (e.compare(file, Qt::CaseInsensitive) == 0)
                return dir.filePath(e);
    }
    return {};
}

// The three failures (not found, not readable, not valid) have texts of their own; the last one
// adds the reason from parseLayout to the path.
std::optional<Layout> loadLayout(const QString &name, const QStringList &folders, QString *error)
{
    const QString path = findLayoutFile(name, folders);
    if (path.isEmpty()) {
        if (error)
            *error = QStringLiteral("找不到報表格式檔:") + name.trimmed();
        return std::nullopt;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("報表格式檔無法讀取:") + path;
        return std::nullopt;
    }
    QString why;
    auto l = parseLayout(f.readAll(), &why);
    if (!l) {
        if (error)
            *error = QStringLiteral("報表格式檔錯誤:") + path + QStringLiteral(" ") + why;
        return std::nullopt;
    }
    // A layout without a "name" is called after its file, without the last extension: "a.b.json"
    // gives "a.b".
    if (l->name.isEmpty())
        l->name = QFileInfo(path).completeBaseName();
    // Relative picture names are resolved against this folder, and parseLayout cannot know it as
    // it sees only the text.
    l->folder = QFileInfo(path).absolutePath();
    return l;
}

namespace {

// Checks only that the file holds a JSON object. Printer settings can thus be read and stored even
// in a layout that parseLayout would refuse.
std::optional<QJsonObject> readObject(const QString &file, QString *error)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("報表格式檔無法讀取:") + file;
        return std::nullopt;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (pe.error != QJsonParseError::NoError || !doc.isObject()) {
        if (error)
            *error = QStringLiteral("報表格式檔錯誤:") + file;
        return std::nullopt;
    }
    return doc.object();
}

} // namespace

std::optional<QString> readPrinterSettings(const QString &file, QString *error)
{
    auto o = readObject(file, error);
    if (!o)
        return std::nullopt;
    // A missing "printer", or one that is not a string, gives an empty string; nullopt is kept for
    // a file that could not be read.
    return o->value(QLatin1String("printer")).toString();
}

// Changes the object as read and writes it back whole, so members unknown to this program survive.
// QJsonObject keeps its keys sorted, so the order of members in the file may change.
bool storePrinterSettings(const QString &file, const QString &settings, QString *error)
{
    auto o = readObject(file, error);
    if (!o)
        return false;
    o->insert(QStringLiteral("printer"), settings);
    o->remove(QStringLiteral("driverData"));
    // QSaveFile writes to a temporary file and replaces the layout only in commit(). Leaving
    // before that keeps the old file intact.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("報表格式檔無法寫入:") + file;
        return false;
    }
    out.write(QJsonDocument(*o).toJson(QJsonDocument::Indented));
    // A failed write() is remembered by QSaveFile and makes commit() return false, so this one
    // check covers both steps.
    if (!out.commit()) {
        if (error)
            *error = QStringLiteral("報表格式檔無法寫入:") + file;
        return false;
    }
    return true;
}

} // namespace vm::report

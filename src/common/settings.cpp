/*
 * Keeps settings as byte ranges inside long strings of the AppContext and carries those strings,
 * with other site variables, to and from a text file. Named reads and writes look up a range in
 * the registry, while typed entries carry their own range; both then work on the strings in
 * memory, which reach disk only through a save. Loading parses the whole file before it assigns
 * anything. An update locks, reloads the file into a copy of the context, lays the changed ranges
 * over it and saves that copy. One table of variables drives loading, saving and lookup by name.
 */
#include "common/settings.h"

#include "common/msgbox.h"
#include "common/settingentries.h"

#include "platform/text/big5.h"

#include <QDate>
#include <QElapsedTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtDebug>

#include <variant>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace vm {

using text::big5Mid;
using text::big5PadRight;
using text::big5Width;

// ---------------------------------------------------------------- readers

namespace {

// Takes a pointer so that a failed string lookup can be passed straight in: null reads as an empty
// text, the same result as a range past the end.
QString readString(const QString *s, int pos, int len)
{
    if (!s)
        return {};
    return big5Mid(*s, pos, len);
}

} // namespace

QString getmark(int pos, int len)
{
    return readString(&app()._xsysmark, pos, len);
}

QString get2mark(int pos, int len)
{
    return readString(&app()._xsysmark2, pos, len);
}

QString getNmark(const QString &which, int pos, int len)
{
    return readString(app().sysmark(which), pos, len);
}

// ---------------------------------------------------------------- registry

namespace {

// Holds the definitions in registration order, with a hash from name to list position. Positions
// rather than pointers are stored because appending may move the elements; nothing is ever
// removed, so a position stays right.
struct Registry
{
    QList<SettingDef> defs;
    QHash<QString, qsizetype> index;

    // The index takes the size before the append, which is the position the new element gets.
    // Swapping the two statements would point each name one past its definition.
    void add(const SettingDef &d) { index.insert(d.name, defs.size()); defs.append(d); }
    void addNaming(const SettingDef &d);
    Registry();
};

// Adds d; the settings already held that read some of its bytes and d name each other.
void Registry::addNaming(const SettingDef &def)
{
    SettingDef added = def;
    // Appends a name to a ";"-separated list unless it is already there, so two definitions that
    // meet more than once still list each other once.
    auto note = [](SettingDef &d, const QString &name) {
        QStringList names = d.sharesWith.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        if (!names.contains(name)) {
            names << name;
            d.sharesWith = names.join(QLatin1Char(';'));
        }
    };
    // Compares half-open ranges, so neighbours do not count as sharing. A setting at 53 with
    // length 20 ends before 73; one starting at 73 gives 53 + 20 <= 73 and is skipped, while one
    // starting at 72 shares a byte and is noted.
    for (SettingDef &other : defs) {
        if (other.string != def.string || other.pos + other.len <= def.pos || def.pos + def.len <= other.pos)
            continue;
        note(other, def.name);
        note(added, other.name);
    }
    // Added after the loop, so the definition is not compared with itself and goes in with its
    // list of names complete.
    add(added);
}

Registry::Registry()
{
    // Goes through addNaming, not registerSetting: the latter calls registry(), which would enter
    // the static again while it is still being built.
    for (const settings::Setting *s : settings::systemSettings)
        addNaming(s->def());
}

Registry &registry()
{
    // Built on the first call, so whichever reader or registration comes first finds the system
    // settings already in place.
    static Registry r;
    return r;
}

} // namespace

QList<SettingDef> settingDefs()
{
    // Returns a copy; settings registered later do not appear in a list taken earlier.
    return registry().defs;
}

const SettingDef *findSetting(const QString &name)
{
    Registry &r = registry();
    const auto it = r.index.constFind(name);
    // The pointer leads into the list's own storage. Use it at once and don't keep it across a
    // registration, since an append may move the definitions.
    return it == r.index.constEnd() ? nullptr : &r.defs.at(*it);
}

// Checks the name first, then the place. A repeat of a known name succeeds without adding a second
// entry, so an area may register its settings more than once; only string, position and length are
// compared, not sharesWith.
bool registerSetting(const SettingDef &def)
{
    if (const SettingDef *old = findSetting(def.name)) {
        if (old->string == def.string && old->pos == def.pos && old->len == def.len)
            return true;
        qWarning("setting %s is already registered at string %s, %d, %d", qPrintable(def.name),
                 qPrintable(old->string), old->pos, old->len);
        return false;
    }
    // Positions count from 1, so 0 is refused as well as negative values. The string must be one
    // that sysmark() can find, otherwise later reads would give empty texts without a hint of the
    // cause.
    if (def.name.isEmpty() || def.pos < 1 || def.len < 1 || !app().sysmark(def.string)) {
        qWarning("setting %s: no such place", qPrintable(def.name));
        return false;
    }
    // Settings that read the same bytes name each other, whichever was registered first.
    registry().addNaming(def);
    return true;
}

QString setting(const QString &name)
{
    const SettingDef *d = findSetting(name);
    if (!d) {
        qWarning("unknown setting %s", qPrintable(name));
        return {};
    }
    return getNmark(d->string, d->pos, d->len);
}

bool setSetting(const QString &name, const QString &value)
{
    const SettingDef *d = findSetting(name);
    // An unknown name and a definition whose string is not found both end as a null pointer here,
    // so one test covers the two cases and nothing is written.
    QString *s = d ? app().sysmark(d->string) : nullptr;
    if (!s)
        return false;
    *s = text::big5Replace(*s, d->pos, d->len, value);
    return true;
}

bool settingIs(const QString &name, QLatin1StringView value)
{
    // Compares the exact text, blanks included: a setting two bytes long that holds "1" and a
    // blank is not equal to "1".
    return setting(name) == value;
}

int settingNumber(const QString &name, int fallback)
{
    bool ok = false;
    // The whole trimmed text must be a number: " 12 " gives 12, while a blank text or "1a" gives
    // the fallback. No range is applied here, unlike Number::value().
    const int n = setting(name).trimmed().toInt(&ok);
    return ok ? n : fallback;
}

bool englishUi()
{
    return settings::englishUi.is("!");
}

QString tr2(const char *zh, const char *en)
{
    return englishUi() ? QString::fromUtf8(en) : QString::fromUtf8(zh);
}

QString tr2(const QString &zh, const QString &en)
{
    return englishUi() ? en : zh;
}

// ---------------------------------------------------------------- typed entries

namespace settings {

// Goes to the string directly by the entry's own place, so a typed entry can be read whether or
// not it has been registered.
QString Setting::text() const
{
    return readString(app().sysmark(stringName()), pos, len);
}

// Changes memory only. When the string is not found nothing happens and nothing is reported, where
// setSetting() would return false.
void Setting::set(const QString &value) const
{
    if (QString *s = app().sysmark(stringName()))
        *s = text::big5Replace(*s, pos, len, value);
}

SettingsChange Setting::change() const
{
    return stringChange(stringName(), pos, len);
}

SettingDef Setting::def() const
{
    // sharesWith is left empty because the overlaps are known only to the registry, which fills it
    // in when the definition is added.
    return SettingDef{key(), stringName(), pos, len, QString()};
}

bool Switch::is(const char *value) const
{
    return text() == QLatin1StringView(value);
}

int Number::value() const
{
    bool ok = false;
    const int n = text().trimmed().toInt(&ok);
    // The bounds apply to the fallback too. With min 1, max 9 and fallback 0, a stored "12" gives
    // 9 and a blank text gives 1.
    return qBound(min, ok ? n : fallback, max);
}

// One change that covers everything from the start of first to the end of last, including bytes
// between them. Entries at 53 and 73, each 20 long, give position 53 and length 73 + 20 - 53 = 40.
// Both must lie on the same string, with last not before first, as only the name of first's string
// is used.
SettingsChange spanChange(const Setting &first, const Setting &last)
{
    return stringChange(first.stringName(), first.pos, last.pos + last.len - first.pos);
}

void registerEntries(std::span<const Setting *const> entries)
{
    // The result is not passed on: an entry that is refused leaves its warning in the log and the
    // remaining ones are still registered.
    for (const Setting *s : entries)
        registerSetting(s->def());
}

} // namespace settings

// ---------------------------------------------------------------- settings file

namespace {

using TextMember = QString AppContext::*;
using NumberMember = double AppContext::*;

// Ties a name in the file to a member of AppContext. A pointer to member is not bound to an
// object, so the same table serves the live context, a merged copy and the blanked copy made for
// saving.
struct Variable
{
    const char *name;
    std::variant<TextMember, NumberMember> member;
};

// The settings variables, in the order the file lists them.
const QList<Variable> &variables()
{
    // A variable listed here is both saved and loaded; the kind of its member decides whether it
    // is written as text or number. A new text variable also gets a width from widthOf(), which is
    // 254 unless a rule there says otherwise.
    static const QList<Variable> v = {
        {"_xsysmark", &AppContext::_xsysmark},
        {"_xsysmark2", &AppContext::_xsysmark2}, {"_xsysmark3", &AppContext::_xsysmark3},
        {"_xsysmark4", &AppContext::_xsysmark4}, {"_xsysmark5", &AppContext::_xsysmark5},
        {"_xsysmark6", &AppContext::_xsysmark6}, {"_xsysmark7", &AppContext::_xsysmark7},
        {"_xsysmark8", &AppContext::_xsysmark8}, {"_xsysmark9", &AppContext::_xsysmark9},
        {"_xsysmark0", &AppContext::_xsysmark0},
        {"_xsysmarka", &AppContext::_xsysmarka}, {"_xsysmarkb", &AppContext::_xsysmarkb},
        {"_xsysmarkc", &AppContext::_xsysmarkc}, {"_xsysmarkd", &AppContext::_xsysmarkd},
        {"_xsysmarke", &AppContext::_xsysmarke}, {"_xsysmarkf", &AppContext::_xsysmarkf},
        {"_xsysmarkg", &AppContext::_xsysmarkg}, {"_xsysmarkh", &AppContext::_xsysmarkh},
        {"_xsysmarki", &AppContext::_xsysmarki}, {"_xsysmarkj", &AppContext::_xsysmarkj},
        {"_xtitle", &AppContext::_xtitle}, {"_xaddress", &AppContext::_xaddress},
        {"_xtel", &AppContext::_xtel}, {"_xfax", &AppContext::_xfax},
        {"_xmail", &AppContext::_xmail}, {"_xip", &AppContext::_xip},
        {"_xetitle", &AppContext::_xetitle}, {"_xeaddress1", &AppContext::_xeaddress1},
        {"_xeaddress2", &AppContext::_xeaddress2},
        {"_xtemppath", &AppContext::_xtemppath},
        {"_xbkdisk", &AppContext::_xbkdisk}, {"_xbkdir", &AppContext::_xbkdir},
        {"_xformrgb", &AppContext::_xformrgb},
        {"_xprogram", &AppContext::_xprogram},
        {"_xoldverno", &AppContext::_xoldverno},
        {"_xsyspath", &AppContext::_xsyspath},
        {"_xprgver", &AppContext::_xprgver},
        {"_xlog_head", &AppContext::_xlog_head},
        {"_xcpymk", &AppContext::_xcpymk},
        {"_xtouchmode", &AppContext::_xtouchmode},
        {"_ysysmark", &AppContext::_ysysmark},
        {"_ysysmark2", &AppContext::_ysysmark2}, {"_ysysmark3", &AppContext::_ysysmark3},
        {"_ysysmark4", &AppContext::_ysysmark4}, {"_ysysmark5", &AppContext::_ysysmark5},
        {"_ysysmark6", &AppContext::_ysysmark6}, {"_ysysmark7", &AppContext::_ysysmark7},
        {"_ysysmark8", &AppContext::_ysysmark8}, {"_ysysmark9", &AppContext::_ysysmark9},
        {"_ysysmark0", &AppContext::_ysysmark0},
    };
    return v;
}

// Ignores letter case, so a hand-edited "_XTITLE" still finds its variable. The result points into
// a static table that does not change, so it may be kept.
const Variable *findVariable(const QString &name)
{
    for (const Variable &v : variables())
        if (name.compare(QLatin1String(v.name), Qt::CaseInsensitive) == 0)
            return &v;
    return nullptr;
}

// Must match the first line that is neither empty nor a "#" comment, character for character;
// otherwise the loader refuses the file.
constexpr auto kMagic = "VMSETTINGS 1";
// Every save ends the file with this line: a file without it was cut short and is refused.
constexpr auto kEnd = "VMSETTINGS END";

// The width of a text variable in Big5 bytes: the settings strings 500, the company texts their
// own widths, folders and the other texts 254.
int widthOf(const Variable &v)
{
    const QLatin1String name(v.name);
    if (name.startsWith(QLatin1String("_xsysmark")) || name.startsWith(QLatin1String("_ysysmark")))
        return 500;
    static const QHash<QString, int> company = {
        {QStringLiteral("_xtitle"), 60},    {QStringLiteral("_xaddress"), 70},   {QStringLiteral("_xtel"), 30},
        {QStringLiteral("_xfax"), 30},      {QStringLiteral("_xmail"), 70},      {QStringLiteral("_xip"), 70},
        {QStringLiteral("_xetitle"), 70},   {QStringLiteral("_xeaddress1"), 70}, {QStringLiteral("_xeaddress2"), 70}};
    return company.value(QString(name), 254);
}

// The widest value the file takes for a text variable. A settings string is shaped after
// loading (strings 1 to 9 and 0 padded or cut to 500 bytes, strings a to j kept as stored), so
// any length a save may have written loads; only a value far beyond any string's width, which
// cannot be a setting at all, refuses the file. The other texts take their own widths.
constexpr int kStringLoadLimit = 65536;

int loadLimitOf(const Variable &v)
{
    const QLatin1String name(v.name);
    if (name.startsWith(QLatin1String("_xsysmark")) || name.startsWith(QLatin1String("_ysysmark")))
        return kStringLoadLimit;
    // For these texts the width is a hard limit: _xtel takes 30 bytes, thus 15 Chinese characters
    // or 30 ASCII ones, and a longer value makes the loader refuse the whole file.
    return widthOf(v);
}

// Tab and newline separate fields and lines, and the loader drops a carriage return at a line's
// end, so none of them may stand raw in a value. The backslash is doubled so that unescape() can
// tell a stored backslash followed by "t" from an escaped tab.
QString escape(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

// The reverse of escape(). A backslash at the very end or before an unknown letter gives false,
// with the text read so far left in out. The output is cleared first, so s and out must be
// different strings.
bool unescape(const QString &s, QString *out)
{
    out->clear();
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c != QLatin1Char('\\')) {
            *out += c;
            continue;
        }
        // Steps on to the letter after the backslash; the loop's own increment then passes it, so
        // the second of two backslashes does not start a new escape.
        if (++i >= s.size())
            return false;
        switch (s.at(i).unicode()) {
        case '\\': *out += QLatin1Char('\\'); break;
        case 't': *out += QLatin1Char('\t'); break;
        case 'n': *out += QLatin1Char('\n'); break;
        case 'r': *out += QLatin1Char('\r'); break;
        default: return false;
        }
    }
    return true;
}

// The text of a typed value as a number variable takes it; nothing when it is not a number.
std::optional<double> toNumber(QChar type, const QString &value)
{
    // Any logical text but "T" counts as 0 here; the loader has already refused values other than
    // "T" and "F" for this type.
    if (type == QLatin1Char('L'))
        return value == QLatin1String("T") ? 1.0 : 0.0;
    bool ok = false;
    const double d = value.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

} // namespace

QString settingsFilePath()
{
    return app().programPath(QString::fromLatin1(kSettingsFileName));
}

QStringList settingsVariableNames()
{
    QStringList names;
    for (const Variable &v : variables())
        names << QString::fromLatin1(v.name);
    return names;
}

QString *textSettingsVariable(const QString &name, AppContext &ctx, int *width)
{
    const Variable *v = findVariable(name.trimmed());
    if (!v)
        return nullptr;
    const auto *tm = std::get_if<TextMember>(&v->member);
    if (!tm)
        return nullptr;
    // The width is filled in only on success; on a null result the caller's variable keeps its old
    // value.
    if (width)
        *width = widthOf(*v);
    // Points into ctx, so it is valid only as long as that context, and writing through it changes
    // the context directly.
    return &(ctx.*(*tm));
}

QString settingsVariableName(const QString &name)
{
    const Variable *v = findVariable(name.trimmed());
    return v ? QString::fromLatin1(v->name) : QString();
}

SettingsLoad loadSettingsFile(const QString &path, AppContext &ctx)
{
    SettingsLoad r;
    QFile f(path);
    if (!f.exists()) {
        // Set apart from other failures so that a caller can tell a site without a file from a
        // file that is there but cannot be used.
        r.missing = true;
        r.error = QStringLiteral("找不到設定檔 %1").arg(QDir::toNativeSeparators(path));
        return r;
    }
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("設定檔 %1 無法讀取: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return r;
    }
    // The whole file is decoded in one call. Stateless makes a character cut off at the end count
    // as an error, instead of being held back for a following call.
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString content = dec.decode(f.readAll());
    if (dec.hasError()) {
        r.error = QStringLiteral("設定檔 %1 不是 UTF-8 文字").arg(QDir::toNativeSeparators(path));
        return r;
    }
    // The newline that ends the last line yields one more, empty element, which the loop skips
    // like any blank line.
    const QStringList lines = content.split(QLatin1Char('\n'));

    // First parse everything; the context changes only when the whole file is sound.
    struct Entry { const Variable *var; QChar type; QString value; };
    QList<Entry> entries;
    bool sawMagic = false;
    bool sawEnd = false;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        QString line = lines.at(n);
        // Accepts files saved with CR LF line ends. A carriage return that belongs to a value is
        // not lost, as the writer stores it as an escape.
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        auto bad = [&](const QString &why) {
            r.error = QStringLiteral("設定檔 %1 第 %2 行有誤: %3")
                          .arg(QDir::toNativeSeparators(path)).arg(n + 1).arg(why);
        };
        // Only blank lines and comments may follow the end line, so two files joined together are
        // refused.
        if (sawEnd) {
            bad(QStringLiteral("結尾行之後不應再有資料"));
            return r;
        }
        // Counts as the end only once the opening line has been seen; before that the line falls
        // through to the test below and is refused.
        if (sawMagic && line == QLatin1String(kEnd)) {
            sawEnd = true;
            continue;
        }
        if (!sawMagic) {
            if (line != QLatin1String(kMagic)) {
                bad(QStringLiteral("不是本系統的設定檔"));
                return r;
            }
            sawMagic = true;
            continue;
        }
        const qsizetype t1 = line.indexOf(QLatin1Char('\t'));
        const qsizetype t2 = t1 < 0 ? -1 : line.indexOf(QLatin1Char('\t'), t1 + 1);
        // Requires a name and exactly one type character. In "_xtel<Tab>C<Tab>02" the tabs stand
        // at 5 and 7, so the type is at 6 and the value starts at 8. Later tabs are not searched
        // for and stay part of the value.
        if (t1 <= 0 || t2 != t1 + 2) {
            bad(QStringLiteral("應為 名稱<Tab>型態<Tab>值"));
            return r;
        }
        const QString name = line.left(t1);
        const QChar type = line.at(t1 + 1);
        // The writer produces only C and N, yet D and L are read as well. Type and value are
        // checked before the name is looked up, so a malformed line refuses the file even when its
        // name is unknown.
        if (!QStringLiteral("CNDL").contains(type)) {
            bad(QStringLiteral("型態 %1 不明").arg(type));
            return r;
        }
        QString value;
        if (!unescape(line.mid(t2 + 1), &value)) {
            bad(QStringLiteral("值的跳脫字元不正確"));
            return r;
        }
        if (type == QLatin1Char('N') && !toNumber(type, value)) {
            bad(QStringLiteral("%1 不是數字").arg(value));
            return r;
        }
        // An empty date is accepted as no date; anything else must be a valid ISO date such as
        // 2024-02-29.
        if (type == QLatin1Char('D') && !value.isEmpty()
            && !QDate::fromString(value, Qt::ISODate).isValid()) {
            bad(QStringLiteral("%1 不是日期").arg(value));
            return r;
        }
        if (type == QLatin1Char('L') && value != QLatin1String("T") && value != QLatin1String("F")) {
            bad(QStringLiteral("邏輯值應為 T 或 F"));
            return r;
        }
        if (const Variable *v = findVariable(name)) {
            if (std::holds_alternative<TextMember>(v->member) && text::big5Width(value) > loadLimitOf(*v)) {
                bad(QStringLiteral("%1 的值超過 %2 個位元組").arg(name).arg(loadLimitOf(*v)));
                return r;
            }
            // Entries keep the order of the file, so when a variable appears twice the later value
            // wins on assignment.
            entries.append({v, type, value});
        }
        // entries that name no settings variable are ignored
    }
    if (!sawMagic) {
        r.error = QStringLiteral("設定檔 %1 是空的").arg(QDir::toNativeSeparators(path));
        return r;
    }
    if (!sawEnd) {
        // Cut short: what is missing would take the shipped values and be written over the site's.
        r.error = QStringLiteral("設定檔 %1 第 %2 行有誤: 檔案不完整,缺少結尾行 %3")
                      .arg(QDir::toNativeSeparators(path)).arg(lines.size()).arg(QLatin1String(kEnd));
        return r;
    }

    // Every check is behind us, so this pass cannot stop halfway and leave the context with part
    // of the file.
    for (const Entry &e : entries) {
        if (const auto *tm = std::get_if<TextMember>(&e.var->member)) {
            // A text variable takes the value as written, whatever type the line gave: a logical
            // "T" is stored as the letter T.
            ctx.*(*tm) = e.value;
        } else {
            const auto nm = std::get<NumberMember>(e.var->member);
            // A text where a number belongs counts as "not a number": 0, which start-up treats so.
            ctx.*nm = toNumber(e.type, e.value).value_or(0.0);
        }
        // Records the table's spelling, not the file's, so callers can compare names exactly.
        r.present << QString::fromLatin1(e.var->name);
    }
    r.ok = true;
    return r;
}

namespace {

std::function<bool(const QString &, const QString &)> &smsPasswordKeeper()
{
    // Starts as an empty function, which tests false; until a keeper is set, a save treats the
    // password as not kept.
    static std::function<bool(const QString &, const QString &)> keeper;
    return keeper;
}

} // namespace

void setSmsPasswordKeeper(std::function<bool(const QString &account, const QString &password)> keeper)
{
    smsPasswordKeeper() = std::move(keeper);
}

bool saveSettingsFile(const QString &path, const AppContext &given, QString *error)
{
    // The gateway password in clear goes to its keeper, blanks to the file (see the header).
    const settings::Text &secret = settings::smsPassword;
    // Read from the given context by the entry's place, not through its text(), which would read
    // the live strings even when a merged copy is being saved.
    const QString clear = big5Mid(given._xsysmark5, secret.pos, secret.len).trimmed();
    std::optional<AppContext> blanked;
    // Both a blank range and one filled wholly with "0" mean that no password is set. In "1000"
    // three of four characters are zeros, so it counts as a password.
    if (!clear.isEmpty() && clear.count(QLatin1Char('0')) != clear.size()) {
        const QString account = big5Mid(given._xsysmark5, settings::smsAccount.pos, settings::smsAccount.len).trimmed();
        // Without a keeper the second call is not made. A failure shows a message but does not
        // stop the save: the other settings are still written, and the password's place is blanked
        // either way.
        const bool kept = smsPasswordKeeper() && smsPasswordKeeper()(account, clear);
        if (!kept)
            msgbox(QStringLiteral("W桌面密碼庫無法使用,簡訊密碼未儲存"));
        // Blanks go into a copy, so the caller's context still holds the password and later saves
        // from it hand it over again.
        blanked = given;
        blanked->_xsysmark5 = text::big5Replace(blanked->_xsysmark5, secret.pos, secret.len, QString(secret.len, QLatin1Char(' ')));
    }
    const AppContext &ctx = blanked ? *blanked : given;
    QString out = QString::fromLatin1(kMagic) + QLatin1Char('\n');
    out += QStringLiteral("# Settings of this site: name, type (C text, N number), value; tab separated, UTF-8.\n");
    // A reduced start has no backup place, database mode, remote log suffix, company filter or
    // touch mode: their entries are left out, so the next full start gives them their defaults.
    static const QStringList notAfterReducedStart = {
        QStringLiteral("_xbkdisk"), QStringLiteral("_xbkdir"), QStringLiteral("_xprgver"),
        QStringLiteral("_xlog_head"), QStringLiteral("_xcpymk"), QStringLiteral("_xtouchmode")};
    for (const Variable &v : variables()) {
        if (ctx.reducedStart && notAfterReducedStart.contains(QLatin1String(v.name)))
            continue;
        out += QString::fromLatin1(v.name);
        if (const auto *tm = std::get_if<TextMember>(&v.member)) {
            out += QLatin1String("\tC\t") + escape(ctx.*(*tm));
        } else {
            // Seventeen significant digits are enough for a double to come back from the text as
            // exactly the same value.
            out += QLatin1String("\tN\t")
                   + QString::number(ctx.*std::get<NumberMember>(v.member), 'g', 17);
        }
        out += QLatin1Char('\n');
    }
    out += QLatin1String(kEnd) + QLatin1Char('\n');
    // Collects the data in a temporary file that replaces the old one only in commit(). Returning
    // earlier discards it and leaves the old file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = QStringLiteral("設定檔 %1 無法寫入: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    // The settings are the owner's and the group's, also when an earlier version left the file
    // readable to all.
    f.setPermissions(f.permissions() & ~(QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther));
    f.write(out.toUtf8());
    // The result of write() need not be tested: QSaveFile remembers a failed write and commit()
    // then returns false.
    if (!f.commit()) {
        if (error)
            *error = QStringLiteral("設定檔 %1 無法寫入: %2").arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}

// Writes memory as it stands, without the lock and without reading the file first. Values that
// another station has saved meanwhile are replaced; updateSettings() is the call that keeps them.
bool writeSettings(QString *error)
{
    return saveSettingsFile(settingsFilePath(), app(), error);
}

namespace {

// The exclusive lock of the settings file's lock file, held while it lives.
class SettingsFileLock
{
public:
    explicit SettingsFileLock(const QString &path)
    {
        // Locks a file of its own because each save replaces the settings file with a new one, and
        // a lock on the replaced file would not hold off a station that opens the new one.
        // O_CLOEXEC keeps started programs from inheriting the descriptor, which would hold the
        // lock after it is closed here.
        m_fd = ::open(QFile::encodeName(path + QStringLiteral(".lck")).constData(),
                      O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (m_fd < 0)
            return;
        QElapsedTimer t;
        t.start();
        for (;;) {
            // Tries without blocking and sleeps between tries, since a blocking flock() would have
            // no time limit.
            if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
                m_locked = true;
                return;
            }
            // Only a lock held elsewhere or an interrupted call is worth another try; other errors
            // give up at once. Callers must ask locked(), as the constructor reports nothing.
            if ((errno != EWOULDBLOCK && errno != EINTR) || t.elapsed() > 5000)
                return;
            QThread::msleep(20);
        }
    }
    ~SettingsFileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd); // closing releases the lock
    }
    bool locked() const { return m_locked; }

private:
    int m_fd = -1;
    bool m_locked = false;
};

// Bytes pos..pos+len-1 of `from` put into `into` (both padded with blanks when short).
QString replaceBytes(const QString &into, const QString &from, int pos, int len)
{
    // Works on Big5 bytes because positions count bytes: a Chinese character is one QChar but
    // takes two positions.
    QByteArray target = text::toBig5(into);
    QByteArray source = text::toBig5(from);
    // The end as an offset from 0. For position 73 and length 20 it is 92, and the replaced bytes
    // start at offset 72. Both texts are padded up to it so that the range exists in each.
    const int end = pos - 1 + len;
    if (target.size() < end)
        target.append(QByteArray(end - target.size(), ' '));
    if (source.size() < end)
        source.append(QByteArray(end - source.size(), ' '));
    target.replace(pos - 1, len, source.mid(pos - 1, len));
    return text::fromBig5(target);
}

} // namespace

SettingsChange settingChange(const QString &settingName)
{
    const SettingDef *d = findSetting(settingName);
    // An empty change names no variable, so updateSettingsFile() warns about it and goes on with
    // the others.
    if (!d)
        return {};
    return stringChange(d->string, d->pos, d->len);
}

SettingsChange stringChange(const QString &which, int pos, int len)
{
    // String 1 has no suffix in its variable name: "1" gives "_xsysmark", "A" gives "_xsysmarka".
    // The character is not checked here; a wrong one shows up as an unknown variable when the file
    // is updated.
    const QString w = which.trimmed().toLower();
    return {QStringLiteral("_xsysmark") + (w == QLatin1String("1") ? QString() : w), pos, len};
}

bool updateSettingsFile(const QString &path, const AppContext &ctx, const QList<SettingsChange> &changes,
                        QString *error)
{
    // Lives until the function returns, so reading, merging and writing happen under one lock and
    // no other updater can save in between.
    const SettingsFileLock lock(path);
    if (!lock.locked()) {
        if (error)
            *error = QStringLiteral("設定檔 %1 正由其他工作站寫入中,請稍候再試").arg(QDir::toNativeSeparators(path));
        return false;
    }
    // Tested under the lock, so a file that another station has just created is merged with rather
    // than replaced.
    if (!QFile::exists(path))
        return saveSettingsFile(path, ctx, error);
    // Starts as a copy of ctx, so variables the file lacks take this run's values, while those it
    // holds are overwritten by the load.
    AppContext merged = ctx;
    const SettingsLoad load = loadSettingsFile(path, merged);
    // A file that cannot be understood is left alone; saving now would replace its contents with
    // this run's values.
    if (!load.ok) {
        if (error)
            *error = load.error;
        return false;
    }
    // After a reduced start the six variables it does not keep are still written back when the
    // file held them: they are the file's own values, not this run's.
    for (const char *name : {"_xbkdisk", "_xbkdir", "_xprgver", "_xlog_head", "_xcpymk", "_xtouchmode"})
        if (load.present.contains(QLatin1String(name)))
            merged.reducedStart = false;
    for (const SettingsChange &c : changes) {
        const Variable *v = findVariable(c.variable);
        // An unknown variable is skipped with a warning; the remaining changes are still written
        // and the call can succeed.
        if (!v) {
            qWarning("updateSettingsFile: no settings variable %s", qPrintable(c.variable));
            continue;
        }
        if (const auto *tm = std::get_if<TextMember>(&v->member)) {
            if (c.pos <= 0)
                merged.*(*tm) = ctx.*(*tm);
            else
                merged.*(*tm) = replaceBytes(merged.*(*tm), ctx.*(*tm), c.pos, c.len);
            // The SMS password is one value however few of its bytes were changed (the console
            // edits a byte at a time): the writer hands the whole of it to its keeper.
            const settings::Text &secret = settings::smsPassword;
            // Tests whether the change touches the password's bytes 73 to 92. Changing byte 80
            // alone takes over all 20 bytes from ctx, while a change of 53 to 72 ends before 73
            // and leaves them as the file had them.
            if (*tm == &AppContext::_xsysmark5 && c.pos > 0
                && c.pos <= secret.pos + secret.len - 1 && c.pos + c.len - 1 >= secret.pos)
                merged.*(*tm) = replaceBytes(merged.*(*tm), ctx.*(*tm), secret.pos, secret.len);
        } else {
            // A number has no bytes to pick from, so position and length are ignored and the whole
            // value is taken.
            const auto nm = std::get<NumberMember>(v->member);
            merged.*nm = ctx.*nm;
        }
    }
    return saveSettingsFile(path, merged, error);
}

bool updateSettings(const QList<SettingsChange> &changes, QString *error)
{
    return updateSettingsFile(settingsFilePath(), app(), changes, error);
}

void shapeSettingsStrings(AppContext &ctx)
{
    // Unlike the strings below, a blank string 1 is not filled with "0": it becomes 500 blanks.
    ctx._xsysmark = big5PadRight(ctx._xsysmark, 500);
    const QString zeros400(400, QLatin1Char('0'));
    for (QString *s : {&ctx._xsysmark2, &ctx._xsysmark3, &ctx._xsysmark4, &ctx._xsysmark5,
                       &ctx._xsysmark6, &ctx._xsysmark7, &ctx._xsysmark8, &ctx._xsysmark9,
                       &ctx._xsysmark0}) {
        // Filling comes before padding, so a missing string ends up as 400 "0" followed by 100
        // blanks. A string that holds anything at all keeps its text and is only padded or cut.
        if (s->trimmed().isEmpty())
            *s = zeros400;
        *s = big5PadRight(*s, 500);
    }
    const QString zeros500(500, QLatin1Char('0'));
    for (QString *s : {&ctx._xsysmarka, &ctx._xsysmarkb, &ctx._xsysmarkc, &ctx._xsysmarkd,
                       &ctx._xsysmarke, &ctx._xsysmarkf, &ctx._xsysmarkg, &ctx._xsysmarkh,
                       &ctx._xsysmarki, &ctx._xsysmarkj}) {
        if (s->trimmed().isEmpty())
            *s = zeros500;
    }
}

QStringList requiredSettingsVariables()
{
    // Keep this in step with applyShippedDefault(), which has a branch for each of these names; a
    // name it doesn't know would be left without a starting value.
    return {QStringLiteral("_xsysmark"), QStringLiteral("_xtemppath"), QStringLiteral("_xprogram"),
            QStringLiteral("_xtitle"), QStringLiteral("_xaddress"), QStringLiteral("_xtel"),
            QStringLiteral("_xfax"), QStringLiteral("_xmail"), QStringLiteral("_xip"),
            QStringLiteral("_xetitle"), QStringLiteral("_xeaddress1"), QStringLiteral("_xeaddress2")};
}

void applyShippedDefault(AppContext &ctx, const QString &variable)
{
    const QString v = variable.toLower();
    if (v == QLatin1String("_xsysmark")) {
        // A new site: every option at its first choice ("0": Taiwan dates, no login, typed
        // document numbers, no decimals), the change log on.
        QString s = QString(400, QLatin1Char('0')) + QString(100, QLatin1Char(' '));
        // Position 104 lies within the 400 zeros, so one "0" is exchanged and the string stays 500
        // bytes long.
        s = text::big5Replace(s, 104, 1, QStringLiteral("1"));
        ctx._xsysmark = s;
    } else if (v == QLatin1String("_xtemppath")) {
        ctx._xtemppath = QStringLiteral("tmp/");
    } else if (v == QLatin1String("_xprogram")) {
        ctx._xprogram = QStringLiteral("00VM_ORV60");
    } else if (v == QLatin1String("_xtitle")) {
        ctx._xtitle = QStringLiteral("示範民宿");
    } else {
        // The remaining company texts start empty. A name found in neither place changes nothing
        // and is not reported.
        for (const auto &[name, member] : {std::pair{"_xaddress", &AppContext::_xaddress},
                                           {"_xtel", &AppContext::_xtel}, {"_xfax", &AppContext::_xfax},
                                           {"_xmail", &AppContext::_xmail}, {"_xip", &AppContext::_xip},
                                           {"_xetitle", &AppContext::_xetitle},
                                           {"_xeaddress1", &AppContext::_xeaddress1},
                                           {"_xeaddress2", &AppContext::_xeaddress2}}) {
            if (v == QLatin1String(name))
                ctx.*member = QString();
        }
    }
}

} // namespace vm

#pragma once
// The conventions every ordering control follows, without widgets: colours, font strings, text
// comparison, padded keys, the slot looks at reset and fill, the host's set-up check and the run
// of one touch (its failure channel and the order put back after a failure).

#include "platform/db/queryresult.h"
#include "platform/text/decimal.h"
#include "touch/host.h"

#include <QColor>
#include <QFont>
#include <QString>

#include <functional>

namespace vm::touch {

// The failure of a server statement, as the controls show it.
QString channelFailureText();

// A colour stored as red + 256 x green + 65536 x blue; 0 (or less) is none (invalid QColor).
QColor colourOf(qint64 value);
qint64 colourValue(const QColor &colour);

// A font string "name,size," (anything after the second comma ignored) applied to a font: no
// comma, or a blank name, leaves the font as it is; a size that is missing or no positive
// number keeps the font's size.
QFont applyFontString(const QFont &font, const QString &fontString);

// A read value (a Decimal, a number or a text of digits) as a whole number: kind, row and table
// numbers, colours, flags.
qint64 toWhole(const QVariant &value);
// toWhole() as an int (counts, line and slot numbers).
int wholeOf(const QVariant &value);
// A read value as a Decimal: a Decimal as it is, anything else by its text (blanks around and
// thousands commas allowed); a text that is no number reads 0.
text::Decimal decimalOf(const QVariant &value);
// A Decimal as a value for a cursor field or a bound parameter.
inline QVariant dec(text::Decimal d) { return QVariant::fromValue(d); }
// A rate in percent as a factor: rate x 0.01, and 1 (no change) when the rate is 0.
text::Decimal factorOf(const QVariant &rate);
// A key as it is compared and bound: its trailing blanks cut.
QString keyText(const QString &key);

// Texts compare exactly, trailing blanks aside.
bool sameText(const QString &a, const QString &b);
// A code inside a list of codes ("contains": anywhere inside).
bool holdsCode(const QString &list, const QString &code);
// A key padded with blanks (or cut) to its width: menu 10, group 20, goods 20.
QString padKey(const QString &key, int width);
inline QString menuKey(const QString &key) { return padKey(key, 10); }
inline QString groupKey(const QString &key) { return padKey(key, 20); }
inline QString goodsKey(const QString &key) { return padKey(key, 20); }
// An option item's key: the group padded to 20, the item number right-aligned in 10.
QString itemKey(const QString &group, int item);

// The slot kinds and where their looks come from.
enum class SlotKind {
    Menu, Kind, Goods,                     // the ordering screen (lcFont_Default_mark)
    OptionGroup, OptionItem,               // the option forms (order_button_colors)
    SimpleMenu, SimpleGoods, Taste,        // the simpler screen (menu_colors ...)
};

// What a slot shows of its look.
struct SlotLook
{
    QColor back;            // invalid: none
    QColor fore;            // the name's colour; black at reset
    QFont font;
};

// A row's stored look: colours and font string, with the fallbacks of its kind (goods: the
// kind's name colour and font string first).
struct RowLook
{
    qint64 back = 0, fore = 0;
    QString font;
    qint64 kindFore = 0;
    QString kindFont;
};

// Whether rows' looks apply to slots of this kind now.
bool looksApply(SlotKind kind, const HostVariables &vars);
// The look of a slot at reset: the kind's default back colour, a black name, the default font.
SlotLook resetLook(SlotKind kind, const HostVariables &vars);
// The look of a filled slot.
SlotLook fillLook(SlotKind kind, const HostVariables &vars, const RowLook &row);

// Checks a host before its first touch: every paged container it has holds at least 2 slots and
// every slot 1 .. N is there. Empty when it may run, else what is wrong, naming the container or
// the slot.
QString checkHost(const TouchHost &host);

// The cursors a touch may change and puts back when it fails: outp_v and opitem_v (and rent_v,
// rentitem_v when the host has them).
class TouchRun
{
public:
    explicit TouchRun(TouchHost &host);
    ~TouchRun();
    TouchRun(const TouchRun &) = delete;
    TouchRun &operator=(const TouchRun &) = delete;

    // A statement failed: shows the message (channelFailureText() unless given) and puts the
    // order back as it was before the touch. Slots, pages and host properties stay as far as the
    // touch got. Returns false, for `return run.fail();`.
    bool fail(const QString &message = {});
    bool failed() const { return m_failed; }

    // The path of a temporary table for this touch (tempfile "F"); every file of that name, any
    // extension, is erased when the touch ends, so the temporary folder keeps nothing of it.
    QString temporaryTable();

private:
    struct Saved;
    TouchHost &m_host;
    QList<Saved> *m_saved;
    QStringList m_temporary;
    bool m_failed = false;
};

// The english_ui rules for the texts the controls compare.
enum class LineNames {
    Simpler,        // the simpler goods button and the taste button: the host's _xAttachname ...
    Tiles,          // the tiles thobjpr and thobjp: "Attach" and "dis"
    Other,          // every other class: always the Chinese names
};
// The line kind of an attached (component) line, a discount line and the service charge.
QString attachedLineName(const TouchHost &host, LineNames who);
QString discountLineName(const TouchHost &host, LineNames who);
QString serviceLineName(const TouchHost &host, LineNames who);
// Whether an invoice kind adds tax: "三聯" (or "Plus_tax" under english_ui for the classes that
// compare with it) followed by blanks at most.
bool addsTax(const QString &invoiceKind, bool englishCompare);

// Runs a read of the data source the host's psqlquery chooses: a statement over local names with
// every `{table}` replaced by the table's quoted name on that side, values bound in order. The
// rows as maps of lower-case field names, each value as its field's type on either side
// (numbers as text::Decimal, dates as QDate); null values read as the field's empty value (empty
// text, 0). False when it fails, with *error naming the table that could not be read.
using ReadResult = db::QueryResult;
// Where a read goes: the source the host's psqlquery chooses, or always the local tables (the
// tiles thobj, thobjmp, thobjmt, thobjr and the taste button gflavbtn), or always the server
// (the tile thobjs).
enum class Source { Host, Local, Server };
[[nodiscard]] ReadResult readRecords(const TouchHost &host, const QString &statement, const QVariantList &values = {},
                       Source source = Source::Host);

// The captions of a pager's back and next buttons: "上頁" and "下頁", or "PgUp" and "PgDn" under
// english_ui for the pagers that change (the simpler screen's and the taste pager).
QStringList pagerCaptions(bool changesWithLanguage);
// The font of a text that the simpler screen shows in Arial under english_ui (bold for the
// pagers' captions); the font as it is otherwise.
QFont interfaceFont(const QFont &font, bool bold = false);

} // namespace vm::touch

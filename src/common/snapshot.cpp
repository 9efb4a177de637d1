/*
 * Copies ten settings strings of the shared AppContext into their snapshot fields, or compares
 * both sets and describes each differing byte. Both modes run over one table of member pairs, so a
 * string takes part only if it has a row there. A comparison is meaningful only after an INIT, in
 * this run or an earlier one whose snapshot was kept.
 */
#include "common/snapshot.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "platform/text/big5.h"

namespace vm {

namespace {

// Pointers to members rather than to strings, so the table is constant and is applied to the
// context at the time of the call.
struct Compared { QString AppContext::*current; QString AppContext::*snapshot; char which; };

const Compared kCompared[] = {
    {&AppContext::_xsysmark, &AppContext::_ysysmark, '1'},
    {&AppContext::_xsysmark2, &AppContext::_ysysmark2, '2'},
    {&AppContext::_xsysmark3, &AppContext::_ysysmark3, '3'},
    {&AppContext::_xsysmark4, &AppContext::_ysysmark4, '4'},
    {&AppContext::_xsysmark5, &AppContext::_ysysmark5, '5'},
    {&AppContext::_xsysmark6, &AppContext::_ysysmark6, '6'},
    {&AppContext::_xsysmark7, &AppContext::_ysysmark7, '7'},
    {&AppContext::_xsysmark8, &AppContext::_ysysmark8, '8'},
    {&AppContext::_xsysmark9, &AppContext::_ysysmark9, '9'},
    {&AppContext::_xsysmark0, &AppContext::_ysysmark0, '0'},
};

QString label(char which, bool english)
{
    if (which == '1')
        return QStringLiteral("<參 >");
    // Strings 2 and 3 have the same label in both languages; 4 becomes <參4> or <Parameter4>.
    if (which == '2' || which == '3' || !english)
        return QStringLiteral("<參%1>").arg(QLatin1Char(which));
    return QStringLiteral("<Parameter%1>").arg(QLatin1Char(which));
}

QString byteText(const QByteArray &b, qsizetype i)
{
    if (i >= b.size())
        return QStringLiteral("^");
    const auto c = static_cast<unsigned char>(b.at(i));
    if (c < 0x80)
        return QString(QLatin1Char(char(c)));
    return QStringLiteral("<%1>").arg(int(c), 2, 16, QLatin1Char('0')).toUpper();
}

} // namespace

QString chksysMark(const QString &kind)
{
    AppContext &ctx = app();
    if (kind == QLatin1String("INIT")) {
        for (const Compared &c : kCompared)
            ctx.*(c.snapshot) = ctx.*(c.current);
        return kind;
    }
    if (kind != QLatin1String("COMP"))
        return QStringLiteral("INIT");

    const bool english = englishUi();
    QString list;
    for (const Compared &c : kCompared) {
        const QByteArray was = text::toBig5(ctx.*(c.snapshot));
        const QByteArray now = text::toBig5(ctx.*(c.current));
        QString part;
        if (was.size() != now.size()) {
            part += tr2("原長:%1新長:%2,", "Original length:%1New length:%2,");
            part = part.arg(was.size()).arg(now.size());
        }
        // Runs to the longer length so that added or lost bytes at the end are listed as well.
        const qsizetype n = qMax(was.size(), now.size());
        for (qsizetype i = 0; i < n; ++i) {
            const QString a = byteText(was, i), b = byteText(now, i);
            // Positions count from 1 and are padded to four places: "AB" against "ABC" gives the
            // two lengths and then "   3:^/C,".
            if (a != b)
                part += QStringLiteral("%1:%2/%3,").arg(i + 1, 4).arg(a, b);
        }
        if (!part.isEmpty())
            list += label(c.which, english) + part;
    }
    if (settings::showSettingsDiff.is("!")) {
        // The notice also becomes the return value. Without the setting, an unchanged comparison
        // returns an empty string.
        if (list.trimmed().isEmpty())
            list = tr2("參數無異動", "Parameter no change");
        msgbox(QStringLiteral("S") + list);
    }
    return list;
}

} // namespace vm

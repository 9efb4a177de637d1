/*
 * Keeps what was taken in an option form as strings of fixed-width entries, which are both the
 * working state and the answer. The take, put and drop methods edit the strings in place, the key
 * readers step through them by entry width, and answer() hands them over under fixed value names.
 * Edits must add or remove whole entries, or that stepping loses its alignment.
 */
#include "touch/optionselection.h"

#include "touch/conventions.h"

namespace vm::touch {

OptionSession::~OptionSession() = default;

QString OptionSelection::sizeEntry(int pkno)
{
    return QString::number(pkno).rightJustified(10, QLatin1Char(' '));
}

void OptionSelection::takeSeasoning(const QString &key)
{
    if (!omemo.contains(key))
        omemo += QLatin1Char(',') + key;
}

void OptionSelection::dropSeasoning(const QString &key)
{
    omemo.remove(QLatin1Char(',') + key);
}

int OptionSelection::setMealQuantity(const QString &key) const
{
    const qsizetype at = pmemo.indexOf(key);
    return at < 0 ? 0 : pmemo.mid(at + key.size(), 5).trimmed().toInt();
}

void OptionSelection::putSetMeal(const QString &key, int qty)
{
    // Five characters is the width setMealQuantity cuts out and dropSetMeal removes; a quantity of
    // 2 is stored as four blanks and "2". A longer number would shift the entries after it.
    const QString q = QString::number(qty).rightJustified(5, QLatin1Char(' '));
    const qsizetype at = pmemo.indexOf(key);
    if (at < 0)
        pmemo += QLatin1Char(',') + key + q;
    else
        pmemo.replace(at + key.size(), 5, q);
}

void OptionSelection::dropSetMeal(const QString &key)
{
    // The search starts over after each removal, so a repeated key goes too.
    for (qsizetype at = pmemo.indexOf(QLatin1Char(',') + key); at >= 0; at = pmemo.indexOf(QLatin1Char(',') + key))
        pmemo.remove(at, 1 + key.size() + 5);
}

namespace {

QStringList keysOf(const QString &memo, const QString &group, int entry)
{
    QStringList out;
    const QString g = groupKey(group);
    // With entry 36 the entries start at 0, 36, 72; a tail shorter than one entry is not read.
    for (qsizetype at = 0; at + entry <= memo.size(); at += entry) {
        const QString key = memo.mid(at + 1, 30);
        if (memo.at(at) == QLatin1Char(',') && key.startsWith(g))
            out << key;
    }
    return out;
}

} // namespace

QStringList OptionSelection::seasoningKeysOf(const QString &group) const
{
    return keysOf(omemo, group, 31);
}

QStringList OptionSelection::setMealKeysOf(const QString &group) const
{
    return keysOf(pmemo, group, 36);
}

OutsideAnswer OptionSelection::answer() const
{
    return {confirmed,
            {{QStringLiteral("smemo"), smemo}, {QStringLiteral("smemon"), smemon},
             {QStringLiteral("sizeprice"), sizePrice.toString()}, {QStringLiteral("omemo"), omemo},
             {QStringLiteral("omemon"), omemon}, {QStringLiteral("oaddprice"), oaddPrice.toString()},
             {QStringLiteral("pmemo"), pmemo}, {QStringLiteral("pmemon"), pmemon},
             {QStringLiteral("paddprice"), paddPrice.toString()}}};
}

} // namespace vm::touch

/*
 * Converts field values between the types the program works with and the text or integers an
 * SQLite column holds, guided by each FieldDef. On the way in, toStorage accepts loosely typed
 * variants and normalises numbers through toDecimal and dates through toDate; fromStorage reverses
 * this with the same definition. toStorage neither checks nor cuts to the field's width, so a
 * caller that cares about width has to ask fits first. sqliteColumnType declares columns that
 * match what toStorage produces. Nothing here keeps state between calls.
 */
#include "values.h"

#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"
#include "platform/text/trim.h"

#include <algorithm>

namespace vm::db {

using vm::text::Decimal;

namespace {

Decimal toDecimal(const QVariant &v)
{
    // canConvert alone would also accept types that merely convert to Decimal, so the exact type
    // is compared as well.
    if (v.canConvert<Decimal>() && v.metaType() == QMetaType::fromType<Decimal>())
        return v.value<Decimal>();
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return Decimal::fromRaw(v.toLongLong() * Decimal::kScale);
    case QMetaType::Bool:
        return Decimal(v.toBool() ? 1 : 0);
    case QMetaType::Double:
        // Fixed notation keeps exponents out of the text to be parsed, and six places drop binary
        // noise: 0.1 + 0.2 arrives as 0.300000.
        return Decimal::fromString(QString::number(v.toDouble(), 'f', 6));
    default:
        return Decimal::fromString(v.toString());
    }
}

QDate toDate(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    // The time of day is dropped.
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return vm::text::fromIso(v.toString());
}

} // namespace

QVariant emptyValue(const FieldDef &f)
{
    switch (f.type) {
    case FieldType::Char:
    case FieldType::Memo: return QString();
    case FieldType::Numeric: return QVariant::fromValue(Decimal());
    case FieldType::Date: return QDate();
    case FieldType::Integer: return 0;
    case FieldType::Logical: return false;
    }
    return {};
}

namespace {
QString nonNull(const QString &s)
{
    // A null QString equals an empty one in comparisons, but QtSql binds it as NULL, which the NOT
    // NULL columns would refuse.
    return s.isNull() ? QStringLiteral("") : s;
}
} // namespace

QVariant toStorage(const FieldDef &f, const QVariant &value)
{
    switch (f.type) {
    // Texts and dates are never bound as NULL: their columns hold '' for the empty value.
    case FieldType::Char: return nonNull(text::trimRight(value.isNull() ? QString() : value.toString()));
    case FieldType::Memo: return nonNull(value.isNull() ? QString() : value.toString());
    // Stored as a whole number scaled by the field's decimals: 12.5 with two decimals becomes
    // 1250. Reading it back with three would give 1.25, so stored rows depend on the definition's
    // decimals staying the same.
    case FieldType::Numeric: return qlonglong(toDecimal(value).toScaled(f.decimals));
    case FieldType::Date: return nonNull(vm::text::toIso(toDate(value)));
    // Rounds before taking the integer part, so 2.7 is stored as 3 and not 2.
    case FieldType::Integer: return value.isNull() ? 0 : int(toDecimal(value).round(0).integerPart());
    case FieldType::Logical:
        // QVariant's own conversion takes nearly any non-empty text as true, "F" and "N" included.
        // Here only the listed spellings count, ignoring case and outer blanks, and other texts
        // give 0.
        if (value.typeId() == QMetaType::QString) {
            const QString s = value.toString().trimmed().toUpper();
            return int(s == QLatin1String("T") || s == QLatin1String(".T.") || s == QLatin1String("1")
                       || s == QLatin1String("Y") || s == QLatin1String("TRUE"));
        }
        return int(value.toBool());
    }
    return {};
}

QVariant fromStorage(const FieldDef &f, const QVariant &stored)
{
    switch (f.type) {
    case FieldType::Char: return text::trimRight(stored.toString());
    case FieldType::Memo: return stored.toString();
    case FieldType::Numeric: return QVariant::fromValue(Decimal::fromScaled(stored.toLongLong(), f.decimals));
    case FieldType::Date: return vm::text::fromIso(stored.toString());
    case FieldType::Integer: return stored.toInt();
    case FieldType::Logical: return stored.toLongLong() != 0;
    }
    return {};
}

// Only character and numeric fields have a width to exceed; other types always fit. The reason is
// written only on failure, and a null pointer is accepted for it.
bool fits(const FieldDef &f, const QVariant &value, QString *why)
{
    switch (f.type) {
    case FieldType::Char: {
        // Trailing blanks do not count, as toStorage drops them too.
        const int w = vm::text::big5Width(text::trimRight(value.toString()));
        if (w > f.width) {
            if (why)
                *why = QStringLiteral("%1 > %2").arg(w).arg(f.width);
            return false;
        }
        return true;
    }
    // Rounding comes first because it can add a digit: 999.996 in N(6,2) becomes 1000.00, which
    // needs 7 places and is refused.
    case FieldType::Numeric: {
        // Written width: digits before the point, the sign, and the point with its decimals.
        const Decimal d = toDecimal(value).round(f.decimals);
        // The length of d.toString(f.decimals), counted without writing it.
        const int places = std::clamp(f.decimals, 0, Decimal::kPlaces);
        int width = d.isNegative() ? 1 : 0;
        // Counts a digit before testing, so zero still takes one place. For -123.46 the sign and
        // three digits make 4, and the point with two decimals brings it to 7.
        for (std::int64_t whole = d.abs().integerPart();; whole /= 10) {
            ++width;
            if (whole < 10)
                break;
        }
        if (places > 0)
            width += 1 + places;
        if (width > f.width) {
            if (why)
                *why = QStringLiteral("%1 > N(%2,%3)").arg(d.toString(f.decimals)).arg(f.width).arg(f.decimals);
            return false;
        }
        return true;
    }
    default:
        return true;
    }
}

// The defaults equal what toStorage gives for an empty value, so a column left out of an INSERT
// reads back as empty.
QString sqliteColumnType(const FieldDef &f)
{
    switch (f.type) {
    case FieldType::Char:
    case FieldType::Memo:
    case FieldType::Date: return QStringLiteral("TEXT NOT NULL DEFAULT ''");
    case FieldType::Numeric:
    case FieldType::Integer:
    case FieldType::Logical: return QStringLiteral("INTEGER NOT NULL DEFAULT 0");
    }
    return {};
}

} // namespace vm::db

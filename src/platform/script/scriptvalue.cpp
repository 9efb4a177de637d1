/*
 * Tests the exact meta type of a QVariant, one supported type after another, and builds the
 * matching script value directly; only a type outside the list is handed to the engine for its own
 * conversion.
 */
#include "platform/script/scriptvalue.h"

#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QJSEngine>

namespace vm::script {

QJSValue scriptValue(QJSEngine &engine, const QVariant &value, const QString &dateFormat)
{
    const QMetaType t = value.metaType();
    if (!value.isValid())
        return QJSValue(QJSValue::UndefinedValue);
    if (t == QMetaType::fromType<text::Decimal>())
        return QJSValue(value.value<text::Decimal>().toDouble());
    if (t == QMetaType::fromType<QDate>())
        return QJSValue(text::formatDate(value.toDate(), dateFormat));
    if (t == QMetaType::fromType<QString>())
        return QJSValue(value.toString());
    if (t == QMetaType::fromType<bool>())
        return QJSValue(value.toBool());
    if (t == QMetaType::fromType<int>())
        return QJSValue(value.toInt());
    // These all travel as double, which holds whole numbers exactly up to 2^53, so 5000000000
    // arrives unchanged.
    if (t == QMetaType::fromType<double>() || t == QMetaType::fromType<qlonglong>()
        || t == QMetaType::fromType<float>() || t == QMetaType::fromType<uint>())
        return QJSValue(value.toDouble());
    return engine.toScriptValue(value);
}

} // namespace vm::script

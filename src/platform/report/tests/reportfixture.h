#pragma once
// Rows and helpers shared by the report tests.

#include "platform/report/rowsource.h"
#include "platform/text/decimal.h"

#include <QDate>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QVariantMap>

namespace vm::report::testing {

// 25 drinks at 2 x 12.50, 40 snacks at 1 x 30, 5 rooms at 1 x 1800, grouped by kind.
inline QList<QVariantMap> sampleRows()
{
    using vm::text::Decimal;
    QList<QVariantMap> rows;
    auto add = [&](const QString &kind, int n, int qty, const QString &price, const QString &name) {
        const QString prefix = kind == QStringLiteral("飲料") ? "D" : kind == QStringLiteral("點心") ? "S" : "R";
        for (int i = 1; i <= n; ++i) {
            const Decimal p = Decimal::fromString(price);
            rows.append({{"kind", kind},
                         {"code", prefix + QStringLiteral("%1").arg(i, 3, 10, QChar('0'))},
                         {"name", QStringLiteral("%1%2").arg(name).arg(i)},
                         {"sold", QDate(2026, 12, i % 28 + 1)},
                         {"qty", QVariant::fromValue(Decimal(qty))},
                         {"price", QVariant::fromValue(p)},
                         {"amount", QVariant::fromValue(p * Decimal(qty))}});
        }
    };
    add(QStringLiteral("飲料"), 25, 2, "12.5", "烏龍茶");
    add(QStringLiteral("點心"), 40, 1, "30", "鳳梨酥");
    add(QStringLiteral("客房"), 5, 1, "1800", "雙人房");
    return rows;
}

inline QStringList sampleFields()
{
    return {"kind", "code", "name", "sold", "qty", "price", "amount"};
}

// The text of a PDF (one entry per page), read back by pdftotext; empty when it is not installed.
inline QStringList pdfPages(const QString &pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty())
        return {};
    QProcess p;
    p.start(tool, {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    QString text = QString::fromUtf8(p.readAllStandardOutput());
    if (text.endsWith(QLatin1Char('\f')))
        text.chop(1);
    return text.split(QLatin1Char('\f'));
}

inline QString sourceDir()
{
    return qEnvironmentVariable("VMERP_SOURCE_DIR");
}

} // namespace vm::report::testing

#pragma once
// What the report windows' tests share: dates written as ISO text and as the site shows them,
// and a report window opened by its name as the form factory makes it, without a modal loop.

#include "common/appcontext.h"
#include "framework/formfactory.h"
#include "framework/reportwindow.h"
#include "platform/text/datefmt.h"

#include <QDate>
#include <QTest>

namespace vm::reportstest {

inline QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

inline QString show(const QDate &date)
{
    return text::formatDate(date, app().dateFormatCode);
}

inline reportwindow *opened(const QString &name, const QVariantList &args)
{
    auto *w = qobject_cast<reportwindow *>(FormFactory::instance().create(name));
    if (!w)
        return nullptr;
    w->open(args, name);
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        qWarning("window not exposed");
    return w;
}

} // namespace vm::reportstest

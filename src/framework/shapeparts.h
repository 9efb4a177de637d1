#pragma once

// Small pieces the shape files share: the width of a box by characters and the index tag that
// orders a key lookup.

#include "platform/db/schema.h"

#include <QFontMetrics>
#include <QWidget>

namespace vm {

inline void setCharWidth(QWidget *w, int chars)
{
    if (chars > 0)
        w->setFixedWidth(QFontMetrics(w->font()).averageCharWidth() * (chars + 2));
}

// The first index tag of a table whose first key field is `field` (the order of a key lookup).
inline QString tagOf(const QString &table, const QString &field)
{
    if (const db::TableDef *t = db::SchemaRegistry::instance().table(table))
        for (const db::IndexDef &i : t->indexes)
            if (!i.fields.isEmpty() && i.fields.first() == field)
                return i.tag;
    return {};
}

} // namespace vm

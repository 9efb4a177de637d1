#pragma once

// Small pieces the shape files share: the width of a box by characters and the index tag that
// orders a key lookup.

#include "platform/db/schema.h"

#include <QFontMetrics>
#include <QWidget>

namespace vm {

// A box of up to kFixedBoxChars characters is as wide as they are; a longer one takes the width
// its row has, from that many characters up to its own length (a C(100) field asks no more than
// its row gives).
inline constexpr int kFixedBoxChars = 30;

inline void setCharWidth(QWidget *w, int chars)
{
    if (chars <= 0)
        return;
    const int perChar = QFontMetrics(w->font()).averageCharWidth();
    if (chars <= kFixedBoxChars) {
        w->setFixedWidth(perChar * (chars + 2));
        return;
    }
    w->setMinimumWidth(perChar * (kFixedBoxChars + 2));
    w->setMaximumWidth(perChar * (chars + 2));
    w->setSizePolicy(QSizePolicy::Expanding, w->sizePolicy().verticalPolicy());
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

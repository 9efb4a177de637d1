#pragma once
// The four lookup windows of a master table, declared together: the pick list, the query window,
// the query's hit list and the browse window. The table and its key are named once and the
// windows are tied by their names (the query opens the pick list on its key input and answers
// through the hit list); each window keeps its own captions, columns and options.

#include "framework/formdecl.h"
#include "framework/showgrid.h"

#include <QString>

namespace vm::masterdata {

struct MasterLookups {
    MasterLookups(const QString &table, const QString &key) : table(table), key(key) {}

    QString table;
    QString key;
    SeekDef picker;      // the query's pick list
    QueryDecl query;     // its table, key, picker and hit list come from here
    HitListDecl hitList; // its key comes from here
    BrowseDecl browse;   // its table and key come from here
};

// Registers the four windows, in that order.
void registerMasterLookups(MasterLookups lookups);

} // namespace vm::masterdata

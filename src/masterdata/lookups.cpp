/*
 * Registers a master table's four lookup windows, overwriting in its own copy of the bundle the
 * table, key and link names they share.
 */
#include "masterdata/lookups.h"

#include "framework/shapes.h"

namespace vm::masterdata {

void registerMasterLookups(MasterLookups m)
{
    registerSeekWindow(m.picker);
    m.query.table = m.table;
    m.query.key = m.key;
    m.query.picker = m.picker.name;
    m.query.hitList = m.hitList.name;
    registerShape(m.query);
    m.hitList.key = m.key;
    registerShape(m.hitList);
    m.browse.table = m.table;
    m.browse.key = m.key;
    registerShape(m.browse);
}

} // namespace vm::masterdata

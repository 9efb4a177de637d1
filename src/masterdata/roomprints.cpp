/*
 * Declares the print windows for room types and rooms. The room types are printed straight from
 * their table in key order, while the rooms get their rows from a function that joins each room to
 * its type and applies the chosen range. That function reads the range from the open report window
 * and hands the rows back as maps from column name to value.
 */
#include "masterdata/roomprints.h"

#include "framework/reportwindow.h"
#include "platform/db/bufferedview.h"
#include "platform/db/store.h"

namespace vm::masterdata {

namespace {

// The rooms between the range's ends with their type's name and prices; rooms whose type is not
// on file are kept with empty type values.
QList<QVariantMap> roomRows(reportwindow &w)
{
    QList<QVariantMap> rows;
    db::Store *store = db::Store::current();
    // Without a current store the list is empty, just as for a range that holds no room.
    if (!store)
        return rows;
    const QString from = w.range(1)->beginValue();
    const QString to = w.range(1)->endValue();
    // An empty end leaves its side of the range open: with only a start, the filter is the single
    // >= test, and with neither end it is empty and lets all rooms through.
    QStringList where;
    if (!from.isEmpty())
        where << QStringLiteral("\"hsno\" >= :rangefrom");
    if (!to.isEmpty())
        where << QStringLiteral("\"hsno\" <= :rangeto");
    const QList<JoinDecl> joins{{QStringLiteral("housetype"), QStringLiteral("hstno"), QStringLiteral("hstno"),
                                 {QStringLiteral("hstname"), QStringLiteral("listprice"), QStringLiteral("addprice")}}};
    db::BufferedView view(copyView(QStringLiteral("phouse_print"), QStringLiteral("house"), joins,
                                   {QStringLiteral("hsno")}, where.join(QStringLiteral(" AND "))),
                          store->connection());
    // Both parameters are set whether or not the filter mentions them; the values never become
    // part of the SQL text.
    view.setParam(QStringLiteral("rangefrom"), from);
    view.setParam(QStringLiteral("rangeto"), to);
    if (!view.requery())
        return rows;
    const QStringList names = view.columnNames();
    for (int r = 0; r < view.rowCount(); ++r) {
        QVariantMap row;
        for (int c = 0; c < names.size(); ++c)
            row.insert(names.at(c), view.value(r, c));
        rows << row;
    }
    return rows;
}

} // namespace

void registerRoomPrints()
{
    ReportDecl types;
    types.name = QStringLiteral("phousetype");
    types.title = "房型基本資料列印";
    types.ranges = {RangeDecl::key("房型編號 從", QStringLiteral("housetype"), QStringLiteral("hstno"),
                                   QStringLiteral("seekhousetype"), QStringLiteral("hstno"), 1, 2)};
    types.layouts = {QStringLiteral("rphousetype")};
    types.table = QStringLiteral("housetype");
    types.order = {QStringLiteral("hstno")};
    registerReport(types);

    ReportDecl rooms;
    rooms.name = QStringLiteral("phouse");
    rooms.title = "客房資料列印處理";
    rooms.ranges = {RangeDecl::key("客房編號 從", QStringLiteral("house"), QStringLiteral("hsno"),
                                   QStringLiteral("seekhouse"), QString(), 0, 2)};
    rooms.choices = {{QStringLiteral("opkey1"), "報表格式", {QStringLiteral("一般"), QStringLiteral("照片")}}};
    rooms.layouts = {QStringLiteral("rphouse"), QStringLiteral("rphouse2")};
    // The rows come from roomRows, so no table or order is declared here as it is for the room
    // types.
    rooms.rows = roomRows;
    registerReport(rooms);
}

} // namespace vm::masterdata

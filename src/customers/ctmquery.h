#pragma once
// The customer query: what the query window ctmsfmt asks of the customer file, without widgets,
// and the window itself. One search decides (code, 統一編號, phone, name, address, category, or the
// condition rows), then the filters narrow the hits of searches 3 to 7.

#include "customers/udfcondition.h"

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace vm::db {
class BufferedView;
}

namespace vm::customers {

struct CustomerQueryInput {
    QString code, idno, phone, name, address, category;
    QList<UdfRow> rows;
    // Filters: blank sets none.
    QString posiname, jobname, placeno, areano;
    QString remarks[4];
};

struct CustomerQueryResult {
    enum class Kind {
        Code,        // the answer is `code` (searches 1 and 2), no list
        Hits,        // the rows in `hits` (searches 3 to 7, filters applied)
        NotFound,    // search 2 found nobody
        Incomplete,  // a condition row is incomplete (nothing was searched)
    };
    Kind kind = Kind::NotFound;
    QString code;
    std::unique_ptr<db::BufferedView> hits;   // read a screen at a time, in the search's order
    QString error;
};

// Runs the query on the connection. Every typed text and chosen value is bound.
CustomerQueryResult runCustomerQuery(const QSqlDatabase &db, const CustomerQueryInput &in, int fetchRows = 60);

// A text of the phone, name and address searches as a case-sensitive GLOB pattern: % any run, _ any
// one character, the rest itself; `begins` for the phones, else contains.
QString queryGlob(const QString &text, bool begins);

} // namespace vm::customers

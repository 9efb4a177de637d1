#pragma once
// The schema registry: every table and view of the five databases, declared once as data.
// DDL, the build programs, imports, templates and the structure update are generated from it.
// Names compare without regard to case.

#include <QHash>
#include <QSet>
#include <QList>
#include <QString>
#include <QStringList>

namespace vm::db {

enum class FieldType {
    Char,      // C(n): text of n Big5 bytes, stored right-trimmed
    Numeric,   // N(w,d): exact number stored as an integer scaled by 10^d
    Date,      // D: ISO text, '' for the empty date
    Memo,      // M: text of any length
    Integer,   // I: 4-byte signed integer
    Logical,   // L: 0/1
};

struct FieldDef {
    QString name;              // lower case
    FieldType type = FieldType::Char;
    int width = 0;             // C: bytes; N: written width (sign and point included)
    int decimals = 0;          // N only
};

struct IndexDef {
    QString tag;               // tag name, lower case
    QStringList fields;        // key fields in key order (expressions over fields are listed as their fields)
    QString keyText;           // the key as the table describes it, for the maintenance window
    bool unique = false;       // unique among the rows that exist
};

struct TableDef {
    QString database;          // "OR", "CR", "ST", "GA", "TAX"
    QString name;              // lower case
    QList<FieldDef> fields;    // in declared order
    QList<IndexDef> indexes;   // in declared order
    // Indexes the browse windows read their sorts through, a page at a time by a keyset on the
    // key: kept in the store beside the tags, but no tags of the table (never listed or rebuilt
    // as tags).
    QList<IndexDef> sortIndexes = {};
    // Indexes a query window's usual search reads through (e.g. the bookings of one state by
    // name): kept in the store beside the tags in the same way, never tags.
    QList<IndexDef> searchIndexes = {};

    const FieldDef *field(const QString &name) const;
    bool hasField(const QString &name) const { return field(name) != nullptr; }
    QStringList fieldNames() const;
};

enum class ViewKind {
    Seek,          // _sv: rows whose key is at or after the start value; never updates
    Document,      // _v over a master or document-header table
    List,          // _v over a whole code list edited in a grid
    Line,          // _v: lines of the current row of the header's view
    CustomerLine,  // _uv: lines of the customer form's current customer
    Template,      // _tv: a column template filled by its screen
    Whole,         // _cv: a read-only view of a whole table
};

// Where a view's named parameter takes its value from when the view is opened or requeried.
struct ViewParam {
    enum class Source {
        StartValue,   // the picker's start value (pkeyvalue)
        HeaderRow,    // a field of the current row of another view in the same data session
    };
    QString name;              // the :name used in the view's SQL
    Source source = Source::StartValue;
    QString headerView;        // HeaderRow: the header view's name
    QString headerField;       // HeaderRow: the field of its current row
};

struct ViewDef {
    QString database;
    QString name;              // lower case, with its kind suffix
    ViewKind kind = ViewKind::Seek;
    QStringList sourceTables;  // tables the view reads; updates go to updateTable
    QString updateTable;       // the table changed rows are written back to (views that send updates)
    QString sql;               // SELECT ... with :named parameters, ORDER BY included
    QList<ViewParam> params;
    QStringList keyFields;     // find the source row of a changed or deleted row
    QStringList updatableFields;
    bool sendUpdates = false;
};

class SchemaRegistry
{
public:
    static SchemaRegistry &instance();

    void addTable(TableDef t);
    void addView(ViewDef v);

    const TableDef *table(const QString &name) const;
    const ViewDef *view(const QString &name) const;

    // In declaration (creation) order.
    QList<const TableDef *> tables(const QString &database = QString()) const;
    QList<const ViewDef *> views(const QString &database = QString()) const;

    // A table the program keeps in the store beside the registry's, built and renewed by its own
    // code (the shipped function list): a store holding it is still a store of this program.
    void addProgramTable(const QString &name) { m_programTables.insert(name.toLower()); }
    bool isProgramTable(const QString &name) const { return m_programTables.contains(name.toLower()); }

    // Counts the changes: every addTable/addView gives a new value (for caches of definitions).
    quint64 generation() const { return m_generation; }

private:
    QList<TableDef> m_tables;
    QList<ViewDef> m_views;
    QHash<QString, qsizetype> m_tableIndex;
    QHash<QString, qsizetype> m_viewIndex;
    quint64 m_generation = 0;
    QSet<QString> m_programTables;
};

} // namespace vm::db

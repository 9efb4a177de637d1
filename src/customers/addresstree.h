#pragma once
// The address tree `addr`: counties and cities, their districts and the roads, streets and
// villages of each district, told apart by the band of their serial number. Rules without
// widgets: the level pick text, the address input's text rules, the maintenance save, the
// conversion of the postal authority's table into a tree file and the import of such a file.

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace vm::customers {

struct AddressNode
{
    QString serno;
    QString fatherno;
    QString name;
    QString areano;
    QString type;
    QString scoop;
};

// The serial bands: level 1 100001-199999, level 2 200001-299999, level 3 300001-999999.
int addressLevel(const QString &serno);   // 1..3; 0 for a serial in no band
int addressBandStart(int level);          // 100000, 200000, 300000
int addressBandEnd(int level);            // 199999, 299999, 999999
// "縣市", "鄉鎮市區", "路村街".
QString addressLevelName(int level);

// The children of a node in serial order (the nodes without parent for a blank serial); failure
// is the warning when the address table cannot be read (no node then).
struct AddressNodes {
    QList<AddressNode> nodes;
    QString failure;
};
[[nodiscard]] AddressNodes addressChildren(const QSqlDatabase &db, const QString &parentSerial);

// The level pick text: the name blank-filled to 16 bytes, the serial (6) and the postal code (5).
QString levelPickText(const AddressNode &node);
// The three parts of a level pick text (name without surrounding blanks).
struct LevelPick
{
    QString name;
    QString serno;
    QString areano;
};
LevelPick parseLevelPick(const QString &text);

// The address input's text rules. A word goes after the text without surrounding blanks.
QString appendAddressWord(const QString &text, const QString &word);
// A road pick: the road's postal code (five characters as stored) in front of the text and the
// road's name after it. `earlierCode` is the code an earlier road pick put in front (empty when
// none): it is replaced, never doubled.
QString applyRoadPick(const QString &text, const QString &areano, const QString &name, const QString &earlierCode);
// The postal code a road pick puts in front, as it stands in the text (five characters).
QString roadCodePrefix(const QString &areano);

// A row of the maintenance window's working list.
struct AddressEditRow
{
    QString serno;
    QString name;
    QString areano;
    QString scoop;
    bool ticked = false;
};

struct AddressSaveResult
{
    enum class Outcome { Saved, Busy, Failed };
    Outcome outcome = Outcome::Failed;
    QString message;   // the box text for Busy and Failed
    int added = 0;
    int updated = 0;
};

// Saves the ticked rows under the parent (blank: level 1): a row whose serial the tree holds
// replaces that node's name, postal code and remark; any other row becomes a new node with the
// next serials of its level's band. One write transaction: the highest serial is read inside it,
// so two stations saving at once take different serials. A band without room is refused naming
// its level; another station holding the write lock past the wait gives Busy; nothing is written
// unless everything is.
AddressSaveResult saveAddressRows(const QSqlDatabase &db, const QString &parentSerial,
                                  const QList<AddressEditRow> &rows);

// The outcome of a conversion or an import: ok, or the box text that says why not.
struct AddressFileResult
{
    bool ok = false;
    QString message;
    int rows = 0;
};

// Converts the postal authority's table (fields city, area, road, zipcode, zip3a, scoop) into
// the tree file at `target` (serno, fatherno, name, areano, type, scoop, city). Parents are
// found by the whole source values; values are cut to their widths only when written. The file
// is written beside its name and renamed over it, so a failed conversion leaves an earlier file.
AddressFileResult convertPostalTable(const QString &source, const QString &target);

// Replaces the whole tree by the rows of a tree file (fields serno, fatherno, name, areano, type,
// scoop; others ignored), in one write transaction: a refused file leaves the tree as it was.
AddressFileResult importAddressTree(const QSqlDatabase &db, const QString &path);

} // namespace vm::customers

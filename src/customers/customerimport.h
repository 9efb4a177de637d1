#pragma once
// The customer import without widgets: a fixed-width text, CSV or spreadsheet file whose columns
// are named, slot by slot, after customer fields is read, every row checked, and the customers
// added or overwritten in one write transaction. The window (ctmimport.cpp) shows what it answers.

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

namespace vm::customers {

// What a field slot shows: a customer field's name (lower case), type C/N/D, width, decimals.
// A memo field shows as C 250.
struct ImportField {
    QString name;
    QChar type;
    int width = 0;
    int decimals = 0;
};

// The customer field of that name (surrounding blanks and case ignored); nothing when the
// customer record has no such field. A blank name is answered by blankSlot().
std::optional<ImportField> importField(const QString &name);
ImportField blankSlot();

enum class ImportKind { None = 0, Txt = 1, Csv = 2, Xls = 3 };
enum class ImportMode { Skip = 1, Replace = 2 };

struct ImportResult {
    bool ok = false;
    QString message;     // the box text, with its box letter
    int added = 0;
    int replaced = 0;
    int skipped = 0;
    int badSlot = -1;    // the slot a name check refused (0-based), or -1
};

// The import of one file. The slot names come in slot order, the first the customer number.
class CustomerImport
{
public:
    explicit CustomerImport(const QSqlDatabase &db);

    ImportResult run(ImportKind kind, const QString &path, const QStringList &slotNames, ImportMode mode);

    // Messages of the window.
    static QString noKindText();
    static QString kindMismatchText();
    static QString duplicateText();
    static QString noFieldText();
    static QString doneText();
    static QString saveFailedText();
    static QString notFoundText();

    // Whether the file's own extension matches the kind (TXT; CSV; XLS or XLSX).
    static bool kindMatches(ImportKind kind, const QString &path);

private:
    QSqlDatabase m_db;
};

} // namespace vm::customers

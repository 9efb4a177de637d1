#pragma once
// The condition builder over the customers' user-defined fields: up to five rows of caption,
// operator, value and logic word, turned into one SQL condition over the customer table.
//
// Safety: the statement is made only of the column names udfcap1..20 / udffld1..20 (checked
// against the registry's ctm), the operators and logic words of two fixed enums, and named
// parameters; every caption and value typed reaches the query as a bound value.
//
// A row's term holds when, for some column n, udfcap<n> equals the caption (whole values,
// trailing blanks not counting) and udffld<n> compares with the value: as text when the value's
// leading number is 0 (the store's Big5 order; "like" a case-sensitive contains with % and _),
// else as the leading numbers. A caption that no record carries makes a term true for no record.
// Terms chain as typed, "and" binding tighter than "or".

#include <QGroupBox>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class QComboBox;
class QLineEdit;
class QToolButton;
class QAbstractButton;

namespace vm::customers {

enum class UdfOp { Greater, GreaterEqual, Equal, LessEqual, Less, NotEqual, Like };
enum class UdfLogic { None, And, Or };

// ">", ">=", "=", "<=", "<", "<>", "like", in the order of UdfOp.
const QStringList &udfOperatorTexts();
// "and", "or".
const QStringList &udfLogicTexts();

// One condition row as typed.
struct UdfRow {
    QString caption;
    QString op;
    QString value;
    QString logic;   // rows 1 to 4 only
};

struct UdfCondition {
    enum class Kind { Incomplete, None, Condition };
    Kind kind = Kind::None;
    QString sql;          // the condition over the customer table's columns (with `qualifier`)
    QVariantMap values;   // named parameters of sql (":udfc1" ...)
    int incompleteRow = 0;   // 1-based, when incomplete
};

// The leading number of a text: blanks, an optional sign, digits with at most one decimal point;
// 0 when the text does not begin with a number.
double leadingNumber(const QString &text);

// A pattern of "like" (% any run, _ any one character; everything else itself) as a
// case-sensitive GLOB pattern for "contains".
QString containsGlob(const QString &likeText);

// Builds the condition of the rows (no message). `qualifier` prefixes the column names ("c.").
UdfCondition buildUdfCondition(const QList<UdfRow> &rows, const QString &qualifier = {});

// The message of an incomplete row.
QString incompleteUdfText();

// Every caption of every column of every customer, blanks and repeats (trailing blanks not
// counting) dropped, in Big5 byte order.
QStringList udfCaptions(const QSqlDatabase &db);

// The panel "專屬欄位" of five condition rows with the caption list and the help button.
class UdfConditionPanel : public QGroupBox
{
    Q_OBJECT
public:
    explicit UdfConditionPanel(QWidget *parent = nullptr);

    static constexpr int kRows = 5;
    QLineEdit *captionBox(int row) const;      // rows 1-based
    QToolButton *captionButton(int row) const;
    QComboBox *operatorList(int row) const;
    QLineEdit *valueBox(int row) const;
    QComboBox *logicList(int row) const;       // null for row 5
    QAbstractButton *helpButton() const { return m_help; }
    // Every element of the rows (for the host's enabling rules).
    QList<QWidget *> elements() const;

    QList<UdfRow> rows() const;
    // Builds the condition; an incomplete row shows its message through msgbox.
    UdfCondition build() const;
    // The database the caption list reads (the host's connection).
    void setDatabase(const QSqlDatabase &db) { m_db = db; }
    // The caption list for a row: its pick, or the box emptied when none or cancelled.
    void pickCaption(int row);

Q_SIGNALS:
    // The clerk typed into or picked in an element; filled: it holds text now.
    void elementEdited(QWidget *element, bool filled);

private:
    struct Row {
        QLineEdit *caption = nullptr;
        QToolButton *pick = nullptr;
        QComboBox *op = nullptr;
        QLineEdit *value = nullptr;
        QComboBox *logic = nullptr;
    };
    QList<Row> m_rows;
    QAbstractButton *m_help = nullptr;
    QSqlDatabase m_db;
};

void registerConditionWindows();

} // namespace vm::customers

#pragma once
// The controls of the two settings windows (setmark, advmark) as tables of settings positions:
// option groups (the stored digit is the option's number minus one), texts of their byte widths,
// spinners, one-character prefixes and counter boxes over a counter table. The panel loads every
// control from the strings in memory and gives each one's stored form back; the windows write
// them into the strings and the file.

#include "common/settingentries.h"
#include "platform/db/queryresult.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QLineEdit;
class QSpinBox;
class QWidget;

namespace vm {

struct PanelItem
{
    enum Kind { Options, Text, Password, Spin, Prefix };
    Kind kind = Text;
    const settings::Setting *setting = nullptr;
    QString caption;
    QStringList options;    // Options
    QString note;           // shown after the control
    int low = 0, high = 0;  // Spin: the number's range
};

// A box over one field of a one-row counter table (seqno, crseqno): the prefix character and five
// digits. Leaving the box writes it at once, in a write transaction of its own; any other text is
// refused naming the box and the counter keeps its value.
class CounterBox : public QObject
{
    Q_OBJECT
public:
    CounterBox(QWidget *parent, const QString &caption, const QString &table, const QString &field);
    QLineEdit *box() const { return m_box; }
    // Reads the counter again into the box.
    void load();
    // Writes what the box holds (what leaving it does). False when refused or failed.
    bool commit();
    // The counter as the table holds it: the first row's _id and the field as value; no row
    // when the table has none.
    db::QueryResult stored() const;

private:
    QString m_caption;
    QString m_table;
    QString m_field;
    QString m_shown;
    QLineEdit *m_box;
};

class SettingsPanel : public QObject
{
    Q_OBJECT
public:
    explicit SettingsPanel(QObject *parent = nullptr) : QObject(parent) {}

    // Adds the control of `item` as a row of `grid` on `page`.
    void add(QWidget *page, QGridLayout *grid, const PanelItem &item);
    // Adds the control alone, without its caption, into one cell of `grid` (a row of a table
    // whose column headings name the controls).
    void addAt(QWidget *page, QGridLayout *grid, const PanelItem &item, int row, int column);
    // Shows the values in memory.
    void load();
    // The stored form of one setting's control (what a save writes).
    QString storedValue(const QString &setting) const;
    // Writes every control's stored form into the strings in memory.
    void applyToMemory() const;
    QStringList settings() const;

    QButtonGroup *options(const QString &setting) const;
    QLineEdit *text(const QString &setting) const;
    QSpinBox *spin(const QString &setting) const;

private:
    struct Control
    {
        PanelItem item;
        QButtonGroup *group = nullptr;
        QLineEdit *edit = nullptr;
        QSpinBox *spin = nullptr;
        QString loaded;      // the stored text when loaded
    };
    const Control *find(const QString &setting) const;
    QList<Control> m_controls;
};

} // namespace vm

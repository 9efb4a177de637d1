#pragma once
// The selection of one option form session: the size, the seasonings and the set-meal items the
// clerk has taken, as the option item buttons build it and the goods button reads it back when
// the form closes. Item keys are itemKey(group, item): the group padded to 20, the item number
// right-aligned in 10.

#include "platform/text/decimal.h"
#include "touch/host.h"

namespace vm::touch {

struct OptionSelection
{
    bool confirmed = false;            // the size and seasoning form was confirmed
    QString smemo, smemon;             // size: its number right-aligned in 10; its name
    text::Decimal sizePrice;           // the size's list price; 0 = none
    QString omemo, omemon;             // seasonings: "," + key per item (31 characters); names
    text::Decimal oaddPrice;
    QString pmemo, pmemon;             // set meal: "," + key + quantity in 5 (36 characters); names
    text::Decimal paddPrice;

    static QString sizeEntry(int pkno);
    // Seasonings.
    bool holdsSeasoning(const QString &key) const { return !omemo.trimmed().isEmpty() && omemo.contains(key); }
    void takeSeasoning(const QString &key);
    void dropSeasoning(const QString &key);
    // Set-meal items: the quantity of an entry is the 5 characters after its key.
    bool holdsSetMeal(const QString &key) const { return !pmemo.trimmed().isEmpty() && pmemo.contains(key); }
    int setMealQuantity(const QString &key) const;
    void putSetMeal(const QString &key, int qty);   // appended, or its quantity replaced in place
    void dropSetMeal(const QString &key);
    // The keys taken of a group (whatever page shows them), in the string's order.
    QStringList seasoningKeysOf(const QString &group) const;
    QStringList setMealKeysOf(const QString &group) const;

    // The form's answer to the goods button (the values askSizesAndSeasonings / askSetMeal read).
    OutsideAnswer answer() const;
};

// A host that is an option form set (tsbomadd1, tsbomadd2 and the handheld ones) also holds the
// session's selection.
class OptionSession
{
public:
    virtual ~OptionSession();
    virtual OptionSelection &selection() = 0;
};

} // namespace vm::touch

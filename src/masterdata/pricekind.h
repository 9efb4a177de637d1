#pragma once
// The ten price kinds of a room type: each names one price column of `housetype`. Bookings and
// stays store the chosen kind by its name; the room-type and room editors label the columns with
// the editors' captions; the room-price chooser offers them in two columns of five.
//
// No widgets: the booking and stay pricing and the chooser use it as well as the editors.

#include <QList>
#include <QString>

namespace vm::masterdata {

struct PriceKind {
    int order = 0;            // 1..10, the order of the price-kind lists of bookings and stays
    QString name;             // the name stored in tkindno ("週五價"; kinds 9 and 10: the captions)
    QString column;           // the housetype column ("friprice")
    QString editorLabel;      // the label on the room-type and room editors ("周  五  價")
    int chooserOption = 0;    // 1..10 in the room-price chooser (1-5 left, 6-10 right)
};

class PriceKinds
{
public:
    // The ten kinds in list order, kinds 9 and 10 named by the two user captions (as given,
    // trailing blanks dropped).
    static QList<PriceKind> all(const QString &caption1, const QString &caption2);
    // The same with the captions the settings hold now (room_price_caption_1 and _2).
    static QList<PriceKind> all();
    // The ten kinds in the order of the chooser's options.
    static QList<PriceKind> byChooserOption(const QString &caption1, const QString &caption2);

    // The column a stored kind name prices by: the eight fixed names first, then caption 1,
    // then caption 2 (trailing blanks ignored); a name that matches none gives listprice.
    static QString columnOf(const QString &storedName, const QString &caption1, const QString &caption2);
    static QString columnOf(const QString &storedName);

    // The kind a new booking starts with.
    static QString defaultKind() { return QStringLiteral("定價"); }
    // The user captions as the settings hold them (eight '0' without string 3).
    static QString caption1();
    static QString caption2();
};

} // namespace vm::masterdata

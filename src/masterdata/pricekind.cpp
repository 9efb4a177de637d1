/*
 * Builds the ten price kinds from a fixed table plus two kinds named by user captions, and finds
 * the price column for a stored kind name. List order, chooser order and name matching start from
 * the same list, so a kind is defined in one place. The overloads without captions read the
 * settings on each call and keep nothing.
 */
#include "masterdata/pricekind.h"

#include "common/settingentries.h"
#include "common/settings.h"

namespace vm::masterdata {

namespace {

QString rtrim(const QString &s)
{
    int n = int(s.size());
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    return s.left(n);
}

struct Fixed {
    const char *name;
    const char *column;
    const char *label;
    int option;
};

// Row order gives the list order 1 to 8, while option is the separate chooser position: 週五價 is
// third in the list but second in the chooser.
constexpr Fixed kFixed[8] = {
    {"定價", "listprice", "定        價", 1},
    {"平日價", "eprice", "平  日  價", 6},
    {"週五價", "friprice", "周  五  價", 2},
    {"假日價", "hoprice", "假  日  價", 7},
    {"節日價", "shoprice", "節  日  價", 3},
    {"會員價", "mebprice", "會  員  價", 8},
    {"優惠價", "niceprice", "優  惠  價", 9},
    {"團體價", "gpprice", "團  體  價", 4},
};

} // namespace

QList<PriceKind> PriceKinds::all(const QString &caption1, const QString &caption2)
{
    QList<PriceKind> out;
    int order = 0;
    for (const Fixed &f : kFixed)
        out << PriceKind{++order, QString::fromUtf8(f.name), QString::fromLatin1(f.column), QString::fromUtf8(f.label),
                         f.option};
    // The user kinds take options 5 and 10, which the table leaves free.
    out << PriceKind{9, rtrim(caption1), QStringLiteral("udfprice1"), rtrim(caption1), 5};
    out << PriceKind{10, rtrim(caption2), QStringLiteral("udfprice2"), rtrim(caption2), 10};
    return out;
}

QList<PriceKind> PriceKinds::all()
{
    return all(caption1(), caption2());
}

QList<PriceKind> PriceKinds::byChooserOption(const QString &caption1, const QString &caption2)
{
    QList<PriceKind> kinds = all(caption1, caption2);
    std::sort(kinds.begin(), kinds.end(),
              [](const PriceKind &a, const PriceKind &b) { return a.chooserOption < b.chooserOption; });
    return kinds;
}

QString PriceKinds::columnOf(const QString &storedName, const QString &caption1, const QString &caption2)
{
    // Blanks are dropped at the end only, so "會員價  " finds mebprice but a leading blank prevents
    // the match.
    const QString name = rtrim(storedName);
    for (const PriceKind &k : all(caption1, caption2))
        if (k.name == name)
            return k.column;
    return QStringLiteral("listprice");
}

QString PriceKinds::columnOf(const QString &storedName)
{
    return columnOf(storedName, caption1(), caption2());
}

QString PriceKinds::caption1()
{
    return settings::roomPriceCaption[0].text();
}

QString PriceKinds::caption2()
{
    return settings::roomPriceCaption[1].text();
}

} // namespace vm::masterdata

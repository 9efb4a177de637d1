/*
 * Checks that the setting entries declared in code agree with the registry looked up by name, and
 * that values written through an entry read back as expected. The first test gathers the entries,
 * registers the groups and compares both sides byte place by byte place. The others store text
 * through an entry's set and read it back as a number, a switch or a text. Each test opens its own
 * TempSite before it touches a setting, so no stored value carries over.
 */
#include "common/appcontext.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "common/touchsettingentries.h"
#include "platform/text/big5.h"
#include "testsupport/tempsite.h"

#include <QtTest>

using namespace vm;

namespace {

// Every group of entries the areas register.
QList<const settings::Setting *> allEntries()
{
    QList<const settings::Setting *> out;
    // Comparing pointers drops an entry that two groups both list, so the duplicate check on names
    // fails only for two separate objects with the same key.
    auto take = [&out](std::span<const settings::Setting *const> group) {
        for (const settings::Setting *s : group)
            if (!out.contains(s))
                out << s;
    };
    take(settings::systemSettings);
    take(settings::settingsWindowSettings);
    take(settings::loginSettings);
    take(settings::librarySettings);
    take(settings::serialPortSettings);
    take(settings::invoiceItemSettings);
    take(settings::talkRecordSettings);
    take(settings::aboutSettings);
    take(settings::mailCommandSettings);
    take(settings::touchSettings);
    return out;
}

// The byte ranges are half open: an entry at 1 with length 3 covers 1 to 3, so it meets one that
// starts at 3 but not one that starts at 4.
bool overlap(const settings::Setting *a, const settings::Setting *b)
{
    return a->string == b->string && a->pos < b->pos + b->len && b->pos < a->pos + a->len;
}

} // namespace

class TstSettingEntries : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void entriesAreTheRegistry();
    void numbersFallBackAndKeepTheirRange_data();
    void numbersFallBackAndKeepTheirRange();
    void switchesAndTextsReadTheirBytes();
};

// One entry per name and per place; once every area has registered, the registry holds each entry's
// place, and every pair that shares bytes names each other.
void TstSettingEntries::entriesAreTheRegistry()
{
    test::TempSite site;
    const QList<const settings::Setting *> entries = allEntries();
    QHash<QString, const settings::Setting *> byName;
    QHash<QString, QString> byPlace;
    for (const settings::Setting *s : entries) {
        QVERIFY2(!byName.contains(s->key()), s->name);
        byName.insert(s->key(), s);
        const QString place = QStringLiteral("%1/%2/%3").arg(s->stringName()).arg(s->pos).arg(s->len);
        // The one place two settings read alike: the refund prefix is also the tile's display switch.
        if (s != &settings::tilePoleDisplay)
            QVERIFY2(!byPlace.contains(place), qPrintable(place + ": " + s->key() + ", " + byPlace.value(place)));
        // The exempted entry is stored here too, so it must come after the entry whose place it
        // repeats. In the other order, that entry would find its place taken and fail.
        byPlace.insert(place, s->key());
        // Positions count from 1, so 0 is already an error.
        QVERIFY2(app().sysmark(s->stringName()) && s->pos >= 1 && s->len >= 1, s->name);
    }
    // systemSettings is not in this list, yet the loop below looks its entries up as well, so they
    // must be in the registry by then.
    for (std::span<const settings::Setting *const> group :
         {std::span<const settings::Setting *const>(settings::settingsWindowSettings),
          std::span<const settings::Setting *const>(settings::loginSettings),
          std::span<const settings::Setting *const>(settings::librarySettings),
          std::span<const settings::Setting *const>(settings::serialPortSettings),
          std::span<const settings::Setting *const>(settings::invoiceItemSettings),
          std::span<const settings::Setting *const>(settings::talkRecordSettings),
          std::span<const settings::Setting *const>(settings::aboutSettings),
          std::span<const settings::Setting *const>(settings::mailCommandSettings),
          std::span<const settings::Setting *const>(settings::touchSettings)})
        settings::registerEntries(group);
    for (const settings::Setting *s : entries) {
        const SettingDef *d = findSetting(s->key());
        QVERIFY2(d, s->name);
        QCOMPARE(d->string, s->stringName());
        QCOMPARE(d->pos, s->pos);
        QCOMPARE(d->len, s->len);
        // The split compares whole names: thobjmp_pole_display_model in the list does not count as
        // naming thobjmp_pole_display.
        for (const settings::Setting *o : entries) {
            if (o != s && overlap(s, o))
                QVERIFY2(d->sharesWith.split(QLatin1Char(';')).contains(o->key()),
                         qPrintable(s->key() + " -> " + d->sharesWith));
        }
    }
    // The names and places the rest of the system and the stored files know.
    QCOMPARE(findSetting("amount_decimals")->pos, 263);
    QCOMPARE(findSetting("customer_field_caption_20")->pos, 381);
    // Compared as one string, so here the order of the names counts too.
    QCOMPARE(findSetting("goods_field_caption_4")->sharesWith,
             QStringLiteral("thobjmp_pole_display;thobjmp_pole_display_model;thobjs_price_rule;thobjs_pole_display"));
}

void TstSettingEntries::numbersFallBackAndKeepTheirRange_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("decimals");   // amount_decimals: 0 to 4, blank 0
    QTest::addColumn<int>("rows");       // excel_page_rows: three bytes, signed
    QTest::newRow("digit") << "2" << 2 << 2;
    QTest::newRow("the highest") << "4" << 4 << 4;
    // The same text gives two results: 7 is pulled down to the highest allowed 4 for
    // amount_decimals, while excel_page_rows takes it as it is.
    QTest::newRow("over the range") << "7" << 4 << 7;
    QTest::newRow("blank") << " " << 0 << 0;
    QTest::newRow("no number") << "x" << 0 << 0;
    QTest::newRow("blanks around") << " 3 " << 0 << 3;
    QTest::newRow("below the range") << "-5" << 0 << -5;
}

void TstSettingEntries::numbersFallBackAndKeepTheirRange()
{
    QFETCH(QString, stored);
    QFETCH(int, decimals);
    QFETCH(int, rows);
    test::TempSite site;
    settings::amountDecimals.set(stored);
    QCOMPARE(settings::amountDecimals.value(), decimals);
    settings::excelPageRows.set(stored);
    QCOMPARE(settings::excelPageRows.value(), rows);
    QCOMPARE(settingNumber("excel_page_rows"), rows);   // the same as the read by name
}

void TstSettingEntries::switchesAndTextsReadTheirBytes()
{
    test::TempSite site;
    settings::loginRequired.set(QStringLiteral("1"));
    QVERIFY(settings::loginRequired.is("1"));
    // Reads the byte by position, which shows that the entry wrote to the shared string and not to
    // a copy of its own.
    QCOMPARE(getmark(40, 1), QStringLiteral("1"));
    settings::loginRequired.set(QStringLiteral(" "));
    QVERIFY(!settings::loginRequired.is("1"));
    QVERIFY(!settings::loginRequired.is("0"));   // blank is not "0"
    // A text is cut to its bytes and never splits a character; the neighbour keeps its own.
    settings::customerRemarkCaption[1].set(QStringLiteral("0備註說明一二三"));
    // The field holds ten Big5 bytes: one for the 0 and two for each of four characters make nine.
    // A fifth character would need two more, so a blank fills the tenth.
    QCOMPARE(settings::customerRemarkCaption[1].text(), QStringLiteral("0備註說明 "));
    QVERIFY(settings::settlementTaxEditable.is("0"));
    QCOMPARE(settings::customerRemarkCaption[2].text(), QString(10, '0'));
    // A run of settings is written as one change over their bytes.
    const SettingsChange c = settings::spanChange(settings::callerIdEnabled, settings::invoiceRangeNumberPrefix);
    QCOMPARE(c.variable, QStringLiteral("_xsysmark5"));
    QCOMPARE(c.pos, 1);
    // Position 1 and length 177 reach from the first byte of the first entry to the last byte of
    // the last, with everything between.
    QCOMPARE(c.len, 177);
    QCOMPARE(settings::loginPasswordHash.change().variable, QStringLiteral("_xsysmarkj"));
}

QTEST_MAIN(TstSettingEntries)
#include "tst_settingentries.moc"

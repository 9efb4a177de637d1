/*
 * Checks how settings are held in memory, kept in sysinit.ovl and handled by start and shutdown. A
 * setting is a range of bytes in one of the _xsysmark strings of the shared AppContext: setSetting
 * and setting reach it by name, getmark and getNmark by position. writeSettings saves the
 * variables, and loadSettingsFile or Init reads them back; a test that edits the file must load it
 * again before memory follows. Positions start at 1 and count Big5 bytes, so a Chinese character
 * takes two. Temporary file names and their deletion are covered last.
 */
#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/init.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "testsupport/tempsite.h"

#include <QtTest>

#include <sys/stat.h>

using namespace vm;

class TestCoreSettings : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void shaping_data();
    void shaping();
    void readers_data();
    void readers();
    void registryPlaces();
    void overlappingSettingsShareBytes();
    void typedReadsAndInterfaceTexts();
    void fileRoundTrip();
    void writeReplacesWholeFile();
    void badFileRefusesStartAndKeepsIt();
    void damagedFileRefusesStart_data();
    void damagedFileRefusesStart();
    void newSiteGetsShippedSettings();
    void formColourAndProgramDefaults_data();
    void formColourAndProgramDefaults();
    void formLoadMovesWorkingDate();
    void reducedStartAndShutdown();
    void tempNames();
    void erasetempIsLiteral();
};

// Which string a row of the shaping table puts its text into, by settings variable name.
static QString *variableOf(AppContext &c, const QString &name)
{
    // Cuts off the common prefix, so "_xsysmark5" asks for "5" and plain "_xsysmark" asks for an
    // empty name. The pointer leads into c, so assigning through it changes that context.
    return c.sysmark(name.mid(QStringLiteral("_xsysmark").size()));
}

// pos and len are handed to getNmark and read is the reply it must give. A position may lie beyond
// the width, as with string a, where byte 241 of 120 gives an empty text.
void TestCoreSettings::shaping_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<bool>("stored");   // false: the file holds no entry for it
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");     // Big5 bytes after loading
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("len");
    QTest::addColumn<QString>("read");

    // The 103 zeros put "1" at byte 104 and "2" at byte 105. With 195 more the text is 300 bytes
    // long, so byte 320 can only come from the padding.
    const QString s300 = QString(103, '0') + "1" + "2" + QString(195, '0');
    QTest::newRow("string 1 of 300 bytes padded; 104/105 stored") << "_xsysmark" << true << s300 << 500 << 104 << 2 << "12";
    QTest::newRow("string 1 of 300 bytes: 320 reads blank") << "_xsysmark" << true << s300 << 500 << 320 << 1 << " ";
    // Blanks count as no value: the string becomes 400 zeros followed by blanks up to 500. Two
    // bytes from position 400 are therefore the last zero and the first blank.
    QTest::newRow("string 2 of blanks -> 400 zeros") << "_xsysmark2" << true << QString(500, ' ') << 500 << 400 << 2 << "0 ";
    QTest::newRow("string 5 missing -> 400 zeros") << "_xsysmark5" << false << QString() << 500 << 1 << 1 << "0";
    // The 96 zeros put "!" at byte 97. A short string that holds something is not replaced by
    // zeros, so byte 98 is a padding blank.
    QTest::newRow("string 0 short stored kept, padded") << "_xsysmark0" << true << QString(96, '0') + "!" << 500 << 97 << 2 << "! ";
    // Each character takes two bytes, so 客 and 戶 fill bytes 1 to 4 and the four bytes from 5 are
    // "生日".
    QTest::newRow("string 2 Chinese caption by bytes") << "_xsysmark2" << true << QStringLiteral("客戶生日") << 500 << 5 << 4 << QStringLiteral("生日");
    QTest::newRow("string a of 120 stays 120") << "_xsysmarka" << true << QString(120, '1') << 120 << 241 << 1 << "";
    QTest::newRow("string b blank -> 500 zeros") << "_xsysmarkb" << true << QStringLiteral("   ") << 500 << 500 << 1 << "0";
    // A lettered string with content is not padded: the two characters stay 4 bytes wide, and
    // bytes 3 and 4 are the second one.
    QTest::newRow("string c Chinese stays as stored") << "_xsysmarkc" << true << QStringLiteral("觸控") << 4 << 3 << 2 << QStringLiteral("控");
    // Wider strings than their 500 bytes, as a save writes them from memory: the next start takes
    // the file, cuts strings 1 to 9 and 0, and keeps strings a to j whole.
    const QString s600 = QString(499, '0') + "12" + QString(99, '3');
    // The long text has "1" at byte 500 and "2" at byte 501. After the cut, three bytes asked from
    // 499 give only "01", while string d, kept whole, gives "123" from byte 500.
    QTest::newRow("string 4 of 600 bytes cut to 500") << "_xsysmark4" << true << s600 << 500 << 499 << 3 << "01";
    QTest::newRow("string 1 of 600 bytes cut to 500") << "_xsysmark" << true << s600 << 500 << 501 << 1 << "";
    QTest::newRow("string d of 600 bytes stays 600") << "_xsysmarkd" << true << s600 << 600 << 500 << 3 << "123";
}

void TestCoreSettings::shaping()
{
    QFETCH(QString, variable);
    QFETCH(bool, stored);
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, pos);
    QFETCH(int, len);
    QFETCH(QString, read);

    // Through the file and Init, as a start reads it.
    test::TempSite site([&](AppContext &c) {
        *variableOf(c, variable) = stored ? text : QString();
    });
    if (!stored) {
        // remove the entry from the file altogether
        QFile f(settingsFilePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
        f.close();
        // The tab ends the name. Without it, removing "_xsysmark" would also remove the lines of
        // "_xsysmark2" and the other strings.
        lines.erase(std::remove_if(lines.begin(), lines.end(),
                                   [&](const QString &l) { return l.startsWith(variable + '\t'); }),
                    lines.end());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join('\n').toUtf8());
        f.close();
        // The site's own start has already read the file with the entry in it, so a second start
        // is needed to see the effect of its absence.
        QVERIFY(Init(1).ok);
    }
    QVERIFY(site.isValid());
    const QString *s = variableOf(app(), variable);
    QCOMPARE(text::big5Width(*s), width);
    // "_xsysmark" is nine characters long, so mid(9) leaves the string's own name, which is empty
    // for string 1.
    QCOMPARE(getNmark(variable.mid(9), pos, len), read);
}

void TestCoreSettings::readers_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("len");
    QTest::addColumn<QString>("read");
    // With 498 blanks in front, y is byte 499 and z is byte 500. Five bytes from 499 give just
    // these two, and 501 is already past the end.
    QTest::newRow("getmark past the end gives what exists") << "" << 499 << 5 << "yz";
    QTest::newRow("beyond the end is empty") << "" << 501 << 1 << "";
    QTest::newRow("string char with blanks") << " 5 " << 3 << 2 << QStringLiteral("中");
    QTest::newRow("letter strings case-insensitive") << "A" << 1 << 3 << "abc";
    // In "ab中文" the letters are bytes 1 and 2, 中 is 3 and 4, and 文 is 5 and 6. Two bytes from 4
    // cover half of each character, so nothing comes back; three bytes from 1 end inside 中 and
    // give "ab".
    QTest::newRow("cut never splits: starts inside a character") << " 5 " << 4 << 2 << "";
    QTest::newRow("cut never splits: ends inside a character") << "5" << 1 << 3 << "ab";
    QTest::newRow("no such string") << "k" << 1 << 1 << "";
    QTest::newRow("position 0 reads nothing") << "" << 0 << 3 << "";
}

void TestCoreSettings::readers()
{
    QFETCH(QString, which);
    QFETCH(int, pos);
    QFETCH(int, len);
    QFETCH(QString, read);
    test::TempSite site;
    app()._xsysmark = QString(498, ' ') + "yz";
    app()._xsysmark5 = QStringLiteral("ab中文");
    app()._xsysmarka = QStringLiteral("abcdef");
    // A blank name goes to getmark, which reads string 1 without being told a name. The rest go to
    // getNmark, which ignores blanks around the name and its case.
    QCOMPARE(which.trimmed().isEmpty() ? getmark(pos, len) : getNmark(which, pos, len), read);
    if (which.trimmed() == "5")
        QCOMPARE(get2mark(1, 500), app()._xsysmark2); // get2mark reads string 2, untouched
}

void TestCoreSettings::registryPlaces()
{
    QVERIFY(settingDefs().size() > 50);
    // Each registered setting must name an existing string and end by byte 500: five bytes at
    // position 496 would just fit, since 496 + 5 - 1 is 500.
    for (const SettingDef &d : settingDefs()) {
        QVERIFY2(app().sysmark(d.string), qPrintable(d.name));
        QVERIFY2(d.pos >= 1 && d.pos + d.len - 1 <= 500, qPrintable(d.name));
    }
    QCOMPARE(findSetting("log_changes")->pos, 104);
    QCOMPARE(findSetting("english_ui")->string, QStringLiteral("0"));
    QCOMPARE(findSetting("extension_number")->len, 5);
    QCOMPARE(findSetting("customer_field_caption_20")->pos, 381);
    QVERIFY(!findSetting("no_such_setting"));
    // another area adds its own; a clash with another place is refused
    QVERIFY(registerSetting({"test_only_switch", "7", 10, 1, {}}));
    // Registering the identical definition again is accepted, so an area may do it more than once.
    // The entry is not taken out again here and stays in the registry for the tests that follow.
    QVERIFY(registerSetting({"test_only_switch", "7", 10, 1, {}}));
    // The same name at byte 105 instead of 104 is refused, and the first definition stays in
    // force.
    QVERIFY(!registerSetting({"log_changes", "1", 105, 1, {}}));
    QCOMPARE(findSetting("log_changes")->pos, 104);
}

void TestCoreSettings::overlappingSettingsShareBytes()
{
    test::TempSite site;
    // caption 19 of string 2 holds the switch at its 15th byte
    QVERIFY(setSetting("customer_field_caption_19", QStringLiteral("會員等級說明欄1")));
    QCOMPARE(setting("settlement_subtotal_from_payments"), QStringLiteral("1"));
    // The overlap is recorded on both definitions, so whichever one a maintainer looks up shows
    // that writing it can change the other.
    QCOMPARE(findSetting("settlement_subtotal_from_payments")->sharesWith, QStringLiteral("customer_field_caption_19"));
    QCOMPARE(findSetting("customer_field_caption_19")->sharesWith, QStringLiteral("settlement_subtotal_from_payments"));
    // the first byte of the second remark caption is a switch; a Chinese caption makes it unreadable
    QVERIFY(setSetting("customer_remark_caption_2", QStringLiteral("0備註")));
    QCOMPARE(setting("settlement_tax_editable"), QStringLiteral("0"));
    QVERIFY(setSetting("customer_remark_caption_2", QStringLiteral("備註")));
    QCOMPARE(setting("settlement_tax_editable"), QString()); // half a character is never read
    QCOMPARE(findSetting("settlement_tax_editable")->sharesWith, QStringLiteral("customer_remark_caption_2"));
    // neighbours keep their bytes
    QCOMPARE(setting("customer_remark_caption_1"), QString(10, '0'));
    // Bytes 21 to 30 of string 3 are still zeros: a caption shorter than its place must not shift
    // the bytes behind it.
    QCOMPARE(getNmark("3", 21, 10), QString(10, '0'));
}

void TestCoreSettings::typedReadsAndInterfaceTexts()
{
    test::TempSite site;
    QVERIFY(setSetting("excel_page_rows", QStringLiteral(" 45")));
    // Blanks around the digits are accepted. Text that is blank or only partly a number, like
    // "4x", is not read as 0 or 4 but gives the fallback passed by the caller, 60 below.
    QCOMPARE(settingNumber("excel_page_rows"), 45);
    QVERIFY(setSetting("excel_page_rows", QStringLiteral("   ")));
    QCOMPARE(settingNumber("excel_page_rows", 60), 60);   // blank is no number
    QVERIFY(setSetting("excel_page_rows", QStringLiteral("4x")));
    QCOMPARE(settingNumber("excel_page_rows", 60), 60);
    QVERIFY(setSetting("login_required", QStringLiteral("1")));
    QVERIFY(settingIs("login_required", QLatin1StringView("1")));
    QVERIFY(setSetting("login_required", QStringLiteral(" ")));
    QVERIFY(!settingIs("login_required", QLatin1StringView("1")));
    QVERIFY(!settingIs("login_required", QLatin1StringView("0")));   // blank is not "0"

    QVERIFY(setSetting("english_ui", QStringLiteral("0")));
    QCOMPARE(tr2("存檔", "Save"), QStringLiteral("存檔"));
    QVERIFY(setSetting("english_ui", QStringLiteral("!")));
    QCOMPARE(tr2("存檔", "Save"), QStringLiteral("Save"));
    QCOMPARE(tr2(QStringLiteral("存檔%1").arg(1), QStringLiteral("Save%1").arg(1)), QStringLiteral("Save1"));
}

void TestCoreSettings::fileRoundTrip()
{
    test::TempSite site;
    AppContext &c = app();
    // Settings are stored one to a line with tabs between the parts, so a tab, a line break or a
    // backslash in a value must be escaped and restored. The blanks at the end of the address must
    // survive as well.
    c._xtitle = QStringLiteral("山景民宿\t有限公司");
    c._xaddress = QStringLiteral("花蓮縣 \\ 第一行\n第二行  ");
    c._xformrgb = 255;
    c._xsysmark0 = text::big5PadRight(QStringLiteral("jpg\\標題"), 500);
    QString error;
    QVERIFY2(writeSettings(&error), qPrintable(error));
    // A copy of the whole context, taken before the fields are cleared. Clearing them ensures that
    // the comparisons cannot pass on values that never left memory.
    const AppContext before = c;
    c._xtitle.clear();
    c._xaddress.clear();
    c._xformrgb = 0;
    const SettingsLoad load = loadSettingsFile(settingsFilePath());
    QVERIFY2(load.ok, qPrintable(load.error));
    QCOMPARE(c._xtitle, before._xtitle);
    QCOMPARE(c._xaddress, before._xaddress);
    QCOMPARE(c._xformrgb, 255.0);
    QCOMPARE(c._xsysmark0, before._xsysmark0);
    // After a full write the names found in the file must be exactly the list of settings
    // variables, so a variable added to one side only fails here.
    QCOMPARE(load.present, settingsVariableNames());
    // the file never holds the login or the rights
    QFile f(settingsFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(f.readAll());
    QVERIFY(!content.contains("_xnowuser"));
    QVERIFY(!content.contains("_xnowpwd"));
    QVERIFY(!content.contains("_xUr"));
}

void TestCoreSettings::writeReplacesWholeFile()
{
    test::TempSite site;
    // An inode number belongs to the file, not to its name. A new number under the old name shows
    // that another file took its place; rewriting in place would have kept the number.
    struct stat before{}, after{};
    QVERIFY(::stat(QFile::encodeName(settingsFilePath()).constData(), &before) == 0);
    app()._xtitle = QStringLiteral("新名稱");
    QVERIFY(writeSettings());
    QVERIFY(::stat(QFile::encodeName(settingsFilePath()).constData(), &after) == 0);
    // written beside and renamed over: a reader sees the old file or the new one, never a torn one
    QVERIFY(before.st_ino != after.st_ino);
    const QStringList left = QDir(site.path()).entryList(QDir::Files);
    // The temporary file's name begins with "sysinit.ovl.", and none may be left in the folder
    // after a successful save.
    for (const QString &name : left)
        QVERIFY2(!name.startsWith("sysinit.ovl."), qPrintable(name));
    // a folder that cannot take the file keeps the old one and says so
    const QString blocked = site.filePath("blocked");
    QVERIFY(QDir().mkpath(blocked + "/sysinit.ovl")); // a folder where the file should be
    QString error;
    // A file cannot be renamed over a folder, so the save has to return false and explain itself
    // through error.
    QVERIFY(!saveSettingsFile(blocked + "/sysinit.ovl", app(), &error));
    QVERIFY(!error.isEmpty());
}

void TestCoreSettings::badFileRefusesStartAndKeepsIt()
{
    test::TempSite site;
    // The third line has a name but no tab, type or value. The second is well formed and would set
    // the title to "ok" if lines were applied while they were being read.
    const QByteArray damaged = "VMSETTINGS 1\n_xtitle\tC\tok\n_xsysmark0000\n";
    {
        QFile f(settingsFilePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(damaged);
    }
    // This value is not the one in the damaged file, so a partly applied load would show.
    app()._xtitle = QStringLiteral("before");
    const SettingsLoad load = loadSettingsFile(settingsFilePath());
    QVERIFY(!load.ok);
    QVERIFY(load.error.contains(QStringLiteral("第 3 行")));
    QCOMPARE(app()._xtitle, QStringLiteral("before")); // nothing half-applied

    const InitResult r = Init(1);
    QVERIFY(!r.ok);
    QVERIFY(r.endRun);
    // The user gets exactly one W box, and it names the settings file; the caller learns of the
    // failure from ok and endRun.
    QCOMPARE(site.messenger().count('W'), 1);
    QVERIFY(site.messenger().shown().last().contains(QStringLiteral("sysinit.ovl")));
    QFile f(settingsFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), damaged); // the clerk's file is not overwritten
}

// A file that lost its end, or holds a value wider than its variable, is refused naming the line
// and kept as it is: the start never fills the missing part with the shipped values and writes it.
void TestCoreSettings::damagedFileRefusesStart_data()
{
    // damage selects how the test spoils a good file, and where is the text that the error must
    // contain.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("where");
    QTest::newRow("cut at half") << "half" << "缺少結尾行";
    QTest::newRow("cut inside its third line") << "third" << "第 3 行";
    // Thirty Chinese characters at two bytes each make exactly 60, the limit, and one more letter
    // goes over it.
    QTest::newRow("a title one byte too wide") << "wide" << "_xtitle 的值超過 60 個位元組";
    QTest::newRow("lines after the end") << "after" << "結尾行之後";
    // The added 65537 digits alone pass the limit of 65536. A width between 500 and that limit is
    // no damage: the 600-byte strings of the shaping rows load normally.
    QTest::newRow("string 1 beyond any string's width") << "string" << "_xsysmark 的值超過 65536 個位元組";
}

void TestCoreSettings::damagedFileRefusesStart()
{
    QFETCH(QString, damage);
    QFETCH(QString, where);
    test::TempSite site;
    app()._xtitle = QStringLiteral("山景民宿");
    QVERIFY(writeSettings());
    QFile f(settingsFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    const QList<QByteArray> lines = bytes.split('\n');
    // The kept half is closed with a line break, so its last line is whole and the missing end
    // line is what gives the damage away.
    if (damage == QLatin1String("half"))
        bytes = lines.mid(0, lines.size() / 2).join('\n') + '\n';
    else if (damage == QLatin1String("third"))
        bytes = lines.mid(0, 2).join('\n') + "\n_xsys";
    else if (damage == QLatin1String("wide"))
        bytes.replace("山景民宿", QString(30, QChar(0x5C71)).toUtf8() + "x");   // 61 bytes
    else if (damage == QLatin1String("string"))
        bytes.replace("_xsysmark\tC\t", "_xsysmark\tC\t" + QByteArray(65537, '1'));
    else
        bytes += "_xtitle\tC\tlater\n";
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();

    const SettingsLoad load = loadSettingsFile(settingsFilePath());
    QVERIFY(!load.ok);
    // Each message must also name a line, including the one about the missing end line.
    QVERIFY2(load.error.contains(where) && load.error.contains(QStringLiteral("第 ")), qPrintable(load.error));
    const InitResult r = Init(1);
    QVERIFY(!r.ok);
    QVERIFY(r.endRun);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), bytes);
}

void TestCoreSettings::newSiteGetsShippedSettings()
{
    // A bare folder is used instead of a TempSite, which would already have a settings file. Init
    // has to create the file, the folders and the change log by itself. The shared context's
    // program folder is remembered so that it can be restored.
    QTemporaryDir dir;
    const QString old = app().programFolder();
    app().setProgramFolder(dir.path());
    const InitResult r = Init(1);
    QVERIFY(r.ok);
    QVERIFY(r.firstStart);
    QVERIFY(QFile::exists(dir.filePath("sysinit.ovl")));
    for (const char *f : {"upd", "bak", "jpg", "scr", "tmp"})
        QVERIFY2(QFileInfo(dir.filePath(f)).isDir(), f);
    QCOMPARE(setting("date_format"), QStringLiteral("0"));
    QCOMPARE(setting("log_changes"), QStringLiteral("1"));
    QVERIFY(changeLogExists());
    QCOMPARE(app()._xprogram.mid(2).trimmed(), QStringLiteral("VM_ORV60"));
    QCOMPARE(app()._xprgver, QStringLiteral("DBF"));
    QCOMPARE(app()._xtoday, QDate::currentDate());
    QCOMPARE(app()._xsysrunid.size(), 10);
    QVERIFY(app()._xtfile.startsWith(app().tempFolder()));
    QCOMPARE(app()._ysysmark, QString(500, '0'));
    QVERIFY(app()._xnowuser.isEmpty());
    QVERIFY(app()._xUr.isEmpty());
    // the second start reads what the first wrote
    QVERIFY(!Init(1).firstStart);
    // The variables are released while the folder still exists; dir deletes it with its contents
    // when the test returns.
    Init(0);
    app().setProgramFolder(old);
}

void TestCoreSettings::formColourAndProgramDefaults_data()
{
    QTest::addColumn<QString>("entry");     // the _xformrgb line of the file
    QTest::addColumn<double>("colour");
    // Both a stored 0 and a value of the wrong type give way to the default colour, while a usable
    // number such as 255 is kept.
    QTest::newRow("stored 0") << "_xformrgb\tN\t0" << 14215660.0;
    QTest::newRow("stored as text") << "_xformrgb\tC\tblue" << 14215660.0;
    QTest::newRow("stored colour kept") << "_xformrgb\tN\t255" << 255.0;
}

void TestCoreSettings::formColourAndProgramDefaults()
{
    QFETCH(QString, entry);
    QFETCH(double, colour);
    test::TempSite site;
    QFile f(settingsFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QString content = QString::fromUtf8(f.readAll());
    f.close();
    content.replace(QRegularExpression("_xformrgb\t[^\n]*"), entry);
    // Every row also gets a blank _xprgver, to check that blanks are replaced by the default "DBF"
    // whatever the colour line holds.
    content.replace(QRegularExpression("_xprgver\t[^\n]*"), "_xprgver\tC\t   ");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content.toUtf8());
    f.close();
    QVERIFY(Init(1).ok);
    QCOMPARE(app()._xformrgb, colour);
    QCOMPARE(app()._xprgver, QStringLiteral("DBF"));
    // The number holds blue in the highest byte, then green, then red: 216 * 65536 + 233 * 256 +
    // 236 = 14215660, which formColor must split back into red 236, green 233 and blue 216.
    if (colour == 14215660.0)
        QCOMPARE(app().formColor(), QColor(236, 233, 216));
}

void TestCoreSettings::formLoadMovesWorkingDate()
{
    test::TempSite site;
    // A date long past, so that the move to the current day by Init(2) can be seen.
    app()._xtoday = QDate(2020, 1, 1);
    setSetting("date_format", " ");
    setSetting("show_status_bar", "1");
    // Mode 2 puts the settings made just above to work: the date format code and the visible
    // status bar both appear in the context afterwards.
    Init(2);
    QCOMPARE(app()._xtoday, QDate::currentDate());
    QCOMPARE(app().dateFormatCode, QStringLiteral(" ")); // blank works as the Taiwan calendar
    QCOMPARE(text::formatDate(QDate(2024, 1, 15), app().dateFormatCode),
             text::formatDate(QDate(2024, 1, 15), QStringLiteral("0")));
    QVERIFY(app().statusBarVisible);
    app()._xnowuser = "someone";
    QVERIFY(Init(1).ok);
    QVERIFY(app()._xnowuser.isEmpty()); // every start begins without a user
}

void TestCoreSettings::reducedStartAndShutdown()
{
    test::TempSite site;
    // The site's start has already created the change log. It is removed first, or its absence
    // after Init(3) could not be tested.
    QVERIFY(QFile::remove(changeLogPath()));
    {
        // An empty helpvm.dbf is enough, as its presence makes Init choose it as the help file.
        // The name current until then is kept in _xsethelp, from which Init(0) can put it back.
        QFile help(site.filePath("helpvm.dbf"));
        QVERIFY(help.open(QIODevice::WriteOnly));
    }
    app().helpFile = QStringLiteral("platform.chm"); // the help current before the start

    // mode 3: a start without the change-log table and without six variables
    QVERIFY(Init(3).ok);
    QCOMPARE(getmark(104, 1), QStringLiteral("1"));
    QVERIFY(!changeLogExists());
    QVERIFY(app()._xbkdir.isEmpty());
    QVERIFY(app()._xprgver.isEmpty());
    QCOMPARE(app()._xsysrunid.size(), 10);
    QCOMPARE(QFileInfo(app().helpFile).fileName(), QStringLiteral("helpvm.dbf"));
    QCOMPARE(app()._xsethelp, QStringLiteral("platform.chm"));
    // a settings window saving now leaves them out, so the next start gives them their defaults
    QVERIFY(writeSettings());
    QFile f(settingsFilePath());
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(f.readAll());
    f.close();
    // The line break before the name and the tab after it limit the match to a whole name at the
    // start of a line, so the same letters inside a value do not count.
    for (const char *gone : {"_xbkdisk", "_xbkdir", "_xprgver", "_xlog_head", "_xcpymk", "_xtouchmode"})
        QVERIFY2(!content.contains(QLatin1Char('\n') + QLatin1String(gone) + QLatin1Char('\t')), gone);
    QVERIFY(content.contains(QStringLiteral("\n_xtitle\t")));

    // mode 0: the help file put back, every variable released
    Init(0);
    QCOMPARE(app().helpFile, QStringLiteral("platform.chm"));
    QVERIFY(app()._xsysmark.isEmpty());
    QVERIFY(app()._xsysrunid.isEmpty());
    QVERIFY(!app().started);

    // A full start on the reduced file fills the variables left out of it with their defaults and
    // creates the change log again.
    QVERIFY(Init(1).ok);
    QCOMPARE(app()._xbkdir, QStringLiteral("VM_BACK"));
    QCOMPARE(app()._xprgver, QStringLiteral("DBF"));
    QVERIFY(changeLogExists());
}

void TestCoreSettings::tempNames()
{
    test::TempSite site;
    // An underscore and nine capitals or digits, ten characters in all.
    const QRegularExpression shape("^_[A-Z0-9]{9}$");
    const QString a = tempfile("C"), b = tempfile("C");
    QVERIFY(a != b);
    QVERIFY(shape.match(a).hasMatch());
    QVERIFY(shape.match(b).hasMatch());
    // Each call overwrites _xalias with its new name, so after two calls only the second is there.
    QCOMPARE(app()._xalias, b);
    // A capital F gives the temporary folder and the new name joined together. The result is
    // stored first because the call itself changes _xalias, which the comparison then reads.
    const QString f = tempfile("F");
    QCOMPARE(f, app().tempFolder() + app()._xalias);
    QVERIFY(QFileInfo(app().tempFolder()).isDir());
    QVERIFY(shape.match(tempfile("f")).hasMatch()); // lower case: a bare name
    // a temporary folder written with backslashes by another station still works
    app()._xtemppath = "tmp\\";
    // The backslash is taken as a folder separator, and the result ends in one slash so that a
    // name can be appended directly.
    QCOMPARE(app().tempFolder(), QDir(site.path()).filePath("tmp") + "/");
}

void TestCoreSettings::erasetempIsLiteral()
{
    test::TempSite site;
    const QString base = tempfile("F");
    const QString other = app().tempFolder() + "_OTHER";
    // The first two files are the base name with an extension and must go. The third only begins
    // with the same letters and the fourth is unrelated, so both must stay.
    for (const QString &p : {base + ".db", base + ".csv", base + "x.db", other + ".db"}) {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    erasetemp(base);
    QVERIFY(!QFile::exists(base + ".db"));
    QVERIFY(!QFile::exists(base + ".csv"));
    QVERIFY(QFile::exists(base + "x.db"));
    QVERIFY(QFile::exists(other + ".db"));
    // If "*" were expanded it would match all files in the folder; the survival of _OTHER.db shows
    // that it is taken as an ordinary character.
    erasetemp(app().tempFolder() + "*"); // a pattern deletes nothing
    QVERIFY(QFile::exists(other + ".db"));
    erasetemp(app().tempFolder() + "_NOSUCHNAME"); // nothing to delete, nothing reported
}

// No widget is created, and QColor is a plain value type, so a run without a GUI application is
// enough.
QTEST_GUILESS_MAIN(TestCoreSettings)
#include "tst_core_settings.moc"

/*
 * Maps Chinese text between traditional and simplified characters with OpenCC, for single strings,
 * for Big5 and GBK byte strings and for the text columns of a whole table. Two shared converters,
 * built on first use, do the mapping; the byte and table functions reach them through the string
 * functions. When a converter cannot be loaded, text comes back unchanged, so setdb_code asks
 * chineseTablesAvailable before it reads any row.
 */
#include "common/chinese.h"

#include "common/msgbox.h"
#include "common/tablehelpers.h"
#include "platform/db/store.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtDebug>

#include <opencc/opencc.h>

#include <memory>

namespace vm {

namespace {

// The dictionaries of the installed OpenCC data.
QString dictionaryFolder()
{
    for (const char *d : {"/usr/share/opencc", "/usr/local/share/opencc"}) {
        if (QFile::exists(QString::fromLatin1(d) + QStringLiteral("/TSCharacters.ocd2")))
            return QString::fromLatin1(d);
    }
    return {};
}

// One converter over a chain of character dictionaries, segmenting by characters only.
class Converter
{
public:
    // Writes an OpenCC configuration into a temporary folder of its own, because opencc_open takes
    // a configuration file. A failure on the way leaves m_cc null, which ok() reports.
    Converter(const QString &name, const QString &segmentDict, const QStringList &chain)
    {
        const QString folder = dictionaryFolder();
        if (folder.isEmpty() || !m_dir.isValid())
            return;
        QString links;
        // The links run in order, each on the result of the one before, so the order of chain
        // matters.
        for (const QString &d : chain) {
            if (!links.isEmpty())
                links += QLatin1Char(',');
            links += QStringLiteral("{\"dict\":{\"type\":\"ocd2\",\"file\":\"%1/%2\"}}").arg(folder, d);
        }
        const QString json =
            QStringLiteral("{\"name\":\"%1\",\"segmentation\":{\"type\":\"mmseg\",\"dict\":"
                           "{\"type\":\"ocd2\",\"file\":\"%2/%3\"}},\"conversion_chain\":[%4]}")
                .arg(name, folder, segmentDict, links);
        const QString path = m_dir.filePath(name + QStringLiteral(".json"));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(json.toUtf8()) < 0)
            return;
        f.close();
        m_cc = opencc_open(QFile::encodeName(path).constData());
        // opencc_open signals failure with -1, not null; turning it into null leaves one value for
        // the destructor, ok() and convert() to test.
        if (m_cc == reinterpret_cast<opencc_t>(-1)) {
            qWarning("character tables %s: %s", qPrintable(name), opencc_error());
            m_cc = nullptr;
        }
    }
    ~Converter()
    {
        if (m_cc)
            opencc_close(m_cc);
    }
    bool ok() const { return m_cc != nullptr; }

    // Returns the text unchanged when there is no converter or OpenCC reports an error. The lock
    // lets threads share the converter, one conversion at a time.
    QString convert(const QString &text)
    {
        if (!m_cc || text.isEmpty())
            return text;
        const QByteArray in = text.toUtf8();
        QMutexLocker lock(&m_mutex);
        char *out = opencc_convert_utf8(m_cc, in.constData(), size_t(in.size()));
        if (!out)
            return text;
        const QString result = QString::fromUtf8(out);
        opencc_convert_utf8_free(out);
        return result;
    }

private:
    QTemporaryDir m_dir;
    opencc_t m_cc = nullptr;
    QMutex m_mutex;
};

// Built on the first call and kept until the program ends, so a failed load is not tried again.
// Taiwan variants are first brought back to the general traditional form, which TSCharacters then
// maps to simplified.
Converter &toSimplified()
{
    static Converter c(QStringLiteral("tw2s_chars"), QStringLiteral("TSCharacters.ocd2"),
                       {QStringLiteral("TWVariantsRev.ocd2"), QStringLiteral("TSCharacters.ocd2")});
    return c;
}

// The chain runs the other way: simplified to traditional first, then to the Taiwan variants.
Converter &toTraditional()
{
    static Converter c(QStringLiteral("s2tw_chars"), QStringLiteral("STCharacters.ocd2"),
                       {QStringLiteral("STCharacters.ocd2"), QStringLiteral("TWVariants.ocd2")});
    return c;
}

} // namespace

QString big2gb(const QString &text, bool simplified)
{
    return simplified ? toSimplified().convert(text) : text;
}

QString gb2big(const QString &text)
{
    return toTraditional().convert(text);
}

// Decodes to Unicode, maps there and encodes again; with simplified false the characters are not
// mapped and only the encoding changes.
QByteArray big2gbBytes(const QByteArray &big5, bool simplified)
{
    QStringDecoder dec("Big5");
    QStringEncoder enc("GBK");
    return enc.encode(big2gb(dec.decode(big5), simplified));
}

QByteArray gb2bigBytes(const QByteArray &gb)
{
    QStringDecoder dec("GBK");
    QStringEncoder enc("Big5");
    return enc.encode(gb2big(dec.decode(gb)));
}

bool chineseTablesAvailable()
{
    return toSimplified().ok() && toTraditional().ok();
}

bool setdb_code(TableSet &set, const QString &table, const QString &target)
{
    OpenTable *t = openonly(set, table);
    if (!t)
        return false;
    const QString alias = t->alias();
    const db::TableDef &def = t->def();
    const QString code = target.trimmed().toUpper();
    const bool toBig = code == QLatin1String("BIG");
    const bool toGb = code == QLatin1String("GB");
    // "GB2" changes the code page only: the store holds Unicode, so nothing is written.
    QList<const db::FieldDef *> fields;
    if (toBig || toGb) {
        for (const db::FieldDef &f : def.fields) {
            if (f.type == db::FieldType::Char || f.type == db::FieldType::Memo)
                fields.append(&f);
        }
    }
    // Empty for GB2, for an unknown target and for a table without text fields; all of these count
    // as done.
    if (fields.isEmpty()) {
        set.close(alias);
        return true;
    }
    // Without this check convert() would hand every text back unchanged and the call would look
    // like a success.
    if (!chineseTablesAvailable()) {
        set.close(alias);
        msgbox(QStringLiteral("W無法載入繁簡轉換字表,資料未轉換"));
        return false;
    }

    QSqlDatabase dbc = set.database();
    bool ok = false;
    db::StoreError failure;
    {
        // Lives in an inner block so that the transaction object is gone before the table is
        // closed and a message box waits for the user.
        db::WriteTransaction tx(dbc);
        if (!tx.isActive()) {
            failure = db::writeError(&def, tx.error());
        } else {
            QStringList cols;
            for (const db::FieldDef *f : fields)
                cols << db::quoteName(f->name);
            QSqlQuery read(dbc);
            read.setForwardOnly(true);
            ok = read.exec(QStringLiteral("SELECT \"_id\", %1 FROM %2")
                               .arg(cols.join(QLatin1Char(',')), db::quoteName(def.name)));
            if (!ok)
                failure = db::writeError(&def, read.lastError());
            // Every value is converted and checked before anything is written.
            struct Change { qint64 id; int field; QString value; };
            std::vector<Change> changes;
            while (ok && read.next()) {
                const qint64 id = read.value(0).toLongLong();
                for (int i = 0; i < fields.size(); ++i) {
                    const QString old = read.value(i + 1).toString();
                    const QString now = toBig ? gb2big(old) : big2gb(old, true);
                    // Values the mapping leaves alone are skipped, so they cost no update.
                    if (now == old)
                        continue;
                    if (!db::checkValue(def, *fields.at(i), now, &failure)) {
                        // The break leaves the field loop; ok ends the row loop and keeps the
                        // updates below from running.
                        ok = false;
                        break;
                    }
                    changes.push_back({id, i, now});
                }
            }
            // Ends the SELECT before the updates start on the same connection.
            read.finish();
            for (const Change &c : changes) {
                if (!ok)
                    break;
                QSqlQuery w(dbc);
                w.prepare(QStringLiteral("UPDATE %1 SET %2 = ? WHERE \"_id\" = ?")
                              .arg(db::quoteName(def.name), db::quoteName(fields.at(c.field)->name)));
                w.addBindValue(c.value);
                w.addBindValue(c.id);
                if (!w.exec()) {
                    ok = false;
                    failure = db::writeError(&def, w.lastError());
                }
            }
            if (ok && !tx.commit()) {
                ok = false;
                failure = db::writeError(&def, tx.error());
            }
        }
    }
    set.close(alias);
    if (!ok)
        msgbox(boxText(failure));
    return ok;
}

} // namespace vm

/*
 * Fills a key input from the smallest or largest key of its lookup source, read from an open view
 * of the form's session or else by SQL from the table, then passes the key on as if it had been
 * typed.
 */
#include "framework/bgetkey.h"

#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/store.h"

#include <QSqlQuery>

namespace vm {

bgetkey::bgetkey(QWidget *parent)
    : QLineEdit(parent)
{
    static_cast<KeyInputProps &>(*this) = KeyInputProps::bare();
    m_input = new KeyInput(this, this, KeyInput::Kind::B);
}

QString bgetkey::applyDispValue()
{
    if (pdispvalue != 1 && pdispvalue != 2)
        return text();
    QString key;
    const bool smallest = pdispvalue == 1;
    db::DataSession *session = formSession(this);
    if (db::BufferedView *v = session ? session->view(pshowselect) : nullptr) {
        for (int r = 0; r < v->rowCount(); ++r) {
            const QString k = v->value(r, pshowkey).toString();
            // Row 0 seeds the key: an empty start sorts below any non-empty key, so the smallest
            // would stay empty.
            if (r == 0 || (smallest ? k < key : k > key))
                key = k;
        }
    } else if (const db::TableDef *t = db::SchemaRegistry::instance().table(pshowselect);
               t && t->field(pshowkey)) {
        QSqlDatabase db = session ? session->database()
                                  : (db::Store::current() ? db::Store::current()->connection() : QSqlDatabase());
        QSqlQuery q(db);
        if (q.exec(QStringLiteral("SELECT %1(%2) FROM %3")
                       .arg(smallest ? QStringLiteral("MIN") : QStringLiteral("MAX"),
                            db::quoteName(t->field(pshowkey)->name), db::quoteName(t->name)))
            && q.next())
            key = q.value(0).toString();
    }
    setText(key);
    // setText() does not emit textEdited, so listeners for typed input are told by hand.
    Q_EMIT textEdited(key);
    if (m_input->binding())
        m_input->binding()->commit();
    return key;
}

} // namespace vm

/*
 * Turns the inputs of the customer query window into one search of the customer table and hands
 * the chosen customer code back in pkeyvalue. On confirmation the window gathers its inputs into a
 * CustomerQueryInput, runCustomerQuery runs the first search that has text, and the Kind of its
 * result tells the window what to do next. A code needs no list; a list of hits gives its single
 * row directly or goes to the form lookctm for a choice. The result owns that list, so it must
 * outlive lookctm, and it is dropped before the window is released.
 */
#include "customers/ctmquery.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "customers/customerrules.h"
#include "customers/customers.h"
#include "framework/controls.h"
#include "framework/fgetkey.h"
#include "framework/formfactory.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/shapes.h"
#include "framework/stextbox.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/store.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm::customers {

// Gets both patterns from containsGlob; a search from the start of the value just drops the
// leading star. For 0912 the contains form is *0912* and the begins form 0912*.
QString queryGlob(const QString &text, bool begins)
{
    QString g = containsGlob(text);
    return begins ? g.mid(1) : g;   // containsGlob starts and ends with "*"
}

namespace {

// Brings a code to exactly ten characters: AB12 gets six blanks behind it, a longer text is cut.
// Leading blanks stay.
QString padded10(const QString &code)
{
    return code.left(10).leftJustified(10, QLatin1Char(' '));
}

} // namespace

// Tries the searches in a fixed order and ignores the later inputs once one has text. Code and
// idno return before the filters are looked at, and a typed code is not checked against the table.
// hits is set for Kind::Hits and null for the other kinds.
CustomerQueryResult runCustomerQuery(const QSqlDatabase &db, const CustomerQueryInput &in, int fetchRows)
{
    CustomerQueryResult out;
    if (!in.code.trimmed().isEmpty()) {
        out.kind = CustomerQueryResult::Kind::Code;
        out.code = padded10(in.code);
        return out;
    }
    if (!in.idno.trimmed().isEmpty()) {
        // The customer stored first among those of that number.
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT \"ctmno\" FROM \"ctm\" WHERE rtrim(\"idno\") = ? ORDER BY \"_id\" LIMIT 1"));
        q.addBindValue(in.idno.trimmed());
        // A failed read leaves kind at its default NotFound; the text in error sets it apart from
        // a number that nobody has.
        if (!q.exec()) {
            out.error = q.lastError().text();
            return out;
        }
        if (q.next()) {
            out.kind = CustomerQueryResult::Kind::Code;
            out.code = q.value(0).toString();
        }
        return out;
    }
    QStringList where;
    QVariantMap values;
    QString order;
    if (const QString t = in.phone.trimmed(); !t.isEmpty()) {
        // One pattern is matched against six columns through the shared placeholder :phone. The
        // brackets keep the ORs together when filters are joined on with AND.
        QStringList any;
        for (const char *f : {"tel1", "tel2", "fax1", "fax2", "motel", "motel2"})
            any << QStringLiteral("\"%1\" GLOB :phone").arg(QLatin1String(f));
        where << QStringLiteral("(") + any.join(QStringLiteral(" OR ")) + QLatin1Char(')');
        values.insert(QStringLiteral(":phone"), queryGlob(t, true));
        order = QStringLiteral("tel1");
    } else if (const QString n = in.name.trimmed(); !n.isEmpty()) {
        where << QStringLiteral("\"ctmname\" GLOB :name");
        values.insert(QStringLiteral(":name"), queryGlob(n, false));
        order = QStringLiteral("ctmname");
    } else if (const QString a = in.address.trimmed(); !a.isEmpty()) {
        where << QStringLiteral("\"addressc\" GLOB :addr");
        values.insert(QStringLiteral(":addr"), queryGlob(a, false));
        order = QStringLiteral("addressc");
    } else if (const QString k = in.category.trimmed(); !k.isEmpty()) {
        where << QStringLiteral("rtrim(\"ckindno\") = :kind");
        values.insert(QStringLiteral(":kind"), k);
        order = QStringLiteral("ctmno");
    } else {
        // Reached when the six inputs before it are blank. If the rows yield neither Incomplete
        // nor Condition, they add nothing and the filters alone make up the condition, which is an
        // empty text if those are blank too.
        const UdfCondition c = buildUdfCondition(in.rows);
        if (c.kind == UdfCondition::Kind::Incomplete) {
            out.kind = CustomerQueryResult::Kind::Incomplete;
            return out;
        }
        if (c.kind == UdfCondition::Kind::Condition) {
            where << c.sql;
            for (auto it = c.values.cbegin(); it != c.values.cend(); ++it)
                values.insert(it.key(), it.value());
        }
    }
    // The second stage: every filter that is set, whole values, trailing blanks not counting.
    const QPair<const char *, QString> filters[] = {
        {"posiname", in.posiname}, {"jobname", in.jobname},     {"placeno", in.placeno},
        {"areano", in.areano},     {"sysfld01", in.remarks[0]}, {"sysfld02", in.remarks[1]},
        {"sysfld03", in.remarks[2]}, {"sysfld04", in.remarks[3]}};
    // With areano 100 the added term is rtrim("areano") = :f_areano, and :f_areano holds 100. The
    // f_ prefix keeps these names apart from :phone, :name, :addr and :kind.
    for (const auto &[field, value] : filters) {
        if (value.trimmed().isEmpty())
            continue;
        const QString p = QStringLiteral(":f_") + QLatin1String(field);
        where << QStringLiteral("rtrim(\"%1\") = %2").arg(QLatin1String(field), p);
        values.insert(p, value.trimmed());
    }
    const db::ViewDef def = copyView(QStringLiteral("ctmsfmt_hits"), QStringLiteral("ctm"), {},
                                     order.isEmpty() ? QStringList() : QStringList{order},
                                     where.join(QStringLiteral(" AND ")));
    out.hits = std::make_unique<db::BufferedView>(def, db);
    // The keys carry the colon that the SQL text needs, while setParam takes the bare name: :phone
    // is set as phone.
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        out.hits->setParam(it.key().mid(1), it.value());
    // The window tells a single hit from several by the row count, so at least two rows are asked
    // for even if the caller wants one or none.
    out.hits->setFetchLimit(qMax(2, fetchRows));
    // The parameters must be set before requery runs the statement. The error text is copied first
    // and the view dropped after, because the text is read from the view.
    if (!out.hits->isValid() || !out.hits->requery()) {
        out.error = out.hits->lastError();
        out.hits.reset();
        return out;
    }
    out.kind = CustomerQueryResult::Kind::Hits;
    return out;
}

namespace {

// Main inputs and condition rows shut each other out while the clerk types; the filters stay open
// beside either. A query that finds nothing leaves the caller's value in pkeyvalue.
class CustomerQueryWindow : public stdforms
{
public:
    CustomerQueryWindow() : stdforms(QStringLiteral("stdforms")) { setWindowTitle(QStringLiteral("客戶資料查詢視窗")); }
    bool isModalWindow() const override { return true; }

protected:
    void buildControls() override
    {
        auto *lay = new QVBoxLayout(this);
        auto *grid = new QGridLayout;
        int row = 0;
        auto caption = [&](const QString &text, int r, int c) {
            auto *l = new slabel(this);
            l->setText(text);
            grid->addWidget(l, r, c);
            return l;
        };
        m_code = new fgetkey(this);
        m_code->setObjectName(QStringLiteral("ctmno"));
        static_cast<KeyInputProps &>(*m_code) = lookupCustomer();
        m_code->setCaption(QStringLiteral("客戶代號"));
        m_code->Text1()->setMaxLength(10);
        grid->addWidget(m_code, row++, 0, 1, 2);
        auto text = [&](const char *name, const QString &label, int width) {
            auto *box = new stextbox(this);
            box->setObjectName(QString::fromUtf8(name));
            box->setMaxLength(width);
            caption(label, row, 0);
            grid->addWidget(box, row++, 1);
            return box;
        };
        m_idno = text("idno", QStringLiteral("統一編號"), 10);
        m_phone = text("tel", QStringLiteral("電        話"), 20);
        auto *hint = new QLabel(QStringLiteral("(行動-傳真-公司電)"), this);
        // text() has already moved row on, so row - 1 is the phone line.
        grid->addWidget(hint, row - 1, 2);
        m_name = text("ctmname", QStringLiteral("客戶名稱"), 100);
        m_address = text("addressc", QStringLiteral("公司地址"), 120);
        m_kind = new fgetkey(this);
        m_kind->setObjectName(QStringLiteral("ckindno"));
        static_cast<KeyInputProps &>(*m_kind) =
            lookupIn(QStringLiteral("seekckind"), QStringLiteral("ckind"), QStringLiteral("ckindno"), QStringLiteral("ckindn"));
        m_kind->setCaption(QStringLiteral("客戶類別"));
        m_kind->Text1()->setMaxLength(10);
        grid->addWidget(m_kind, row++, 0, 1, 2);
        grid->setColumnStretch(1, 1);
        lay->addLayout(grid);

        m_panel = new UdfConditionPanel(this);
        lay->addWidget(m_panel);

        auto *filters = new QGridLayout;
        auto list = [&](const char *name, const QString &label, int r, int c) {
            auto *box = new combo(this);
            box->setObjectName(QString::fromUtf8(name));
            box->setEditable(false);
            auto *l = new slabel(this);
            l->setText(label);
            filters->addWidget(l, r, c);
            filters->addWidget(box, r, c + 1);
            return box;
        };
        m_posin = list("posiname", QStringLiteral("職        稱"), 0, 0);
        m_job = list("jobname", QStringLiteral("行  業  別"), 0, 2);
        m_place = list("placeno", QStringLiteral("區        別"), 1, 0);
        m_area = list("areano", QStringLiteral("郵遞區號"), 1, 2);
        // Two pairs to a line, below the two lines of drop-downs: k = 0 and 1 land in row 2, k = 2
        // and 3 in row 3. The labels get their texts in onInit.
        for (int k = 0; k < 4; ++k) {
            m_remarks[k] = new stextbox(this);
            m_remarks[k]->setObjectName(QStringLiteral("sysfld0%1").arg(k + 1));
            m_remarkLabels[k] = new slabel(this);
            filters->addWidget(m_remarkLabels[k], 2 + k / 2, (k % 2) * 2);
            filters->addWidget(m_remarks[k], 2 + k / 2, (k % 2) * 2 + 1);
        }
        filters->setColumnStretch(1, 1);
        filters->setColumnStretch(3, 1);
        lay->addLayout(filters);

        auto *buttons = new QHBoxLayout;
        buttons->addStretch(1);
        m_ok = new scmdbtn(this);
        m_ok->setObjectName(QStringLiteral("Command1"));
        m_ok->setText(QStringLiteral("確定"));
        m_cancel = new scmdbtn(this);
        m_cancel->setObjectName(QStringLiteral("Command2"));
        m_cancel->setText(QStringLiteral("取消"));
        buttons->addWidget(m_ok);
        buttons->addWidget(m_cancel);
        lay->addLayout(buttons);
        connect(m_ok, &QAbstractButton::clicked, this, [this] { ok(); });
        connect(m_cancel, &QAbstractButton::clicked, this, [this] { release(); });

        // Must follow the creation of all six inputs, since mains() reads through m_code and
        // m_kind. textEdited fires for typing but not for setText, so text put in by code leaves
        // the other inputs enabled; the search order in runCustomerQuery then settles which one
        // counts.
        for (QLineEdit *main : mains())
            connect(main, &QLineEdit::textEdited, this, [this, main] { mainEdited(main); });
        connect(m_panel, &UdfConditionPanel::elementEdited, this, [this](QWidget *, bool filled) {
            for (QLineEdit *main : mains())
                main->setEnabled(!filled);
        });
        resize(760, 640);
    }

    void onInit(const QVariantList &args) override
    {
        // The caller's value stands until something is chosen.
        pkeyvalue = args.value(0).userType() == QMetaType::QString ? args.value(0).toString() : QString();
        // There may be no session. The window still opens then, its drop-downs holding just the
        // blank entry, and ok() turns to the current store's connection.
        m_session = shapeSession(SessionKind::Opener, args, this);
        if (m_session) {
            setFormSession(this, m_session);
            m_panel->setDatabase(m_session->database());
        }
        setMode(FormMode::Editing);
        for (int k = 0; k < 4; ++k)
            m_remarkLabels[k]->setText(remarkCaption(k + 1));
        fill(m_posin, "posin", {"posiname"}, "posiname", "line_no");
        fill(m_job, "job", {"jobname"}, "jobname", "line_no");
        // This box and the next read the same table but yield different columns: here the area's
        // name is compared with placeno, there its number with areano.
        fill(m_place, "ctmarea", {"areaname", "areano"}, "areaname", "areano");
        fill(m_area, "ctmarea", {"areano", "areaname"}, "areano", "areano");
        m_code->Text1()->setFocus();
    }

private:
    QList<QLineEdit *> mains() const { return {m_code->Text1(), m_idno, m_phone, m_name, m_address, m_kind->Text1()}; }

    // A main input that holds text disables the other main inputs and the condition rows.
    void mainEdited(QLineEdit *main)
    {
        const bool filled = !main->text().isEmpty();
        for (QLineEdit *other : mains())
            if (other != main)
                other->setEnabled(!filled);
        for (QWidget *w : m_panel->elements())
            w->setEnabled(!filled);
    }

    // show names the columns the clerk sees, value the column kept as item data, which is what
    // ok() reads. The blank first entry has blank data and so sets no filter.
    void fill(QComboBox *box, const char *table, const QStringList &show, const char *value, const char *order)
    {
        box->clear();
        box->addItem(QString(), QString());
        if (!m_session)
            return;
        const CodeList list = readCodeList(m_session->database(), QLatin1String(table), QLatin1String(value), show,
                                           {QLatin1String(order)}, true);
        if (!list.failure.isEmpty())
            msgbox(list.failure);
        // Entry 0 of the list is passed over, as the blank entry added above takes that place;
        // entry i of the list is then entry i of the box.
        for (qsizetype i = 1; i < list.items.size(); ++i)
            box->addItem(list.items.at(i), list.values.at(i));
    }

    // Collects the inputs, runs the query and turns its result into pkeyvalue. A refused input
    // check or an incomplete condition row keeps the window open; the other outcomes end in
    // release().
    void ok()
    {
        if (!LeaveGuard::instance().checkFocused())
            return;
        CustomerQueryInput in;
        in.code = m_code->value();
        in.idno = m_idno->text();
        in.phone = m_phone->text();
        in.name = m_name->text();
        in.address = m_address->text();
        in.category = m_kind->value();
        in.rows = m_panel->rows();
        in.posiname = m_posin->currentData().toString();
        in.jobname = m_job->currentData().toString();
        in.placeno = m_place->currentData().toString();
        in.areano = m_area->currentData().toString();
        for (int k = 0; k < 4; ++k)
            in.remarks[k] = m_remarks[k]->text();
        const QSqlDatabase db = m_session ? m_session->database()
                                          : (db::Store::current() ? db::Store::current()->connection() : QSqlDatabase());
        CustomerQueryResult r = runCustomerQuery(db, in, kSeekRows);
        switch (r.kind) {
        case CustomerQueryResult::Kind::Incomplete:
            m_panel->build();   // shows the message; the window stays with its inputs
            return;
        case CustomerQueryResult::Kind::Code:
            pkeyvalue = r.code;
            break;
        // pkeyvalue is not touched here, so the caller gets back the value it passed in.
        case CustomerQueryResult::Kind::NotFound:
            msgbox(QStringLiteral("S 查無資料"));
            break;
        case CustomerQueryResult::Kind::Hits: {
            // One row is taken without asking; from two rows on the clerk chooses in lookctm. That
            // form gets a bare pointer, and r.hits keeps the ownership while showForm runs.
            const int n = r.hits->rowCount();
            if (n == 0)
                msgbox(QStringLiteral("S 查無資料"));
            else if (n == 1)
                pkeyvalue = r.hits->value(0, QStringLiteral("ctmno")).toString();
            else
                pkeyvalue = showForm(QStringLiteral("lookctm"), {QVariant::fromValue<QObject *>(r.hits.get())});
            break;
        }
        }
        if (!r.error.isEmpty())
            qWarning("ctmsfmt: %s", qPrintable(r.error));
        r.hits.reset();   // the hits are gone before the window closes
        release();
    }

    db::DataSession *m_session = nullptr;
    fgetkey *m_code = nullptr;
    fgetkey *m_kind = nullptr;
    QLineEdit *m_idno = nullptr, *m_phone = nullptr, *m_name = nullptr, *m_address = nullptr;
    UdfConditionPanel *m_panel = nullptr;
    QComboBox *m_posin = nullptr, *m_job = nullptr, *m_place = nullptr, *m_area = nullptr;
    QLineEdit *m_remarks[4] = {};
    QLabel *m_remarkLabels[4] = {};
    QAbstractButton *m_ok = nullptr;
    QAbstractButton *m_cancel = nullptr;
};

} // namespace

void registerCustomerQuery()
{
    // The query window contains a condition panel, so the condition windows are registered along
    // with it.
    registerConditionWindows();
    FormFactory::instance().registerForm(QStringLiteral("ctmsfmt"), [] { return new CustomerQueryWindow; });
}

} // namespace vm::customers

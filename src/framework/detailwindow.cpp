/*
 * Builds a modal detail window from a declaration and binds its inputs and grid to views of a data
 * session that it does not create as its own store. buildControls() fills the input and label maps
 * by field name; onInit() then settles the mode, finds the session and views and binds against
 * those maps, so the controls have to exist before it runs. Inputs that name a source stay
 * unbound: refreshLookups() rewrites them when the main view moves, changes or is reset.
 */
#include "framework/detailwindow.h"

#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/binding.h"
#include "framework/controls.h"
#include "framework/getkey.h"
#include "framework/shapes.h"
#include "framework/stextbox.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vm {

namespace {

// A picture button of the window's own (its caption when the picture is not installed).
QAbstractButton *pictureButton(QWidget *parent, const char *name, const char *picture, const QString &text)
{
    auto *b = new scmdbtn(parent);
    b->setObjectName(QString::fromLatin1(name));
    const QString pic = pictureFile(QString::fromLatin1(picture));
    if (!pic.isEmpty())
        b->setIcon(QIcon(pic));
    else
        b->setText(text);
    b->setToolTip(text);
    return b;
}

} // namespace

detailwindow::detailwindow(const DetailDecl &decl, QWidget *parent)
    : stdforms(decl.formSet.isEmpty() ? decl.name : decl.formSet, parent), m_decl(decl)
{
    setWindowTitle(decl.title.text());
}

bool detailwindow::takesInput() const
{
    return modeTakesInput(mode());
}

QWidget *detailwindow::makeInput(const FieldDecl &f, QWidget *parent, QGridLayout *grid, int &row, int &col,
                                 bool below)
{
    // m_view and m_below are read when the calendar button is clicked, not here: onInit() sets
    // them only after the controls are built.
    QWidget *w =
        makeFieldInput(f, parent, grid, row, col, m_decl.columns, m_labels,
                       [this, below](const QString &field) { pickDate(below ? m_below : m_view, field); });
    // The map is keyed by the field name alone, so a name used in both fields and belowFields
    // would leave only the later input reachable for binding.
    m_inputs.insert(f.field, w);
    return w;
}

void detailwindow::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    auto fieldGrid = [&](const QList<FieldDecl> &fields, bool below) {
        if (fields.isEmpty())
            return;
        auto *g = new QGridLayout;
        // Each pair takes two grid columns and only the input's one stretches: with columns = 2
        // these are grid columns 1 and 3. A count of 0 still gives one pair.
        for (int i = 0; i < qMax(1, m_decl.columns); ++i)
            g->setColumnStretch(i * 2 + 1, 1);
        int row = 0, col = 0;
        for (const FieldDecl &f : fields)
            makeInput(f, this, g, row, col, below);
        lay->addLayout(g);
    };
    fieldGrid(m_decl.fields, false);
    if (!m_decl.gridView.isEmpty()) {
        m_grid = new xbrowse(this);
        m_grid->setObjectName(QStringLiteral("xbrowse1"));
        m_grid->pbrowselect = m_decl.gridView;
        m_grid->pnumberonenter = true;
        lay->addWidget(m_grid, 1);
    }
    fieldGrid(m_decl.belowFields, true);
    if (!m_decl.note.zh.isEmpty()) {
        auto *note = new slabel(this);
        note->setObjectName(QStringLiteral("note"));
        note->setText(m_decl.note.text());
        lay->addWidget(note);
    }
    // Without a grid nothing else takes the spare height, so the stretch keeps the inputs together
    // at the top.
    if (m_decl.gridView.isEmpty())
        lay->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    if (m_decl.confirmCancel) {
        m_confirm = pictureButton(this, "Command1", "vmok.bmp", tr2("確定", "OK"));
        m_cancel = pictureButton(this, "Command2", "vmcancel.bmp", tr2("取消", "Cancel"));
        buttons->addWidget(m_confirm);
        buttons->addWidget(m_cancel);
        connect(m_confirm, &QAbstractButton::clicked, this, [this] { confirmed(); });
        connect(m_cancel, &QAbstractButton::clicked, this, [this] { release(); });
    } else {
        m_close = pictureButton(this, "Command2", "vmexit.bmp", tr2("離開", "Close"));
        buttons->addWidget(m_close);
        connect(m_close, &QAbstractButton::clicked, this, [this] { release(); });
    }
    // Only one of the two pointers is set by now, so a window with confirm and cancel hands over
    // Cancel and not OK.
    setCloseStep(m_cancel ? m_cancel : m_close);
    lay->addLayout(buttons);
    if (m_decl.size.isValid())
        resize(m_decl.size);
}

// Combos whose items come from a code list: read when the window opens, a blank entry first.
void detailwindow::fillList(const FieldDecl &f)
{
    auto *box = qobject_cast<QComboBox *>(m_inputs.value(f.field));
    const db::TableDef *t = db::SchemaRegistry::instance().table(f.listTable);
    // A combo given up here gets no entry in m_listValues, and bindFields() then falls back to the
    // values of the declaration.
    if (!box || !t || !t->field(f.listField) || !m_session) {
        qWarning("window %s: no list %s.%s for %s", qPrintable(m_decl.name), qPrintable(f.listTable),
                 qPrintable(f.listField), qPrintable(f.field));
        return;
    }
    const CodeList list = fillCodeList(box, m_session->database(), *t, f, true);
    if (!list.failure.isEmpty())
        msgbox(list.failure);
    // Stored even after a failed read: bindFields() asks only whether an entry exists, so it then
    // uses this list and not f.values.
    m_listValues.insert(f.field, list.values);
}

void detailwindow::bindFields(const QList<FieldDecl> &fields, db::BufferedView *view)
{
    for (const FieldDecl &f : fields) {
        if (!f.listTable.isEmpty())
            fillList(f);
        // The list is filled before this test, so a combo that is unbound or has no view still
        // gets its entries.
        if (!view || !f.source.isEmpty() || f.kind == FieldKind::Label || f.unbound)
            continue;
        ValueConversion c;
        c.checkedText = f.checkedText;
        c.uncheckedText = f.uncheckedText;
        c.comboValues = m_listValues.contains(f.field) ? m_listValues.value(f.field) : f.values;
        QString why;
        if (!bindInput(m_inputs.value(f.field), view, f.field, c, &why))
            qWarning("window %s: %s", qPrintable(m_decl.name), qPrintable(why));
        else if (f.decimals >= 0)
            if (auto *box = qobject_cast<stextbox *>(m_inputs.value(f.field)); box && box->input()->binding())
                box->input()->binding()->setPlaces(f.decimals);
    }
}

void detailwindow::onInit(const QVariantList &args)
{
    // Only a positive number counts as a mode. A missing, zero or non-numeric argument gives 0 and
    // the window opens idle.
    setMode(formModeOf(args.value(0).toInt() > 0 ? args.value(0).toInt() : pcondflagOf(FormMode::Idle)));
    m_session = shapeSession(SessionKind::Opener, args, this);
    // Without a session the inputs stay unbound and onOpened() is not run, so a subclass can count
    // on session() being set there.
    if (!m_session) {
        qWarning("window %s: no store to work on", qPrintable(m_decl.name));
        return;
    }
    setFormSession(this, m_session);
    auto viewOf = [this](const QString &name) -> db::BufferedView * {
        if (name.isEmpty())
            return nullptr;
        // A view already open in the session is taken as it is, which is what makes the window
        // share its buffer; openView() is for an alias not open yet.
        if (db::BufferedView *v = m_session->view(name))
            return v;
        return m_session->openView(name);
    };
    m_view = viewOf(m_decl.view);
    m_below = viewOf(m_decl.belowView);
    if (m_grid) {
        if (db::BufferedView *v = viewOf(m_decl.gridView))
            m_grid->setView(v);
        m_grid->setColumns(m_decl.gridColumns);
    }
    bindFields(m_decl.fields, m_view);
    bindFields(m_decl.belowFields, m_below);
    bool lookups = false;
    for (const FieldDecl &f : m_decl.fields)
        lookups = lookups || !f.source.isEmpty();
    if (lookups && m_view) {
        // A row change, an edit and a reset can each change the code looked up. The call after the
        // connections fills the boxes for the row that is current at opening.
        connect(m_view, &db::BufferedView::currentRowChanged, this, [this] { refreshLookups(); });
        connect(m_view, &QAbstractItemModel::dataChanged, this, [this] { refreshLookups(); });
        connect(m_view, &QAbstractItemModel::modelReset, this, [this] { refreshLookups(); });
        refreshLookups();
    }
    onOpened(args);
}

void detailwindow::refreshLookups()
{
    if (!m_view)
        return;
    QString failure;   // the first read that failed, shown once
    for (const FieldDecl &f : m_decl.fields) {
        if (f.source.isEmpty())
            continue;
        // With no current row the lookup runs with an empty code. When sourceText() answers
        // nothing, the box keeps the text it had.
        const QString code = m_view->eof() ? QString() : m_view->value(f.source).toString().trimmed();
        if (auto *box = qobject_cast<QLineEdit *>(m_inputs.value(f.field)))
            if (const auto text = sourceText(m_view->database(), f, code, true, &failure))
                box->setText(*text);
    }
    if (!failure.isEmpty())
        msgbox(failure);
}

void detailwindow::pickDate(db::BufferedView *view, const QString &field)
{
    if (!view || view->eof() || !takesInput())
        return;
    const QDate d = masterform::calendarPicker()(this, view->value(field).toDate());
    // An invalid date, as when nothing was picked, leaves the field unchanged; the focus goes back
    // to the input either way.
    if (d.isValid())
        view->setValue(field, d);
    masterform::focusAfterPick(input(field));
}

void registerShape(const DetailDecl &decl)
{
    // The declaration is captured by value, so the caller's copy may go and each opening builds a
    // new window from the same one.
    FormFactory::instance().registerForm(decl.name, [decl] { return new detailwindow(decl); });
}

} // namespace vm

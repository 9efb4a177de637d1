/*
 * Opens one declared view as an editable list, with a command bar above a grid. buildControls only
 * makes the widgets and must have run before onInit, which uses the bar and the grid without a
 * null test. onInit then gets the session, opens the view from it and hands that same view to
 * both, so the rows the grid shows are the ones the save test reads. Without a session or a view
 * it stops at a warning, with nothing bound and onOpened not called.
 */
#include "framework/shapes.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "framework/binding.h"
#include "framework/docsave.h"
#include "framework/fgetkey.h"
#include "framework/getimage.h"
#include "framework/getkey.h"
#include "framework/leaveguard.h"
#include "framework/showgrid.h"
#include "framework/stextbox.h"
#include "framework/textget.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"
#include "platform/db/collation.h"
#include "platform/db/datasession.h"
#include "platform/db/schema.h"
#include "platform/db/statementcache.h"
#include "platform/db/store.h"
#include "platform/db/values.h"
#include "platform/text/big5.h"
#include "platform/text/datefmt.h"
#include "platform/text/decimal.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QMap>
#include <QRegularExpressionValidator>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QSqlError>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace vm {

// ---- list forms ----------------------------------------------------------------------------------

listform::listform(const ListDecl &decl, QWidget *parent)
    : stdforms(decl.name, parent), m_decl(decl)
{
    setWindowTitle(decl.title.text());
}

void listform::buildControls()
{
    auto *lay = new QVBoxLayout(this);
    m_bar = new cmdmenu2(this);
    m_bar->setObjectName(QStringLiteral("cmdmenu1"));
    auto *top = new QHBoxLayout;
    top->addWidget(m_bar);
    top->addStretch(1);
    lay->addLayout(top);
    m_grid = new xbrowse(this);
    m_grid->setObjectName(QStringLiteral("xbrowse1"));
    m_grid->pbrowselect = m_decl.view;
    // An empty browmark leaves the grid's own pbrowmark as it was.
    if (!m_decl.browmark.isEmpty())
        m_grid->pbrowmark = m_decl.browmark;
    lay->addWidget(m_grid, 1);
    if (!m_decl.helpTopic.isEmpty()) {
        // Added after the stretch in the top row, so help stands at the right end, away from the
        // command bar.
        auto *help = new fhelp(this);
        help->setObjectName(QStringLiteral("fhelp1"));
        help->ptopic = m_decl.helpTopic;
        top->addWidget(help);
    }
    for (int b : m_decl.hiddenButtons)
        m_bar->hideButton(cmdmenu2::Button(b));
    if (m_decl.size.isValid())
        resize(m_decl.size);
}

void listform::onInit(const QVariantList &args)
{
    m_session = shapeSession(m_decl.session, args, this);
    if (!m_session) {
        qWarning("form %s: no store to work on", qPrintable(m_decl.name));
        return;
    }
    m_view = m_session->openView(m_decl.view);
    if (!m_view) {
        qWarning("form %s: the registry has no view %s", qPrintable(m_decl.name), qPrintable(m_decl.view));
        return;
    }
    // A negative index means the view has no such column. This and the column test below only
    // warn: the window still opens with the declaration as it stands.
    if (m_view->columnIndex(m_decl.key) < 0)
        qWarning("form %s: %s is not a column of view %s", qPrintable(m_decl.name), qPrintable(m_decl.key),
                 qPrintable(m_decl.view));
    for (const XColumn &c : m_decl.columns)
        if (m_view->columnIndex(c.field) < 0)
            qWarning("form %s: %s is not a column of view %s", qPrintable(m_decl.name), qPrintable(c.field),
                     qPrintable(m_decl.view));
    m_bar->ptablename = m_decl.view;
    m_bar->pdelkey = m_decl.key;
    m_bar->setView(m_view);
    m_grid->setView(m_view);
    m_grid->setColumns(m_decl.columns);
    setFormSession(this, m_session);
    if (m_decl.refuseRepeatedKeys)
        m_bar->replace(cmdmenu2::Save, [this] {
            // The input's check comes before the scan. When it refuses, the save ends without a
            // further message, since the check has shown its own.
            if (!LeaveGuard::instance().checkFocused())
                return;
            QSet<QString> seen;
            for (int r = 0; m_view && r < m_view->rowCount(); ++r) {
                // A row marked deleted does not count, so a key may be deleted and entered again
                // before one save.
                if (m_view->rowState(r) == db::BufferedView::RowState::Deleted)
                    continue;
                // Keys are compared trimmed but with their case: "A01" and "A01 " are a repeat,
                // "A01" and "a01" are not.
                const QString key = m_view->value(r, m_decl.key).toString().trimmed();
                // Blank keys are passed over, so several rows without a key do not stop the save
                // here.
                if (key.isEmpty())
                    continue;
                // The first repeat in row order ends the save: with A01, B02, A01 the third row is
                // reported and nothing has been saved yet.
                if (seen.contains(key)) {
                    msgbox(tr2(QStringLiteral("W%1 重複,不可存檔!").arg(key),
                               QStringLiteral("W%1 is repeated, the list cannot be saved!").arg(key)));
                    return;
                }
                seen.insert(key);
            }
            m_bar->save();
        });
    // Comes last, so the window's own opening steps find the session, view and columns set and the
    // save test in place.
    onOpened(args);
}

} // namespace vm

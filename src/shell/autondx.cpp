/*
 * Sets up a window around one gendbc panel and swaps the panel's two operations for runs over the
 * whole maintenance list, each releasing the window only when its run returns true.
 */
#include "shell/autondx.h"

#include "shell/menuitems.h"

#include "framework/controls.h"
#include "framework/formfactory.h"
#include "framework/gendbc.h"
#include "schema/maintenancelist.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace vm {

autondx::autondx(QWidget *parent)
    : stdforms(QStringLiteral("autondx"), parent)
{
}

void autondx::buildControls()
{
    setWindowTitle(QStringLiteral("系統資料索引管理系統"));
    // Null until this has run, so panel() returns null before then; as a child of the window, the
    // panel is deleted with it.
    m_panel = new gendbc(this);
    m_panel->ptablecount = db::tableCount(schema::maintenanceList());
    m_panel->replaceMaintain([this] {
        if (m_panel->maintainList(schema::maintenanceList(), false, {}))
            release();
    });
    m_panel->replaceUpdate([this] {
        if (m_panel->updateList(schema::maintenanceList())) {
            // The function list is the program's: every structure update loads it anew.
            if (db::Store *store = db::Store::current(); store && store->isOpen())
                renewMenuItems(store->connection());
            release();
        }
    });
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_panel);
    setCloseStep(m_panel->Scmdbtn4());
}

void autondx::onInit(const QVariantList &args)
{
    Q_UNUSED(args)
    setMode(FormMode::Editing);
    // Must come before the move: rect().center() is half the current size, so resizing afterwards
    // would leave the window off centre.
    adjustSize();
    if (QScreen *s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
}

void registerMaintenanceForms()
{
    FormFactory::instance().registerForm(QStringLiteral("autondx"), [] { return new autondx; });
}

} // namespace vm

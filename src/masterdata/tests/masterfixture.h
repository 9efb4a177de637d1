#pragma once
// A store site with the master-data windows registered and the settings the tests rely on, and
// the helpers that drive the modal windows the editors open.

#include "common/appcontext.h"
#include "common/settings.h"
#include "framework/formfactory.h"
#include "framework/shapes.h"
#include "masterdata/masterdata.h"
#include "testsupport/drive.h"
#include "testsupport/storesite.h"
#include "testsupport/windows.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace vm::test {

class MasterSite : public StoreSite
{
public:
    explicit MasterSite(const std::function<void(AppContext &)> &before = {}) : StoreSite(before)
    {
        registerMasterdata();
        setSetting(QStringLiteral("no_continue_prompt"), QStringLiteral("1"));
        app()._xtoday = QDate(2024, 5, 20);
    }
    ~MasterSite() override { closeOpenForms(); }

    // Opens a registered window as the menu would (without a modal loop) and shows it.
    template<class W = stdforms>
    W *open(const QString &name, const QVariantList &args = {})
    {
        stdforms *f = FormFactory::instance().create(name);
        if (!f)
            return nullptr;
        f->open(args, name);
        f->show();
        f->activateWindow();
        if (!QTest::qWaitForWindowExposed(f))
            qWarning("%s not exposed", qPrintable(name));
        return qobject_cast<W *>(f);
    }
};

} // namespace vm::test

// The two settings windows against the settings' entries: every control shows a registered
// setting, and a value put into any control comes back from the file after a save.

#include "common/appcontext.h"
#include "common/init.h"
#include "common/settings.h"
#include "shell/settingspanel.h"
#include "shell/settingswindows.h"
#include "shell/shellforms.h"
#include "testsupport/keyring.h"
#include "testsupport/storesite.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

using namespace vm;

namespace {

// Puts a value other than the shipped one into every control the window lets a test set freely:
// the last option, the highest number, a letter per text (the login switch asks questions of its
// own, the gateway password never reaches the file).
QHash<QString, QString> fillEveryControl(SettingsPanel *p)
{
    QHash<QString, QString> stored;
    for (const QString &name : p->settings()) {
        if (name == QLatin1String("login_required") || name == QLatin1String("sms_password"))
            continue;
        if (QButtonGroup *g = p->options(name))
            g->buttons().last()->setChecked(true);
        else if (QSpinBox *s = p->spin(name))
            s->setValue(s->maximum());
        else if (QLineEdit *e = p->text(name))
            e->setText(QStringLiteral("Q"));
        stored.insert(name, p->storedValue(name));
    }
    return stored;
}

bool reload()
{
    Init(0);
    return Init(1).ok;
}

} // namespace

class tst_settingscontrols : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        test::withoutSessionBus();
        registerShellForms();
    }

    void everyControlIsSaved()
    {
        test::StoreSite s;
        QVERIFY(s.ok);
        QHash<QString, QString> stored;
        {
            setmark w;
            w.open();
            stored = fillEveryControl(w.panel());
            QVERIFY(w.save());
        }
        {
            advmark w;
            w.open();
            const QHash<QString, QString> more = fillEveryControl(w.panel());
            for (auto it = more.cbegin(); it != more.cend(); ++it)
                stored.insert(it.key(), it.value());
            QVERIFY(w.save());
        }
        QVERIFY(stored.size() > 60);
        QVERIFY(reload());
        for (auto it = stored.cbegin(); it != stored.cend(); ++it) {
            QVERIFY2(findSetting(it.key()), qPrintable(it.key()));
            QVERIFY2(setting(it.key()) == it.value(), qPrintable(it.key() + ": " + setting(it.key())));
        }
    }
};

QTEST_MAIN(tst_settingscontrols)
#include "tst_settingscontrols.moc"

#pragma once
// The form factory: every window is opened by its name (menu bars, hot spots, site scripts,
// other windows). A window of another area is reached only this way, never by including it.
//
// Modeless windows open inside the main window (a sub-window of its working area) and the call
// returns at once; modal windows (pickers, search and input windows: stdforms::isModalWindow)
// run until they are released and the call returns their pkeyvalue. A window that cannot be
// opened gives "NOSHOW", the same answer as a cancelled picker.
//
// Every opened window is registered under the name it was opened by in the open-form registry
// (common/rights.h), so the menu bar can tell that it is open.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <map>

class QMdiArea;
class QWidget;

namespace vm {

class stdforms;

using FormCreator = std::function<stdforms *()>;

// The folder of the per-form site scripts of the running site.
QString siteScriptFolder();

class FormFactory
{
public:
    static FormFactory &instance();

    // Makes `name` openable (names compare without regard to case). A second registration of a
    // name replaces the first.
    void registerForm(const QString &name, FormCreator creator);
    void unregisterForm(const QString &name);
    bool has(const QString &name) const;
    // A new window of that name, not opened yet (null when the name is unknown). open() opens
    // it; tests use this to open a window without its modal loop.
    stdforms *create(const QString &name) const;
    QStringList names() const;

    // The main window's working area; modeless windows open inside it. Without one (tests, the
    // start-up before the main window exists) they open as windows of their own.
    void setMainArea(QMdiArea *area);
    QMdiArea *mainArea() const;

    struct Opened {
        bool ok = false;               // the window was built and opened
        QPointer<stdforms> form;       // a modeless window while it is open; null for modal ones
        QString pkeyvalue = QStringLiteral("NOSHOW"); // a modal window's result
    };
    Opened open(const QString &name, const QVariantList &args = {});

private:
    FormFactory() = default;
    std::map<QString, FormCreator> m_creators; // key: lower-case name
    QPointer<QMdiArea> m_area;
};

// Opens the window `name`: a modal window's pkeyvalue when it closes, "" for a modeless window
// that opened, "NOSHOW" when the window cannot be opened or was cancelled.
QString showForm(const QString &name, const QVariantList &args = {});

} // namespace vm

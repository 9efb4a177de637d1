/*
 * Turns clicks on a row of buttons into calls of a run hook that the owning window supplies, with
 * a mode number, a page range and, for the export, a script name. The left-click outputs pass
 * through runShown(), which shows the running indicator around the call and refuses a second one
 * meanwhile. Right clicks reach the bar through an event filter, since QPushButton has no signal
 * for them. The dialogs are held in static function objects shared by all bars and looked up at
 * each use, so a replacement takes effect at once.
 */
#include "framework/prtseter.h"

#include "common/appcontext.h"
#include "common/changelog.h"
#include "common/getppage.h"
#include "common/pagesetup.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "framework/formfactory.h"
#include "framework/stdforms.h"
#include "platform/report/sinks.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QMovie>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace vm {

namespace {

struct ButtonText {
    const char *name;
    const char *caption;
    const char *enCaption;   // nullptr: no English caption
    char key;                // 0: no access key
    const char *picture;
};
// Indexed by the Button enum, so the rows must stay in the enum's order and number; a row out of
// place would give a button the name, caption and picture of another.
constexpr ButtonText kButtons[prtseter::Count] = {
    {"prvbtn", "螢幕預視", "Preview", 'V', "vmprtview.bmp"},
    {"trsbtn", "報表轉檔", "Convert", 'T', "vmfile.bmp"},
    {"prtbtn", "印表列印", "Print", 'W', "vmprinter.bmp"},
    {"exitbtn", "結束離開", "Exit", 'H', "vmexit.bmp"},
    {"runbtn", "執行程序", nullptr, 0, nullptr},
    {"prtsetbtn", "印表機設定", "Print Set", 'X', "vmsetprt.bmp"},
    {"prgsetbtn", "程式調整", "Modify", 'G', "vmsetprg.bmp"},
    {"exportbtn", "資料匯出", "DataExprot", 'E', "vmexport.bmp"},
};

} // namespace

QString prtseter::objectName(Button b)
{
    return QString::fromLatin1(kButtons[b].name);
}

prtseter::prtseter(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("prtseter1"));
    auto *lay = new QHBoxLayout(this);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(2);
    const bool en = englishUi();
    for (int i = 0; i < Count; ++i) {
        const ButtonText &t = kButtons[i];
        auto *b = new QPushButton(this);
        b->setObjectName(QString::fromLatin1(t.name));
        QString caption = QString::fromUtf8(en && t.enCaption ? t.enCaption : t.caption);
        // In Qt the ampersand makes the next character the access key, so "結束離開" with key 'H'
        // becomes "結束離開&H", which shows an underlined H and answers Alt+H.
        if (t.key)
            caption += QStringLiteral("&") + QLatin1Char(t.key);
        b->setText(caption);
        if (t.picture) {
            const QString pic = pictureFile(QString::fromLatin1(t.picture));
            if (!pic.isEmpty())
                b->setIcon(QIcon(pic));
        }
        b->setFocusPolicy(Qt::StrongFocus);
        m_buttons[i] = b;
        lay->addWidget(b);
    }
    m_buttons[runbtn]->hide();
    m_buttons[prtbtn]->setToolTip(tr2("按左鍵列印至印表機,按右鍵可選擇列印頁數",
                                     "Press the left button to print to a printer, right-click to select print pages"));
    m_runboy = new QLabel(this);
    m_runboy->setObjectName(QStringLiteral("runboy"));
    const QString gif = pictureFile(QStringLiteral("vmrun.gif"));
    // Without the picture no movie is set, which is why runShown() tests movie() before starting
    // or stopping it. The label owns the movie.
    if (!gif.isEmpty()) {
        auto *movie = new QMovie(gif, QByteArray(), m_runboy);
        m_runboy->setMovie(movie);
    }
    m_runboy->hide();
    lay->addWidget(m_runboy);
    m_pmark = new QLabel(QStringLiteral("   0%"), this);
    m_pmark->setObjectName(QStringLiteral("pmark"));
    m_pmark->setWordWrap(true);
    m_pmark->hide();
    lay->addWidget(m_pmark);
    lay->addStretch();

    // Settings read when the bar is made; a blank position is any value but the one named.
    if (settings::hideExportButton.is("!"))
        m_buttons[exportbtn]->hide();
    // Disabled as well as hidden, so a later show() alone would not make the button usable.
    if (settings::hideAdjustButtons.is("1")) {
        m_buttons[prgsetbtn]->setEnabled(false);
        m_buttons[prgsetbtn]->hide();
    }

    connect(m_buttons[prvbtn], &QPushButton::clicked, this, &prtseter::preview);
    connect(m_buttons[trsbtn], &QPushButton::clicked, this, &prtseter::convert);
    connect(m_buttons[prtbtn], &QPushButton::clicked, this, &prtseter::print);
    connect(m_buttons[exitbtn], &QPushButton::clicked, this, &prtseter::exit);
    connect(m_buttons[prtsetbtn], &QPushButton::clicked, this, &prtseter::printerSetup);
    connect(m_buttons[prgsetbtn], &QPushButton::clicked, this, &prtseter::adjust);
    connect(m_buttons[exportbtn], &QPushButton::clicked, this, &prtseter::exportData);
    // These two buttons have a right-click action; the filter sees their context menu events
    // before the buttons do.
    m_buttons[prtbtn]->installEventFilter(this);
    m_buttons[prtsetbtn]->installEventFilter(this);
}

// Returning true consumes the right click, so it is not passed on to the button or its parents.
// All other events go to the base class.
bool prtseter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ContextMenu) {
        if (watched == m_buttons[prtbtn]) {
            printPages();
            return true;
        }
        if (watched == m_buttons[prtsetbtn]) {
            choosePrinter();
            return true;
        }
    }
    return QFrame::eventFilter(watched, event);
}

// Empty when the bar does not stand in a standard form; callers then build their names from the
// prefix alone or give up.
QString prtseter::formSetName() const
{
    const stdforms *form = formOf(this);
    return form ? form->formName() : QString();
}

void prtseter::run(int mode, int first, int last, const QString &exportScript)
{
    if (m_hook)
        m_hook(mode, first, last, exportScript);
}

// A hook may run an event loop, for instance for a preview window, and the bar's buttons can be
// clicked again during it. m_running makes such a click do nothing instead of starting a second
// output inside the first. The flag and the indicator are put back once the hook returns.
void prtseter::runShown(int mode, const QString &exportScript)
{
    if (m_running)
        return;
    m_running = true;
    m_runboy->show();
    if (m_runboy->movie())
        m_runboy->movie()->start();
    run(mode, 0, 0, exportScript);
    if (m_runboy->movie())
        m_runboy->movie()->stop();
    m_runboy->hide();
    m_running = false;
}

void prtseter::print() { runShown(1); }
void prtseter::preview() { runShown(2); }
void prtseter::convert() { runShown(3); }
// A form set named "abc" gives the script name "ex_abc".
void prtseter::exportData() { runShown(6, QStringLiteral("ex_") + formSetName()); }

// A right click does not pass through clicked(), so the enabled state that the rights may have set
// must be tested here. isHidden() tests the button's own hiding, not that of its parents.
void prtseter::printPages()
{
    if (!m_buttons[prtbtn]->isEnabled() || m_buttons[prtbtn]->isHidden())
        return;
    const QString answer = pageChooser()(window());
    // An answer that gives no range ends here without a hook call; "3-7" calls the hook with mode
    // 1, first page 3 and last page 7.
    if (const std::optional<PageNumbers> range = pageScopeRange(answer))
        run(1, range->first, range->last);
    if (QWidget *w = window())
        w->update();
}

void prtseter::printerSetup()
{
    if (settings::pageSetupDialog.is("1"))
        pageSetupDialog()(window());
    else
        printerSetupDialog()(report::currentPrinter(), window());
}

// Tests the button's state for the same reason as printPages(): the event filter also sees right
// clicks on a disabled button.
void prtseter::choosePrinter()
{
    if (!m_buttons[prtsetbtn]->isEnabled() || m_buttons[prtsetbtn]->isHidden())
        return;
    printerChoiceDialog()(report::currentPrinter(), window());
}

void prtseter::adjust()
{
    stdforms *form = formOf(this);
    if (!form)
        return;
    // A name set on the form wins over the built one: with pscrprg blank, the form "abc" opens
    // "Scr_abc". A name the form factory does not know opens nothing.
    const QString name = form->pscrprg.trimmed().isEmpty() ? QStringLiteral("Scr_") + form->formName()
                                                           : form->pscrprg.trimmed();
    // A report window's adjust window takes the report's form set name; there is no fallback.
    if (FormFactory::instance().has(name))
        showForm(name, {form->formName()});
}

void prtseter::exit()
{
    stdforms *form = formOf(this);
    const QString blank(QLatin1Char(' '));
    const QString status = tr2("離開列印", "Quit print");
    const QString caption = form ? form->windowTitle() : QString();
    // Under "SQL" the row is written without asking whether a change log exists; any other value
    // asks first. The comparison ignores case and surrounding blanks.
    if (app()._xprgver.trimmed().compare(QLatin1String("SQL"), Qt::CaseInsensitive) == 0)
        insertlog(caption, status, QStringLiteral("exitbtn"), blank, blank, blank, QStringLiteral("SQL"));
    else if (changeLogExists())
        insertlog(caption, status, QStringLiteral("exitbtn"), blank, blank, blank, QStringLiteral("DBF"));
    // Last, because the bar belongs to the form being released; nothing of the bar may be used
    // after it.
    if (form)
        form->release();
}

std::function<QString(QWidget *)> &prtseter::pageChooser()
{
    static std::function<QString(QWidget *)> f = [](QWidget *parent) {
        return getppageWindow(getppageCaption(), parent);
    };
    return f;
}

std::function<void(QWidget *)> &prtseter::pageSetupDialog()
{
    static std::function<void(QWidget *)> f = [](QWidget *parent) { setprinter(parent); };
    return f;
}

std::function<void(QPrinter &, QWidget *)> &prtseter::printerSetupDialog()
{
    static std::function<void(QPrinter &, QWidget *)> f = [](QPrinter &printer, QWidget *parent) {
        QPageSetupDialog d(&printer, parent);
        d.exec();
    };
    return f;
}

std::function<void(QPrinter &, QWidget *)> &prtseter::printerChoiceDialog()
{
    static std::function<void(QPrinter &, QWidget *)> f = [](QPrinter &printer, QWidget *parent) {
        // The dialog works on a copy of the choice: a cancel leaves the report printer as it was.
        QPrinter choice;
        // Only the printer's name goes into the copy and comes back from it. Other settings
        // changed in the dialog, such as the number of copies, do not reach the report printer,
        // and an accepted dialog without a printer name changes nothing.
        choice.setPrinterName(printer.printerName());
        QPrintDialog d(&choice, parent);
        d.setOptions({});
        if (d.exec() == QDialog::Accepted && !choice.printerName().isEmpty())
            printer.setPrinterName(choice.printerName());
    };
    return f;
}

} // namespace vm

/*
 * Turns a message text with a leading code letter into a box or a status window and returns the
 * number of the chosen button. msgbox parses the text into a BoxRequest and passes it to the
 * messenger in use: an installed one, else the screen one, else one that writes to stderr. A text
 * without a known code is dropped before that. The screen messenger keeps a single status window
 * between calls, so a new status text replaces the one before.
 */
#include "common/msgbox.h"

#include "common/settings.h"
#include "platform/db/store.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSpacerItem>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cstdio>

namespace vm {

namespace {

// The order of the buttons counts: the first is the default when the caller names none, and the
// last is what Escape chooses when there is no Cancel.
struct CodeSpec
{
    char code;
    QList<int> buttons;
    BoxIcon icon;
    const char *chinese;
};

const QList<CodeSpec> &codeSpecs()
{
    static const QList<CodeSpec> specs = {
        {'S', {BoxOk}, BoxIcon::Information, "訊息視窗"},
        {'W', {BoxOk}, BoxIcon::Stop, "警示視窗"},
        {'X', {BoxOk, BoxCancel}, BoxIcon::Stop, "警示視窗"},
        {'Y', {BoxYes, BoxNo}, BoxIcon::Question, "選擇視窗"},
        {'Z', {BoxYes, BoxNo, BoxCancel}, BoxIcon::Question, "選擇視窗"},
        {'R', {BoxRetry, BoxCancel}, BoxIcon::Question, "訊息視窗"},
        {'I', {BoxAbort, BoxRetry, BoxIgnore}, BoxIcon::Question, "訊息視窗"},
    };
    return specs;
}

// Without a QApplication there is no screen: the message goes to stderr and the default is taken.
class ConsoleMessenger : public Messenger
{
public:
    // Nobody can answer here, so the call does not block: a Y text without a named default gives
    // BoxYes, 6, and with BoxNo named it gives 7.
    int ask(const BoxRequest &r) override
    {
        std::fprintf(stderr, "[%s] %s\n", qPrintable(r.caption), qPrintable(r.text));
        return r.defaultResult();
    }
    void status(const BoxRequest &r) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(r.text));
    }
};

Messenger *g_messenger = nullptr;

} // namespace

Messenger::~Messenger() = default;

BoxRequest parseBox(const QString &message, bool english)
{
    BoxRequest r;
    r.original = message;
    if (message.isEmpty())
        return r;
    // The code is read before any trimming, so a text that starts with a blank has no code and
    // shows nothing.
    const QChar code = message.at(0).toUpper();
    QString body = message.mid(1).trimmed();
    // The pair goes first, or the next replacement would turn one line end into two.
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    r.text = body;
    if (code == QLatin1Char('D') || code == QLatin1Char('C')) {
        r.code = code;
        r.status = true;
        r.waitForKey = code == QLatin1Char('D');
        return r;
    }
    for (const CodeSpec &s : codeSpecs()) {
        if (code == QLatin1Char(s.code)) {
            r.code = code;
            r.buttons = s.buttons;
            r.icon = s.icon;
            r.caption = english ? QStringLiteral("Message window") : QString::fromUtf8(s.chinese);
            return r;
        }
    }
    return r;
}

QString buttonText(int result, bool english)
{
    switch (result) {
    case BoxOk: return english ? QStringLiteral("OK") : QStringLiteral("確定");
    case BoxCancel: return english ? QStringLiteral("Cancel") : QStringLiteral("取消");
    case BoxAbort: return english ? QStringLiteral("Abort") : QStringLiteral("中止");
    case BoxRetry: return english ? QStringLiteral("Retry") : QStringLiteral("重試");
    case BoxIgnore: return english ? QStringLiteral("Ignore") : QStringLiteral("略過");
    case BoxYes: return english ? QStringLiteral("Yes") : QStringLiteral("是");
    case BoxNo: return english ? QStringLiteral("No") : QStringLiteral("否");
    default: return {};
    }
}

Messenger *messenger()
{
    if (g_messenger)
        return g_messenger;
    // Decided on each call, so a message sent before the QApplication exists goes to stderr and a
    // later one to the screen.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        static GuiMessenger gui;
        return &gui;
    }
    static ConsoleMessenger console;
    return &console;
}

Messenger *setMessenger(Messenger *m)
{
    Messenger *old = g_messenger;
    g_messenger = m;
    return old;
}

QString boxText(const db::StoreError &error)
{
    const QChar code = error.kind == db::StoreError::Kind::Busy ? QLatin1Char('S') : QLatin1Char('W');
    return code + error.text;
}

int msgbox(const db::StoreError &error)
{
    return msgbox(boxText(error));
}

int msgbox(const QString &text)
{
    return msgbox(text, BoxNone);
}

int msgbox(const QString &text, int defaultButton)
{
    BoxRequest r = parseBox(text, englishUi());
    r.defaultButton = defaultButton;
    if (r.status) {
        messenger()->status(r);
        return BoxNone;
    }
    if (!r.isBox())
        return BoxNone;
    const int answer = messenger()->ask(r);
    // A messenger may answer with a number the box does not offer; the default then takes its
    // place. For a Y box with BoxNo as default, an answer of 2 becomes 7.
    return r.buttons.contains(answer) ? answer : r.defaultResult();
}

void endStatus()
{
    messenger()->endStatus();
}

void bellbox(const QString &soundFile)
{
    const QFileInfo file(soundFile);
    if (soundFile.isEmpty() || !file.isFile())
        return;
    for (const char *player : {"pw-play", "paplay", "aplay"}) {
        const QString exe = QStandardPaths::findExecutable(QString::fromLatin1(player));
        if (exe.isEmpty())
            continue;
        // an absolute path never reads as an option of the player
        QProcess::startDetached(exe, {file.absoluteFilePath()});
        return;
    }
}

// ---------------------------------------------------------------- GUI messenger

namespace {

// The one status window: small, without buttons, at character row 12, column 30 of the main window.
class StatusWindow : public QFrame
{
public:
    // Shown without activation, so the form below keeps the keyboard focus. Keys are therefore
    // watched through a filter on the whole application, not by this window.
    StatusWindow()
        : QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        setFrameShape(QFrame::Box);
        setAttribute(Qt::WA_ShowWithoutActivating);
        auto *lay = new QVBoxLayout(this);
        m_label = new QLabel(this);
        m_label->setObjectName(QStringLiteral("statusText"));
        lay->addWidget(m_label);
        setObjectName(QStringLiteral("vmStatusWindow"));
    }

    void showText(const QString &text, bool waitForKey)
    {
        m_label->setText(text);
        adjustSize();
        place();
        // Cleared before the wait starts: a D text that replaces a C text must not be hidden
        // through the flag the C text left set.
        m_closeOnInput = false;
        show();
        raise();
        qApp->installEventFilter(this);
        if (waitForKey) {
            // The nested loop holds the caller here while events are still handled; eventFilter
            // ends it through m_loop at the next key press.
            QEventLoop loop;
            m_loop = &loop;
            loop.exec();
            m_loop = nullptr;
            // D stays on screen until the next status window replaces it.
        } else {
            m_closeOnInput = true;
        }
    }

    // A C window goes when the work it announced is done; a D window waits for its key.
    void takeDown()
    {
        if (!m_closeOnInput)
            return;
        m_closeOnInput = false;
        hide();
        qApp->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        const bool input = e->type() == QEvent::KeyPress || e->type() == QEvent::MouseButtonPress;
        if (!input)
            return false;
        // While a D text waits, a key ends the wait and goes no further, whereas a mouse click
        // passes through and the wait goes on.
        if (m_loop) {
            if (e->type() == QEvent::KeyPress) {
                m_loop->quit();
                return true; // the key only ends the wait
            }
            return false;
        }
        // The key or click that hides a C window still reaches its target, so the user's input is
        // not lost.
        if (m_closeOnInput) {
            m_closeOnInput = false;
            hide();
            qApp->removeEventFilter(this);
        }
        return false;
    }

private:
    void place()
    {
        QWidget *main = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<QMainWindow *>(w) && w->isVisible())
                main = w;
        if (!main)
            main = QApplication::activeWindow();
        const QFontMetrics fm(font());
        const QPoint offset(30 * fm.averageCharWidth(), 12 * fm.lineSpacing());
        move(main && main != this ? main->mapToGlobal(offset) : offset);
    }

    QLabel *m_label = nullptr;
    QEventLoop *m_loop = nullptr;
    bool m_closeOnInput = false;
};

QPointer<StatusWindow> g_status;

} // namespace

GuiMessenger::~GuiMessenger() = default;

int GuiMessenger::ask(const BoxRequest &r)
{
    // The request carries no language, so it is read back from the caption. This text must stay
    // equal to the one parseBox sets, or English boxes get Chinese buttons.
    const bool english = r.caption == QLatin1String("Message window");
    QMessageBox box;
    box.setWindowTitle(r.caption);
    box.setText(r.text);
    switch (r.icon) {
    case BoxIcon::Information: box.setIcon(QMessageBox::Information); break;
    case BoxIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case BoxIcon::Question: box.setIcon(QMessageBox::Question); break;
    case BoxIcon::None: break;
    }
    // Kept in the order of r.buttons, since the box may arrange its buttons by role; the same
    // index then means the same button in both lists. At least one button is needed, which msgbox
    // ensures through isBox().
    QList<QPushButton *> buttons;
    for (int result : r.buttons) {
        const auto role = result == BoxCancel ? QMessageBox::RejectRole
                        : result == BoxNo ? QMessageBox::NoRole : QMessageBox::AcceptRole;
        buttons << box.addButton(buttonText(result, english), role);
    }
    // Wide enough for its caption beside the title bar's buttons, however short the text.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(QFontMetrics(box.font()).horizontalAdvance(r.caption) + 160, 0,
                                      QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
    box.setDefaultButton(buttons.at(qMax(qsizetype(0), r.buttons.indexOf(r.defaultResult()))));
    // Escape means Cancel where there is one, else the last button: No for Y, Ignore for I, OK for
    // S and W.
    box.setEscapeButton(r.buttons.contains(BoxCancel) ? buttons.at(r.buttons.indexOf(BoxCancel))
                                                      : buttons.constLast());
    box.exec();
    const qsizetype i = buttons.indexOf(qobject_cast<QPushButton *>(box.clickedButton()));
    return i >= 0 ? r.buttons.at(i) : r.defaultResult();
}

void GuiMessenger::endStatus()
{
    if (g_status)
        g_status->takeDown();
}

void GuiMessenger::status(const BoxRequest &r)
{
    if (!g_status)
        g_status = new StatusWindow;
    g_status->showText(r.text, r.waitForKey);
}

} // namespace vm

#pragma once
// The message box. Every message text begins with its box code letter, which chooses the box:
//   S OK (information)            W OK (stop)                 X OK, Cancel (stop)
//   Y Yes, No (question)          Z Yes, No, Cancel (question)
//   R Retry, Cancel (question)    I Abort, Retry, Ignore (question)
//   D status window that waits for one key press      C status window that does not wait
// The code is taken case-insensitively; the rest of the text is shown trimmed ("\r" starts a line).
// The first button is the default unless the caller names another. The caption follows english_ui; the message text is the
// caller's. Result: 1 OK, 2 Cancel, 3 Abort, 4 Retry, 5 Ignore, 6 Yes, 7 No; 0 for D, C and any
// other first character (then nothing is shown).
//
// Every box goes through one Messenger: the GUI one shows the box, tests install a scripted one.

#include <QList>
#include <QString>

namespace vm {

namespace db {
struct StoreError;
}


enum BoxResult { BoxNone = 0, BoxOk = 1, BoxCancel = 2, BoxAbort = 3, BoxRetry = 4, BoxIgnore = 5,
                 BoxYes = 6, BoxNo = 7 };

enum class BoxIcon { None, Information, Stop, Question };

// One box as the code and the text ask for it.
struct BoxRequest
{
    QChar code;             // upper-case code letter; null when the text has none of the nine
    QString text;           // the message, trimmed, "\r" made a line break
    QString caption;        // empty for status windows
    QList<int> buttons;     // results of the buttons in order; empty for status windows
    BoxIcon icon = BoxIcon::None;
    bool status = false;    // D or C: a status window
    bool waitForKey = false; // D
    QString original;       // the text as the caller passed it
    int defaultButton = BoxNone; // the button Enter chooses; BoxNone: the first

    // The result of the default button.
    int defaultResult() const { return buttons.contains(defaultButton) ? defaultButton : buttons.value(0, BoxNone); }

    bool isBox() const { return !buttons.isEmpty(); }
    bool shows() const { return isBox() || status; }
};

// What a message text asks for, with the caption in English when english is true.
BoxRequest parseBox(const QString &message, bool english);

// The caption of a button result in the chosen language ("確定" / "OK" ...).
QString buttonText(int result, bool english);

class Messenger
{
public:
    virtual ~Messenger();
    // A modal box: returns the result of the button chosen (one of request.buttons).
    virtual int ask(const BoxRequest &request) = 0;
    // A status window (D or C). For D it returns after one key press.
    virtual void status(const BoxRequest &request) = 0;
    // Takes down a C status window that is still shown (the work it announced is done).
    virtual void endStatus() {}
};

// The messenger in use (not owned). Without one: the GUI messenger when a QApplication with
// widgets runs, otherwise a messenger that writes to stderr and answers with the default button.
Messenger *messenger();
// Installs a messenger (nullptr goes back to the built-in choice); returns the one before.
Messenger *setMessenger(Messenger *m);

// Shows the box of the text's code through the messenger and returns its result.
int msgbox(const QString &text);
// The same with another button than the first as the default (BoxNo for a question whose Yes
// would do what cannot be undone).
int msgbox(const QString &text, int defaultButton);
// Takes down the status window that a C box left on screen.
void endStatus();
// The box text of a failed store write: the code letter goes in front of the plain text, an S
// box for a store held by another station, a W box for every other failure.
QString boxText(const db::StoreError &error);
// Shows that box.
int msgbox(const db::StoreError &error);

// Plays the sound file and returns at once, without a result: the file goes, as one argument, to
// the desktop's sound player (pw-play, paplay or aplay, the first found). A missing file, or no
// player, plays nothing.
void bellbox(const QString &soundFile);

// The empty procedure: the load and unload handlers of the lookup and browse windows.
inline void nothing() {}

// The messenger of the screens: QMessageBox for the boxes, one non-modal status window for D and C.
class GuiMessenger : public Messenger
{
public:
    ~GuiMessenger() override;
    int ask(const BoxRequest &request) override;
    void status(const BoxRequest &request) override;
    void endStatus() override;
};

} // namespace vm

/*
 * Runs a text console that changes settings through one input line, one question at a time.
 * showStep sets up the question and the limits of its input; Enter passes the text to answer,
 * which reads it by the current step, acts on it and shows the next step. The key, position,
 * variable name and connection answers are kept in members between steps, so a later step relies
 * on the earlier ones having run. The setting changes are made in memory first and then passed to
 * updateSettings through done, and a refused login switch puts the old value back before that.
 */
#include "shell/vmtool.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "platform/script/sitescript.h"
#include "platform/text/big5.h"
#include "shell/settingswindows.h"

#include <QDateTime>
#include <QFont>
#include <QFontDatabase>
#include <QDir>
#include <QLabel>
#include <QTemporaryFile>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlError>
#include <QUuid>
#include <QVBoxLayout>

namespace vm {

namespace {

// The console's own texts switch with english_ui at once (string 0 position 97).
QString tx(const char *zh, const char *en)
{
    return tr2(zh, en);
}

// A value of an ODBC connection string: in braces, closing braces doubled, when it holds a
// character that would end or open a value.
QString odbcValue(const QString &v)
{
    // Text without these three characters passes unchanged. The doubling must come before the
    // wrapping, or the outer closing brace would be doubled too: a;b} becomes a;b}} and then
    // {a;b}}}.
    if (!v.contains(QLatin1Char(';')) && !v.contains(QLatin1Char('{')) && !v.contains(QLatin1Char('}')))
        return v;
    QString s = v;
    s.replace(QLatin1Char('}'), QLatin1String("}}"));
    return QLatin1Char('{') + s + QLatin1Char('}');
}

} // namespace

vmtool::vmtool(QWidget *parent) : stdforms(QStringLiteral("vmtool"), parent)
{
    setPlainWindow(true);
    setMode(FormMode::Editing);
    pxytype = 5;
}

// Turns a menu key into the string it edits: 1 to 9 stand for themselves and A for string 0,
// because the key 0 already means quit. Any other key gives null, which answer uses to tell string
// keys from the rest. The pointer leads to the live string, so setByte changes the setting by
// writing through it.
QString *vmtool::stringOfKey(const QString &key)
{
    const QString k = key.trimmed().toUpper();
    if (k.size() != 1)
        return nullptr;
    if (k == QLatin1String("1"))
        return app().sysmark(QStringLiteral("1"));
    if (k == QLatin1String("A"))
        return app().sysmark(QStringLiteral("0"));
    if (k.at(0) >= QLatin1Char('2') && k.at(0) <= QLatin1Char('9'))
        return app().sysmark(k);
    return nullptr;
}

void vmtool::buildControls()
{
    setWindowTitle(tx("參數設定管理系統", "Parameter settings management system"));
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    m_menu = new QLabel(this);
    m_menu->setObjectName(QStringLiteral("menutext"));
    m_menu->setFont(mono);
    QStringList lines;
    for (int i = 1; i <= 9; ++i) {
        // One arg call fills both %1 marks, so 3 gives "[3].設定參數3"; the first entry carries no
        // number after its text.
        lines << (i == 1 ? tx("[1].設定參數", "[1].set param")
                         : tx("[%1].設定參數%1", "[%1].set param%1").arg(i));
    }
    lines << tx("[A].設定參數0", "[A].set param0") << tx("[B].設定變數", "[B].set var")
          << tx("[C].執行指令", "[C].run command") << tx("[G].暫存路徑", "[G].temp path")
          << tx("[J ].Sql通道測試", "[J].Sql conn test") << tx("[K].選擇頁數", "[K].Select page")
          << tx("[0 ].結束作業", "[0].quit");
    m_menu->setText(lines.join(QLatin1Char('\n')));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("statustext"));
    const QDateTime now = QDateTime::currentDateTime();
    m_status->setText(tx("系統日期:", "System date:") + now.toString(QStringLiteral("yyyyMMdd"))
                      + tx("   時間:", "   time:") + now.toString(QStringLiteral("HH:mm:ss")));
    m_prompt = new QLabel(this);
    m_prompt->setObjectName(QStringLiteral("prompttext"));
    m_input = new QLineEdit(this);
    m_input->setObjectName(QStringLiteral("answer"));
    m_input->setFont(mono);
    connect(m_input, &QLineEdit::returnPressed, this, [this] { answer(m_input->text()); });
    auto *box = new QVBoxLayout(this);
    box->addWidget(m_menu);
    box->addWidget(m_status);
    box->addWidget(m_prompt);
    box->addWidget(m_input);
    // Must come after the prompt and input are created, since showStep uses both without a check.
    showStep(Step::Choice);
    // The window manager's close ends the console, as the menu's 0 does, whatever it was asking.
    setCloseStep([this] { release(); });
    // A text screen of 20 rows by 70 columns.
    const QFontMetrics fm(mono);
    resize(QSize(fm.horizontalAdvance(QLatin1Char('M')) * 70 + 24, fm.lineSpacing() * 20 + 24));
}

QString vmtool::prompt() const
{
    // Gives an empty text while the controls are not built yet.
    return m_prompt ? m_prompt->text() : QString();
}

QString vmtool::inputText() const
{
    return m_input ? m_input->text() : QString();
}

// Makes the given step the current one, which decides how answer reads the next Enter. The value
// is used only by the steps that offer an existing text for editing.
void vmtool::showStep(Step step, const QString &value)
{
    m_step = step;
    // Password echo and the length limit stay on the input from the previous step, so both are
    // reset first. A limit must also be set before the text: with the menu's limit of 1 still in
    // force, a default such as VMERP would be cut to its first letter.
    m_input->setEchoMode(QLineEdit::Normal);
    m_input->setMaxLength(40);
    switch (step) {
    case Step::Choice:
        m_prompt->setText(tx("功能選擇<0->K>:", "function select<0->K>:"));
        m_input->setMaxLength(1);
        m_input->setText(QStringLiteral("0"));
        break;
    case Step::Position:
        m_prompt->setText(tx("輸入參數<1-400>:", "Input parameters<1-400>:"));
        m_input->setMaxLength(3);
        m_input->setText(QStringLiteral("1"));
        break;
    case Step::Character:
        m_prompt->setText(tx("改為:", "Replaced:"));
        m_input->setMaxLength(1);
        m_input->setText(value);
        break;
    case Step::VarName:
        m_prompt->setText(tx("輸入變數名稱:", "Enter variable name:"));
        m_input->setMaxLength(30);
        m_input->clear();
        break;
    case Step::VarValue:
        m_prompt->setText(m_var + QLatin1Char(' ') + tx("改為:", "Replaced:"));
        // Only a rough limit in characters; setVariable checks the real width of the variable in
        // bytes.
        m_input->setMaxLength(500);
        m_input->setText(value);
        break;
    case Step::Command:
        m_prompt->setText(tx("指令:", "Command:"));
        m_input->setMaxLength(250);
        m_input->clear();
        break;
    case Step::TempPath:
        m_prompt->setText(tx("暫存檔案路徑改為:", "Temp file path to:"));
        m_input->setText(value);
        break;
    case Step::Server:
        m_prompt->setText(QStringLiteral("Server:"));
        m_input->clear();
        break;
    case Step::Database:
        m_prompt->setText(QStringLiteral("Dbc:"));
        m_input->setText(QStringLiteral("VMERP"));
        break;
    case Step::Uid:
        m_prompt->setText(QStringLiteral("Uid:"));
        m_input->clear();
        break;
    case Step::Pwd:
        m_prompt->setText(QStringLiteral("Pwd:"));
        m_input->setEchoMode(QLineEdit::Password);
        m_input->clear();
        break;
    }
    m_input->selectAll();
    m_input->setFocus();
}

// Handles one Enter for the current step. Bad input shows the same step again, a finished action
// leads back to the menu or, for commands, to the next command, and a few blank answers close the
// console.
void vmtool::answer(const QString &text)
{
    switch (m_step) {
    case Step::Choice: {
        const QString key = text.trimmed().toUpper();
        if (key == QLatin1String("0")) {
            release();
        } else if (stringOfKey(key)) {
            // Kept in upper case and trimmed, so a typed "a" is stored as "A" for the later steps.
            m_key = key;
            showStep(Step::Position);
        } else if (key == QLatin1String("B")) {
            showStep(Step::VarName);
        } else if (key == QLatin1String("C")) {
            showStep(Step::Command);
        } else if (key == QLatin1String("G")) {
            showStep(Step::TempPath, text::big5PadRight(app()._xtemppath.trimmed(), 40));
        } else if (key == QLatin1String("J")) {
            // Answers left by an earlier test that was not finished would shift the places of the
            // new ones.
            m_conn.clear();
            showStep(Step::Server);
        } else if (key == QLatin1String("K")) {
            askPageRange();
            showStep(Step::Choice);
        } else {
            showStep(Step::Choice);
        }
        return;
    }
    case Step::Position: {
        bool ok = false;
        // Text that is no number fails the conversion and is asked for again, as are 0 and 401.
        const int pos = text.trimmed().toInt(&ok);
        if (!ok || pos < 1 || pos > 400) {
            showStep(Step::Position);
            return;
        }
        m_pos = pos;
        const QString *s = stringOfKey(m_key);
        // One byte: the string is a Big5 byte string, so show the byte's own character when it
        // is a whole ASCII character.
        const QByteArray bytes = text::toBig5(*s);
        // Positions count from 1, the bytes from 0. With the string "101", position 2 shows 0 and
        // position 5, past the end, shows a space.
        const char c = pos <= bytes.size() ? bytes.at(pos - 1) : ' ';
        showStep(Step::Character, (c & 0x80) ? QString() : QString(QLatin1Char(c)));
        return;
    }
    case Step::Character:
        setByte(m_key, m_pos, text);
        showStep(Step::Choice);
        return;
    case Step::VarName: {
        const QString name = text.trimmed();
        // A blank name closes the console, whereas a blank command only goes back to the menu.
        if (name.isEmpty()) {
            release();
            return;
        }
        const QString *v = textSettingsVariable(name);
        if (!v) {
            // A name that settingsVariableName knows but textSettingsVariable does not is a
            // variable of another type, hence the two messages.
            msgbox(settingsVariableName(name).isEmpty()
                       ? tx("W沒有這個設定變數:", "WNo such setting variable: ") + name
                       : tx("W這個設定變數不是文字:", "WThis setting variable is not a text: ") + name);
            showStep(Step::VarName);
            return;
        }
        // Set before showStep, which builds the next prompt from it.
        m_var = settingsVariableName(name);
        // Padded to at least 40 columns but never to less than the value's own width: a value 60
        // wide keeps 60. setVariable trims the padding off again.
        showStep(Step::VarValue, text::big5PadRight(v->trimmed(), qMax(40, text::big5Width(v->trimmed()))));
        return;
    }
    case Step::VarValue:
        setVariable(m_var, text);
        showStep(Step::Choice);
        return;
    case Step::Command:
        if (text.trimmed().isEmpty()) {
            showStep(Step::Choice);
            return;
        }
        runCommand(text);
        // Stays on the command question, so several commands can be run in a row until a blank
        // one.
        showStep(Step::Command);
        return;
    case Step::TempPath:
        // A folder that cannot be used is asked for again.
        if (setTempPath(text))
            showStep(Step::Choice);
        else
            showStep(Step::TempPath, text);
        return;
    case Step::Server:
    case Step::Database:
    case Step::Uid:
        m_conn << text.trimmed();
        // Relies on Server, Database, Uid and Pwd following each other in Step. The answers are
        // therefore stored as server, database and user, the order in which the password step
        // reads them.
        showStep(Step(int(m_step) + 1));
        return;
    case Step::Pwd: {
        // Copied and cleared first, so nothing stays behind whichever way this step ends. The
        // password is never put in the list but goes straight to the test.
        const QStringList c = m_conn;
        m_conn.clear();
        if (c.value(0).isEmpty()) {
            release();
            return;
        }
        testSqlServer(c.value(0), c.value(1), c.value(2), text.trimmed());
        showStep(Step::Choice);
        return;
    }
    }
}

// Replaces one byte of a settings string and saves it. False means a bad key or position, a
// refused login switch or a failed save.
bool vmtool::setByte(const QString &key, int pos, const QString &character)
{
    QString *s = stringOfKey(key);
    if (!s || pos < 1 || pos > 400)
        return false;
    // Positions are bytes of the Big5 form, in which a Chinese character takes two, so the change
    // cannot be made on the QString directly.
    QByteArray bytes = text::toBig5(*s);
    // Filled with spaces up to the position: for 3 bytes and position 6, three spaces are added
    // and the last is then overwritten.
    if (bytes.size() < pos)
        bytes.append(QByteArray(pos - bytes.size(), ' '));
    const QByteArray typed = text::toBig5(character.left(1));
    // A position holds one byte, so only the first byte of the typed character is used; no
    // character writes a space.
    bytes[pos - 1] = typed.isEmpty() ? ' ' : typed.at(0);
    const QString before = *s;
    // Read before the write, because the edited string may be the one that holds this switch.
    const bool loginWasOn = settings::loginRequired.is("1");
    *s = text::fromBig5(bytes);
    if (!loginSwitchAllowed(loginWasOn)) {
        *s = before;
        return false;
    }
    // The change is recorded under the string's own number, so menu key A becomes 0.
    const QString which = key.trimmed().toUpper() == QLatin1String("A") ? QStringLiteral("0") : key.trimmed();
    return done(QStringLiteral("參數設定完成"), {stringChange(which, pos, 1)});
}

bool vmtool::setVariable(const QString &name, const QString &value)
{
    int width = 0;
    QString *v = textSettingsVariable(name, app(), &width);
    if (!v) {
        msgbox(tx("W沒有這個設定變數:", "WNo such setting variable: ") + name);
        return false;
    }
    const QString typed = value.trimmed();
    // Checked after trimming, so padding from the input does not count. The width is in Big5
    // bytes, two for a Chinese character; a value too wide is refused and not cut.
    if (text::big5Width(typed) > width) {
        msgbox(tx("W變數值超過%1個位元組:", "WThe value is wider than %1 bytes: ").arg(width) + name);
        return false;
    }
    const QString before = *v;
    // Taken before the new value is stored, for the same comparison as in setByte.
    const bool loginWasOn = settings::loginRequired.is("1");
    *v = typed;
    if (!loginSwitchAllowed(loginWasOn)) {
        *v = before;
        return false;
    }
    return done(tx("變數設定完成", "Completion variable set"), {{settingsVariableName(name)}});
}

// Called after the new value is in memory and before it is saved; on false the caller puts the old
// value back.
bool vmtool::loginSwitchAllowed(bool loginWasOn)
{
    // The login switched on here as in the settings window: not while the shipped id and
    // password, which every installation knows, are the ones in force.
    registerSettingsWindowSettings();
    // The order of the tests matters: newSingleLoginBeforeLoginOn runs only when the switch has
    // just gone from off to "1". A switch that was on already, or is still off, is allowed at
    // once.
    return loginWasOn || !settings::loginRequired.is("1") || newSingleLoginBeforeLoginOn(this);
}

bool vmtool::runCommand(const QString &line)
{
    // The typed line is itself the script text. A failure is shown here, and the console then asks
    // for the next command either way.
    const script::ScriptRun run = script::runSiteScriptText(line, tx("指令", "command"), this);
    if (!run.ok)
        msgbox(QStringLiteral("W") + run.error);
    return run.ok;
}

// The four values go in with a single arg call, so a "%1" inside a password is not taken for a
// mark and replaced in turn. The database is the last mark although it is the second parameter.
QString vmtool::sqlServerConnectString(const QString &server, const QString &database,
                                       const QString &uid, const QString &pwd)
{
    return QStringLiteral("DRIVER={SQL SERVER};SERVER=%1;UID=%2;PWD=%3;DATABASE=%4")
        .arg(odbcValue(server.trimmed()), odbcValue(uid.trimmed()), odbcValue(pwd.trimmed()),
             odbcValue(database.trimmed()));
}

bool vmtool::testSqlServer(const QString &server, const QString &database, const QString &uid,
                           const QString &pwd)
{
    msgbox(tx("C連結登入SQL SERVER 中...........", "CConnect SQL SERVER............"));
    // A name of its own for each test, since addDatabase replaces an existing connection of the
    // same name.
    const QString name = QStringLiteral("vmtool_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = false;
    {
        // The inner block ends the life of db before removeDatabase; Qt warns that the connection
        // is still in use while a copy of it exists.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
        db.setDatabaseName(sqlServerConnectString(server, database, uid, pwd));
        // Ends the login attempt after 10 seconds, as the console waits in open until it returns.
        db.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=10"));
        // isValid is false when the ODBC driver of Qt is not available, and open is then not
        // tried.
        ok = db.isValid() && db.open();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    msgbox(ok ? tx("S通道測試成功", "SConnection test is successful")
              : tx("S通道無法建立,測試失敗", "Sconnection can not be established,Test fails"));
    return ok;
}

bool vmtool::setTempPath(const QString &folder)
{
    // Every later start creates and writes this folder: one that cannot be made or written
    // would lock each of them out, so it is refused here, with the reason.
    const QString kept = app()._xtemppath;
    // tempFolder works from this field, so the typed folder is set just long enough to get its
    // path. The old one is back before any check, and a refusal leaves it unchanged.
    app()._xtemppath = folder.trimmed();
    const QString path = app().tempFolder();
    app()._xtemppath = kept;
    QString why;
    if (path.isEmpty()) {
        why = tx("未輸入路徑", "no folder given");
    } else if (!QDir().mkpath(path)) {
        why = tx("無法建立資料夾", "the folder cannot be created");
    } else {
        // An existing folder passes mkpath even when it is read-only, so a real file is tried.
        // QTemporaryFile deletes it when f goes out of scope.
        QTemporaryFile f(QDir(path).filePath(QStringLiteral("vmprobe_XXXXXX")));
        if (!f.open())
            why = tx("資料夾無法寫入:", "the folder cannot be written: ") + f.errorString();
    }
    if (!why.isEmpty()) {
        msgbox(tx("W暫存檔路徑無法使用(", "WTemp file path cannot be used(") + QDir::toNativeSeparators(path)
               + QStringLiteral("),") + why + tx(",請重新輸入", ", please type another"));
        return false;
    }
    // Stores the text as typed, trimmed, and not the path that tempFolder made of it.
    app()._xtemppath = folder.trimmed();
    done(tx("暫存檔路徑設定完成", "Temp file path set complete"), {{QStringLiteral("_xtemppath")}});
    return true;
}

void vmtool::askPageRange()
{
    settings::askPrintPageRange.set(QStringLiteral("1"));
    done(tx("頁數選擇設定完成", "Pages to select settings to complete"),
         {settings::askPrintPageRange.change()});
}

// The common end of the setting changes: the success message appears only once updateSettings has
// accepted them, otherwise its error is shown.
bool vmtool::done(const QString &message, const QList<SettingsChange> &changes)
{
    QString error;
    if (!updateSettings(changes, &error)) {
        msgbox(QStringLiteral("W") + error);
        return false;
    }
    msgbox(QStringLiteral("S") + message);
    return true;
}

} // namespace vm

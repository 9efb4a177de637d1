#pragma once
// vmtool: the technician console, opened instead of the application when the marker file
// sysinit.exe exists. It sets one byte (positions 1-400) of settings strings 1 to 9 and 0, a text
// settings variable by name, the folder of temporary files and the page-range question, writing
// the settings file after each change; it runs typed site-script lines and tests a connection to an
// SQL Server database through ODBC, until the technician chooses "0".

#include "common/settings.h"
#include "framework/stdforms.h"

class QLabel;
class QLineEdit;

namespace vm {

class vmtool : public stdforms
{
    Q_OBJECT

public:
    explicit vmtool(QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    // The operations (keys 1-9 and A; B; G; K). Each writes its own values into the settings file
    // (what other stations wrote stays) and shows its message. False when refused.
    bool setByte(const QString &key, int pos, const QString &character);
    bool setVariable(const QString &name, const QString &value);
    // False (message shown, nothing changed) for a folder that cannot be created or written.
    bool setTempPath(const QString &folder);
    void askPageRange();
    // Key C: one line run by the site-script engine with ooKey naming the console; false (and the
    // engine's message shown) when it fails.
    bool runCommand(const QString &line);
    // Key J: an ODBC connection to the driver "SQL SERVER"; shows its message.
    bool testSqlServer(const QString &server, const QString &database, const QString &uid,
                       const QString &pwd);
    // The connection string of that test, each value written by the ODBC rules.
    static QString sqlServerConnectString(const QString &server, const QString &database,
                                          const QString &uid, const QString &pwd);

    // The typed answer to the prompt now shown (the same as typing it and pressing Enter).
    void answer(const QString &text);
    QString prompt() const;
    QString inputText() const;

protected:
    void buildControls() override;

private:
    enum class Step { Choice, Position, Character, VarName, VarValue, Command, TempPath,
                      Server, Database, Uid, Pwd };
    void showStep(Step step, const QString &value = QString());
    bool done(const QString &message, const QList<SettingsChange> &changes);
    // After an edit: false (the edit to be undone) when it switched the login on and the clerk
    // gave no new single id and password in place of the shipped ones.
    bool loginSwitchAllowed(bool loginWasOn);
    static QString *stringOfKey(const QString &key);

    QLabel *m_menu = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_prompt = nullptr;
    QLineEdit *m_input = nullptr;
    Step m_step = Step::Choice;
    QString m_key;
    int m_pos = 1;
    QString m_var;
    QStringList m_conn;
};

} // namespace vm

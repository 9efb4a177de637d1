#pragma once
// vmtool: the technician console, opened instead of the application when the marker file
// sysinit.exe exists. It sets one byte (positions 1-400) of settings strings 1 to 9 and 0, the
// folder of temporary files and the page-range question, writing the settings file after each
// change, until the technician chooses "0".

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

    // The operations (keys 1-9 and A; G; K). Each writes the settings file and shows its message.
    // False when the key or position is refused.
    bool setByte(const QString &key, int pos, const QString &character);
    // False (message shown, nothing changed) for a folder that cannot be created or written.
    bool setTempPath(const QString &folder);
    void askPageRange();

    // The typed answer to the prompt now shown (the same as typing it and pressing Enter).
    void answer(const QString &text);
    QString prompt() const;

protected:
    void buildControls() override;

private:
    enum class Step { Choice, Position, Character, TempPath };
    void showStep(Step step, const QString &value = QString());
    void done(const QString &message);
    static QString *stringOfKey(const QString &key);

    QLabel *m_menu = nullptr;
    QLabel *m_status = nullptr;
    QLabel *m_prompt = nullptr;
    QLineEdit *m_input = nullptr;
    Step m_step = Step::Choice;
    QString m_key;
    int m_pos = 1;
};

} // namespace vm

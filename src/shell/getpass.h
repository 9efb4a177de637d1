#pragma once
// getpass: the login window (its form set is named `password`). Modal; pkeyvalue is ".T." after
// a successful login and "NOSHOW" when the user gave up, and pfuture1 holds the same as a bool.
//
// Single mode (single_password '0'): one id and password from the settings, no rights loaded.
// Per-user mode: the user's row in usermark and the rights rows in useritem, loaded into _xUr.
// A password kept in clear (an earlier installation) is replaced by its hash after it matched.

#include "framework/stdforms.h"

#include <QLabel>

class QLineEdit;
class QPushButton;

namespace vm {

// A picture that acts as a button.
class ClickPicture : public QLabel
{
    Q_OBJECT
public:
    explicit ClickPicture(const QPixmap &pm, QWidget *parent = nullptr);
Q_SIGNALS:
    void clicked();
protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
};

inline constexpr auto kLoginOk = ".T.";

class getpass : public stdforms
{
    Q_OBJECT

public:
    explicit getpass(QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    // The log-in step ("進入系統"): true when the user is logged in (the window then closes).
    bool login();
    // Gives up ("放棄登入").
    void giveUp();

    QLineEdit *userInput() const { return m_user; }
    QLineEdit *passwordInput() const { return m_password; }

protected:
    void buildControls() override;

private:
    bool singleLogin(const QString &id, const QString &pwd);
    bool userLogin(const QString &id, const QString &pwd);
    void refuse(const QString &message);

    QLineEdit *m_user = nullptr;
    QLineEdit *m_password = nullptr;
};

} // namespace vm

#pragma once
// versview "關於ERP管理系統": the application, its version and the company, the maker's web
// and mail links (the settings about_web_address and about_mail_address; blank: the link does
// nothing), and with the marker file sysinit.set the adjust button for the window's script.

#include "framework/stdforms.h"

#include <functional>

class QLabel;

namespace vm {

class versview : public stdforms
{
    Q_OBJECT
public:
    explicit versview(QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    // The two links (what a click on them runs). False when the hand-over failed; a blank
    // address does nothing and gives true.
    bool openWeb();
    bool openMail();
    // The adjust button: the script in the site's script folder handed to the script editor,
    // or the message that it does not exist.
    void adjust();

    // The script editor: gets the script's path (installed by the adjust windows' area).
    static std::function<void(const QString &path)> &scriptEditor();

protected:
    void buildControls() override;
};

// Registers the two address settings (string i); idempotent.
void registerAboutSettings();

} // namespace vm

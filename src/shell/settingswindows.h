#pragma once
// setmark "系統參數設定處理" (strings 1, 0, 2, 3, 4, the temporary and backup folders, the form
// colour, the six document counters of seqno) and advmark "進階系統參數設定" (string 5 positions
// 1-177, the four module counters, the SMS balance query). Each save writes only the positions and
// variables its window owns into the settings file (shell: settings merge) and asks for a restart.

#include "framework/stdforms.h"

#include <functional>

class QColor;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace vm {

class CounterBox;
class SettingsPanel;

// The gateway port of the SMS balance query (smsgateway.h: kSmsGatewayDefaultPort).
inline constexpr int kSmsGatewayPort = 9600;

class advmark : public stdforms
{
    Q_OBJECT
public:
    explicit advmark(QWidget *parent = nullptr);

    SettingsPanel *panel() const { return m_panel; }
    QTabWidget *pages() const { return m_pages; }
    CounterBox *counter(const QString &field) const;
    // OK: positions 1-177 of string 5 from the controls, the file, the message, closed.
    bool save();
    // "簡訊餘額查詢" with the account, password and provider saved last.
    void queryBalance();

protected:
    void buildControls() override;
    void onInit(const QVariantList &args) override;

private:
    SettingsPanel *m_panel = nullptr;
    QTabWidget *m_pages = nullptr;
    QList<CounterBox *> m_counters;
};

class setmark : public stdforms
{
    Q_OBJECT
public:
    explicit setmark(QWidget *parent = nullptr);
    bool isModalWindow() const override { return true; }

    SettingsPanel *panel() const { return m_panel; }
    QLineEdit *box(const QString &name) const;   // "temppath", "bkdisk", "bkdir"
    CounterBox *counter(const QString &field) const;
    QColor colour() const;
    // OK: the save steps; false (nothing written) when a box is refused.
    bool save();
    // "更改顏色".
    void chooseColour();
    // The colour dialog (tests replace it): the chosen colour, or an invalid one when cancelled.
    static std::function<QColor(QWidget *, const QColor &)> &colourDialog();

protected:
    void buildControls() override;

private:
    void showColour(const QColor &c);
    SettingsPanel *m_panel = nullptr;
    QLineEdit *m_temp = nullptr;
    QLineEdit *m_bkdisk = nullptr;
    QLineEdit *m_bkdir = nullptr;
    QLabel *m_swatch = nullptr;
    double m_rgb = 0;
    QList<CounterBox *> m_counters;
};

// The settings both windows edit that no other area registers; idempotent.
void registerSettingsWindowSettings();

// Before the login is switched on: while single mode still runs on the shipped id and password,
// says so and asks for new ones, which are kept. False (the login must stay off) when the clerk
// gives up or they cannot be kept; true at once when the shipped ones are no longer in force.
bool newSingleLoginBeforeLoginOn(QWidget *parent);

} // namespace vm

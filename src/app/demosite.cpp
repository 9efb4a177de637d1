#include "app/demosite.h"

#include "common/msgbox.h"
#include "common/settingentries.h"
#include "shell/settingspanel.h"
#include "shell/settingswindows.h"

#include <QAbstractButton>
#include <QButtonGroup>

namespace vm {

namespace {

// The save's own message ("請關閉本系統,重新進入") is kept for the caller, not shown: the demo
// set-up runs before the program starts and needs no answer.
class KeptMessages : public Messenger
{
public:
    int ask(const BoxRequest &request) override
    {
        texts << request.text;
        return request.buttons.isEmpty() ? BoxOk : request.buttons.first();
    }
    void status(const BoxRequest &) override {}
    QStringList texts;
};

} // namespace

bool giveRunningNumbers(QString *message)
{
    KeptMessages kept;
    Messenger *before = setMessenger(&kept);
    setmark w;
    w.open();
    for (const settings::Switch *numbering : {&settings::customerNumbering, &settings::bookingNumbering,
                                              &settings::stayNumbering, &settings::settlementNumbering,
                                              &settings::depositNumbering, &settings::refundNumbering})
        if (QButtonGroup *g = w.panel()->options(numbering->key()))
            if (QAbstractButton *running = g->button(1))
                running->setChecked(true);
    const bool saved = w.save();
    if (!w.isReleased())
        w.release();
    setMessenger(before);
    if (message)
        *message = kept.texts.join(QLatin1Char('\n'));
    return saved;
}

} // namespace vm

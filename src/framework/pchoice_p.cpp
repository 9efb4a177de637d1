/*
 * Lays out one row of a label, an option group and three buttons, and connects the set-up and exit
 * buttons; the OK button gets no connection here, so its owner adds one and reads device() when it
 * fires. The two runner functions return a reference to a static function object, so assigning
 * through it changes the dialog for all choosers in the process.
 */
#include "framework/pchoice_p.h"

#include "common/pagesetup.h"
#include "common/settingentries.h"
#include "common/settings.h"
#include "framework/controls.h"
#include "framework/stdforms.h"
#include "platform/report/sinks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QRadioButton>

namespace vm {

pchoice_p::pchoice_p(QWidget *parent)
    : QFrame(parent)
{
    const bool en = englishUi();
    setFrameShape(QFrame::NoFrame);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    m_label = new QLabel(en ? QStringLiteral("Output to") : QStringLiteral("輸出方式"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    m_devset = new opkey(this);
    m_devset->setObjectName(QStringLiteral("devset"));
    m_devset->setButtonCount(3);
    const QStringList options = en ? QStringList{QStringLiteral("Printer"), QStringLiteral("Screen"), QStringLiteral("File")}
                                   : QStringList{QStringLiteral("印表機"), QStringLiteral("螢光幕"), QStringLiteral("檔  案")};
    // The option group counts from 1 and the caption list from 0, so button(1) takes
    // options.at(0).
    for (int i = 1; i <= 3; ++i)
        m_devset->button(i)->setText(options.at(i - 1));
    m_devset->setValue(2);
    auto button = [this](const char *name, const QString &caption) {
        auto *b = new scmdbtn(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        return b;
    };
    m_go = button("goprnbtn", en ? QStringLiteral("OK") : QStringLiteral("確 定"));
    m_set = button("prnsetbtn", en ? QStringLiteral("Setup") : QStringLiteral("設 定"));
    m_exit = button("exitbtn", en ? QStringLiteral("Exit") : QStringLiteral("結 束"));
    row->addWidget(m_label);
    row->addWidget(m_devset);
    row->addWidget(m_go);
    row->addWidget(m_set);
    row->addWidget(m_exit);
    connect(m_set, &QPushButton::clicked, this, &pchoice_p::printerSetup);
    connect(m_exit, &QPushButton::clicked, this, &pchoice_p::exit);
}

int pchoice_p::device() const
{
    return m_devset->value();
}

std::function<void(QWidget *)> &pchoice_p::pageSetupRunner()
{
    static std::function<void(QWidget *)> f = [](QWidget *parent) { setprinter(parent); };
    return f;
}

std::function<void(QWidget *)> &pchoice_p::printerSetupRunner()
{
    // The dialog edits the shared report printer itself, not a copy, so accepted choices hold for
    // later output too.
    static std::function<void(QWidget *)> f = [](QWidget *parent) {
        QPrintDialog dialog(&report::currentPrinter(), parent);
        dialog.exec();
    };
    return f;
}

void pchoice_p::printerSetup()
{
    if (settings::pageSetupDialog.is("1"))
        pageSetupRunner()(this);
    else
        printerSetupRunner()(this);
}

// Inside a standard form the form is released through its own path; the plain window close serves
// a chooser placed in some other window.
void pchoice_p::exit()
{
    if (stdforms *form = formOf(this))
        form->release();
    else if (QWidget *w = window())
        w->close();
}

} // namespace vm

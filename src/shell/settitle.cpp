/*
 * Edits the company's name, addresses and contact data as fixed-width texts. One table drives the
 * window: buildControls makes a box for each row from the variable in memory, and save walks the
 * same rows to write the boxes back, then has updateSettings store those variables and closes on
 * success. Boxes and rows are matched by position alone.
 */
#include "shell/settitle.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/getkey.h"
#include "framework/picturebutton.h"
#include "platform/text/big5.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vm {

namespace {

struct TitleField
{
    const char *variable;
    const char *caption;
    // Width in Big5 bytes, not characters: 60 holds thirty Chinese characters or sixty Latin
    // letters.
    int width;
};

// m_boxes follows this order, so box() and save can use one index for both. An empty caption
// continues the address above it.
const TitleField kFields[] = {
    {"_xtitle", "公司名稱", 60},    {"_xaddress", "公司地址", 70}, {"_xetitle", "英文名稱", 70},
    {"_xeaddress1", "英文地址", 70}, {"_xeaddress2", "", 70},      {"_xtel", "公司電話", 30},
    {"_xfax", "傳真", 30},          {"_xmail", "電子信箱", 70},    {"_xip", "公司網址 ", 70},
};

} // namespace

settitle::settitle(QWidget *parent) : stdforms(QStringLiteral("settitle"), parent)
{
    setMode(FormMode::Editing);
    setWindowFlags(windowFlags() & ~(Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint));
}

QLineEdit *settitle::box(const QString &variable) const
{
    for (int i = 0; i < m_boxes.size(); ++i)
        if (QLatin1String(kFields[i].variable) == variable)
            return m_boxes.at(i);
    return nullptr;
}

void settitle::buildControls()
{
    setWindowTitle(QStringLiteral("公司抬頭設定"));
    auto *outer = new QVBoxLayout(this);
    int n = 1;
    for (const TitleField &f : kFields) {
        auto *input = new getkey(this);
        input->setObjectName(QStringLiteral("getkey%1").arg(n++));
        input->setCaption(QString::fromUtf8(f.caption));
        QLineEdit *box = input->Text1();
        limitBig5Bytes(box, f.width);
        const QString *value = textSettingsVariable(QLatin1String(f.variable));
        box->setText(text::big5PadRight(value ? *value : QString(), f.width));
        // The text is padded to full width, and setText leaves the cursor at its end; moving it
        // back lets typing start at the first character.
        box->setCursorPosition(0);
        m_boxes << box;
        outer->addWidget(input);
    }
    auto *ok = pictureButton(this, QStringLiteral("okbtn"), QStringLiteral("vmyes.bmp"), QStyle::SP_DialogYesButton,
                             QStringLiteral("確定"));
    auto *quit = pictureButton(this, QStringLiteral("quitbtn"), QStringLiteral("vmno.bmp"), QStyle::SP_DialogNoButton,
                               QStringLiteral("放棄"));
    connect(ok, &QPushButton::clicked, this, [this] { save(); });
    connect(quit, &QPushButton::clicked, this, [this] { release(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(quit);
    outer->addLayout(buttons);
    resize(sizeHint().expandedTo(QSize(640, 360)));
}

bool settitle::save()
{
    QList<SettingsChange> changes;
    for (int i = 0; i < m_boxes.size(); ++i) {
        // The box is padded to its width again, as editing may have shortened it. A name without a
        // variable in memory is skipped there but still listed as a change.
        const TitleField &f = kFields[i];
        if (QString *v = textSettingsVariable(QLatin1String(f.variable)))
            *v = text::big5PadRight(m_boxes.at(i)->text(), f.width);
        changes << SettingsChange{QLatin1String(f.variable)};
    }
    QString error;
    if (!updateSettings(changes, &error)) {
        msgbox(QStringLiteral("W") + error);
        return false;
    }
    msgbox(QStringLiteral("S更新完成"));
    release();
    return true;
}

} // namespace vm

#include "shell/vmtool.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "platform/text/big5.h"

#include <QDateTime>
#include <QFont>
#include <QFontDatabase>
#include <QDir>
#include <QLabel>
#include <QTemporaryFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>

namespace vm {

namespace {
bool english()
{
    return getNmark(QStringLiteral("0"), 97, 1) == QLatin1String("!");
}
QString tx(const char *zh, const char *en)
{
    return english() ? QString::fromUtf8(en) : QString::fromUtf8(zh);
}
} // namespace

vmtool::vmtool(QWidget *parent) : stdforms(QStringLiteral("vmtool"), parent)
{
    setPlainWindow(true);
    setMode(FormMode::Editing);
    pxytype = 5;
}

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
        lines << (i == 1 ? tx("[1].設定參數", "[1].set param")
                         : tx("[%1].設定參數%1", "[%1].set param%1").arg(i));
    }
    lines << tx("[A].設定參數0", "[A].set param0") << tx("[G].暫存路徑", "[G].temp path")
          << tx("[K].選擇頁數", "[K].Select page") << tx("[0 ].結束作業", "[0].quit");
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
    showStep(Step::Choice);
    resize(QSize(560, 420));
}

QString vmtool::prompt() const
{
    return m_prompt ? m_prompt->text() : QString();
}

void vmtool::showStep(Step step, const QString &value)
{
    m_step = step;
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
    case Step::TempPath:
        m_prompt->setText(tx("暫存檔案路徑改為:", "Temp file path to:"));
        m_input->setMaxLength(40);
        m_input->setText(value);
        break;
    }
    m_input->selectAll();
    m_input->setFocus();
}

void vmtool::answer(const QString &text)
{
    switch (m_step) {
    case Step::Choice: {
        const QString key = text.trimmed().toUpper();
        if (key == QLatin1String("0")) {
            release();
            return;
        }
        if (stringOfKey(key)) {
            m_key = key;
            showStep(Step::Position);
        } else if (key == QLatin1String("G")) {
            showStep(Step::TempPath, app()._xtemppath.trimmed());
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
        const char c = pos <= bytes.size() ? bytes.at(pos - 1) : ' ';
        showStep(Step::Character, (c & 0x80) ? QString() : QString(QLatin1Char(c)));
        return;
    }
    case Step::Character:
        setByte(m_key, m_pos, text);
        showStep(Step::Choice);
        return;
    case Step::TempPath:
        // A folder that cannot be used is asked for again.
        if (setTempPath(text))
            showStep(Step::Choice);
        else
            showStep(Step::TempPath, text);
        return;
    }
}

bool vmtool::setByte(const QString &key, int pos, const QString &character)
{
    QString *s = stringOfKey(key);
    if (!s || pos < 1 || pos > 400)
        return false;
    QByteArray bytes = text::toBig5(*s);
    if (bytes.size() < pos)
        bytes.append(QByteArray(pos - bytes.size(), ' '));
    const QByteArray typed = text::toBig5(character.left(1));
    bytes[pos - 1] = typed.isEmpty() ? ' ' : typed.at(0);
    *s = text::fromBig5(bytes);
    done(QStringLiteral("參數設定完成"));
    return true;
}

bool vmtool::setTempPath(const QString &folder)
{
    // Every later start creates and writes this folder: one that cannot be made or written
    // would lock each of them out, so it is refused here, with the reason.
    const QString kept = app()._xtemppath;
    app()._xtemppath = folder.trimmed();
    const QString path = app().tempFolder();
    app()._xtemppath = kept;
    QString why;
    if (path.isEmpty()) {
        why = tx("未輸入路徑", "no folder given");
    } else if (!QDir().mkpath(path)) {
        why = tx("無法建立資料夾", "the folder cannot be created");
    } else {
        QTemporaryFile f(QDir(path).filePath(QStringLiteral("vmprobe_XXXXXX")));
        if (!f.open())
            why = tx("資料夾無法寫入:", "the folder cannot be written: ") + f.errorString();
    }
    if (!why.isEmpty()) {
        msgbox(tx("W暫存檔路徑無法使用(", "WTemp file path cannot be used(") + QDir::toNativeSeparators(path)
               + QStringLiteral("),") + why + tx(",請重新輸入", ", please type another"));
        return false;
    }
    app()._xtemppath = folder.trimmed();
    done(tx("暫存檔路徑設定完成", "Temp file path set complete"));
    return true;
}

void vmtool::askPageRange()
{
    setSetting(QStringLiteral("ask_print_page_range"), QStringLiteral("1"));
    done(tx("頁數選擇設定完成", "Pages to select settings to complete"));
}

void vmtool::done(const QString &message)
{
    QString error;
    if (!writeSettings(&error)) {
        msgbox(QStringLiteral("W") + error);
        return;
    }
    msgbox(QStringLiteral("S") + message);
}

} // namespace vm

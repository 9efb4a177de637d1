/*
 * Builds the window shared by backup and restore and starts the copy; the file work itself is done
 * by backupData and restoreData. The flag given to the constructor decides the captions, the
 * folders first shown and which of the two functions runs. On OK, runCopy asks the clerk, gathers
 * the boxes' text, the current store and the count of other windows with data into one request,
 * then shows the message that comes back. The folder chooser and the before-copy hook are statics
 * shared by both windows, so a replacement stays in force until it is set again.
 */
#include "shell/datacopyforms.h"

#include "common/appcontext.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "framework/getkey.h"
#include "framework/picturebutton.h"
#include "platform/db/store.h"
#include "shell/datacopy.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vm {

namespace {

// Other open windows of this program that have data open (their sessions share the lock).
int otherWindowsWithData(const stdforms *own)
{
    int n = 0;
    for (QWidget *w : QApplication::allWidgets()) {
        auto *f = qobject_cast<stdforms *>(w);
        // allWidgets also returns labels, buttons and other children, so the cast drops what is
        // not a form. The asking window, forms not yet opened and released forms do not count, as
        // the copy is refused when another window has data open.
        if (!f || f == own || !f->isOpened() || f->isReleased())
            continue;
        if (formSession(f))
            ++n;
    }
    return n;
}

} // namespace

datacopyform::FolderChooser &datacopyform::folderChooser()
{
    // Built at the first call and returned by reference: assigning to the result replaces the
    // chooser for later clicks in both windows.
    static FolderChooser chooser = [](QWidget *parent, const QString &prompt, const QString &start) {
        return QFileDialog::getExistingDirectory(parent, prompt, start);
    };
    return chooser;
}

std::function<bool(const QString &)> &datacopyform::beforeCopyHook()
{
    // Starts empty. runCopy copies it into the request, so it must be set before OK is pressed to
    // have an effect.
    static std::function<bool(const QString &)> hook;
    return hook;
}

datacopyform::datacopyform(const QString &name, bool backup, QWidget *parent)
    : stdforms(name, parent), m_backup(backup)
{
    setMode(FormMode::Editing);
}

void datacopyform::buildControls()
{
    setWindowTitle(m_backup ? QStringLiteral("資料庫備份") : QStringLiteral("資料庫還原"));
    const QString program = QDir::toNativeSeparators(app().programFolder());
    const QString data = program + QStringLiteral("/data/");
    const QString bak = program + QStringLiteral("/bak/");
    // The two windows mirror each other: backup goes from data to bak, restore from bak to data.
    // The first box is the source in both.
    m_first = new QLineEdit(m_backup ? data : bak, this);
    m_first->setObjectName(QStringLiteral("getkey1"));
    m_second = new QLineEdit(m_backup ? bak : data, this);
    m_second->setObjectName(QStringLiteral("getkey2"));
    auto *grid = new QGridLayout;
    int row = 0;
    for (auto [box, caption] : {std::pair{m_first, m_backup ? "資料庫來源" : "資料存放目錄"},
                                std::pair{m_second, m_backup ? "資料存放目錄" : "資料還原目錄"}}) {
        auto *browse = new QPushButton(QStringLiteral("瀏覽"), this);
        browse->setObjectName(QStringLiteral("browse%1").arg(row + 1));
        // A structured binding cannot be captured by a lambda before C++20, so the pointer is
        // copied to a plain variable first.
        QLineEdit *b = box;
        connect(browse, &QPushButton::clicked, this, [this, b] { this->browse(b); });
        grid->addWidget(new QLabel(QString::fromUtf8(caption), this), row, 0);
        grid->addWidget(box, row, 1);
        grid->addWidget(browse, row, 2);
        ++row;
    }
    auto *notes = new QLabel(QStringLiteral("注意\n1.執行本功能,系統必需於專用狀況下\n2.請確認無其他使用者，以免造成資料的流失"), this);
    notes->setObjectName(QStringLiteral("notes"));
    auto *ok = pictureButton(this, QStringLiteral("okbtn"), QStringLiteral("vmsure.bmp"), QStyle::SP_DialogOkButton);
    auto *close = pictureButton(this, QStringLiteral("closebtn"), QStringLiteral("vmclose2.bmp"), QStyle::SP_DialogCloseButton);
    nameButton(ok, tr2("確定", "OK"));
    nameButton(close, tr2("關閉", "Close"));
    connect(ok, &QPushButton::clicked, this, [this] { runCopy(); });
    connect(close, &QPushButton::clicked, this, [this] { release(); });
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(close);
    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addWidget(notes);
    outer->addLayout(buttons);
    resize(sizeHint().expandedTo(QSize(560, 220)));
}

void datacopyform::browse(QLineEdit *box)
{
    QString chosen = folderChooser()(this, QStringLiteral("請選擇一磁碟目錄"), app().programFolder());
    if (!chosen.isEmpty()) {
        chosen = QDir::toNativeSeparators(chosen);
        if (!chosen.endsWith(QDir::separator()))
            chosen += QDir::separator();
    }
    box->setText(chosen);
}

bool datacopyform::runCopy()
{
    // Any answer but yes ends here, before a request is built or a folder is touched.
    if (msgbox(QStringLiteral("Y請確定其他人員已離開系統，以免造成資料的流失")) != BoxYes)
        return false;
    DataCopyRequest rq;
    rq.source = m_first->text();
    rq.target = m_second->text();
    rq.programFolder = app().programFolder();
    rq.live = db::Store::current();
    rq.otherWindowsWithData = otherWindowsWithData(this);
    rq.beforeCopy = beforeCopyHook();
    // A backup without data over data: only when the clerk says so, No being the default.
    rq.confirmEmptySource = [](const QString &question) {
        return msgbox(QStringLiteral("Y") + question, BoxNo) == BoxYes;
    };
    const DataCopyResult r = m_backup ? backupData(rq) : restoreData(rq);
    // The message is shown after success and failure alike; only the return value tells a caller
    // which it was.
    msgbox(r.message);
    return r.ok;
}

} // namespace vm

/*
 * Shows the picture that the current row of a view holds as Base64 text in the field pphofield,
 * and lets the clerk replace it from a file or change it in an outside program. pictureBytes()
 * decodes the field and refreshPhoto() draws it; addPicture() and readBack() store new bytes the
 * other way. For a change, modifyPicture() writes the bytes to a temporary file, opens and watches
 * it, and readBack() fetches what was saved. m_editing and m_editingRow tie that file to its row.
 * Until bind() gives a view, the frame is empty and the buttons change nothing.
 */
#include "framework/getphoto.h"

#include "common/eprint.h"
#include "common/msgbox.h"
#include "common/settings.h"
#include "common/tempfile.h"
#include "framework/controls.h"
#include "framework/stdforms.h"
#include "platform/db/bufferedview.h"
#include "platform/desktop/opener.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace vm {

getphoto::getphoto(QWidget *parent)
    : QFrame(parent)
{
    const bool en = englishUi();
    setFocusPolicy(Qt::StrongFocus);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(2, 2, 2, 2);
    m_label = new slabel(this);
    m_label->setObjectName(QStringLiteral("Slabel1"));
    m_label->setText(en ? QStringLiteral("Photo") : QStringLiteral("照片處理"));
    m_photo = new QLabel(this);
    m_photo->setObjectName(QStringLiteral("photokey"));
    m_photo->setScaledContents(true);
    m_photo->setFrameShape(QFrame::Box);
    m_photo->setMinimumSize(80, 80);
    grid->addWidget(m_label, 0, 0, 1, 3);
    grid->addWidget(m_photo, 1, 0, 1, 3);
    const QStringList captions = en ? QStringList{QStringLiteral("Add"), QStringLiteral("Modify"), QStringLiteral("Enlarge")}
                                    : QStringList{QStringLiteral("新增"), QStringLiteral("修改"), QStringLiteral("放大")};
    for (int i = 1; i <= 3; ++i) {
        auto *b = new scmdbtn(this);
        b->setObjectName(QStringLiteral("Scmdbtn%1").arg(i));
        b->setText(captions.at(i - 1));
        // Focus on a button does not reach focusInEvent() of the frame, so the filter catches it
        // to bring the enabled state up to date.
        b->installEventFilter(this);
        grid->addWidget(b, 2, i - 1);
        m_buttons << b;
    }
    connect(m_buttons[0], &QPushButton::clicked, this, &getphoto::addPicture);
    connect(m_buttons[1], &QPushButton::clicked, this, [this] { modifyPicture(); });
}

scmdbtn *getphoto::Scmdbtn(int n) const
{
    // Buttons are numbered from 1; a number out of range gives null.
    return m_buttons.value(n - 1);
}

std::function<QString(QWidget *)> &getphoto::fileChooser()
{
    static std::function<QString(QWidget *)> f = [](QWidget *parent) {
        QFileDialog dialog(parent, QStringLiteral("請選一張圖形檔:"));
        dialog.setNameFilter(QStringLiteral("BMP (*.bmp *.BMP)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, QStringLiteral("選擇"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
                   ? dialog.selectedFiles().constFirst() : QString();
    };
    return f;
}

void getphoto::bind(db::BufferedView *view)
{
    // Without this the former view would go on redrawing the frame.
    if (m_view)
        disconnect(m_view, nullptr, this, nullptr);
    m_view = view;
    if (view) {
        connect(view, &db::BufferedView::currentRowChanged, this, &getphoto::refreshPhoto);
        connect(view, &QAbstractItemModel::modelReset, this, &getphoto::refreshPhoto);
        connect(view, &QAbstractItemModel::dataChanged, this, &getphoto::refreshPhoto);
    }
    // Also runs for a null view, which clears the frame.
    refreshPhoto();
}

QByteArray getphoto::pictureBytes() const
{
    if (!m_view || m_view->currentRow() < 0)
        return {};
    return QByteArray::fromBase64(m_view->value(pphofield).toString().toLatin1());
}

void getphoto::refreshPhoto()
{
    QImage img;
    const QByteArray bytes = pictureBytes();
    if (!bytes.isEmpty())
        img.loadFromData(bytes);
    // A blank field and bytes that are no picture both end in an empty pixmap, so the picture of
    // the previous row does not stay on show.
    m_photo->setPixmap(img.isNull() ? QPixmap() : QPixmap::fromImage(img));
}

bool getphoto::hasPicture() const
{
    return !m_photo->pixmap().isNull();
}

void getphoto::addPicture()
{
    if (!m_view || m_view->currentRow() < 0)
        return;
    const QString file = fileChooser()(this);
    if (file.isEmpty())
        return;
    QFile f(file);
    QByteArray bytes;
    if (f.open(QIODevice::ReadOnly))
        bytes = f.readAll();
    QImage img;
    // A file that cannot be opened leaves bytes empty and gets the same message. The image is
    // loaded only as a test: the file's own bytes are stored, so its format is kept.
    if (bytes.isEmpty() || !img.loadFromData(bytes)) {
        msgbox(englishUi() ? QStringLiteral("WThis file is no picture: ") + file
                           : QStringLiteral("W此檔案不是圖形檔:") + file);
        return;
    }
    m_view->setValue(pphofield, QString::fromLatin1(bytes.toBase64()));
    refreshPhoto();
    if (stdforms *form = formOf(this))
        form->update();
}

QString getphoto::modifyPicture()
{
    const QByteArray bytes = pictureBytes();
    if (bytes.isEmpty())
        return {};
    const QString path = tempfile(QStringLiteral("F")) + QStringLiteral(".bmp");
    QFile f(path);
    // A short write counts as a failure, so no half picture is opened for editing.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    f.close();
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, &getphoto::readBack);
    }
    // One picture is edited at a time; saves to the earlier file are no longer picked up.
    if (!m_editing.isEmpty())
        m_watcher->removePath(m_editing);
    // Both must be set before editFile(), whose callback compares its path with m_editing and so
    // ignores the end of an earlier edit.
    m_editing = path;
    m_editingRow = m_view->currentRow();
    m_watcher->addPath(path);
    // If no editor could be started this way, openWritten() opens the file, and changes come back
    // through the watcher alone.
    if (!desktop::editFile(path, this, [this, path] {
            if (path == m_editing)
                readBack();
        }))
        openWritten(path);
    return path;
}

void getphoto::readBack()
{
    // If the clerk has moved to another row, the save is ignored; writing it would put the picture
    // into the wrong record.
    if (m_editing.isEmpty() || !m_view || m_view->currentRow() != m_editingRow)
        return;
    // A program that saves by writing a new file replaces the watched one.
    if (m_watcher && !m_watcher->files().contains(m_editing) && QFile::exists(m_editing))
        m_watcher->addPath(m_editing);
    const stdforms *form = formOf(this);
    // A save made after the form has left adding or editing is not taken into the buffer.
    if (form && !modeTakesInput(form->mode()))
        return;
    QFile f(m_editing);
    if (!f.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = f.readAll();
    QImage img;
    // The watcher and the editor's callback can both report one save; the second call finds equal
    // bytes and stops here.
    if (bytes.isEmpty() || bytes == pictureBytes() || !img.loadFromData(bytes))
        return;   // unchanged, or caught in the middle of a save
    m_view->setValue(pphofield, QString::fromLatin1(bytes.toBase64()));
    refreshPhoto();
    if (stdforms *owner = formOf(this))
        owner->update();
}

void getphoto::enableButtons()
{
    const stdforms *form = formOf(this);
    // Outside a form the buttons stay enabled. The state is worked out only when the frame or a
    // button gets the focus, not at the moment the mode changes.
    const bool on = !form || modeTakesInput(form->mode());
    for (scmdbtn *b : m_buttons)
        b->setEnabled(on);
}

void getphoto::focusInEvent(QFocusEvent *event)
{
    enableButtons();
    QFrame::focusInEvent(event);
}

bool getphoto::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn)
        enableButtons();
    return QFrame::eventFilter(watched, event);
}

} // namespace vm

/*
 * Shows the picture whose path stands in an input box, with a button for choosing another file.
 * The path text is the only source: binding, typing and browsing change it, and refreshImage then
 * reads the file again and scales it to the label. Resizing the frame or changing the aspect
 * setting goes through the same method, so the label never scales an already scaled pixmap.
 */
#include "framework/getimage.h"

#include "common/settings.h"
#include "framework/controls.h"
#include "framework/getkey.h"
#include "framework/stdforms.h"
#include "platform/report/renderer.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace vm {

// Returns a reference to one function shared by all panels, so assigning to it replaces the file
// dialog everywhere. A chooser reports a cancelled choice with an empty string.
std::function<QString(QWidget *)> &getimage::fileChooser()
{
    static std::function<QString(QWidget *)> f = [](QWidget *parent) {
        QFileDialog dialog(parent, tr2("請選一張圖形檔:", "Please choose a picture:"));
        dialog.setNameFilter(tr2("圖形檔 (*.jpg *.jpeg *.png *.bmp)", "Pictures (*.jpg *.jpeg *.png *.bmp)"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setLabelText(QFileDialog::Accept, tr2("選擇", "Choose"));
        return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
            ? dialog.selectedFiles().first() : QString();
    };
    return f;
}

getimage::getimage(QWidget *parent)
    : QFrame(parent), m_image(new QLabel(this)), m_browse(new QToolButton(this)), m_path(new getkey(this))
{
    m_image->setObjectName(QStringLiteral("Image1"));
    m_browse->setObjectName(QStringLiteral("Scmdbtn1"));
    m_path->setObjectName(QStringLiteral("Getkey1"));
    m_path->setCaption(tr2("照片檔名", "ImagePath"));
    m_image->setFrameShape(QFrame::Box);
    m_image->setAlignment(Qt::AlignCenter);
    m_image->setMinimumSize(120, 90);
    m_image->setAttribute(Qt::WA_TransparentForMouseEvents);
    const QString pic = pictureFile(QStringLiteral("vmseek.bmp"));
    if (!pic.isEmpty())
        m_browse->setIcon(QIcon(pic));
    else
        m_browse->setText(QStringLiteral("..."));
    m_browse->setFocusPolicy(Qt::StrongFocus);
    followMode(m_browse);   // the browse button acts only in modes 1 and 3

    auto *l = new QGridLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_image, 0, 0, 1, 2);
    l->addWidget(m_path, 1, 0);
    l->addWidget(m_browse, 1, 1);
    l->setRowStretch(0, 1);

    connect(m_browse, &QToolButton::clicked, this, [this] { browse(); });
    connect(m_path->Text1(), &QLineEdit::textChanged, this, [this] { refreshImage(); });
    refreshImage();
}

void getimage::bind(db::BufferedView *view, const QString &field)
{
    m_path->bind(view, field);
    // Needed besides the textChanged connection, because that signal does not fire when the bound
    // field holds the same text as before.
    refreshImage();
}

void getimage::setKeepAspect(bool keep)
{
    m_keepAspect = keep;
    m_shown.clear();
    refreshImage();
}

void getimage::browse()
{
    // Checked here as well as on the button, since browse() can also be called directly.
    if (!inputOpen(this))
        return;
    const QString path = fileChooser()(this);
    // A cancelled dialog leaves the old path in place.
    if (!path.isEmpty())
        m_path->input()->setText(path);
    refreshImage();
    if (stdforms *f = formOf(this))
        f->update();
}

void getimage::refreshImage()
{
    const QString path = m_path->Text1()->text().trimmed();
    // A record's path may name anything: only a regular picture file within the bound is read.
    const QImage img = path.isEmpty() ? QImage() : report::readPictureFile(path);
    // A blank path and an unreadable file end alike: the label is cleared, so the picture of the
    // previous record does not stay visible.
    if (img.isNull()) {
        m_image->clear();
        m_shown.clear();
        return;
    }
    m_shown = path;
    // Before the first layout the label's inner area may be empty, and scaling to an empty size
    // gives a null image; hence at least 1 x 1. In an area of 120 x 90, a 400 x 200 picture
    // becomes 120 x 60 with the aspect kept and 120 x 90 without.
    const QSize size = m_image->contentsRect().size().expandedTo(QSize(1, 1));
    m_image->setPixmap(QPixmap::fromImage(
        img.scaled(size, m_keepAspect ? Qt::KeepAspectRatio : Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
}

bool getimage::hasPicture() const
{
    return !m_image->pixmap().isNull();
}

void getimage::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    refreshImage();
}

} // namespace vm

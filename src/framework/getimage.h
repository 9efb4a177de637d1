#pragma once
// getimage: the picture input. A labelled path input (Getkey1, "照片檔名"), a browse button
// (Scmdbtn1) that picks a picture file, and a frame (Image1) that shows the picture the path
// names. Forms bind Getkey1 to a picture-path field; the frame follows the value (on creation,
// whenever the field shows another row, after a browse). A path that names no readable picture,
// or a blank one, shows an empty frame. The browse button acts only while adding or editing.

#include <QFrame>

#include <functional>

class QLabel;
class QToolButton;

namespace vm {

class getkey;

namespace db {
class BufferedView;
}

class getimage : public QFrame
{
    Q_OBJECT
public:
    explicit getimage(QWidget *parent = nullptr);

    QLabel *Image1() const { return m_image; }
    QToolButton *Scmdbtn1() const { return m_browse; }
    getkey *Getkey1() const { return m_path; }

    void bind(db::BufferedView *view, const QString &field);
    // Keeps the picture's proportions in the frame instead of stretching it.
    void setKeepAspect(bool keep);

    // The browse button: the open-file dialog, then the path and the frame.
    void browse();
    // Shows the picture of the current path again.
    void refreshImage();
    // Whether the frame shows a picture now.
    bool hasPicture() const;

    // The open-file dialog ("請選一張圖形檔:", button "選擇"); tests replace it. Empty = cancelled.
    static std::function<QString(QWidget *parent)> &fileChooser();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *m_image;
    QToolButton *m_browse;
    getkey *m_path;
    bool m_keepAspect = false;
    QString m_shown;
};

} // namespace vm

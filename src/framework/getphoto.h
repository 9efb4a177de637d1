#pragma once
// getphoto: the photo holder. The store has no picture type, so the picture lives in a memo
// field of the current row (pphofield, default "gphoto") as base64 text of the picture file.
//   photokey  the picture of the current row, stretched to fill
//   Scmdbtn1  "新增" add: a BMP file chosen in the open-file dialog ("請選一張圖形檔:", "選擇")
//             goes into the field; the frame follows
//   Scmdbtn2  "修改" modify: the picture is written to a temporary file and opened in the
//             desktop's picture program; what the program saved there is read back into the
//             field when the program returns (and whenever the file is saved meanwhile), as
//             long as the holder stands on the same row and its form adds or edits
//   Scmdbtn3  "放大" enlarge: no action
//   Slabel1   "照片處理"
// When the holder receives the focus its buttons are enabled in modes 1 and 3 only.

#include <QFrame>
#include <QPointer>

#include <functional>

class QFileSystemWatcher;
class QLabel;

namespace vm {

class scmdbtn;
class slabel;
namespace db { class BufferedView; }

class getphoto : public QFrame
{
    Q_OBJECT
public:
    explicit getphoto(QWidget *parent = nullptr);

    QString pphofield = QStringLiteral("gphoto");
    QString pphobjname = QStringLiteral("Form1.getphoto1.photokey");

    QLabel *photokey() const { return m_photo; }
    scmdbtn *Scmdbtn(int n) const;   // 1-based
    slabel *Slabel1() const { return m_label; }

    // The view whose current row holds the picture field; the frame follows its row.
    void bind(db::BufferedView *view);
    void refreshPhoto();
    bool hasPicture() const;

    void addPicture();
    // Writes the picture to a temporary file and opens it; the file, or empty when there is none.
    QString modifyPicture();
    // Takes the picture being modified back from its file (see above).
    void readBack();

    // The open-file dialog for a BMP file; tests replace it. Empty = cancelled.
    static std::function<QString(QWidget *parent)> &fileChooser();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    void enableButtons();
    QByteArray pictureBytes() const;

    QLabel *m_photo;
    QList<scmdbtn *> m_buttons;
    slabel *m_label;
    QPointer<db::BufferedView> m_view;
    QFileSystemWatcher *m_watcher = nullptr;
    QString m_editing;      // the file being modified
    int m_editingRow = -1;  // the row whose picture it is
};

} // namespace vm

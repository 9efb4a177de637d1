#pragma once
// pbackup "資料庫備份" and preduce "資料庫還原": two folder boxes with "瀏覽", the notes, OK and
// close. The copy itself is shell/datacopy.h.

#include "framework/stdforms.h"

#include <functional>

class QLineEdit;

namespace vm {

class datacopyform : public stdforms
{
    Q_OBJECT
public:
    bool isModalWindow() const override { return true; }

    QLineEdit *firstBox() const { return m_first; }
    QLineEdit *secondBox() const { return m_second; }
    // Runs the copy (the OK button). True when it was made.
    bool runCopy();

    // The folder chooser "瀏覽" opens (prompt, start folder; an empty answer when cancelled).
    using FolderChooser = std::function<QString(QWidget *, const QString &, const QString &)>;
    static FolderChooser &folderChooser();
    // Replaces each file's copy step in tests (false makes the copy fail there).
    static std::function<bool(const QString &)> &beforeCopyHook();

protected:
    datacopyform(const QString &name, bool backup, QWidget *parent);
    void buildControls() override;

private:
    void browse(QLineEdit *box);
    bool m_backup;
    QLineEdit *m_first = nullptr;
    QLineEdit *m_second = nullptr;
};

class pbackup : public datacopyform
{
    Q_OBJECT
public:
    explicit pbackup(QWidget *parent = nullptr) : datacopyform(QStringLiteral("pbackup"), true, parent) {}
};

class preduce : public datacopyform
{
    Q_OBJECT
public:
    explicit preduce(QWidget *parent = nullptr) : datacopyform(QStringLiteral("preduce"), false, parent) {}
};

} // namespace vm

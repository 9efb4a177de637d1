#pragma once
// lbox: a list box whose right click pops up the edit menu "剪  下", "複  製", "貼 上", "全 選"
// ("Cut", "Copy", "Paste", "Select all" in English). Copy puts the texts of the selected rows on
// the clipboard, one a line; cut copies them and takes them out of the list; paste adds the
// clipboard's lines after the current row; select all selects every row (in a list that allows
// more than one selected row).

#include <QListWidget>

namespace vm {

class lbox : public QListWidget
{
    Q_OBJECT
public:
    explicit lbox(QWidget *parent = nullptr);

    // The captions of its edit menu in the chosen language.
    static QStringList menuCaptions();
    // The edit menu for this list (deletes itself when closed).
    QMenu *createMenu();

public Q_SLOTS:
    void cut();
    void copy();
    void paste();

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};

} // namespace vm

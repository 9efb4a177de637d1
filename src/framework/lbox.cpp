/*
 * A list whose selected rows go to the clipboard as lines of text and come back as one row per
 * line. Cutting builds on copying, so both keep the list's order. The context menu is made anew at
 * each request, with captions in the language then in use.
 */
#include "framework/lbox.h"

#include "common/editpopup.h"
#include "common/settings.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QMenu>

#include <algorithm>

namespace vm {

lbox::lbox(QWidget *parent)
    : QListWidget(parent)
{
}

QStringList lbox::menuCaptions()
{
    if (englishUi())
        return {QStringLiteral("Cut"), QStringLiteral("Copy"), QStringLiteral("Paste"), QStringLiteral("Select all")};
    return {QStringLiteral("剪  下"), QStringLiteral("複  製"), QStringLiteral("貼 上"), QStringLiteral("全 選")};
}

QMenu *lbox::createMenu()
{
    return editPopup(this, menuCaptions(), this);
}

void lbox::copy()
{
    QList<QListWidgetItem *> items = selectedItems();
    // The selection need not come in row order, so it is sorted by row first.
    std::sort(items.begin(), items.end(), [this](QListWidgetItem *a, QListWidgetItem *b) { return row(a) < row(b); });
    QStringList texts;
    for (QListWidgetItem *i : items)
        texts << i->text();
    // With nothing selected the clipboard keeps what it held.
    if (!texts.isEmpty())
        QApplication::clipboard()->setText(texts.join(QLatin1Char('\n')));
}

void lbox::cut()
{
    copy();
    const QList<QListWidgetItem *> items = selectedItems();
    // takeItem() hands the item over to the caller, hence the delete. The row is looked up each
    // time because earlier removals shift it.
    for (QListWidgetItem *i : items)
        delete takeItem(row(i));
}

void lbox::paste()
{
    const QString text = QApplication::clipboard()->text();
    if (text.isEmpty())
        return;
    // Lines go in below the current row, or at the end without one: with row 2 current, two lines
    // become rows 3 and 4.
    int at = currentRow() < 0 ? count() : currentRow() + 1;
    for (const QString &line : text.split(QLatin1Char('\n')))
        insertItem(at++, line);
}

void lbox::contextMenuEvent(QContextMenuEvent *event)
{
    createMenu()->popup(event->globalPos());
    event->accept();
}

} // namespace vm

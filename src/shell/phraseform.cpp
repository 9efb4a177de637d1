/*
 * Declares a modal list over phrase_v and numbers blank cells as the user moves through the grid.
 * The declaration goes to the base list form at construction; onOpened then ties the grid's
 * current-cell change to numberCell, which writes through the model.
 */
#include "shell/phraseform.h"

#include "framework/cmdmenu2.h"
#include "framework/xbrowse.h"
#include "platform/db/bufferedview.h"

#include <QItemSelectionModel>
#include <QTableView>

namespace vm {

ListDecl phraseDecl()
{
    ListDecl d;
    d.name = QStringLiteral("phrase");
    d.title = {QStringLiteral("片語資料建立"), {}};
    d.view = QStringLiteral("phrase_v");
    d.key = QStringLiteral("phrasename");
    d.columns = {XColumn(QStringLiteral("phraseno"), QStringLiteral("項次")),
                 XColumn(QStringLiteral("phrasename"), QStringLiteral("片      語       內        容"))};
    d.hiddenButtons = {cmdmenu2::prnbtn, cmdmenu2::seabtn, cmdmenu2::showbtn};
    d.modal = true;
    d.size = QSize(640, 460);
    d.helpTopic = QStringLiteral("phrase");
    return d;
}

phraseform::phraseform(QWidget *parent) : listform(phraseDecl(), parent) {}

void phraseform::onOpened(const QVariantList &)
{
    QTableView *table = grid()->Grid1();
    table->setColumnWidth(1, 380);   // the phrase: 40 bytes
    // The connection belongs to this selection model. A table given another model gets a new
    // selection model, which would not call numberCell.
    connect(table->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { numberCell(current); });
}

void phraseform::numberCell(const QModelIndex &index)
{
    // The index is invalid when the grid has no current cell.
    if (!index.isValid() || !modeTakesInput(mode()))
        return;
    const QAbstractItemModel *m = index.model();
    // The column is found by its caption, so this text must stay equal to the one in phraseDecl.
    const QString header = m->headerData(index.column(), Qt::Horizontal).toString();
    if (header != QStringLiteral("項次"))
        return;
    if (!m->data(index, Qt::EditRole).toString().trimmed().isEmpty())
        return;
    // Rows count from 0, so row 0 gives 00001 and row 11 gives 00012. An index hands out its model
    // as const, hence the cast before setData.
    const_cast<QAbstractItemModel *>(m)->setData(index, QStringLiteral("%1").arg(index.row() + 1, 5, 10, QLatin1Char('0')),
                                                 Qt::EditRole);
}

} // namespace vm

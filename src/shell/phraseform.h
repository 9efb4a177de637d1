#pragma once
// phrase "片語資料建立": the list of phrases over phrase_v (list form). Entering a blank "項次"
// cell gives it the row's place as five digits; rows are written by their row id, the item
// number with them.

#include "framework/shapes.h"

namespace vm {

ListDecl phraseDecl();

class phraseform : public listform
{
    Q_OBJECT
public:
    explicit phraseform(QWidget *parent = nullptr);

protected:
    void onOpened(const QVariantList &args) override;

private:
    void numberCell(const QModelIndex &index);
};

} // namespace vm
